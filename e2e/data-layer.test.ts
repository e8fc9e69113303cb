// The page's start-up initialisation of the business database, through the
// real SQL plug-in, on fresh data folders and on databases of older releases
// seeded with the sqlite3 tool before the page opens.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { toPaise } from '../ui/src/shell/money';
import { SCHEMA_SQL, SCHEMA_TABLES } from '../ui/src/shell/schema';
import { openSession, type Session } from './harness';
import { patient } from './patience';

const DB = 'sqlite:tarvenix.db';
const PRE_MIGRATION = readFileSync(join(import.meta.dirname, '../ui/src/shell/fixtures/pre-migration.sql'), 'utf8');

type Row = Record<string, unknown>;

let s: Session;
beforeEach(async () => {
  s = await openSession();
});
afterEach(async () => {
  await s.close();
});

const dbFile = () => join(s.harness.dataDir, 'com.vantorelli.tarvenixpro', 'tarvenix.db');

/** Writes the database file the page will find, before the page opens. */
function seed(sql: string): void {
  mkdirSync(join(dbFile(), '..'), { recursive: true });
  execFileSync('sqlite3', [dbFile()], { input: sql });
}

async function sql(query: string, values: unknown[] = []): Promise<Row[]> {
  await s.harness.ipc('plugin:sql|load', { db: DB });
  const reply = await s.harness.ipc<Row[]>('plugin:sql|select', { db: DB, query, values });
  if (!reply.ok) throw new Error(`${query}: ${reply.error}`);
  return reply.value!;
}

async function write(query: string, values: unknown[] = []): Promise<void> {
  await s.harness.ipc('plugin:sql|load', { db: DB });
  const reply = await s.harness.ipc('plugin:sql|execute', { db: DB, query, values });
  if (!reply.ok) throw new Error(`${query}: ${reply.error}`);
}

// The repair pass ends the initialisation, and the page leaves its loading
// screen only after it; the recovery screen would end the wait too.
async function startPage(reload = false): Promise<void> {
  if (reload) await s.page.reload();
  else await s.page.goto(s.harness.url + '/');
  await s.page.waitForFunction(() => !document.getElementById('splash') && !document.querySelector('.loading-screen .ring'), null, {
    timeout: patient(20_000),
  });
  await expect(s.page.getByText('Database Recovery Required').count()).resolves.toBe(0);
}

const indexNames = async () =>
  (await sql("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY name")).map((r) => r.name);

// The indexes the reports' and the start screen's reads go through: the bills', expenses' and credit-ledger
// entries' dates, their undated few, the lines by their bill, the irregular bill numbers, the ledger entries by
// the bill their note names and the irregular notes, the counts by GSTIN and kind, the counted GST bills, a
// day's sales, the open sales' dues, one customer's bills, and the products in the stock list's order and the
// odd few among them. Every start makes them.
const READ_INDEXES = [
  'idx_expenses_date', 'idx_expenses_undated', 'idx_invoice_items_invoice', 'idx_invoices_counted_gst', 'idx_invoices_customer',
  'idx_invoices_date', 'idx_invoices_date_sales', 'idx_invoices_gstin_kind', 'idx_invoices_irregular_number', 'idx_invoices_open_sales',
  'idx_invoices_undated', 'idx_invoices_undated_ids', 'idx_products_kind_stock', 'idx_products_odd_stock', 'idx_udhar_ledger_bill',
  'idx_udhar_ledger_date', 'idx_udhar_ledger_irregular_notes', 'idx_udhar_ledger_undated',
  // the bills and ledger entries a period's figures leave to the page, by their time
  'idx_invoices_odd', 'idx_udhar_ledger_odd',
  // and the start's repairs read only the rows they mend, each kind from an index of only those
  'idx_activity_logs_month_twice', 'idx_invoices_month_twice', 'idx_invoices_no_snapshot', 'idx_invoices_paid_unset',
  'idx_invoices_place_missing', 'idx_invoices_place_never_written', 'idx_purchases_paid_unset',
].sort();

/** Everything the file holds: its objects and every row of every table. */
const OWN_SETTINGS = "SELECT [key], value FROM settings WHERE [key] NOT LIKE 'lastAutoBackup%' ORDER BY [key]";

