// Test support: the business database in memory, with the page's schema and
// every migration, behind the same three calls the data modules use
// (`select`, `execute`, `executeTransaction`). Transactions follow the host
// engine's rules: BEGIN IMMEDIATE, "$ref:" values from `saveLastIdAs`, an
// `assertQuery` that must read a positive integer first, `assertMinChanges`
// counted as the change in total_changes(), the same error texts, and
// rejection with a plain string as the bridge does. So a data module's test
// asserts on the rows its statements leave, not on their text.
//
// The engine is SQLite compiled to WebAssembly (sql.js), a newer release
// than Debian's: a statement that needs a newer engine passes here and fails
// in the program, which the end-to-end tests catch.
import initSqlJs, { type Database, type SqlValue, type Statement } from 'sql.js';
import { vi } from 'vitest';
import { dbService, type Row, type TransactionResult, type TransactionStep } from '../dbService';
import type { SqlExecuteResult } from '../host';
import { runMigrationSteps } from '../migrations';
import { compactRows, type RowCursor } from '../rowCursor';
import { compactText } from './compactText';
import { SCHEMA_SQL } from '../schema';

const REF_PREFIX = '$ref:';

export interface MemoryDb {
  select<T = Row>(query: string, values?: unknown[]): Promise<T[]>;
  /** The rows read in place from the host's compact form of them, as `dbService.selectRows` reads them. */
  selectRows(query: string, values?: unknown[]): Promise<RowCursor>;
  execute(query: string, values?: unknown[]): Promise<SqlExecuteResult>;
  executeTransaction(steps: readonly TransactionStep[]): Promise<TransactionResult>;
  /** Rows of a read, at once: for seeding checks and assertions. */
  rows<T = Row>(query: string, values?: unknown[]): T[];
  /** Runs SQL text of any number of statements, for seeding. */
  run(sql: string): void;
  /** Calls `hook` with each step just before the step runs: another counter writing in between. */
  beforeStep(hook: ((step: TransactionStep, index: number) => void) | null): void;
  /**
   * Calls `hook` before each transaction begins: another counter writing
   * between this one's read and its write. Unlike a `beforeStep` write, it
   * stays when the transaction is refused.
   */
  beforeTransaction(hook: (() => void) | null): void;
  close(): void;
}

let engine: Promise<initSqlJs.SqlJsStatic> | undefined;

/** A value as the host binds it: booleans as 1/0, arrays and objects as JSON text, nothing as NULL. */
function bindable(value: unknown): SqlValue {
  if (value === undefined || value === null) return null;
  if (typeof value === 'boolean') return value ? 1 : 0;
  if (typeof value === 'number' || typeof value === 'string') return value;
  return JSON.stringify(value, (_key, v: unknown) =>
    v && typeof v === 'object' && !Array.isArray(v)
      ? Object.fromEntries(Object.entries(v).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)))
      : v,
  );
}

class Memory implements MemoryDb {
  private hook: ((step: TransactionStep, index: number) => void) | null = null;
  private opening: (() => void) | null = null;

  constructor(private readonly db: Database) {}

  rows<T = Row>(query: string, values: unknown[] = []): T[] {
    return this.stepped(query, values, (statement) => {
      const out: T[] = [];
      while (statement.step()) out.push(statement.getAsObject() as T);
      return out;
    });
  }

  /** Runs `read` over the statement bound to the values, freed after it. */
  private stepped<R>(query: string, values: unknown[], read: (statement: Statement) => R): R {
    const statement = this.db.prepare(query);
    try {
      statement.bind(values.map(bindable));
      return read(statement);
    } finally {
      statement.free();
    }
  }

  run(sql: string): void {
    this.db.exec(sql);
  }

  beforeStep(hook: ((step: TransactionStep, index: number) => void) | null): void {
    this.hook = hook;
  }

  beforeTransaction(hook: (() => void) | null): void {
    this.opening = hook;
  }

  async select<T = Row>(query: string, values: unknown[] = []): Promise<T[]> {
    return this.attempt(() => this.rows<T>(query, values));
  }

