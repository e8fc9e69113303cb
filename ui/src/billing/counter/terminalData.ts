// The counter terminal's reads: the catalogue and the customers.

import type { RowCursor } from '../../shell/rowCursor';
import type { CustomerRow } from './customerPicker';
import type { TerminalDatabase } from './terminalState';

// The journal row is written from the same rows the update clears, inside one
// transaction, so the stock still equals the sum of its journal afterwards.
const JOURNAL_NEGATIVE_STOCK =
  "INSERT INTO stock_movements (product_id, movement_type, quantity, previous_stock, new_stock, unit_cost, reference_type, reference_id, reason, created_by, created_at) SELECT id, 'ADJUSTMENT_IN', -stock, stock, 0, COALESCE(purchase_price, 0), 'MANUAL', 'NEGATIVE_STOCK', 'Stock below zero set to none', ?, ? FROM products WHERE stock < 0";
const CLEAR_NEGATIVE_STOCK = 'UPDATE products SET stock = 0 WHERE stock < 0';
const COUNT_NEGATIVE_STOCK = 'SELECT COUNT(*) AS n FROM products WHERE stock < 0';
// Only the columns the counter's products are made of: the catalogue's others
// (weights, vendor, dates) would lengthen every read of the whole list, and
// the counter reads it again after each bill.
export const SELECT_PRODUCTS =
  'SELECT id, name, sku, barcode, hsn, category, unit, purity, selling_price, mrp, gst_rate, purchase_price, stock, low_stock_alert, reorder_level, is_service FROM products ORDER BY name';
const SELECT_CUSTOMERS = 'SELECT * FROM customers ORDER BY name';

/** Stock below zero (left by an older version or a bad import) is shown and sold as none. */
export async function clearNegativeStock(db: TerminalDatabase, user: string, now: Date): Promise<void> {
  // Most catalogues have none: a read then, not a write from every counter at every load.
  const [found] = await db.select<{ n: number }>(COUNT_NEGATIVE_STOCK);
  if (!found || Number(found.n) <= 0) return;
  await db.executeTransaction([
    { query: JOURNAL_NEGATIVE_STOCK, values: [user, now.toISOString()] },
    { query: CLEAR_NEGATIVE_STOCK },
  ]);
}

// Read a row at a time: the counter reads the whole catalogue again after
// every bill, and what a read makes of its rows is what it leaves behind.
export function readProductRows(db: TerminalDatabase): Promise<RowCursor> {
  return db.selectRows(SELECT_PRODUCTS);
}

export function readCustomers(db: TerminalDatabase): Promise<CustomerRow[]> {
  return db.select<CustomerRow>(SELECT_CUSTOMERS);
}
