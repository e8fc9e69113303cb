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

/** The indexes the reports' figures over whole tables read instead of the rows. */
export const FIGURE_INDEXES: readonly string[] = [
  // The stock list's order (kind, stock, then id, which every index ends with): its first page is read
  // from the start of the index, not picked out of every product.
  'CREATE INDEX IF NOT EXISTS idx_products_kind_stock ON products(is_service, stock);',
  `CREATE INDEX IF NOT EXISTS idx_products_odd_stock ON products(id) WHERE ${ODD_STOCK_PRODUCT};`,
  // Holds what the counts read, so they never read a bill; and only the bills they count.
  `CREATE INDEX IF NOT EXISTS idx_invoices_counted_gst ON invoices(customer_gstin, customer_id, type, status) WHERE ${COUNTED_GST_BILL};`,
];