  async selectRows(query: string, values: unknown[] = []): Promise<RowCursor> {
    return this.attempt(() =>
      this.stepped(query, values, (statement) => {
        const rows: unknown[][] = [];
        // a blob as the host writes it: the array of its bytes
        while (statement.step()) rows.push(statement.get().map((v) => (v instanceof Uint8Array ? Array.from(v) : v)));
        return compactRows(compactText(statement.getColumnNames(), rows));
      }),
    );
  }

  async execute(query: string, values: unknown[] = []): Promise<SqlExecuteResult> {
    return this.attempt(() => this.write(query, values));
  }

  async executeTransaction(steps: readonly TransactionStep[]): Promise<TransactionResult> {
    if (steps.length === 0) throw 'Transaction cannot be empty';
    this.opening?.();
    this.db.exec('BEGIN IMMEDIATE');
    const result: TransactionResult = { results: [], savedIds: {} };
    try {
      steps.forEach((step, index) => {
        this.hook?.(step, index);
        this.runStep(step, result);
      });
      this.db.exec('COMMIT');
      return result;
    } catch (error) {
      this.db.exec('ROLLBACK');
      throw typeof error === 'string' ? error : String((error as Error).message ?? error);
    }
  }

  close(): void {
    this.db.close();
  }

  private runStep(step: TransactionStep, result: TransactionResult): void {
    if (step.assertQuery) {
      let holds = false;
      try {
        const first = this.db.exec(step.assertQuery, this.resolve(step.assertValues ?? [], result).map(bindable))[0]?.values[0]?.[0];
        holds = typeof first === 'number' && Number.isInteger(first) && first > 0;
      } catch {
        holds = false;
      }
      if (!holds) throw step.assertError ?? 'Transaction precondition failed';
    }
    const values = this.resolve(step.values ?? [], result);
    let done: SqlExecuteResult;
    try {
      done = this.write(step.query, values);
    } catch (error) {
      throw `Transaction step failed: ${(error as Error).message ?? error}`;
    }
    if (step.assertMinChanges != null && done.rowsAffected < step.assertMinChanges) {
      throw step.assertError ?? 'Required database record was modified or unavailable';
    }
    const name = step.saveLastIdAs?.trim();
    if (name) result.savedIds[name] = done.lastInsertId;
    result.results.push(done);
  }

  private resolve(values: readonly unknown[], result: TransactionResult): unknown[] {
    return values.map((value) => {
      if (typeof value !== 'string' || !value.startsWith(REF_PREFIX)) return value;
      const name = value.slice(REF_PREFIX.length);
      if (!(name in result.savedIds)) throw `Transaction reference '$ref:${name}' was not produced by a prior step`;
      return result.savedIds[name];
    });
  }

  private write(query: string, values: readonly unknown[]): SqlExecuteResult {
    const changes = () => Number(this.db.exec('SELECT total_changes()')[0].values[0][0]);
    const before = changes();
    if (query.trim() !== '') this.db.run(query, values.map(bindable));
    return {
      rowsAffected: changes() - before,
      lastInsertId: Number(this.db.exec('SELECT last_insert_rowid()')[0].values[0][0]),
    };
  }

  private async attempt<T>(work: () => T): Promise<T> {
    try {
      return work();
    } catch (error) {
      throw String((error as Error).message ?? error);
    }
  }
}

/**
 * A fresh database in memory with the schema and the migrations applied as a
 * start applies them (a failing migration step is skipped).
 */
export async function openMemoryDb(): Promise<MemoryDb> {
  engine ??= initSqlJs();
  const db = new (await engine).Database();
  db.exec(SCHEMA_SQL);
  const memory = new Memory(db);
  await runMigrationSteps({ execute: (sql) => memory.execute(sql) });
  return memory;
}

/**
 * Points the page's `dbService` at `memory` until the test's mocks are
 * restored (`vi.restoreAllMocks`). Returns `memory` for chaining.
 */
export function useMemoryDb(memory: MemoryDb): MemoryDb {
  vi.spyOn(dbService, 'select').mockImplementation((query, values) => memory.select(query, values));
  vi.spyOn(dbService, 'selectRows').mockImplementation((query, values) => memory.selectRows(query, values));
  vi.spyOn(dbService, 'execute').mockImplementation((query, values) => memory.execute(query, values));
  vi.spyOn(dbService, 'executeTransaction').mockImplementation((steps) => memory.executeTransaction(steps ?? []));
  return memory;
}
