// The conditions that the reports' counts over whole tables share with the
// partial indexes that answer them. The engine reads such an index only for
// a statement whose condition is the index's own, word for word, so both
// are written from the one text here.

// `x IS x + 0.0` holds for NULL, a real, and an integer that a double holds
// exactly; text and blobs never equal a number.
const PLAIN_STOCK_VALUES = ['stock', 'purchase_price', 'selling_price', 'is_service', 'low_stock_alert', 'reorder_level']
  .map((column) => `${column} IS ${column} + 0.0`)
  .join(' AND ');

/**
 * A product whose stock, prices, service mark or stock lines are not plain
 * numbers (or empty) as the page reads them. A shop has none or a handful,
 * kept in an index of only them, so counting them reads no product.
 */
export const ODD_STOCK_PRODUCT = `NOT (${PLAIN_STOCK_VALUES})`;

/**
 * A GST bill that counts (not cancelled): the tax-type counts over every one
 * of them read an index of only them. The same rows as the other reads'
 * `status != 'Cancelled'`, written otherwise so that no other read takes to
 * the index: one that needs more than its columns would look every bill up
 * from it, slower than reading the bills in a row.
 */
export const COUNTED_GST_BILL = "type = 'GST' AND NOT status = 'Cancelled'";

// A stored time as the counter writes it: a real UTC instant in milliseconds,
// which the engine reads back to the same text. Such a text orders as its
// instant, so the first instants of local days bound a period exactly.
// (julianday first: strftime alone keeps an impossible day or hour as written.)
const COUNTER_TIME = (column: string) => `strftime('%Y-%m-%dT%H:%M:%fZ', julianday(${column})) = ${column}`;
// An amount the page reads as the engine holds it and rounds to itself, in
// whole paise (empty is 0 to both), small enough that a period's sum in paise
// stays an exact number: summed in any order, it is what the page's rounded
// steps give.
const PAISE_AMOUNT = (column: string) =>
  `(${column} IS NULL OR (typeof(${column}) IN ('integer', 'real') AND abs(${column}) < 1e9 AND ROUND(${column} * 100) / 100 = ${column}))`;
const BILL_AMOUNTS = ['subtotal', 'discount', 'tax_total', 'total', 'paid_amount'];

/**
 * A bill the reports' figures of a period cannot sum in the engine: its time
 * is not the counter's UTC instant, an amount is not whole paise of a plain
 * number, or its status is none of the three the counter writes. A shop's
 * file holds none or a handful (old or imported bills), kept in an index of
 * only them: a period holding one is summed by the page from its rows.
 */
export const ODD_BILL = `NOT COALESCE(${COUNTER_TIME('created_at')} AND ${BILL_AMOUNTS.map(PAISE_AMOUNT).join(' AND ')} AND status IN ('Paid', 'Unpaid', 'Cancelled'), 0)`;

/**
 * A credit-ledger entry the day book's figures of a period cannot sum in the
 * engine: its time is not the counter's UTC instant, its amount not whole
 * paise, its note not plain printable ASCII (the engine may read the bill it
 * names otherwise than the page), or it is none of the plain kinds: a sale on
 * credit, a payment, a cancelled bill's due. A paid bill marked unpaid again
 * (a credit entry whose note begins "Marked") and a refund are odd too: what
 * they count turns on the ledger's other entries about the bill. A shop's
 * file holds a handful, kept in an index of only them.
 */
export const ODD_LEDGER_ENTRY =
  `NOT COALESCE(${COUNTER_TIME('date')} AND ${PAISE_AMOUNT('amount')} AND COALESCE(notes, '') NOT GLOB '*[^ -~]*' ` +
  "AND type IN ('CREDIT', 'PAYMENT', 'SALE_CANCEL') AND NOT (type = 'CREDIT' AND lower(ltrim(notes)) GLOB 'marked*'), 0)";

/** The indexes the reports' figures over whole tables read instead of the rows. */
export const FIGURE_INDEXES: readonly string[] = [
  // The stock list's order (kind, stock, then id, which every index ends with): its first page is read
  // from the start of the index, not picked out of every product.
  'CREATE INDEX IF NOT EXISTS idx_products_kind_stock ON products(is_service, stock);',
  `CREATE INDEX IF NOT EXISTS idx_products_odd_stock ON products(id) WHERE ${ODD_STOCK_PRODUCT};`,
  // Holds what the counts read, so they never read a bill; and only the bills they count.
  `CREATE INDEX IF NOT EXISTS idx_invoices_counted_gst ON invoices(customer_gstin, customer_id, type, status) WHERE ${COUNTED_GST_BILL};`,
  // By their time, so that the odd bills about a period are found in it.
  `CREATE INDEX IF NOT EXISTS idx_invoices_odd ON invoices(created_at) WHERE ${ODD_BILL};`,
  `CREATE INDEX IF NOT EXISTS idx_udhar_ledger_odd ON udhar_ledger(date) WHERE ${ODD_LEDGER_ENTRY};`,
];
