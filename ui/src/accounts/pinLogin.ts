// What the login screen asks of the database: whether the shop has users yet,
// the current lock, and the check of a PIN with its miss counting.
import { hashPin } from '../shell/pinHash';
import type { ConnectionTestResult, RemoteLoginResult, Row } from '../shell/dbService';
import {
  LOCKOUT_MESSAGE,
  FAILED_ATTEMPTS_KEY,
  LOCKOUT_UNTIL_KEY,
  lockoutMsForCount,
  missMessage,
  parseAttemptCount,
  remainingLockoutMs,
} from './lockout';
import { deleteSettings, readSetting, writeSettings } from '../shell/settings';
import { ACCOUNTS_READ, PIN_ROWS_BY_NAME_READ, PIN_ROWS_READ, PIN_UPGRADE } from './usersData';

export interface LoginDb {
  select<T = Row>(query: string, values?: unknown[]): Promise<T[]>;
  execute(query: string, values?: unknown[]): Promise<unknown>;
  readonly isRemote: boolean;
  readonly remoteHost: string | null;
  readonly remoteToken: string | null;
  testHostConnection(address: string, code?: string | null): Promise<ConnectionTestResult>;
  authenticateRemoteHost(pin: string, name?: string | null): Promise<RemoteLoginResult>;
}

export interface LoginAccount {
  id: number;
  name: string;
  role: string;
}

export type Workspace =
  | { mode: 'setup' }
  | { mode: 'pin'; accounts: LoginAccount[]; storeName: string; error?: string; unreachable?: string };

export type PinOutcome =
  | { kind: 'success'; user: Row }
  | { kind: 'locked'; until: number; message?: string }
  | { kind: 'refused'; error: string };

export const USERS_READ_ERROR =
  'Unable to read workspace users from database. Please check database status or restore a backup below.';
export const DEACTIVATED_ERROR = 'This account has been deactivated. Contact your admin.';

const BUSY_RETRY_MS = 300;

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));
/** A NULL or missing `is_active` counts as active. */
const isActive = (row: Row): boolean => Number(row.is_active ?? 1) !== 0;

/** The bridge rejects with plain strings, other code with errors. */
export function failureMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  return text(error);
}

const isBusy = (error: unknown) => /locked|busy/.test(failureMessage(error).toLowerCase());

// "Load failed" is how the desktop window's web view words a request that got no answer.
const isLostConnection = (message: string) => /fetch|host|network|load failed/.test(message.toLowerCase());

/** The text shown for a failure of the PIN check that no step handled itself. */
export function loginErrorText(error: unknown, remote: boolean): string {
  const message = failureMessage(error).toLowerCase();
  if (remote && isLostConnection(message)) return 'Main Counter PC disconnected. Check Wi-Fi or run Standalone.';
  if (/locked|busy/.test(message)) return 'Database is temporarily busy. Please try again in a moment.';
  if (/corrupt|malformed/.test(message)) return 'Database integrity error detected. Please restore from backup below.';
  return 'Login failed due to database error. Please restart app or restore backup.';
}

const activeAccounts = (users: Row[]): LoginAccount[] =>
  users.filter(isActive).map((u) => ({ id: Number(u.id), name: text(u.name), role: text(u.role) }));

/** The main counter's active accounts, as the connect dialog and the start check list them. */
export async function readAccounts(db: LoginDb): Promise<LoginAccount[]> {
  return activeAccounts(await db.select<Row>(ACCOUNTS_READ));
}

export const unreachableText = (address: string) =>
  `Cannot reach Main Counter at ${address}. Make sure PC 1 is on and connected to the same Wi-Fi.`;

/**
 * A secondary counter's start check: the main counter's accounts when it
 * answers and has users, its refusal as the unreachable text, or null to go
 * on as a PC with its own users.
 */
async function mainCounterWorkspace(db: LoginDb, address: string): Promise<Workspace | null> {
  let storeName = '';
  try {
    const test = await db.testHostConnection(address, db.remoteToken ?? '');
    if (!test.ok) return { mode: 'pin', accounts: [], storeName, unreachable: test.error || unreachableText(address) };
    storeName = test.storeName;
    const users = await db.select<Row>(ACCOUNTS_READ);
    if (users.length === 0) return null;
    return { mode: 'pin', accounts: activeAccounts(users), storeName };
  } catch (error) {
    return { mode: 'pin', accounts: [], storeName, unreachable: failureMessage(error) || unreachableText(address) };
  }
}

/** Whether the shop has users yet (the PIN pad) or not (the first-run form). */
export async function readWorkspace(db: LoginDb): Promise<Workspace> {
  if (db.isRemote && db.remoteHost) {
    const found = await mainCounterWorkspace(db, db.remoteHost);
    if (found) return found;
  }
  try {
    const users = await db.select<Row>(ACCOUNTS_READ);
    let storeName = '';
    try {
      storeName = text(await readSetting(db, 'businessName'));
    } catch {
      // The badge then shows the generic workspace name.
    }
    if (users.length === 0) return { mode: 'setup' };
    return { mode: 'pin', accounts: activeAccounts(users), storeName };
  } catch (error) {
    console.error('Error checking users:', error);
    return { mode: 'pin', accounts: [], storeName: '', error: USERS_READ_ERROR };
  }
}