async function snapshot(): Promise<Row> {
  const objects = await sql("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name");
  const tables = objects.filter((o) => o.type === 'table').map((o) => o.name as string);
  // The daily backup that starts beside the page records its runs in
  // settings on its own time; those rows are the backup's, not the schema's.
  const rows = await Promise.all(
    tables.map((t) =>
      sql(t === 'settings' ? OWN_SETTINGS : `SELECT * FROM ${t} ORDER BY rowid`),
    ),
  );
  return { objects, rows: Object.fromEntries(tables.map((t, i) => [t, rows[i]])) };
}

describe('a fresh data folder', () => {
  test('gets the fourteen tables, the indexes, version 1 and the two seeds; a second start changes nothing', async () => {
    await startPage();
    const tables = (await sql("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid")).map(
      (r) => r.name,
    );
    expect(tables).toEqual([...SCHEMA_TABLES, 'schema_version']);
    expect(await indexNames()).toEqual(['idx_invoice_number', ...READ_INDEXES].sort());
    expect(await sql('SELECT * FROM schema_version')).toEqual([
      { version: 1, applied_at: expect.stringMatching(/^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/), app_version: '1.0.1' },
    ]);
    expect(await sql(OWN_SETTINGS)).toEqual([
      { key: 'businessType', value: 'general' },
      { key: 'enforceStockOnPOS', value: 'true' },
      { key: 'historicalBackfillV101Done', value: '1' },
    ]);
    expect(await sql('PRAGMA journal_mode')).toEqual([{ journal_mode: 'wal' }]);
    expect(
      (await sql("SELECT name FROM pragma_table_info('invoice_items')")).map((r) => r.name),
    ).toEqual(['id', 'invoice_id', 'product_id', 'name', 'quantity', 'price', 'cost_price', 'mrp', 'hsn', 'discount',
      'discount_type', 'unit', 'tax_rate', 'tax_amount', 'total']);

    const first = await snapshot();
    // Until the engine's clock has moved past every stamp the first start wrote: a new datetime('now') would differ.
    const stamped = await sql("SELECT datetime('now') AS now");
    await expect.poll(async () => (await sql("SELECT datetime('now') AS now"))[0].now).not.toBe(stamped[0].now);
    await startPage(true);
    expect(await snapshot()).toEqual(first);
    expect(await s.violations()).toEqual([]);
  });
});

