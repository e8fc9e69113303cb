// The page's one door to the business database. Every screen reads and writes
// through `dbService`; nothing else calls the SQL plug-in or the transaction
// command. SQL text lives in the data modules (`*Data.ts`) that call it.
//
// The rule every data module follows (docs/data-access.md has more):
// another counter may write between a read and the transaction built from
// it, so a write whose value came from an earlier read is guarded on that
// read (its WHERE repeats what was read, with assertMinChanges) or made
// relative (`SET stock = stock - ?`, `INSERT ... SELECT` from the row as it
// is now), and a step that must change a row says so with assertMinChanges.
import { invoke, sqlExecute, sqlLoad, sqlSelect, sqlSelectText, type SqlExecuteResult } from './host';
import {
  executeOnMainCounter,
  loginOnMainCounter,
  normalizeMainCounterAddress,
  NOT_CONFIGURED_ERROR,
  requestHeaders,
  selectOnMainCounter,
  SessionEndedError,
  testConnection,
  transactionOnMainCounter,
  type ConnectionTestResult,
  type RemoteLoginResult,
} from './mainCounterClient';
import { runMigrationSteps } from './migrations';
import { compactRows, objectRows, type RowCursor } from './rowCursor';
import { SCHEMA_SQL } from './schema';

export type Row = Record<string, unknown>;

/**
 * One step of a host transaction. The steps run in order in one BEGIN
 * IMMEDIATE transaction; the first that fails rolls all of them back.
 */
export interface TransactionStep {
  query: string;
  /** Bound in order; "$ref:<name>" is replaced by the row id an earlier step saved as <name> (an unknown name fails). */
  values?: unknown[];
  /** Saves the connection's last inserted row id after this step under the name: only meaningful on an INSERT. */
  saveLastIdAs?: string | null;
  /** Run before the step: it runs only when the first column of the first row is an integer above 0. */
  assertQuery?: string | null;
  /** The assertQuery's values; "$ref:" works here too. */
  assertValues?: unknown[] | null;
  /** After the step: fewer rows changed than this fails the transaction. */
  assertMinChanges?: number | null;
  /** The failure's text when this step's assertQuery or assertMinChanges does not hold. */
  assertError?: string | null;
}

/** A repair of old rows that a start runs after opening the database (see `addStartRepair`). */
export type StartRepair = (db: DatabaseService) => Promise<void>;

export interface TransactionResult {
  results: SqlExecuteResult[];
  savedIds: Record<string, number>;
}

interface IntegrityReport {
  ok?: boolean;
  message?: string;
  db_exists?: boolean;
}

const DB_NAME = 'sqlite:tarvenix.db';
const PRAGMAS = ['PRAGMA journal_mode = WAL;', 'PRAGMA busy_timeout = 5000;', 'PRAGMA synchronous = NORMAL;'];
const OPEN_ATTEMPTS = 4;
const RETRY_STEP_MS = 400;

// Where a secondary counter keeps the main counter's address and access code
// and this window's session (stored keys: they keep their names).
export const MAIN_COUNTER_ADDRESS_KEY = 'tarvenix_host_server';
export const ACCESS_CODE_KEY = 'tarvenix_host_token';
export const SESSION_KEY = 'tarvenix_host_session';


const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** The message of an error, else its text form, else the fallback. */
function errorText(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message) return error.message;
  const text = error === null || error === undefined ? '' : String(error);
  return text || fallback;
}

type StorageArea = 'localStorage' | 'sessionStorage';

function storageArea(area: StorageArea): Storage | undefined {
  return typeof window === 'undefined' ? undefined : window[area];
}

/** A remembered value, trimmed; null when missing, empty or unreadable. */
function readStored(area: StorageArea, key: string): string | null {
  try {
    const value = storageArea(area)?.getItem(key)?.trim();
    return value ? value : null;
  } catch {
    return null;
  }
}

/** Writes or removes a remembered value; storage errors are ignored (memory is what requests use). */
function writeStored(area: StorageArea, key: string, value: string | null): void {
  try {
    if (value) storageArea(area)?.setItem(key, value);
    else storageArea(area)?.removeItem(key);
  } catch {
    // Storage only carries the value across restarts.
  }
}

