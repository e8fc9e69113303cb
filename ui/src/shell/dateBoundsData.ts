// The statement text that bounds a read by a stored date (see dateTextBounds).

const DATE_SHAPE = "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'";

/**
 * The rows whose stored date `expr` begins within the bounds: two values, the
 * bounds' `from` and `before`. A value that does not begin with a date is
 * always read, and the page's local-day rule decides.
 */
export const inDateBounds = (expr: string): string => `((${expr} >= ? AND ${expr} < ?) OR ${expr} NOT GLOB ${DATE_SHAPE})`;

/**
 * The ids of the rows of `table` that `inDateBounds(date)` takes, as a
 * subquery the engine answers from two indexes (see `dateIndexes`) instead of
 * a scan: the dated rows by a range of the date index, the undated ones from
 * the partial index that holds only them. The same two values.
 */
export const idsInDateBounds = (table: string, date: string): string =>
  `SELECT id FROM ${table} WHERE ${date} >= ? AND ${date} < ? UNION ALL SELECT id FROM ${table} WHERE ${date} NOT GLOB ${DATE_SHAPE}`;

/**
 * The two indexes `idsInDateBounds(table, date)` reads through, created when
 * missing: the date itself, and the rows whose date text is not a date (in a
 * shop's file, none or a handful, so reading them costs nothing).
 */
export const dateIndexes = (name: string, table: string, date: string): string[] => [
  `CREATE INDEX IF NOT EXISTS idx_${name}_date ON ${table}(${date});`,
  `CREATE INDEX IF NOT EXISTS idx_${name}_undated ON ${table}(${date}) WHERE ${date} NOT GLOB ${DATE_SHAPE};`,
];

/** An expense's date: its own, else when it was written, as the page reads it. */
export const EXPENSE_DATE = "COALESCE(NULLIF(expense_date, ''), created_at)";

/**
 * A bill number with a space or a character beyond plain ASCII, which the
 * page trims or reads differently from its stored text: reads that look bills
 * up by number take these whatever their number, through an index of only them.
 */
export const IRREGULAR_BILL_NUMBER = "invoice_number GLOB '*[^!-~]*'";

// The bill a credit-ledger note names, worked out by the engine so the entries
// about one bill are found through an index. The page reads the number out of
// the trimmed note: after "Invoice" and its spaces, or after the first "bill"
// and its spaces (every note that names a bill has no "bill" before that one),
// up to the next space. A leading "#" is dropped on both sides of the
// comparison, as the page drops at most one. For a note of plain printable
// ASCII this is the number the page finds, whenever it finds one; a note with
// any other character (a tab, a non-breaking space, a letter beyond ASCII)
// may read otherwise, so such notes are always read.
const NOTE = 'trim(notes)';
const NUMBER_ON = `CASE WHEN lower(substr(${NOTE}, 1, 8)) = 'invoice ' THEN substr(${NOTE}, 9) ` +
  `WHEN instr(lower(${NOTE}), 'bill ') > 0 THEN substr(${NOTE}, instr(lower(${NOTE}), 'bill ') + 5) END`;
const FROM_NUMBER = `ltrim(${NUMBER_ON})`;

/** The bill number a ledger entry's `notes` may name, without a leading "#"; NULL when it names none. */
export const LEDGER_NOTE_BILL = `ltrim(substr(${FROM_NUMBER}, 1, instr(${FROM_NUMBER} || ' ', ' ') - 1), '#')`;

/** A ledger note with a character other than plain printable ASCII: `LEDGER_NOTE_BILL` may not read it as the page does. */
export const IRREGULAR_LEDGER_NOTE = "notes GLOB '*[^ -~]*'";

/** The indexes the period reads of the business documents go through. */
export const PERIOD_READ_INDEXES: readonly string[] = [
  ...dateIndexes('invoices', 'invoices', 'created_at'),
  ...dateIndexes('expenses', 'expenses', EXPENSE_DATE),
  'CREATE INDEX IF NOT EXISTS idx_invoice_items_invoice ON invoice_items(invoice_id);',
  `CREATE INDEX IF NOT EXISTS idx_invoices_irregular_number ON invoices(invoice_number) WHERE ${IRREGULAR_BILL_NUMBER};`,
  ...dateIndexes('udhar_ledger', 'udhar_ledger', 'date'),
  `CREATE INDEX IF NOT EXISTS idx_udhar_ledger_bill ON udhar_ledger(${LEDGER_NOTE_BILL});`,
  `CREATE INDEX IF NOT EXISTS idx_udhar_ledger_irregular_notes ON udhar_ledger(id) WHERE ${IRREGULAR_LEDGER_NOTE};`,
];

/** The values of `inDateBounds`, `idsInDateBounds` and `datedRowsSql`. */
export const boundValues = (bounds: { from: string; before: string }): string[] => [bounds.from, bounds.before];

/** The rows whose stored date `column` does not begin with a date: the condition of a partial index of them. */
export const undatedRows = (column: string): string => `${column} NOT GLOB ${DATE_SHAPE}`;

/**
 * The rows of `select` (a SELECT … FROM one table, without WHERE) that meet
 * `where` and `inDateBounds(column)`, as two reads an index can answer: the
 * dated rows by a range of an index on `column`, and the rest by a partial
 * index whose condition is `undatedRows(column)`. The two never share a row.
 * One OR of both conditions makes the engine scan the whole table. Two
 * values, as `inDateBounds`; `orderBy` names result columns.
 */
export const datedRowsSql = (select: string, where: string, column: string, orderBy: string): string =>
  `${select} WHERE ${where} AND ${column} >= ? AND ${column} < ? AND ${column} GLOB ${DATE_SHAPE} ` +
  `UNION ALL ${select} WHERE ${where} AND ${undatedRows(column)} ORDER BY ${orderBy}`;
