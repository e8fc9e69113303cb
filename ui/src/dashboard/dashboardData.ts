// The start screen's reads, sent once when it opens. Each list fails alone:
// a list that cannot be read stays empty. Only the columns the figures use are
// read: with 100,000 bills the whole rows are over three times the bytes and
// the transfer, not the query, is what the screen waits for.

import { dbService } from '../shell/dbService';
import type { DashboardRows, Row } from './dashboardStats';

export const STORE_NAME_SQL = 'SELECT * FROM settings WHERE [key] = ?';
export const CUSTOMERS_SQL = 'SELECT id FROM customers';
export const PRODUCTS_SQL = 'SELECT id, name, stock, low_stock_alert, reorder_level, is_service FROM products';
export const INVOICES_SQL = 'SELECT id, invoice_number, type, total, paid_amount, status, created_at FROM invoices ORDER BY id DESC';
export const EXPENSES_SQL = 'SELECT amount, expense_date, created_at FROM expenses';

export const DASHBOARD_STATEMENTS: readonly string[] = [STORE_NAME_SQL, CUSTOMERS_SQL, PRODUCTS_SQL, INVOICES_SQL, EXPENSES_SQL];

type Select = (query: string, values?: unknown[]) => Promise<Row[]>;
const select: Select = (query, values) => dbService.select<Row>(query, values);

async function orEmpty(read: Promise<Row[]>): Promise<Row[]> {
  try {
    return await read;
  } catch {
    return [];
  }
}

/** The store's name (empty when not set) and the four lists. A failed store-name read rejects. */
export async function loadDashboardRows(read: Select = select): Promise<{ storeName: string; rows: DashboardRows }> {
  const nameRows = await read(STORE_NAME_SQL, ['businessName']);
  const storeName = String(nameRows[0]?.value ?? '');
  const [customers, products, invoices, expenses] = await Promise.all([
    orEmpty(read(CUSTOMERS_SQL)),
    orEmpty(read(PRODUCTS_SQL)),
    orEmpty(read(INVOICES_SQL)),
    orEmpty(read(EXPENSES_SQL)),
  ]);
  return { storeName, rows: { customers, products, invoices, expenses } };
}