export {
  completeMainCounterAddress,
  normalizeMainCounterAddress,
  SessionEndedError,
  type ConnectionTestResult,
  type RemoteLoginResult,
} from './mainCounterClient';

export class DatabaseService {
  private connection: string | null = null;
  private _initialized = false;
  private _initPromise: Promise<void> | null = null;

  remoteHostUrl: string | null = null;
  remoteHostToken: string | null = null;
  remoteSessionToken: string | null = null;

  private readonly modeListeners = new Set<() => void>();
  private readonly sessionEndListeners = new Set<(because: string) => void>();
  /**
   * Why the main counter ended the last session, until the sign-in opens or
   * a new session begins: the screens of the ended login may still be
   * finishing their work, which would go out without a session.
   */
  private endedBecause: string | null = null;
  private readonly startRepairs: StartRepair[] = [];

  /** Why the database could not be opened after every attempt. */
  dbLoadError: string | null = null;
  /** Why the host's integrity check refused the database file. */
  integrityError: string | null = null;

  constructor() {
    const address = readStored('localStorage', MAIN_COUNTER_ADDRESS_KEY);
    this.remoteHostUrl = address ? normalizeMainCounterAddress(address) : null;
    this.remoteHostToken = readStored('localStorage', ACCESS_CODE_KEY);
    this.remoteSessionToken = readStored('sessionStorage', SESSION_KEY);
  }

  get isRemote(): boolean {
    return this.remoteHostUrl !== null;
  }

  get remoteHost(): string | null {
    return this.remoteHostUrl;
  }

  get remoteToken(): string | null {
    return this.remoteHostToken;
  }

  get isReady(): boolean {
    return this._initialized;
  }

  /**
   * Rows of one query. Before the database is open it answers no rows.
   * `large`: many rows are expected, so the host sends them in its compact
   * form (the rows are the same).
   */
  async select<T = Row>(query: string, values: unknown[] = [], options: { large?: boolean } = {}): Promise<T[]> {
    if (this.remoteHostUrl) return this.remoteSelect<T>(query, values);
    const db = this.openConnection();
    if (!db) return [];
    return sqlSelect<T>(db, query, values, options.large === true);
  }

  /**
   * The rows of one large read, one at a time: from this computer's host in
   * its compact form, read in place, so that a read much like the one before
   * it makes values only where they differ; from a main counter as its rows
   * come. Before the database is open it answers no rows.
   */
  async selectRows(query: string, values: unknown[] = []): Promise<RowCursor> {
    if (this.remoteHostUrl) return objectRows(await this.remoteSelect(query, values));
    const db = this.openConnection();
    if (!db) return objectRows([]);
    return compactRows(await sqlSelectText(db, query, values));
  }

  /** Runs one write. Before the database is open it writes nothing and answers no change. */
  async execute(query: string, values: unknown[] = []): Promise<SqlExecuteResult> {
    if (this.remoteHostUrl) return this.remoteExecute(query, values);
    const db = this.openConnection();
    if (!db) return { lastInsertId: 0, rowsAffected: 0 };
    return sqlExecute(db, query, values);
  }

  /**
   * Runs the steps as one transaction in the host (on a secondary counter, in
   * the main counter's), all or nothing. The host opens its own connection,
   * so this works whether or not the page's database is open. Rejects with
   * the host's error text.
   */
  async executeTransaction(steps?: readonly TransactionStep[]): Promise<TransactionResult> {
    if (!Array.isArray(steps) || steps.length === 0) throw new Error('Transaction cannot be empty');
    const address = this.remoteHostUrl;
    if (address) return this.onMainCounter(() => transactionOnMainCounter<TransactionResult>(address, this.getRemoteHeaders(), steps));
    return invoke<TransactionResult>('execute_db_transaction', { steps });
  }

  /**
   * Checks, opens, sets up and migrates the database once per page life, then
   * runs the start repairs; every caller gets the same promise. It never
   * rejects: the outcome is in `integrityError`, `dbLoadError` and `isReady`.
   */
  init(): Promise<void> {
    this._initPromise ??= this.initialise();
    return this._initPromise;
  }

  /** Forgets the last outcome and initialises again. */
  reinit(): Promise<void> {
    this._initPromise = null;
    this._initialized = false;
    this.dbLoadError = null;
    this.integrityError = null;
    return this.init();
  }

