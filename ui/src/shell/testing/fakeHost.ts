// The host bridge as the data-access object's tests see it: the test file
// mocks the bridge (vi.mock of shell/host with vi.fn() for invoke, sqlLoad,
// sqlExecute and sqlSelect), and fakeHost makes those answer like the host.
import { vi } from 'vitest';
import { invoke, sqlExecute, sqlLoad, sqlSelect } from '../host';

export const mInvoke = vi.mocked(invoke);
export const mLoad = vi.mocked(sqlLoad);
export const mExecute = vi.mocked(sqlExecute);
export const mSelect = vi.mocked(sqlSelect);

export const HEALTHY = { ok: true, message: 'Database integrity check passed', db_exists: true, db_path: '/d/tarvenix.db' };
export const DB = 'sqlite:tarvenix.db';

export interface FakeHost {
  integrity?: unknown | (() => Promise<unknown>);
  load?: () => Promise<string>;
  /** Statements that fail; the error is the host's plain text. */
  failing?: (sql: string) => boolean;
  rows?: (sql: string, values: unknown[]) => Record<string, unknown>[];
}

/** A bridge that answers like the host: plain-string rejections, rows per query. */
export function fakeHost({ integrity = HEALTHY, load = async () => DB, failing = () => false, rows = () => [] }: FakeHost = {}) {
  mInvoke.mockImplementation(async (cmd: string, args?: Record<string, unknown>) => {
    if (cmd === 'check_db_integrity') return typeof integrity === 'function' ? (integrity as () => Promise<unknown>)() : integrity;
    if (cmd === 'execute_db_transaction') return { results: [], savedIds: {}, steps: args?.steps };
    throw `Command ${cmd} not found`;
  });
  mLoad.mockImplementation(load);
  mExecute.mockImplementation(async (_db, sql) => {
    if (failing(sql)) throw `near "${sql.slice(0, 10)}": failed`;
    return { rowsAffected: 0, lastInsertId: 0 };
  });
  mSelect.mockImplementation(async (_db, sql, values = []) => rows(sql, values) as never);
}

/** Before each test: no calls recorded, no main counter remembered, and a quiet console. */
export function resetHostTest(): void {
  vi.clearAllMocks();
  localStorage.clear();
  sessionStorage.clear();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'info').mockImplementation(() => {});
}
