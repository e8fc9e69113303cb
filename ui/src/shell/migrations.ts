// Brings a database file of any earlier release up to the current columns.
// There is no stored counter that picks statements: every step runs on every
// start, in this order, each on its own, and a failing step (adding a column
// that is already there, creating the unique index while duplicates exist)
// is skipped. So every step must be harmless to repeat. The exception is a
// repair of old rows, which reads a whole table: once it has succeeded, its
// name is kept in `migrations_done` and later starts pass it by, so a start
// on a shop of a million bills does not scan them again for rows that only
// an earlier release wrote.

import { PERIOD_READ_INDEXES, undatedRows } from './dateBoundsData';
import { FIGURE_INDEXES } from './figureIndexes';

export interface MigrationStep {
  sql: string;
  /** Runs only when the step before it succeeded. */
  needsPrevious?: boolean;
  /** Console text for a failure; other failures are expected on every start and stay quiet. */
  failureLog?: string;
  /** A repair of old rows: it runs on the starts before it first succeeds, and is kept under this name. */
  once?: string;
}

const addColumns = (table: string, columns: readonly string[]): MigrationStep[] =>
  columns.map((column) => ({ sql: `ALTER TABLE ${table} ADD COLUMN ${column};` }));

const SNAPSHOT_COLUMNS = [
  ['customer_name', 'name'],
  ['customer_phone', 'phone'],
  ['customer_gstin', 'gstin'],
  ['customer_state', 'state'],
  ['customer_address', 'address'],
] as const;

// Invoices written before the customer snapshot existed take it from their
// customer's row; an invoice that already has a snapshot name is left alone.
const CUSTOMER_SNAPSHOT_FILL = `UPDATE invoices SET ${SNAPSHOT_COLUMNS.map(
  ([own, customer]) =>
    `${own} = COALESCE(${own}, (SELECT c.${customer} FROM customers c WHERE c.id = invoices.customer_id))`,
).join(', ')} WHERE customer_name IS NULL AND customer_id IS NOT NULL AND customer_id > 0;`;

// The repairs of old rows that have once succeeded (see `MigrationStep.once`).
const MIGRATIONS_DONE_TABLE = 'CREATE TABLE IF NOT EXISTS migrations_done (name TEXT PRIMARY KEY, done_at TEXT NOT NULL);';

