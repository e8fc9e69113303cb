// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DatabaseService } from '../../shell/dbService';
import { MIGRATIONS } from '../../shell/migrations';
import { fakeHost, mExecute, mInvoke, mSelect, resetHostTest } from '../../shell/testing/fakeHost';
import { backfillHistoricalInvoices, MISSING_PLACE_READ } from './invoiceRepairData';

vi.mock('../../shell/host', () => ({ invoke: vi.fn(), sqlLoad: vi.fn(), sqlExecute: vi.fn(), sqlSelect: vi.fn() }));

/** The data-access object as the page's start sets it up: with the invoice repair added. */
function withRepair(): DatabaseService {
  const db = new DatabaseService();
  db.addStartRepair(backfillHistoricalInvoices);
  return db;
}

beforeEach(resetHostTest);
afterEach(() => {
  vi.restoreAllMocks();
});

describe('invoice repair pass', () => {
  const settings = (pairs: Record<string, string>) => (sql: string) => {
    if (sql.includes('historicalBackfillV101Done')) return pairs.done ? [{ value: pairs.done }] : [];
    if (sql.includes("IN ('state', 'gstin')")) return Object.entries(pairs).filter(([k]) => k !== 'done').map(([key, value]) => ({ key, value }));
    return [];
  };

  const noSnapshot = { customer_phone: null, customer_gstin: null, customer_state: null, customer_address: null };
  const invoiceRow = { id: 9, customer_id: 0, customer_name: 'Walk-in', ...noSnapshot, place_of_supply: null, is_interstate: null, c_id: null };

  function hostWith(pairs: Record<string, string>, invoices: object[]) {
    fakeHost({
      rows: (sql) => (sql.startsWith('SELECT i.id, i.customer_id') ? (invoices as Record<string, unknown>[]) : settings(pairs)(sql)),
    });
  }

  // The start's own statements: the migrations.
  const initStatements = new Set(MIGRATIONS.map((m) => m.sql));
  const reads = () => mSelect.mock.calls.map((c) => c[1]);
  const writes = () => mExecute.mock.calls.filter((c) => !initStatements.has(c[1]) && !/^(PRAGMA|CREATE TABLE)/.test(c[1]));
  const transactions = () =>
    mInvoke.mock.calls.filter((c) => c[0] === 'execute_db_transaction').map((c) => (c[1] as { steps: { query: string; values: unknown[] }[] }).steps);

  it('the first pass writes each changed invoice and the flag in one transaction', async () => {
    hostWith({ gstin: '27AAACM1234F1Z5', state: 'Maharashtra' }, [invoiceRow]);
    await withRepair().init();
    expect(reads().filter((sql) => sql.includes('FROM invoices'))).toHaveLength(1);
    expect(writes()).toEqual([]);
    const [steps, ...more] = transactions();
    expect(more).toEqual([]);
    expect(steps.map((step) => [step.query.split(' ')[0], step.values])).toEqual([
      ['UPDATE', ['Walk-in', null, null, null, null, '27', 0, 9, 'Walk-in', null, null, null, null, null, null]],
      ['INSERT', []],
    ]);
    expect(steps[1].query).toBe("INSERT OR REPLACE INTO settings ([key], value) VALUES ('historicalBackfillV101Done', '1')");
  });

  it('once the first pass has finished, a start gives a bill lacking its place the shop\'s code, and sets no flag', async () => {
    hostWith({ done: '1', state: 'Karnataka' }, [invoiceRow]);
    await withRepair().init();
    expect(reads().filter((sql) => sql.includes('FROM invoices'))).toEqual([MISSING_PLACE_READ]);
    expect(transactions().map((steps) => steps.map((step) => [step.query.split(' ')[0], step.values.slice(0, 8)]))).toEqual([
      [['UPDATE', ['Walk-in', null, null, null, null, '29', 0, 9]]],
    ]);
  });

  it('a secondary counter leaves the pass to the main counter, whose start runs it', async () => {
    hostWith({ state: 'Karnataka' }, [invoiceRow]);
    const mainCounter = vi.fn(async () => new Response('{"rows":[]}'));
    vi.stubGlobal('fetch', mainCounter);
    localStorage.setItem('tarvenix_host_server', '192.168.1.20');
    const db = withRepair();
    await db.init();
    expect(db.isReady).toBe(true);
    expect(mainCounter).not.toHaveBeenCalled();
    expect(transactions()).toEqual([]);
    vi.unstubAllGlobals();
  });

  it('a failing transaction leaves the flag unset, and the start still succeeds', async () => {
    hostWith({ state: 'Karnataka' }, [invoiceRow]);
    const answer = mInvoke.getMockImplementation()!;
    mInvoke.mockImplementation(async (cmd, args) => {
      if (cmd === 'execute_db_transaction') throw 'database is locked';
      return answer(cmd, args);
    });
    const db = withRepair();
    await db.init();
    expect(db.isReady).toBe(true);
    expect(console.warn).toHaveBeenCalledWith('[DB] Historical invoices backfill error (non-fatal):', 'database is locked');
  });
});
