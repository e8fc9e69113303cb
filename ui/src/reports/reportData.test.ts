import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { IRREGULAR_LEDGER_NOTE, LEDGER_NOTE_BILL } from '../shell/dateBoundsData';
import { MIGRATIONS } from '../shell/migrations';
import { SCHEMA_SQL } from '../shell/schema';
import { openMemoryDb, type MemoryDb } from '../shell/testing/memoryDb';
import { random } from '../shell/testing/randomShop';
import { extractCancelledRefundBillNumber, extractPaidBillNumber, extractUnpaidBillNumber } from './ledgerNotes';
import { PERIOD_FIGURE_STATEMENTS } from './periodFiguresData';
import * as reads from './reportData';
import type { ReportRow } from './recordFilters';
import {
  CUSTOMERS_SQL, GST_GSTIN_COUNTS_SQL, GST_ITEMS_PERIOD_SQL, GST_ITEMS_SQL, PNL_COST_LINES_SQL, REPORT_STATEMENTS, STOCK_OPENING_SQL, STOCK_SQL, loadReportRows, loadReportSteps,
} from './reportData';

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

  const namedReads = Object.entries(reads).filter(([name, value]) => name.endsWith('_NAMED_SQL') && typeof value === 'string');

  it('are every statement of a period', () => {
    expect(periodReads.map(([name]) => name)).toHaveLength(12);
    expect(namedReads.map(([name]) => name)).toHaveLength(4);
  });

  // The only whole scans are of the indexes that hold just the undated rows, the irregular bill
  // numbers or the irregular ledger notes; the rows themselves are found by their id, or the lines
  // by their bill: never every bill of a kind.
  const throughIndexes = (lines: string[]) => {
    const scans = lines.filter((line) => /SCAN (?!json_each)/.test(line));
    expect(scans.filter((line) => !/USING (COVERING )?INDEX idx_\w+_(undated|irregular_number|irregular_notes)$/.test(line.trim()))).toEqual([]);
    const searches = lines.filter((line) => /SEARCH (i|ii|invoices|invoice_items|expenses|u|udhar_ledger) /.test(line));
    const byKey = /USING (INTEGER PRIMARY KEY|(COVERING )?INDEX (idx_\w+_date|idx_invoice_items_invoice|idx_invoice_number|idx_udhar_ledger_bill) )/;
    expect(searches.filter((line) => !byKey.test(line))).toEqual([]);
  };

  // A bill, line, expense or ledger entry is found through an index, never by testing every row.
  it.each(periodReads)('%s finds its rows through the indexes', (_, sql) => {
    const lines = plan(sql as string);
    expect(lines.some((line) => /SEARCH \w+ USING (COVERING )?INDEX idx_(invoices|expenses|udhar_ledger)_date/.test(line))).toBe(true);
    throughIndexes(lines);
  });

  // The bills and ledger entries about a list of bill numbers, whatever their date: by the number.
  it.each(namedReads)('%s finds its rows by the bill number', (_, sql) => {
    const lines = plan(sql as string);
    expect(lines.some((line) => /SEARCH \w+ USING (COVERING )?INDEX (idx_invoice_number|idx_udhar_ledger_bill) /.test(line))).toBe(true);
    throughIndexes(lines);
  });
});

