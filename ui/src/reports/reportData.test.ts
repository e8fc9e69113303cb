import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { MIGRATIONS } from '../shell/migrations';
import { SCHEMA_SQL } from '../shell/schema';
import * as reads from './reportData';
import { CUSTOMERS_SQL, GST_ITEMS_SQL, PNL_COST_LINES_SQL, REPORT_STATEMENTS, loadReportRows } from './reportData';

const dir = mkdtempSync(join(tmpdir(), 'reports-'));
const file = join(dir, 'shop.db');
afterAll(() => rmSync(dir, { recursive: true, force: true }));

const SEED = `
INSERT INTO customers (id, name, phone, balance, state) VALUES (1, 'Asha', '98', 250, 'Karnataka');
INSERT INTO products (id, name, purchase_price, selling_price, stock) VALUES (7, 'Soap', 40, 55, 3);
INSERT INTO invoices (id, invoice_number, type, subtotal, discount, tax_total, total, status, customer_id, customer_name, created_at)
  VALUES (1, 'G1', 'GST', 100, 0, 18, 118, 'Paid', 1, '', '2025-03-05T10:00:00Z'),
         (2, 'E1', 'ESTIMATE', 100, 0, 0, 100, 'Paid', 1, '', '2025-03-05T10:00:00Z');
INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, cost_price, total) VALUES (1, 7, 'Soap', 3, 33.33, 0, 118);
INSERT INTO udhar_ledger (id, customer_id, type, amount, notes, date) VALUES (5, 1, 'PAYMENT', 50, 'x', '2025-03-06');
`;
const query = (sql: string) =>
  JSON.parse(execFileSync('sqlite3', ['-json', file, sql], { encoding: 'utf8' }) || '[]') as Record<string, unknown>[];

describe('the report statements', () => {
  execFileSync('sqlite3', [file], { input: SCHEMA_SQL + SEED });

  it.each(REPORT_STATEMENTS.map((sql) => [sql.slice(0, 60), sql]))('%s… runs on the schema', (_, sql) => {
    expect(() => query(sql)).not.toThrow();
  });

  it('takes the customer from the row when the bill has none, and costs a line without cost at the product price', () => {
    expect(query(REPORT_STATEMENTS[0]).map((r) => [r.invoice_number, r.customer_name])).toEqual([['G1', 'Asha']]);
    expect(query(PNL_COST_LINES_SQL)).toEqual([{ quantity: 3, cost_price: 40, purchase_price: 40, created_at: '2025-03-05T10:00:00Z' }]);
    expect(query(REPORT_STATEMENTS.find((s) => s.includes("'UDH-'"))!)[0]).toMatchObject({ reference: 'UDH-5', party: 'Asha' });
  });

  it('lists the customers whose balance reads other than ₹0.00, highest first', () => {
    execFileSync('sqlite3', [file], {
      input: "INSERT INTO customers (id, name, balance) VALUES (2, 'Residue', 1.82e-12), (3, 'Advance', -0.01), (4, 'Half paisa', 0.004);",
    });
    expect(query(CUSTOMERS_SQL).map((r) => r.name)).toEqual(['Asha', 'Advance']);
  });

  it("gives each GST line its product's kind, none when the product is gone", () => {
    execFileSync('sqlite3', [file], {
      input: `INSERT INTO products (id, name, purchase_price, selling_price, is_service) VALUES (8, 'Fitting', 0, 50, 1);
        INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, total) VALUES (1, 8, 'Fitting', 1, 50, 59), (1, 99, 'Gone', 1, 5, 5);`,
    });
    expect(query(GST_ITEMS_SQL).map((r) => [r.name, r.is_service])).toEqual([['Soap', 0], ['Fitting', 1], ['Gone', null]]);
  });
});

describe('the reads over a period, on a file written before their indexes', () => {
  // An older release's file: its tables and rows, none of the date indexes. A
  // start runs every migration on it, each on its own, as the page does.
  const old = join(dir, 'old.db');
  execFileSync('sqlite3', [old], { input: SCHEMA_SQL + SEED });
  for (const step of MIGRATIONS) spawnSync('sqlite3', [old, step.sql]);
  const plan = (sql: string) =>
    execFileSync('sqlite3', [old, `EXPLAIN QUERY PLAN ${sql}`], { encoding: 'utf8' }).split('\n').filter((line) => /SCAN|SEARCH/.test(line));
  const periodReads = Object.entries(reads).filter(([name, value]) => name.endsWith('_PERIOD_SQL') && typeof value === 'string');

  it('are every statement of a period', () => {
    expect(periodReads.map(([name]) => name)).toHaveLength(10);
  });

  // A bill, line or expense is found through an index, never by testing every row: the only
  // whole scans are of the indexes that hold just the undated rows or the irregular bill numbers.
  it.each(periodReads)('%s finds its rows through the indexes', (_, sql) => {
    const lines = plan(sql as string);
    expect(lines.some((line) => /SEARCH \w+ USING (COVERING )?INDEX idx_(invoices|expenses)_date/.test(line))).toBe(true);
    const scans = lines.filter((line) => /SCAN (?!json_each)/.test(line));
    expect(scans.filter((line) => !/USING (COVERING )?INDEX idx_\w+_(undated|irregular_number)$/.test(line.trim()))).toEqual([]);
    // The rows themselves by their id, or the lines by their bill: never every bill of a kind.
    const searches = lines.filter((line) => /SEARCH (i|ii|invoices|invoice_items|expenses|u|udhar_ledger) /.test(line));
    const byKey = /USING (INTEGER PRIMARY KEY|(COVERING )?INDEX (idx_\w+_date|idx_invoice_items_invoice|idx_invoice_number) )/;
    expect(searches.filter((line) => !byKey.test(line))).toEqual([]);
  });
});

describe('loadReportRows', () => {
  it('treats a failed secondary read as empty but lets a failed main read reject', async () => {
    const rows = [{ id: 1 }];
    const failItems = (sql: string) => (sql === GST_ITEMS_SQL ? Promise.reject(new Error('locked')) : Promise.resolve(rows));
    const loaded = await loadReportRows('GST', failItems);
    expect(loaded.rows).toEqual(rows);
    expect(loaded.gstItems).toEqual([]);
    // The reads go out together: a failed main read still rejects, and the others' failures stay quiet.
    for (const report of ['SALES', 'GST', 'P&L', 'DAYBOOK', 'CASHFLOW']) {
      await expect(loadReportRows(report, () => Promise.reject(new Error('gone')))).rejects.toThrow('gone');
    }
  });

  it('splits the cancelled bills off into their trimmed numbers for the day book', async () => {
    const bills = [
      { invoice_number: 'A1', status: 'Paid' },
      { invoice_number: ' C1 ', status: 'Cancelled' },
      { invoice_number: '', status: 'Cancelled' },
    ];
    const loaded = await loadReportRows('DAYBOOK', (sql) => Promise.resolve(sql.includes('invoices') ? bills : []));
    expect(loaded.cashInvoices).toEqual([bills[0]]);
    expect(loaded.cancelledNumbers).toEqual(['C1']);
  });
});