// Text defaults are written with single quotes: a double-quoted default only
// works while the engine still accepts double-quoted strings in DDL.
export const MIGRATIONS: readonly MigrationStep[] = [
  { sql: 'ALTER TABLE invoices ADD COLUMN created_by TEXT;' },
  { sql: 'ALTER TABLE users ADD COLUMN is_active INTEGER DEFAULT 1;' },
  ...addColumns('invoice_items', [
    'mrp REAL DEFAULT 0.0',
    'hsn TEXT',
    'discount REAL DEFAULT 0.0',
    "discount_type TEXT DEFAULT '₹'",
    "unit TEXT DEFAULT 'PCS'",
  ]),
  { sql: 'ALTER TABLE customers ADD COLUMN state TEXT;' },
  { sql: 'ALTER TABLE vendors ADD COLUMN state TEXT;' },
  ...addColumns('products', [
    'gross_weight REAL DEFAULT 0.0',
    'net_weight REAL DEFAULT 0.0',
    'stone_weight REAL DEFAULT 0.0',
    'purity TEXT',
    'huid TEXT',
    'making_charge REAL DEFAULT 0.0',
    "item_type TEXT DEFAULT 'standard'",
    'is_service INTEGER DEFAULT 0',
    'reorder_level REAL DEFAULT 10',
    'default_vendor_id INTEGER',
  ]),
  { sql: 'ALTER TABLE invoice_items ADD COLUMN cost_price REAL DEFAULT 0.0;' },
  // An earlier numbering wrote the month twice ("INV-202610202610-0001").
  {
    sql: "UPDATE invoices SET invoice_number = REPLACE(invoice_number, '202610202610', '202610') WHERE invoice_number LIKE '%202610202610%';",
    once: 'invoice_number_month_twice',
  },
  {
    sql: "UPDATE activity_logs SET details = REPLACE(details, '202610202610', '202610') WHERE details LIKE '%202610202610%';",
    once: 'activity_log_month_twice',
  },
  { sql: 'CREATE UNIQUE INDEX IF NOT EXISTS idx_invoice_number ON invoices(invoice_number);' },
  { sql: "INSERT OR IGNORE INTO settings ([key], value) VALUES ('businessType', 'general');" },
  { sql: "INSERT OR IGNORE INTO settings ([key], value) VALUES ('enforceStockOnPOS', 'true');" },
  ...addColumns('invoices', [
    'customer_name TEXT',
    'customer_phone TEXT',
    'customer_gstin TEXT',
    'customer_state TEXT',
    'customer_address TEXT',
    'place_of_supply TEXT',
    'is_interstate INTEGER DEFAULT 0',
    'payment_method TEXT',
  ]),
  { sql: 'ALTER TABLE invoices ADD COLUMN round_off REAL DEFAULT 0.0;' },
  { sql: 'ALTER TABLE invoices ADD COLUMN paid_amount REAL DEFAULT 0.0;' },
  // A bill marked paid before the paid amount existed was paid in full.
  {
    sql: "UPDATE invoices SET paid_amount = total WHERE status = 'Paid' AND (paid_amount IS NULL OR paid_amount = 0);",
    once: 'invoice_paid_amount_of_paid',
  },
  { sql: 'UPDATE invoices SET paid_amount = 0.0 WHERE paid_amount IS NULL;', once: 'invoice_paid_amount_empty' },
  { sql: 'ALTER TABLE purchases ADD COLUMN paid_amount REAL DEFAULT 0.0;' },
  {
    sql: "UPDATE purchases SET paid_amount = total WHERE payment_status = 'Paid' AND (paid_amount IS NULL OR paid_amount = 0);",
    once: 'purchase_paid_amount_of_paid',
  },
  { sql: 'UPDATE purchases SET paid_amount = 0.0 WHERE paid_amount IS NULL;', once: 'purchase_paid_amount_empty' },
  { sql: CUSTOMER_SNAPSHOT_FILL, failureLog: '[DB] Backfill migration skipped:', once: 'invoice_customer_snapshot' },
  // What a credit-ledger payment settled on which bill; older payments have none.
  { sql: 'ALTER TABLE udhar_ledger ADD COLUMN settled_bills TEXT;' },
  {
    sql: 'CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL, app_version TEXT);',
  },
  {
    sql: "INSERT OR IGNORE INTO schema_version (version, applied_at, app_version) VALUES (1, datetime('now'), '1.0.1');",
    needsPrevious: true,
  },
  // Reads over a period find their rows by date: an older file gets the indexes on its next start.
  ...PERIOD_READ_INDEXES.map((sql) => ({ sql })),
  // The counts over every bill of a kind (sales, GST bills by their GSTIN) read this small index, not the
  // bills. It does not begin with the kind: a read that picks bills by their kind keeps the plan it had.
  { sql: 'CREATE INDEX IF NOT EXISTS idx_invoices_gstin_kind ON invoices(customer_gstin, customer_id, type, status);' },
  // The start screen reads a day's sales from this index alone (it holds what the screen sums and lists),
  // and the open sales' dues and one customer's bills (the ledger, a statement) from the next two.
  { sql: 'CREATE INDEX IF NOT EXISTS idx_invoices_date_sales ON invoices(created_at, type, status, total);' },
  // The few bills whose date is not a date, by id: the start screen's reads of them take more than their
  // date, and the engine reads them from this rather than the table.
  { sql: `CREATE INDEX IF NOT EXISTS idx_invoices_undated_ids ON invoices(id) WHERE ${undatedRows('created_at')};` },
  {
    sql:
      'CREATE INDEX IF NOT EXISTS idx_invoices_open_sales ON invoices(total, paid_amount, status, type) ' +
      "WHERE type IN ('GST', 'NON_GST') AND status IS NOT 'Cancelled' AND status IS NOT 'Paid';",
  },
  { sql: 'CREATE INDEX IF NOT EXISTS idx_invoices_customer ON invoices(customer_id);' },
  ...FIGURE_INDEXES.map((sql) => ({ sql })),
  { sql: MIGRATIONS_DONE_TABLE },
];

/** The connection the steps run on: the page's, or a test's database. */
export interface MigrationTarget {
  execute(sql: string): Promise<unknown>;
  select(sql: string): Promise<Record<string, unknown>[]>;
}

export const MIGRATIONS_DONE_READ = 'SELECT name FROM migrations_done';

/**
 * Runs `steps` in order on `db`: a failing step is skipped (and logged when
 * it says so), a step that needs the one before runs only after its success,
 * and a repair kept as done is passed by. The repairs that succeed are kept
 * at the end, in one statement. Never rejects.
 */
export async function runMigrationSteps(db: MigrationTarget, steps: readonly MigrationStep[] = MIGRATIONS): Promise<void> {
  let done = new Set<string>();
  try {
    done = new Set((await db.select(MIGRATIONS_DONE_READ)).map((row) => String(row.name)));
  } catch {
    // A file of an earlier release has no such table yet: every repair runs.
  }
  const finished: string[] = [];
  let previousSucceeded = true;
  for (const step of steps) {
    if (step.needsPrevious && !previousSucceeded) continue;
    if (step.once && done.has(step.once)) {
      previousSucceeded = true;
      continue;
    }
    try {
      await db.execute(step.sql);
      previousSucceeded = true;
      if (step.once) finished.push(step.once);
    } catch (error) {
      previousSucceeded = false;
      if (step.failureLog) console.warn(step.failureLog, error);
    }
  }
  if (finished.length === 0) return;
  try {
    await db.execute(`INSERT OR IGNORE INTO migrations_done (name, done_at) VALUES ${finished.map((name) => `('${name}', datetime('now'))`).join(', ')};`);
  } catch (error) {
    // The repairs run again at the next start, as they did before there was a record of them.
    console.warn('[DB] Could not record the finished repairs:', error);
  }
}