// The figures over whole tables, on the same older file once its start has run the migrations: the
// rows that only a handful of products or every counted bill stand for are read from the index of only
// them, and the stock list's first page from the start of the index in its order.
describe('the figures over whole tables, on a file written before their indexes', () => {
  const old = join(dir, 'old-figures.db');
  execFileSync('sqlite3', [old], { input: SCHEMA_SQL + SEED });
  for (const step of MIGRATIONS) spawnSync('sqlite3', [old, step.sql]);
  const plan = (sql: string) => execFileSync('sqlite3', [old, `EXPLAIN QUERY PLAN ${sql}`], { encoding: 'utf8' });

  it('opens the stock list without sorting the products, and counts the odd ones from their index', () => {
    const lines = plan(STOCK_OPENING_SQL);
    expect(lines).toMatch(/SCAN products USING INDEX idx_products_kind_stock/);
    expect(lines).toMatch(/SCAN products USING INDEX idx_products_odd_stock/);
    expect(lines).not.toMatch(/TEMP B-TREE/);
    // Goods are read in a row, not looked up one by one.
    expect(lines).not.toMatch(/MULTI-INDEX OR/);
  });

  it('counts the GST bills by their GSTIN from the index of only the counted ones', () => {
    expect(plan(GST_GSTIN_COUNTS_SQL)).toMatch(/SCAN invoices USING COVERING INDEX idx_invoices_counted_gst/);
  });

  // A period's figures cost what the period holds: its bills and ledger entries from the date indexes, their
  // lines by the bill, the products and the named bills by key, and the odd bills and entries from the index
  // of only them; never a scan of a table or of all the odd bills (only of the undated rows' and the irregular
  // bill numbers' indexes).
  it.each(PERIOD_FIGURE_STATEMENTS.map((sql) => [sql.slice(0, 60), sql]))('sums %s… over the period from its indexes', (_, sql) => {
    const lines = plan(sql).split('\n').filter((line) => /SCAN|SEARCH/.test(line));
    expect(lines.some((line) => /SEARCH invoices USING (COVERING )?INDEX idx_invoices_date\w* \(created_at>\? AND created_at<\?\)/.test(line))).toBe(true);
    expect(lines.some((line) => /SEARCH invoices USING (COVERING )?INDEX idx_invoices_odd \(created_at>\? AND created_at<\?\)/.test(line))).toBe(true);
    const scans = lines.filter((line) => /SCAN (?!\(subquery|CONSTANT ROW|p$)/.test(line));
    expect(scans.filter((line) => !/USING (COVERING )?INDEX idx_\w+_(undated|undated_ids|irregular_number)$/.test(line.trim()))).toEqual([]);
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

describe('loadReportSteps', () => {
  it.each([
    ['over a period', { from: '2026-02-27', before: '2026-04-03' }, GST_ITEMS_PERIOD_SQL],
    ['over all time', null, GST_ITEMS_SQL],
  ])('gives the GST bills %s, then asks for their lines, and gives the same whole load as loadReportRows', async (_, bounds, linesSql) => {
    const rowsOf = (sql: string) =>
      sql === linesSql ? [{ id: 9, invoice_id: 1 }] : sql.includes('COUNT(*)') ? [{ customer_gstin: '', n: 1 }] : [{ id: 1, status: 'Paid' }];
    const sent: string[] = [];
    const answers: Array<() => void> = [];
    const read = (sql: string) => {
      sent.push(sql);
      return new Promise<ReturnType<typeof rowsOf>>((resolve) => answers.push(() => resolve(rowsOf(sql))));
    };
    const steps = loadReportSteps('GST', read, bounds);
    expect(sent).not.toContain(linesSql);
    for (const answer of answers.splice(0)) answer();
    const first = await steps.first;
    expect(first).toMatchObject({ linesPending: true, gstItems: [], rows: [{ id: 1, status: 'Paid' }] });
    await Promise.resolve();
    expect(sent.at(-1)).toBe(linesSql); // asked for once the bills are in
    answers.splice(0).forEach((answer) => answer());
    const { linesPending, ...bills } = first!;
    expect(linesPending).toBe(true);
    expect(await steps.whole).toEqual({ ...bills, gstItems: [{ id: 9, invoice_id: 1 }] });
    expect(await steps.whole).toEqual(await loadReportRows('GST', (sql) => Promise.resolve(rowsOf(sql)), bounds));
  });

  it.each([
    ['is in', true],
    ['failed', false],
  ])('asks for the whole stock list only once its opening %s', async (_, answered) => {
    const sent: string[] = [];
    const replies: Array<(ok: boolean) => void> = [];
    const read = (sql: string) => {
      sent.push(sql);
      return new Promise<ReportRow[]>((resolve, reject) =>
        replies.push((ok) => (ok ? resolve([{ id: 1, stock: 2, n: 1, odd: 0 }]) : reject(new Error('busy')))),
      );
    };
    const steps = loadReportSteps('STOCK', read, null);
    await Promise.resolve();
    expect(sent).toEqual([STOCK_OPENING_SQL]);
    replies.shift()!(answered);
    await (answered ? steps.first : steps.first.catch(() => null));
    await Promise.resolve();
    expect(sent).toEqual([STOCK_OPENING_SQL, STOCK_SQL]);
    replies.shift()!(true);
    expect((await steps.whole).rows).toEqual([{ id: 1, stock: 2, n: 1, odd: 0 }]);
  });
});

describe('the bill a ledger note names, as the engine reads it', () => {
  let db: MemoryDb;
  beforeAll(async () => {
    db = await openMemoryDb();
  });
  afterAll(() => db.close());
  const engine = (notes: unknown) =>
    db.rows<{ bill: string | null; odd: number | null }>(`SELECT ${LEDGER_NOTE_BILL} AS bill, ${IRREGULAR_LEDGER_NOTE} AS odd FROM (SELECT ? AS notes)`, [notes])[0];
  const pageBills = (note: string) =>
    [extractPaidBillNumber(note), extractUnpaidBillNumber(note), extractCancelledRefundBillNumber(note)].filter((b) => b !== null);

  it.each([
    ['Payment for Bill #INV-7', 'INV-7'],
    ['  payment   FOR bill INV-7 extra', 'INV-7'],
    ['Invoice INV-7 marked Paid', 'INV-7'],
    ['Marked Unpaid:Bill ##7', '7'],
    ['Marked Unpaid (Reversal): Bill #A/7', 'A/7'],
    ['Cash refund for Cancelled Bill #INV-7', 'INV-7'],
    ['Payment for Bill #', ''],
    ['Opening balance', null],
    ['', null],
    [null, null],
  ])('%j → %j', (note, bill) => {
    expect(engine(note).bill).toBe(bill);
  });

  // Random notes of the shapes the page reads, cased and spaced at random, some with other words
  // around them: wherever the page finds a bill in a note of plain ASCII, the engine finds the same
  // one (less its leading "#"); a note of any other character is marked to be read always.
  it('finds the number the page finds in every note of plain ASCII, and marks every other note', () => {
    const r = random(7);
    const shapes = ['invoice _ marked paid', 'payment for bill _', 'marked unpaid: bill _', 'marked unpaid:bill _', 'marked unpaid (reversal):bill _',
      'cash refund for cancelled bill _', 'remaining payment for bill _', 'bill _', 'invoice', 'payment for bill'];
    const numbers = ['INV-1', '#INV-2', '##3', '#', 'A(4):b', 'x-bill'];
    const spaces = [' ', ' ', '   ', '\t', '\u00a0', '\u2003'];
    const cased = (word: string) => [...word].map((c) => (r.int(2) ? c.toUpperCase() : c)).join('');
    let found = 0;
    for (let i = 0; i < 2000; i++) {
      const words = r.pick(shapes).replace('_', r.pick(numbers)).split(' ').map(cased);
      const note = r.pick(['', ' ', 'é ']) + words.join(r.pick(spaces)) + r.pick(['', ' ', ' extra', ' bill 9']);
      const { bill, odd } = engine(note);
      expect(odd, JSON.stringify(note)).toBe(/[^ -~]/.test(note) ? 1 : 0);
      if (odd) continue;
      for (const page of pageBills(note)) {
        expect(bill, JSON.stringify(note)).toBe(page.replace(/^#+/, ''));
        found++;
      }
    }
    expect(found).toBeGreaterThan(300);
  });
});