  /** Forgets the network session token, or remembers a new one for this window. */
  setRemoteSession(token?: string | null): void {
    const trimmed = typeof token === 'string' ? token.trim() : '';
    this.remoteSessionToken = trimmed || null;
    if (this.remoteSessionToken) this.endedBecause = null;
    writeStored('sessionStorage', SESSION_KEY, this.remoteSessionToken);
  }

  /** The sign-in is open: its reads, which need no session, may go to the main counter again after a session ended. */
  resumeSignIn(): void {
    this.endedBecause = null;
  }

  /**
   * Switches to secondary-counter mode on this main counter, or, with no
   * address, back to standalone (forgetting address, code and session). The
   * code changes only when one is passed; an empty one forgets it.
   */
  setRemoteHost(address?: string | null, code?: string | null): void {
    this.rememberMainCounter(address, code);
    for (const listener of this.modeListeners) listener();
  }

  /**
   * Calls the listener, with the main counter's reason, when the main counter
   * ends the session this counter's requests carry; the session is forgotten
   * first. Answers the function that stops it.
   */
  subscribeSessionEnd = (listener: (because: string) => void): (() => void) => {
    this.sessionEndListeners.add(listener);
    return () => this.sessionEndListeners.delete(listener);
  };

  /** A call to the main counter; the session it carried is forgotten, and its end told, when it has ended. */
  private async onMainCounter<T>(call: () => Promise<T>): Promise<T> {
    if (this.endedBecause !== null) throw new SessionEndedError(this.endedBecause);
    const session = this.remoteSessionToken;
    try {
      return await call();
    } catch (error) {
      // A reply about a session since replaced (a new login) ends nothing.
      if (error instanceof SessionEndedError && session !== null && this.remoteSessionToken === session) {
        this.setRemoteSession(null);
        this.endedBecause = error.message;
        for (const listener of this.sessionEndListeners) listener(error.message);
      }
      throw error;
    }
  }

  /** Calls the listener whenever the main counter changes; answers the function that stops it. */
  subscribeRemote = (listener: () => void): (() => void) => {
    this.modeListeners.add(listener);
    return () => this.modeListeners.delete(listener);
  };

  private rememberMainCounter(address?: string | null, code?: string | null): void {
    const trimmed = typeof address === 'string' ? address.trim() : '';
    if (!trimmed) {
      this.remoteHostUrl = null;
      this.remoteHostToken = null;
      writeStored('localStorage', MAIN_COUNTER_ADDRESS_KEY, null);
      writeStored('localStorage', ACCESS_CODE_KEY, null);
      this.setRemoteSession(null);
      return;
    }
    this.remoteHostUrl = normalizeMainCounterAddress(trimmed);
    writeStored('localStorage', MAIN_COUNTER_ADDRESS_KEY, this.remoteHostUrl);
    if (code === undefined || code === null) return;
    this.remoteHostToken = code.trim() || null;
    writeStored('localStorage', ACCESS_CODE_KEY, this.remoteHostToken);
  }

  /** The headers of a request to the main counter; an explicitly empty code sends none. */
  getRemoteHeaders(code?: string | null): Record<string, string> {
    const used = code === undefined || code === null ? (this.remoteHostToken ?? '') : code.trim();
    return requestHeaders(used, this.remoteSessionToken);
  }

  /** Asks a main counter whether it answers this code; remembers nothing and never throws. */
  testHostConnection(address: string, code?: string | null): Promise<ConnectionTestResult> {
    return testConnection(normalizeMainCounterAddress(address), this.getRemoteHeaders(code));
  }

  /** The PIN login on the main counter; a success's session token goes with every later request. */
  async authenticateRemoteHost(pin: string, name?: string | null): Promise<RemoteLoginResult> {
    if (!this.remoteHostUrl) return { ok: false, error: NOT_CONFIGURED_ERROR };
    const result = await loginOnMainCounter(this.remoteHostUrl, this.getRemoteHeaders(), pin, name?.trim() || null);
    if (result.ok) this.setRemoteSession(result.sessionToken);
    return result;
  }

