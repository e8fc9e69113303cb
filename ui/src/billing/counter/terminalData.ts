// The counter terminal's reads: the catalogue and the customers.

import type { CustomerRow } from './customerPicker';
import type { TerminalDatabase } from './terminalState';

const CLEAR_NEGATIVE_STOCK = 'UPDATE products SET stock = 0 WHERE stock < 0';
const SELECT_PRODUCTS = 'SELECT * FROM products ORDER BY name';
const SELECT_CUSTOMERS = 'SELECT * FROM customers ORDER BY name';

/** Stock below zero (left by an older version or a bad import) is shown and sold as none. */
export function clearNegativeStock(db: TerminalDatabase): Promise<unknown> {
  return db.execute(CLEAR_NEGATIVE_STOCK);
}

export function readProductRows(db: TerminalDatabase): Promise<Record<string, unknown>[]> {
  return db.select<Record<string, unknown>>(SELECT_PRODUCTS);
}

export function readCustomers(db: TerminalDatabase): Promise<CustomerRow[]> {
  return db.select<CustomerRow>(SELECT_CUSTOMERS);
}
