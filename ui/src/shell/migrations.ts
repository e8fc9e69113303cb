// Brings a database file of any earlier release up to the current columns.
// There is no stored counter that picks statements: every step runs on every
// start, in this order, each on its own, and a failing step (adding a column
// that is already there, creating the unique index while duplicates exist)
// is skipped. So every step must be harmless to repeat. The repairs of old
// rows run on every start too, each over a partial index of only the rows it
// changes (repairIndexes.ts): a file restored from an older backup, or rows
// an older secondary counter wrote, are mended at the next start as on a
// first start, and a start with nothing to repair reads only empty indexes.

import { PERIOD_READ_INDEXES, undatedRows } from './dateBoundsData';
import { FIGURE_INDEXES } from './figureIndexes';
import {
  ACTIVITY_LOG_REPAIR,
  INVOICE_NUMBER_REPAIR,
  INVOICE_PAID_REPAIR,
  PLACE_MISSING_REPAIR,
  PLACE_NEVER_WRITTEN_REPAIR,
  PURCHASE_PAID_REPAIR,
  repairIndex,
  repairTable,
  SNAPSHOT_REPAIR,
  type RepairRows,
} from './repairIndexes';

export interface MigrationStep {
  sql: string;
  /** Runs only when the step before it succeeded. */
  needsPrevious?: boolean;
  /** Console text for a failure; other failures are expected on every start and stay quiet. */
  failureLog?: string;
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

/** A repair of old rows: the index of the rows it changes, and its UPDATE of them through it. */
const repair = (r: RepairRows, set: string, failureLog?: string, also = ''): MigrationStep[] => [
  { sql: repairIndex(r) },
  { sql: `UPDATE ${repairTable(r)} SET ${set} WHERE ${r.condition}${also};`, failureLog },
];

// Invoices written before the customer snapshot existed take it from their
// customer's row; an invoice that already has a snapshot name is left alone.
// One whose customer is gone would change nothing: it is not written again at
// every start.
const SNAPSHOT_FILL = SNAPSHOT_COLUMNS.map(
  ([own, customer]) => `${own} = COALESCE(${own}, (SELECT c.${customer} FROM customers c WHERE c.id = invoices.customer_id))`,
).join(', ');
const CUSTOMER_EXISTS = ' AND EXISTS (SELECT 1 FROM customers c WHERE c.id = invoices.customer_id)';

// A paid bill without a paid amount was paid in full; any other bill without one has paid nothing.
const paidAmountFill = (statusColumn: string) => `paid_amount = CASE WHEN ${statusColumn} = 'Paid' AND total <> 0 THEN total ELSE 0.0 END`;

const REPLACE_MONTH_TWICE = (column: string) => `${column} = REPLACE(${column}, '202610202610', '202610')`;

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
  ...repair(INVOICE_NUMBER_REPAIR, REPLACE_MONTH_TWICE('invoice_number')),
  ...repair(ACTIVITY_LOG_REPAIR, REPLACE_MONTH_TWICE('details')),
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
  ...repair(INVOICE_PAID_REPAIR, paidAmountFill('status')),
  { sql: 'ALTER TABLE purchases ADD COLUMN paid_amount REAL DEFAULT 0.0;' },
  ...repair(PURCHASE_PAID_REPAIR, paidAmountFill('payment_status')),
  ...repair(SNAPSHOT_REPAIR, SNAPSHOT_FILL, '[DB] Backfill migration skipped:', CUSTOMER_EXISTS),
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
  // The invoice repair's (billing/repair), read by its later starts.
  { sql: repairIndex(PLACE_MISSING_REPAIR) },
  { sql: repairIndex(PLACE_NEVER_WRITTEN_REPAIR) },
];

/** The connection the steps run on: the page's, or a test's database. */
export interface MigrationTarget {
  execute(sql: string): Promise<unknown>;
}

/**
 * Runs `steps` in order on `db`: a failing step is skipped (and logged when
 * it says so), and a step that needs the one before runs only after its
 * success. Never rejects.
 */
export async function runMigrationSteps(db: MigrationTarget, steps: readonly MigrationStep[] = MIGRATIONS): Promise<void> {
  let previousSucceeded = true;
  for (const step of steps) {
    if (step.needsPrevious && !previousSucceeded) continue;
    try {
      await db.execute(step.sql);
      previousSucceeded = true;
    } catch (error) {
      previousSucceeded = false;
      if (step.failureLog) console.warn(step.failureLog, error);
    }
  }
}