  /** `select` on the main counter. */
  async remoteSelect<T = Row>(query: string, values: unknown[] = []): Promise<T[]> {
    const address = this.remoteHostUrl;
    if (!address) return [];
    return this.onMainCounter(() => selectOnMainCounter<T>(address, this.getRemoteHeaders(), query, values));
  }

  /** `execute` on the main counter. */
  async remoteExecute(query: string, values: unknown[] = []): Promise<SqlExecuteResult> {
    const address = this.remoteHostUrl;
    if (!address) return { lastInsertId: 0, rowsAffected: 0 };
    return this.onMainCounter(() => executeOnMainCounter(address, this.getRemoteHeaders(), query, values));
  }

  /** Runs a schema text statement by statement; a failing statement is logged and the rest still run. */
  async runSchema(schemaText: string): Promise<void> {
    const db = this.connection;
    if (!db) return;
    const statements = schemaText
      .split(';')
      .map((piece) => piece.trim())
      .filter((piece) => piece !== '');
    for (const statement of statements) {
      try {
        await sqlExecute(db, statement);
      } catch (error) {
        console.warn('Schema statement warning (may be safe to ignore):', errorText(error, ''));
      }
    }
  }

  /**
   * Adds a repair that every later start runs once the database is open, on
   * a main counter only. The app layer adds the features' own (the shell
   * knows no feature's tables). A repair that fails is logged; the start
   * still succeeds.
   */
  addStartRepair(repair: StartRepair): void {
    this.startRepairs.push(repair);
  }

  // ---- initialisation --------------------------------------------------------

  private async initialise(): Promise<void> {
    try {
      await this.openAndMigrate(0);
      // A main counter repairs its own data at its own start. A secondary
      // counter's start has no session yet: the main counter would refuse
      // every statement of a repair.
      if (this._initialized && !this.isRemote) await this.runStartRepairs();
    } catch (error) {
      // Nothing above should throw; the promise must still never reject.
      console.error('Failed to initialize database', error);
    }
  }

  private async runStartRepairs(): Promise<void> {
    for (const repair of this.startRepairs) {
      try {
        await repair(this);
      } catch (error) {
        console.warn('[DB] Start-up repair failed (non-fatal):', error);
      }
    }
  }

  private async openAndMigrate(attempt: number): Promise<void> {
    const refusal = await this.integrityRefusal();
    if (refusal !== null) {
      this.connection = null;
      this.integrityError = refusal;
      console.error('[DB] Integrity check failed:', refusal);
      return;
    }
    try {
      this.connection = await sqlLoad(DB_NAME);
      await this.applyPragmas();
      await this.runSchema(SCHEMA_SQL);
      await this.runMigrations();
      this._initialized = true;
      this.dbLoadError = null;
    } catch (error) {
      console.error(`[DB] Database initialization attempt ${attempt + 1} failed:`, error);
      if (attempt < OPEN_ATTEMPTS - 1) {
        await sleep(RETRY_STEP_MS * (attempt + 1));
        return this.openAndMigrate(attempt + 1);
      }
      this.dbLoadError = errorText(error, 'Failed to open local SQLite database.');
    }
  }

  /** The refusal text when the file exists and failed the host's check; null to go on. */
  private async integrityRefusal(): Promise<string | null> {
    let report: IntegrityReport | null;
    try {
      report = await invoke<IntegrityReport | null>('check_db_integrity');
    } catch (error) {
      console.warn('[DB] Pre-init integrity check skipped:', error);
      return null;
    }
    if (report?.db_exists !== true || report.ok !== false) return null;
    return report.message || 'Database file failed integrity check';
  }

  private async applyPragmas(): Promise<void> {
    try {
      for (const pragma of PRAGMAS) await sqlExecute(this.connection!, pragma);
    } catch (error) {
      console.warn('[DB] Pragma setup warning:', error);
    }
  }

  // Migrations always run on the local file, also on a secondary counter.
  private async runMigrations(): Promise<void> {
    const connection = this.connection!;
    await runMigrationSteps({ execute: (sql) => sqlExecute(connection, sql) });
  }

  /** The handle to use for screen calls: only once the schema is in place. */
  private openConnection(): string | null {
    return this._initialized ? this.connection : null;
  }
}

/** The page's one data-access object. */
export const dbService = new DatabaseService();
