// The rows that the start's repairs of old rows change, each kind kept in a
// partial index of only those rows. Every start runs every repair, so rows
// that an older release or an older secondary counter wrote, or that a
// restored backup brought back, are mended like those of a first start; and
// a start with nothing to repair reads nothing but these empty indexes. Each
// repair names its index (INDEXED BY), so the engine never reads its table
// for it instead, and carries the index's condition word for word (the
// engine takes a partial index only for a statement that does), both written
// from the one text here.

// What the page's String.trim() takes away, so that a text the page counts
// as blank is blank here too.
const SPACES = [9, 10, 11, 12, 13, 32, 160, 5760, ...Array.from({ length: 11 }, (_, i) => 8192 + i), 8232, 8233, 8239, 8287, 12288, 65279];
export const SPACE_CHARS = `char(${SPACES.join(', ')})`;

/** NULL, empty or white space only, as the page sees a text. */
export const blankText = (column: string): string => `trim(coalesce(${column}, ''), ${SPACE_CHARS}) = ''`;

/** An earlier numbering wrote the month twice ("INV-202610202610-0001"). */
export const MONTH_TWICE = (column: string): string => `${column} LIKE '%202610202610%'`;

/**
 * A paid amount that was never written, or a paid bill's that stayed 0 from
 * before the paid amount existed (a bill of total 0 is paid in full by 0).
 */
const paidUnset = (statusColumn: string) => `paid_amount IS NULL OR (${statusColumn} = 'Paid' AND paid_amount = 0 AND total <> 0)`;
export const INVOICE_PAID_UNSET = paidUnset('status');
export const PURCHASE_PAID_UNSET = paidUnset('payment_status');

/** A customer's bill from before the customer snapshot. */
export const INVOICE_WITHOUT_SNAPSHOT = 'customer_name IS NULL AND customer_id IS NOT NULL AND customer_id > 0';

/**
 * A bill lacking its place of supply (blank) or its interstate flag (NULL):
 * the invoice repair's later starts give it its place. `on` is the table's
 * alias with its dot, or ''.
 */
export const placeMissing = (on = ''): string => `${blankText(`${on}place_of_supply`)} OR ${on}is_interstate IS NULL`;

/**
 * The same but for a place written as the empty text with a flag: what the
 * counter writes where no state can be worked out, which a shop that has no
 * state of its own cannot give a place either. Only these few are read then,
 * not every bill of such a shop.
 */
export const placeNeverWritten = (on = ''): string =>
  `${on}place_of_supply IS NULL OR ${on}is_interstate IS NULL OR (${blankText(`${on}place_of_supply`)} AND ${on}place_of_supply <> '')`;

/** A repair's rows: the partial index of them, on `table`. */
export interface RepairRows {
  index: string;
  table: string;
  condition: string;
}

const rows = (index: string, table: string, condition: string): RepairRows => ({ index, table, condition });

export const INVOICE_NUMBER_REPAIR = rows('idx_invoices_month_twice', 'invoices', MONTH_TWICE('invoice_number'));
export const ACTIVITY_LOG_REPAIR = rows('idx_activity_logs_month_twice', 'activity_logs', MONTH_TWICE('details'));
export const INVOICE_PAID_REPAIR = rows('idx_invoices_paid_unset', 'invoices', INVOICE_PAID_UNSET);
export const PURCHASE_PAID_REPAIR = rows('idx_purchases_paid_unset', 'purchases', PURCHASE_PAID_UNSET);
export const SNAPSHOT_REPAIR = rows('idx_invoices_no_snapshot', 'invoices', INVOICE_WITHOUT_SNAPSHOT);
/** The invoice repair's (in billing), for the shops that can give a place and those that cannot. */
export const PLACE_MISSING_REPAIR = rows('idx_invoices_place_missing', 'invoices', placeMissing());
export const PLACE_NEVER_WRITTEN_REPAIR = rows('idx_invoices_place_never_written', 'invoices', placeNeverWritten());

export const repairIndex = (r: RepairRows): string => `CREATE INDEX IF NOT EXISTS ${r.index} ON ${r.table}(id) WHERE ${r.condition};`;

/** The table as a repair reads it: through its index alone. */
export const repairTable = (r: RepairRows): string => `${r.table} INDEXED BY ${r.index}`;
