// The statements of the register's actions on a stored document: the re-reads
// they start from, and the writes of mark paid / unpaid, cancel and delete.
// Each action's first write is guarded on the status and paid amount it was
// computed from (see invoiceActions.ts).

/** The re-read that every action starts from. */
export const STATUS_REREAD_SQL = 'SELECT status, customer_id, total, COALESCE(paid_amount, 0) as paid_amount FROM invoices WHERE id = ?';
export const SOLD_LINES_READ = 'SELECT product_id, quantity, cost_price FROM invoice_items WHERE invoice_id = ?';
export const PRODUCT_STOCK_READ = 'SELECT stock, is_service FROM products WHERE id = ?';

// The paid amount is compared in paise (the page binds `toPaise` of what it read).
export const MARK_STATUS_UPDATE =
  "UPDATE invoices SET status = ?, paid_amount = ? WHERE id = ? AND status = ? AND status != 'Cancelled' AND ROUND(COALESCE(paid_amount, 0) * 100) = ?";
export const CANCEL_UPDATE =
  "UPDATE invoices SET status = 'Cancelled', paid_amount = 0 WHERE id = ? AND status = ? AND ROUND(COALESCE(paid_amount, 0) * 100) = ? AND status != 'Cancelled'";
export const ITEMS_DELETE = 'DELETE FROM invoice_items WHERE invoice_id = ?';
export const INVOICE_DELETE = 'DELETE FROM invoices WHERE id = ? AND status = ? AND ROUND(COALESCE(paid_amount, 0) * 100) = ?';
export const STOCK_BACK = 'UPDATE products SET stock = COALESCE(stock, 0) + ? WHERE id = ?';
/**
 * The journal row of stock given back, from the stock as it is inside the
 * transaction, written just before STOCK_BACK adds the same quantity: it
 * chains on whatever another counter did since the lines were read.
 */
export const RESTORE_MOVEMENT_INSERT =
  "INSERT INTO stock_movements (product_id, movement_type, quantity, previous_stock, new_stock, unit_cost, reference_type, reference_id, reason, created_by, created_at) SELECT id, 'SALE_CANCEL', ?, COALESCE(stock, 0), COALESCE(stock, 0) + ?, ?, 'INVOICE', ?, ?, ?, ? FROM products WHERE id = ?";
