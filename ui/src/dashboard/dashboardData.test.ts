import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MIGRATIONS } from '../shell/migrations';
import { SCHEMA_SQL } from '../shell/schema';
import { dbService } from '../shell/dbService';
import { openMemoryDb, useMemoryDb, type MemoryDb } from '../shell/testing/memoryDb';
import {
  COUNTS_SQL,
  DASHBOARD_STATEMENTS,
  INVOICES_SQL,
  loadDashboard,
  loadDashboardRows,
  loadTrend,
  LOW_AND_ODD_PRODUCTS_SQL,
  openingReads,
  OTHER_SALES_SQL,
  OUTSTANDING_SQL,
  readDashboardAhead,
  SALES_RANGE_SQL,
  salesSumsSql,
  STORE_NAME_SQL,
} from './dashboardData';
import { buildSalesTrend, computeDashboard, computeDashboardFromReads } from './dashboardStats';

const dir = mkdtempSync(join(tmpdir(), 'dashboard-'));
const file = join(dir, 'shop.db');
afterAll(() => rmSync(dir, { recursive: true, force: true }));

const INDEXES = MIGRATIONS.filter((step) => /^CREATE (UNIQUE )?INDEX/.test(step.sql)).map((step) => step.sql);

describe('the dashboard reads', () => {
  execFileSync('sqlite3', [file], {
    input: `${SCHEMA_SQL} ${INDEXES.join(' ')} INSERT INTO invoices (invoice_number, type, subtotal, tax_total, total) VALUES ('A', 'GST', 1, 0, 1), ('B', 'GST', 2, 0, 2);`,
  });

  // The program's engine, not a newer one: with a million bills a whole-table scan is what the screen waits for.
  it.each([
    [SALES_RANGE_SQL, ['SEARCH invoices USING COVERING INDEX idx_invoices_date_sales (created_at>? AND created_at<?)', 'SCAN invoices USING INDEX idx_invoices_undated_ids']],
    [OUTSTANDING_SQL, ['SCAN invoices USING COVERING INDEX idx_invoices_open_sales']],
    ...[4, 9].map((spans) => [
      salesSumsSql(spans),
      ['SEARCH invoices USING COVERING INDEX idx_invoices_date_sales (created_at>? AND created_at<?)', 'SEARCH invoices USING INTEGER PRIMARY KEY (rowid=?)', 'SCAN invoices USING COVERING INDEX idx_invoices_undated'],
    ]),
    [OTHER_SALES_SQL, ['SEARCH invoices USING COVERING INDEX idx_invoices_date_sales (created_at>? AND created_at<?)', 'SCAN invoices USING INDEX idx_invoices_undated_ids']],
  ])('%s reads the bills through their indexes', (sql, steps) => {
    const plan = execFileSync('sqlite3', [file, `EXPLAIN QUERY PLAN ${sql}`], { encoding: 'utf8' });
    const lines = plan.split('\n').map((line) => line.replace(/^[\s|`-]+/, ''));
    expect(lines.filter((line) => line.startsWith('SEARCH invoices') || line.startsWith('SCAN invoices'))).toEqual(steps);
  });

  it.each(DASHBOARD_STATEMENTS.filter((sql) => sql !== STORE_NAME_SQL))('%s runs on the schema', (sql) => {
    expect(() => execFileSync('sqlite3', [file, sql])).not.toThrow();
  });

  it('reads the newest document first', () => {
    expect(execFileSync('sqlite3', [file, INVOICES_SQL], { encoding: 'utf8' }).split('\n')[0]).toMatch(/^2\|B\|/);
  });

  it('leaves a list that cannot be read empty, but a failed store-name read rejects', async () => {
    const loaded = await loadDashboardRows(async (sql) => {
      if (sql === STORE_NAME_SQL) return [{ key: 'businessName', value: 'Mehta Stores' }];
      if (sql === INVOICES_SQL) throw new Error('locked');
      return [{ id: 1 }];
    });
    expect(loaded.storeName).toBe('Mehta Stores');
    expect(loaded.rows.invoices).toEqual([]);
    expect(loaded.rows.customers).toEqual([{ id: 1 }]);
    await expect(loadDashboardRows(() => Promise.reject(new Error('gone')))).rejects.toThrow('gone');
  });
});

describe('the outstanding card from the stored bills', () => {
  /** Runs `check` on an in-memory store holding the given invoice rows. */
  async function withBills(values: string, check: (memory: MemoryDb) => Promise<void>): Promise<void> {
    const memory = await openMemoryDb();
    try {
      memory.run(`INSERT INTO invoices (invoice_number, type, subtotal, tax_total, total, paid_amount, status, created_at) VALUES ${values};`);
      await check(memory);
    } finally {
      memory.close();
    }
  }

  it('counts what unpaid bills still owe: a bill of 1,000 with 900 paid owes 100', () =>
    withBills(
      `('A', 'GST', 1000, 0, 1000, 900, 'Unpaid', '2025-03-10T06:00:00.000Z'),
        ('B', 'NON_GST', 500, 0, 500, 0, 'Unpaid', '2025-03-11T06:00:00.000Z'),
        ('C', 'GST', 300, 0, 300, 300, 'Paid', '2025-03-12T06:00:00.000Z')`,
      async (memory) => {
        const { rows } = await loadDashboardRows((sql, values) => memory.select(sql, values));
        const figures = computeDashboard(rows, new Date(2025, 2, 15, 12));
        expect(figures.stats.outstanding).toBe(600);
        expect(figures.insights).toContain('You have ₹600.00 in outstanding payments. Follow up with customers to improve cash flow.');
      },
    ));

  it('counts each of two open bills with the same total and paid amount, which the start screen reads as one group', () =>
    withBills(
      `('A', 'NON_GST', 500, 0, 500, 0, 'Unpaid', '2025-03-10T06:00:00.000Z'),
        ('B', 'NON_GST', 500, 0, 500, 0, 'Unpaid', '2025-03-11T06:00:00.000Z'),
        ('C', 'GST', 300, 0, 300, 100, 'Unpaid', '2025-03-12T06:00:00.000Z')`,
      async (memory) => {
        const now = new Date(2025, 2, 15, 12);
        const { reads } = await loadDashboard(now, (sql, values) => memory.select(sql, values));
        expect(reads.outstanding).toHaveLength(2);
        expect(computeDashboardFromReads(reads, now).stats.outstanding).toBe(1200);
      },
    ));
});

describe('the low-stock card from the stored catalogue', () => {
  it('counts every low product and lists the five lowest, the older first among equal stock', async () => {
    const memory = await openMemoryDb();
    try {
      // Seven goods out of stock, one low by its reorder level, one by an alert written as text, a service, one well stocked.
      memory.run(`INSERT INTO products (id, name, purchase_price, selling_price, stock, low_stock_alert, reorder_level, is_service) VALUES
        (9, 'Nine', 1, 1, 0, 5, 10, 0), (3, 'Three', 1, 1, 0, 5, 10, 0), (7, 'Seven', 1, 1, 0, NULL, NULL, 0), (1, 'One', 1, 1, 0, 5, 10, 0),
        (5, 'Five', 1, 1, 0, 5, 10, 0), (2, 'Two', 1, 1, 0, 5, 10, 0), (8, 'Eight', 1, 1, 0, 5, 10, 0),
        (4, 'Four', 1, 1, 8, NULL, 9, 0), (6, 'Six', 1, 1, -1, 'x', 10, 0), (10, 'Ten', 1, 1, 0, 5, 10, 1), (11, 'Eleven', 1, 1, 40, 5, 10, 0);`);
      const now = new Date(2025, 2, 15, 12);
      const { reads } = await loadDashboard(now, (sql, values) => memory.select(sql, values));
      const figures = computeDashboardFromReads(reads, now);
      expect(figures.stats.lowStockItems).toBe(9);
      expect(figures.stats.totalProducts).toBe(11);
      expect(figures.lowStock.map((p) => p.name)).toEqual(['Six', 'One', 'Two', 'Three', 'Five']);
    } finally {
      memory.close();
    }
  });
});

describe('the sales trend from the stored bills', () => {
  const now = new Date(2025, 2, 16, 12);
  const bill = (id: number, total: number, at: Date) =>
    `(${id}, 'T-${id}', 'GST', ${total}, 0, ${total}, 'Paid', '${at.toISOString()}')`;
  const chart = async (bills: string[]) => {
    const memory = await openMemoryDb();
    try {
      memory.run(`INSERT INTO invoices (id, invoice_number, type, subtotal, tax_total, total, status, created_at) VALUES ${bills.join(', ')};`);
      const read = (sql: string, values?: unknown[]) => memory.select(sql, values);
      const { rows } = await loadDashboardRows(read);
      return { shown: (await loadTrend('7d', now, read)).map((p) => p.sales), whole: buildSalesTrend(rows.invoices, '7d', now).map((p) => p.sales) };
    } finally {
      memory.close();
    }
  };

  it.each([
    // A bill at the first instant of a local day is that day's; one a millisecond before is the day before's.
    ['local midnight', [bill(1, 100, new Date(2025, 2, 15)), bill(2, 7, new Date(new Date(2025, 2, 15).getTime() - 1))], [0, 0, 0, 0, 7, 100, 0]],
    // Added one by one, newest first, these come to 2,863.4999…, which rounds down; their exact sum, 2,863.50, would round up.
    ['a sum of half a rupee', [[1, 651.85], [2, 1080.04], [3, 806.67], [4, 324.94]].map(([id, total]) => bill(id, total, new Date(2025, 2, 16, 9))), [0, 0, 0, 0, 0, 0, 2863]],
  ])('%s: the points are those of the bills one by one', async (_, bills, points) => {
    const { shown, whole } = await chart(bills);
    expect(whole).toEqual(points);
    expect(shown).toEqual(points);
  });
});

describe('the products the count leaves to the page', () => {
  // A stored value, and whether it is left to the page in a column of numeric affinity, of text affinity, and of none:
  // only an empty value or a number the page reads exactly (within ±(2^53 - 1)) is counted by the database.
  const VALUES: [string, boolean, boolean, boolean][] = [
    ['7', false, true, false],
    ['-0.0', false, true, false],
    ['4.5', false, true, false],
    ['9007199254740991', false, true, false],
    ['9007199254740993', true, true, true],
    ['-1e300', true, true, true],
    ['9e999', true, true, true],
    ['NULL', false, false, false],
    ["'7'", false, true, true],
    ["''", true, true, true],
    ["'x'", true, true, true],
    ["x'37'", true, true, true],
  ];
  const COLUMNS = ['stock', 'low_stock_alert', 'reorder_level', 'is_service'];
  const AFFINITIES: [string, string, number][] = [
    ['INTEGER', 'INTEGER', 1], ['REAL', 'REAL', 1], ['NUMERIC', 'NUMERIC', 1], ['TEXT', 'TEXT', 2], ['VARCHAR(20)', 'VARCHAR(20)', 2], ['BLOB', 'BLOB', 3], ['without a type', '', 3],
  ];
  // Each value in each of the four columns in turn, the other three empty: product 4v + c + 1.
  const catalogue = (type: string) =>
    `DROP TABLE products; CREATE TABLE products (id INTEGER PRIMARY KEY, name TEXT, ${COLUMNS.map((c) => `${c} ${type}`).join(', ')}); ` +
    VALUES.flatMap(([value], v) =>
      COLUMNS.map((column, c) => `INSERT INTO products (id, name, ${column}) VALUES (${4 * v + c + 1}, 'P', ${value});`),
    ).join(' ');
  const leftToPage = (affinity: number) => VALUES.flatMap((value, v) => (value[affinity] ? COLUMNS.map((_, c) => 4 * v + c + 1) : []));
  const oddIds = (rows: Record<string, unknown>[]) => rows.filter((row) => row.odd === 1).map((row) => Number(row.id));

  it.each(AFFINITIES)("in columns declared %s, on the program's engine", (_, type, affinity) => {
    const db = join(dir, `catalogue-${type.replace(/\W/g, '') || 'untyped'}.db`);
    execFileSync('sqlite3', [db], { input: `${SCHEMA_SQL} ${catalogue(type)}` });
    const rows = JSON.parse(execFileSync('sqlite3', ['-json', db, LOW_AND_ODD_PRODUCTS_SQL], { encoding: 'utf8' }) || '[]');
    expect(oddIds(rows)).toEqual(leftToPage(affinity));
  });

  it.each(AFFINITIES)("in columns declared %s, on the tests' engine", async (_, type, affinity) => {
    const memory = await openMemoryDb();
    try {
      memory.run(catalogue(type));
      expect(oddIds(await memory.select(LOW_AND_ODD_PRODUCTS_SQL))).toEqual(leftToPage(affinity));
    } finally {
      memory.close();
    }
  });
});

describe('the month and the chart from huge bills', () => {
  // Sums of whole paise beyond what a number holds exactly: the page then adds the bills one by one.
  it.each([
    [999_999_999_999.99, 20],
    [123_456_789_012.34, 100],
    [500_000_000_000, 30],
    [99_999_999_999.99, 95],
  ])('%d rupees, %i bills', async (amount, count) => {
    const memory = await openMemoryDb();
    try {
      const now = new Date(2026, 2, 16, 12);
      for (let i = 1; i <= count; i++) {
        await memory.execute("INSERT INTO invoices (invoice_number, type, subtotal, tax_total, total, status, created_at) VALUES (?, 'GST', 1, 0, ?, 'Paid', ?)", [
          `H-${i}`, amount, new Date(2026, 2, 16 - (i % 10), 10).toISOString(),
        ]);
      }
      const read = (sql: string, values?: unknown[]) => memory.select(sql, values);
      const whole = await loadDashboardRows(read);
      const { reads, trend } = await loadDashboard(now, read);
      expect(computeDashboardFromReads(reads, now)).toEqual(computeDashboard(whole.rows, now));
      expect(trend).toEqual(buildSalesTrend(whole.rows.invoices, '7d', now));
    } finally {
      memory.close();
    }
  });
});

describe('a read of the opening that fails', () => {
  const now = new Date(2025, 2, 15, 12);
  const failing = (failed: (sql: string) => boolean) => async (sql: string, values?: unknown[]) => {
    if (failed(sql)) throw new Error('locked');
    const memory = await openMemoryDb();
    try {
      memory.run("INSERT INTO settings ([key], value) VALUES ('businessName', 'Mehta Stores'); INSERT INTO customers (name) VALUES ('Asha');");
      return await memory.select(sql, values);
    } finally {
      memory.close();
    }
  };

  it('leaves its own figures empty, the others shown', async () => {
    const { storeName, reads, trend } = await loadDashboard(now, failing((sql) => sql === LOW_AND_ODD_PRODUCTS_SQL || sql.startsWith('SELECT CASE')));
    expect(storeName).toBe('Mehta Stores');
    expect(reads.customerCount).toBe(1);
    expect([reads.lowestPlain, reads.oddProducts, reads.sales.rows]).toEqual([[], [], []]);
    expect(trend.map((point) => point.sales)).toEqual([0, 0, 0, 0, 0, 0, 0]);
  });

  it("of the store's name and the counts rejects", async () => {
    await expect(loadDashboard(now, failing((sql) => sql === COUNTS_SQL))).rejects.toThrow('locked');
  });
});

describe('the reads its link starts ahead of the screen', () => {
  let memory: MemoryDb;
  beforeEach(async () => {
    memory = await openMemoryDb();
    useMemoryDb(memory);
  });
  afterEach(() => {
    memory.close();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });
  const countsRead = () => vi.mocked(dbService.select).mock.calls.filter(([sql]) => sql === COUNTS_SQL).length;

  it.each([
    ['taken up by the next opening', 0, 1],
    ['read again when the screen opens five seconds later', 5000, 2],
  ])('are %s', async (_, later, reads) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    readDashboardAhead();
    vi.advanceTimersByTime(later);
    const opened = openingReads();
    await opened.loading;
    expect(countsRead()).toBe(reads);
    // Taken up once: the opening after reads afresh.
    await openingReads().loading;
    expect(countsRead()).toBe(reads + 1);
  });
});
