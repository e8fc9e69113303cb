// The header search's reads: the newest fifteen matches of each kind, every
// "?" bound to the same LIKE pattern.

export const CUSTOMER_SEARCH =
  'SELECT id, name, phone, email FROM customers WHERE name LIKE ? OR phone LIKE ? OR email LIKE ? ORDER BY id DESC LIMIT 15';
export const PRODUCT_SEARCH =
  'SELECT id, name, selling_price, sku FROM products WHERE name LIKE ? OR sku LIKE ? OR barcode LIKE ? OR category LIKE ? ORDER BY id DESC LIMIT 15';
export const INVOICE_SEARCH =
  'SELECT id, invoice_number, total, status, customer_name FROM invoices WHERE invoice_number LIKE ? OR customer_name LIKE ? OR customer_phone LIKE ? ORDER BY id DESC LIMIT 15';
