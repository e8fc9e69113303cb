// The statements of a counter bill's save: the document and its lines, the
// stock and its journal, and the reads before it (the live stock, and the
// newest number of a kind, which the numbering shares). The customer's credit
// is in creditLedgerData.ts.

export const INSERT_INVOICE =
  'INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, discount, round_off, total, paid_amount, status, created_by, created_at, customer_name, customer_phone, customer_gstin, customer_state, customer_address, place_of_supply, is_interstate, payment_method) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)';
export const INSERT_ITEM =
  'INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, mrp, hsn, discount, discount_type, unit, tax_rate, tax_amount, total, cost_price) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)';
export const DECREASE_STOCK_GUARDED =
  'UPDATE products SET stock = stock - ? WHERE id = ? AND COALESCE(is_service, 0) = 0 AND stock >= ?';
export const DECREASE_STOCK_FLOORED =
  'UPDATE products SET stock = MAX(0, COALESCE(stock, 0) - ?) WHERE id = ? AND COALESCE(is_service, 0) = 0';
/**
 * A goods line's journal row from the stock as it is inside the transaction,
 * written just before the decrease: the stock before (floored at 0), after
 * (previous − quantity to 3 decimals, floored at 0) and the change, so the
 * journal holds whatever another counter did since the live-stock read.
 */
export const INSERT_SALE_MOVEMENT =
  "INSERT INTO stock_movements (product_id, movement_type, quantity, previous_stock, new_stock, unit_cost, reference_type, reference_id, reason, created_by, created_at) SELECT id, 'SALE', ROUND(after_sale - before_sale, 3), before_sale, after_sale, ?, 'INVOICE', ?, ?, ?, ? FROM (SELECT id, MAX(0, COALESCE(stock, 0)) AS before_sale, MAX(0, ROUND(MAX(0, COALESCE(stock, 0)) - ?, 3)) AS after_sale FROM products WHERE id = ? AND COALESCE(is_service, 0) = 0)";
export const LIVE_STOCK_READ = 'SELECT stock, name FROM products WHERE id = ?';
export const NEWEST_NUMBER_READ = 'SELECT invoice_number FROM invoices WHERE type = ? ORDER BY id DESC LIMIT 1';
