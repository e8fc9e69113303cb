import initSqlJs from 'sql.js';
import { describe, expect, it } from 'vitest';
import { MIGRATIONS, runMigrationSteps, type MigrationTarget } from './migrations';
import { SCHEMA_SQL, SCHEMA_TABLES } from './schema';

describe('schema text', () => {
  it('is the fourteen tables in order, one statement per ";"', () => {
    const pieces = SCHEMA_SQL.split(';').map((p) => p.trim()).filter(Boolean);
    expect(pieces.map((p) => /^CREATE TABLE IF NOT EXISTS (\w+) \(/.exec(p)?.[1])).toEqual([...SCHEMA_TABLES]);
  });

  it('has 69 migration steps; all but the schema_version row stand alone', () => {
    expect(MIGRATIONS).toHaveLength(69);
    expect(MIGRATIONS.filter((m) => m.needsPrevious).map((m) => MIGRATIONS.indexOf(m) + 1)).toEqual([47]);
  });
});

// A file as the migrations find it, in sql.js, behind the calls the runner makes, with what it was sent.
async function fileOf(sql: string) {
  const db = new (await initSqlJs()).Database();
  db.exec(sql);
  const sent: string[] = [];
  const rows = (query: string) => {
    const [result] = db.exec(query);
    return (result?.values ?? []).map((values) => Object.fromEntries(result.columns.map((c, i) => [c, values[i]])));
  };
  const changed: Record<string, number> = {};
  // The page's connection, which reads as well as it writes.
  const connection = {
    execute: async (query: string) => {
      sent.push(query);
      db.run(query);
      changed[query] = db.getRowsModified();
    },
    select: async (query: string) => (sent.push(query), rows(query)),
  };
  const target: MigrationTarget = connection;
  return { db, sent, rows, target, changed };
}

// Every step on every start, as starts ran them before the repairs were kept.
async function everyStep(target: MigrationTarget): Promise<void> {
  for (const step of MIGRATIONS) {
    try {
      await target.execute(step.sql);
    } catch {
      // skipped, as the page skips it
    }
  }
}

const EARLY_TABLES = `CREATE TABLE invoices (id INTEGER PRIMARY KEY AUTOINCREMENT, invoice_number TEXT NOT NULL, customer_id INTEGER,
  type TEXT NOT NULL, subtotal REAL NOT NULL, tax_total REAL NOT NULL, discount REAL DEFAULT 0.0, total REAL NOT NULL, status TEXT DEFAULT 'Unpaid',
  notes TEXT, created_at TEXT);
CREATE TABLE purchases (id INTEGER PRIMARY KEY AUTOINCREMENT, purchase_number TEXT NOT NULL, vendor_id INTEGER, vendor_invoice_no TEXT,
  subtotal REAL NOT NULL, tax_total REAL NOT NULL, discount REAL DEFAULT 0.0, total REAL NOT NULL, payment_status TEXT DEFAULT 'Unpaid',
  notes TEXT, created_by TEXT, created_at TEXT NOT NULL);
${SCHEMA_SQL}
INSERT INTO customers (id, name, phone, gstin, state, address) VALUES (1, 'Ravi Traders', '9820012345', '27AAPFU0939F1ZV', 'Maharashtra', 'Pune');
INSERT INTO invoices (id, invoice_number, customer_id, type, subtotal, tax_total, total, status) VALUES
  (1, 'INV-202610202610-0001', 1, 'GST', 100, 18, 118, 'Paid'), (2, 'INV-202610-0002', 0, 'NON_GST', 50, 0, 50, 'Unpaid'),
  (3, 'INV-202610-0003', 1, 'GST', 10, 1.8, 11.8, 'Cancelled');
INSERT INTO purchases (purchase_number, subtotal, tax_total, total, payment_status, created_at) VALUES ('P-1', 90, 0, 90, 'Paid', '2026-10-01');
INSERT INTO activity_logs (action, details) VALUES ('Invoice', 'Created INV-202610202610-0001');`;

const LATER_ROWS = `${SCHEMA_SQL}
INSERT INTO customers (id, name, phone, gstin, state, address) VALUES (1, 'Ravi Traders', '9820012345', '27AAPFU0939F1ZV', 'Maharashtra', 'Pune');
INSERT INTO invoices (id, invoice_number, customer_id, type, subtotal, tax_total, total, paid_amount, status, customer_name) VALUES
  (1, 'INV-202610-0001', 1, 'GST', 100, 18, 118, NULL, 'Paid', NULL), (2, 'INV-202610-0002', 1, 'GST', 100, 18, 118, NULL, 'Unpaid', 'Ravi'),
  (3, 'INV-202610-0003', 1, 'GST', 100, 18, 118, 40, 'Paid', NULL), (4, 'INV-202610-0004', 0, 'GST', 100, 18, 118, 0, 'Paid', 'Walk-in');
INSERT INTO purchases (purchase_number, subtotal, tax_total, total, paid_amount, payment_status, created_at) VALUES
  ('P-1', 90, 0, 90, NULL, 'Unpaid', '2026-10-01'), ('P-2', 90, 0, 90, 0, 'Paid', '2026-10-01');`;

const TABLES = ['invoices', 'purchases', 'activity_logs', 'customers'];

describe('the repairs of old rows', () => {
  it.each([
    ['an early release, before paid amounts and snapshots', EARLY_TABLES],
    ['a later release with empty paid amounts and snapshots', LATER_ROWS],
  ])('%s: repaired at the first start as every start repaired it', async (_, file) => {
    const before = await fileOf(file);
    await everyStep(before.target);
    const after = await fileOf(file);
    await runMigrationSteps(after.target);
    for (const table of TABLES) expect(after.rows(`SELECT * FROM ${table} ORDER BY id`), table).toEqual(before.rows(`SELECT * FROM ${table} ORDER BY id`));
    expect(after.rows('SELECT invoice_number, paid_amount FROM invoices WHERE id = 1')).toEqual([{ invoice_number: 'INV-202610-0001', paid_amount: 118 }]);
  });

  it('a start with nothing to repair changes no row and reads nothing but the repairs\' indexes', async () => {
    // Besides the early rows: a paid bill of total 0 (paid in full by 0) and an old bill whose customer is gone.
    const file = await fileOf(`${EARLY_TABLES}
      INSERT INTO invoices (id, invoice_number, customer_id, type, subtotal, tax_total, total, status) VALUES
        (4, 'INV-202610-0004', 0, 'NON_GST', 0, 0, 0, 'Paid'), (5, 'INV-202610-0005', 7, 'NON_GST', 10, 0, 10, 'Unpaid');`);
    await runMigrationSteps(file.target);
    file.sent.length = 0;
    await runMigrationSteps(file.target);
    const repairs = file.sent.filter((sql) => /^(UPDATE|SELECT)/.test(sql));
    expect(repairs).toHaveLength(5);
    expect(repairs.map((sql) => file.changed[sql])).toEqual([0, 0, 0, 0, 0]);
    // Each plan's reads, once each: the table through its repair's index, a customer by id.
    const reads = repairs.map((sql) => [
      ...new Set(
        file
          .rows(`EXPLAIN QUERY PLAN ${sql}`)
          .map((row) => /^(SCAN|SEARCH) \w+( USING [\w ]+)?/.exec(String(row.detail))?.[0].trim())
          .filter(Boolean),
      ),
    ]);
    expect(reads).toEqual([
      ['SCAN invoices USING INDEX idx_invoices_month_twice'],
      ['SCAN activity_logs USING INDEX idx_activity_logs_month_twice'],
      ['SCAN invoices USING INDEX idx_invoices_paid_unset'],
      ['SCAN purchases USING INDEX idx_purchases_paid_unset'],
      // the old bill of the customer who is gone: looked up, not written
      ['SCAN invoices USING INDEX idx_invoices_no_snapshot', 'SEARCH c USING INTEGER PRIMARY KEY'],
    ]);
  });

  it('a later start repairs rows a restore brought back exactly as a first start on that file does', async () => {
    const firstStart = await fileOf(EARLY_TABLES);
    await runMigrationSteps(firstStart.target);
    // A shop that has had its starts, then a restore of the early file: its
    // tables emptied and refilled with the backup's columns, the rest by default.
    const live = await fileOf(SCHEMA_SQL);
    await runMigrationSteps(live.target);
    const backup = await fileOf(EARLY_TABLES);
    for (const table of TABLES) {
      live.db.run(`DELETE FROM ${table}`);
      for (const row of backup.rows(`SELECT * FROM ${table}`)) {
        const columns = Object.keys(row);
        live.db.run(`INSERT INTO ${table} (${columns.join(', ')}) VALUES (${columns.map(() => '?').join(', ')})`, Object.values(row) as never);
      }
    }
    await runMigrationSteps(live.target);
    for (const table of TABLES) {
      expect(live.rows(`SELECT * FROM ${table} ORDER BY id`), table).toEqual(firstStart.rows(`SELECT * FROM ${table} ORDER BY id`));
    }
    expect(live.rows('SELECT invoice_number, paid_amount FROM invoices WHERE id = 1')).toEqual([{ invoice_number: 'INV-202610-0001', paid_amount: 118 }]);
  });
});