describe('a database of an older release', () => {
  test('gets every column, keeps every row, and has its old bills repaired', async () => {
    const columnsOf = (file: string, table: string) =>
      execFileSync('sqlite3', ['-json', file, `SELECT name, type, dflt_value FROM pragma_table_info('${table}')`], { encoding: 'utf8' });
    const fresh = join(s.harness.home, 'fresh.db');
    execFileSync('sqlite3', [fresh], { input: SCHEMA_SQL });
    seed(PRE_MIGRATION);
    const oldColumns = Object.fromEntries(SCHEMA_TABLES.map((t) => [t, (JSON.parse(columnsOf(dbFile(), t)) as Row[]).map((c) => c.name)]));
    const oldRows = Object.fromEntries(
      SCHEMA_TABLES.map((t) => [t, JSON.parse(execFileSync('sqlite3', ['-json', dbFile(), `SELECT * FROM ${t} ORDER BY rowid`], { encoding: 'utf8' }))]),
    );

    await startPage();

    const byName = (list: Row[]) => [...list].sort((a, b) => String(a.name).localeCompare(String(b.name)));
    for (const table of SCHEMA_TABLES) {
      const now = await sql(`SELECT name, type, dflt_value FROM pragma_table_info('${table}')`);
      expect(byName(now), table).toEqual(byName(JSON.parse(columnsOf(fresh, table))));
      expect(now.slice(0, oldColumns[table].length).map((c) => c.name), table).toEqual(oldColumns[table]);
      const rows = await sql(`SELECT ${oldColumns[table].map((c) => `[${c}]`).join(', ')} FROM ${table} ORDER BY rowid`);
      if (table === 'settings') expect(rows.slice(0, oldRows[table].length)).toEqual(oldRows[table]);
      else if (table !== 'invoices' && table !== 'activity_logs') expect(rows, table).toEqual(oldRows[table]);
      else expect(rows, table).toHaveLength(oldRows[table].length);
    }

    expect(
      await sql('SELECT invoice_number, total, paid_amount, customer_name, customer_phone, place_of_supply, is_interstate FROM invoices ORDER BY id'),
    ).toEqual([
      // a walk-in bill: the month written twice is repaired, paid in full, the shop's state
      { invoice_number: 'INV-202610-0001', total: 524, paid_amount: 524, customer_name: null, customer_phone: null, place_of_supply: '27', is_interstate: 0 },
      // a credit bill to a customer in Karnataka: snapshot from the customer, interstate
      { invoice_number: 'INV-202610-0002', total: 1048, paid_amount: 0, customer_name: 'Sharma Traders', customer_phone: '9845012345', place_of_supply: '29', is_interstate: 1 },
    ]);
    expect(await sql('SELECT details FROM activity_logs')).toEqual([{ details: 'Created INV-202610-0001 for Walk-in' }]);
    expect(await sql("SELECT value FROM settings WHERE [key] = 'businessType'")).toEqual([{ value: 'kirana' }]);
    expect(await sql('SELECT paid_amount FROM purchases')).toEqual([{ paid_amount: 8820 }]);
    expect(await sql('SELECT version, app_version FROM schema_version')).toEqual([{ version: 1, app_version: '1.0.1' }]);
  });

  test('a place of supply written as a state name becomes its code on the first pass only', async () => {
    seed(`${SCHEMA_SQL}
      INSERT INTO settings ([key], value) VALUES ('gstin', '27AAACR5055K1Z7');
      INSERT INTO invoices (id, invoice_number, customer_id, type, subtotal, tax_total, total, place_of_supply, is_interstate)
        VALUES (1, 'INV-202609-0001', 0, 'GST', 100, 18, 118, 'Karnataka', 0),
               (2, 'INV-202609-0002', 0, 'GST', 100, 18, 118, 'Maharashtra', 0);`);
    await startPage();
    expect(await sql('SELECT place_of_supply, is_interstate FROM invoices ORDER BY id')).toEqual([
      { place_of_supply: '29', is_interstate: 1 },
      { place_of_supply: '27', is_interstate: 0 },
    ]);

    await write("UPDATE invoices SET place_of_supply = 'Karnataka' WHERE id = 1");
    await startPage(true);
    expect(await sql('SELECT place_of_supply, is_interstate FROM invoices WHERE id = 1')).toEqual([{ place_of_supply: 'Karnataka', is_interstate: 1 }]);
  });

  test('two bills of one number: the page still starts without the unique index, and gets it once the duplicate is gone', async () => {
    seed(`${SCHEMA_SQL}
      INSERT INTO invoices (id, invoice_number, customer_id, type, subtotal, tax_total, total)
        VALUES (1, 'INV-202609-0004', 0, 'GST', 100, 0, 100), (2, 'INV-202609-0004', 0, 'GST', 250, 0, 250),
               (3, 'INV-202609202609-0005', 0, 'GST', 80, 0, 80);`);
    await startPage();
    // a file an earlier release wrote gets the reads' indexes on its first start
    expect(await indexNames()).toEqual(READ_INDEXES);
    expect((await sql('SELECT invoice_number FROM invoices ORDER BY id')).map((r) => r.invoice_number)).toEqual([
      'INV-202609-0004',
      'INV-202609-0004',
      'INV-202609202609-0005', // only the October 2026 doubling is a known fault
    ]);
    expect(await sql("SELECT value FROM settings WHERE [key] = 'historicalBackfillV101Done'")).toEqual([{ value: '1' }]);

    await write('DELETE FROM invoices WHERE id = 2');
    await startPage(true);
    expect(await indexNames()).toEqual(['idx_invoice_number', ...READ_INDEXES].sort());
  });
});

describe('a damaged database file', () => {
  test('shows the recovery screen with the reason', async () => {
    mkdirSync(join(dbFile(), '..'), { recursive: true });
    writeFileSync(dbFile(), 'this is not a database, only text\n'.repeat(200));
    await s.page.goto(s.harness.url + '/');
    await s.page.getByText('Database Recovery Required').waitFor({ timeout: patient(20_000) });
    await expect(s.page.locator('.recovery-details').textContent()).resolves.toMatch(/^Details: Database integrity verification failed: /);
    expect(await s.violations()).toEqual([]);
  });
});

describe('money in paise', () => {
  test("the engine's ROUND(x * 100), which the guards compare, is the page's toPaise for amounts that do not round-trip", async () => {
    const amounts = [33.333, 0.1 + 0.2, 1e-12, -1e-12, -0.004, 0.005, -0.005, 1.005, 2.675, 0.285, 1234567.89, -250.5];
    const [read] = await sql(`SELECT ${amounts.map((_, i) => `ROUND(? * 100) AS p${i}`).join(', ')}`, amounts);
    expect(Object.values(read)).toEqual(amounts.map(toPaise));
  });
});