/**
 * The end of a lock that is still running, else 0; a stored end that has
 * passed is removed. Read failures count as no lock.
 */
export async function currentLockout(db: LoginDb, now: number = Date.now()): Promise<number> {
  try {
    const stored = await readSetting(db, LOCKOUT_UNTIL_KEY);
    if (stored === undefined) return 0;
    const left = remainingLockoutMs(stored, now);
    if (left > 0) return now + left;
    await deleteSettings(db, [LOCKOUT_UNTIL_KEY]);
  } catch {
    // A lock that cannot be read does not stop the pad; the check repeats at every PIN.
  }
  return 0;
}

/** Removes the lock row once its countdown has run out; a failure is left for the next check. */
export async function clearLockout(db: LoginDb): Promise<void> {
  await deleteSettings(db, [LOCKOUT_UNTIL_KEY]).catch(() => undefined);
}

async function readPinRows(db: LoginDb, selectedName: string | null): Promise<Row[]> {
  const query = selectedName === null ? PIN_ROWS_READ : PIN_ROWS_BY_NAME_READ;
  const values = selectedName === null ? [] : [selectedName];
  try {
    return await db.select<Row>(query, values);
  } catch (error) {
    if (!isBusy(error)) throw error;
    await sleep(BUSY_RETRY_MS);
    return db.select<Row>(query, values);
  }
}

/** Counts a miss and locks the pad when the count calls for it. */
async function countMiss(db: LoginDb): Promise<PinOutcome> {
  const count = parseAttemptCount(await readSetting(db, FAILED_ATTEMPTS_KEY)) + 1;
  await writeSettings(db, [[FAILED_ATTEMPTS_KEY, String(count)]]);
  const lockMs = lockoutMsForCount(count);
  if (lockMs === 0) return { kind: 'refused', error: missMessage(count) };
  const until = Date.now() + lockMs;
  await writeSettings(db, [[LOCKOUT_UNTIL_KEY, String(until)]]);
  return { kind: 'locked', until };
}

/**
 * Whether the shop behind this login already has its business profile. A PC
 * that joined a main counter in place started without it, and its Owner
 * must not be sent through the first-run wizard of a shop that exists.
 */
export async function hasBusinessProfile(db: LoginDb): Promise<boolean> {
  try {
    return text(await readSetting(db, 'businessName')) !== '';
  } catch {
    return false;
  }
}

/** The main counter checks the PIN and counts the misses; nothing is counted here. */
async function checkPinOnMainCounter(db: LoginDb, pin: string, selectedName: string | null): Promise<PinOutcome> {
  const reply = await db.authenticateRemoteHost(pin, selectedName);
  if (reply.ok) return { kind: 'success', user: reply.user };
  const seconds = reply.lockoutSeconds ?? 0;
  if (seconds > 0) return { kind: 'locked', until: Date.now() + seconds * 1000, message: reply.error || LOCKOUT_MESSAGE };
  const error = reply.error || 'Invalid PIN.';
  return { kind: 'refused', error: isLostConnection(error) ? loginErrorText(error, true) : error };
}

/**
 * Checks a 4-digit PIN against the users of this PC (only the selected
 * account's rows when one is chosen). A right PIN clears the counters and
 * upgrades a row that still holds the bare PIN to its hash; a wrong one is
 * counted; a deactivated account is refused without counting.
 */
export async function checkPin(db: LoginDb, pin: string, selectedName: string | null): Promise<PinOutcome> {
  const lockedUntil = await currentLockout(db);
  if (lockedUntil > 0) return { kind: 'locked', until: lockedUntil };
  try {
    if (db.isRemote) return await checkPinOnMainCounter(db, pin, selectedName);
    const hash = await hashPin(pin);
    const rows = await readPinRows(db, selectedName);
    const match = rows.find((row) => {
      const stored = text(row.pin_hash);
      return stored === hash || stored === pin;
    });
    if (!match) return await countMiss(db);
    if (!isActive(match)) return { kind: 'refused', error: DEACTIVATED_ERROR };
    if (text(match.pin_hash) === pin) {
      await db.execute(PIN_UPGRADE, [hash, match.id]).catch(() => undefined);
    }
    await deleteSettings(db, [LOCKOUT_UNTIL_KEY, FAILED_ATTEMPTS_KEY]).catch(() => undefined);
    const { pin_hash: _dropped, ...user } = match;
    return { kind: 'success', user };
  } catch (error) {
    return { kind: 'refused', error: loginErrorText(error, db.isRemote) };
  }
}
