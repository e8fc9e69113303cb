// The start screen's reads, sent once when it opens. Each list fails alone:
// a list that cannot be read stays empty. Only the columns the figures use are
// read: with 100,000 bills the whole rows are over three times the bytes and
// the transfer, not the query, is what the screen waits for. The cards and
// the chart read their own days through the index on the bills' dates, the
// open bills' dues through a partial index of them, and the catalogue as
// counts and its five lowest products.

import { dateTextBounds, toDateInputValue, type DateTextBounds } from '../shell/dates';
import { boundValues, datedRowsSql, inDateBounds } from '../shell/dateBoundsData';
import { dbService } from '../shell/dbService';
import { trendDays, type DashboardReads, type DashboardRows, type Row, type TrendPeriod } from './dashboardStats';

export const STORE_NAME_SQL = 'SELECT * FROM settings WHERE [key] = ?';
export const CUSTOMERS_SQL = 'SELECT id FROM customers';
const PRODUCT_SELECT = 'SELECT id, name, stock, low_stock_alert, reorder_level, is_service FROM products';
export const PRODUCTS_SQL = `${PRODUCT_SELECT} ORDER BY id`;
export const INVOICES_SQL = 'SELECT id, invoice_number, type, total, paid_amount, status, created_at FROM invoices ORDER BY id DESC';
export const EXPENSES_SQL = 'SELECT amount, expense_date, created_at FROM expenses';


// What the screen reads: counts, the newest five, the open bills' dues by
// kind, and the sales and expenses about the month or the chart's days.
export const CUSTOMER_COUNT_SQL = 'SELECT COUNT(*) AS n FROM customers';
export const DOCUMENT_COUNT_SQL = 'SELECT COUNT(*) AS n FROM invoices';
export const RECENT_SQL = 'SELECT id, invoice_number, type, total, paid_amount, status, created_at FROM invoices ORDER BY id DESC LIMIT 5';
const COUNTED_SALE = "type IN ('GST', 'NON_GST') AND status IS NOT 'Cancelled'";
/** The bills not yet paid, one row for each total, paid amount and status, with how many bills share them. */
export const OUTSTANDING_SQL =
  `SELECT total, paid_amount, status, COUNT(*) AS n FROM invoices WHERE ${COUNTED_SALE} AND status IS NOT 'Paid' GROUP BY total, paid_amount, status`;
export const SALES_RANGE_SQL = datedRowsSql('SELECT id, type, total, status, created_at FROM invoices', COUNTED_SALE, 'created_at', 'id DESC');
const EXPENSE_DATE = "COALESCE(NULLIF(expense_date, ''), created_at)";
export const EXPENSES_RANGE_SQL = `SELECT amount, expense_date, created_at FROM expenses WHERE ${inDateBounds(EXPENSE_DATE)} ORDER BY id`;

// A product whose stock, alert, reorder level and service mark are numbers or
// empty is counted here, by the dashboard's rule (dashboardThreshold); any
// other is read and the page's rule decides, as it does for text.
const NUMBER_OR_NULL = (column: string) => `typeof(${column}) IN ('integer', 'real', 'null')`;
const PLAIN_PRODUCT = ['stock', 'low_stock_alert', 'reorder_level', 'is_service'].map(NUMBER_OR_NULL).join(' AND ');
const PLAIN_LOW = `${PLAIN_PRODUCT} AND COALESCE(is_service, 0) = 0 AND COALESCE(stock, 0) <= COALESCE(low_stock_alert, reorder_level, 10)`;
/** How many products, and how many of the plain ones are goods at or below their line. */
export const PRODUCT_COUNTS_SQL = `SELECT COUNT(*) AS n, COUNT(CASE WHEN ${PLAIN_LOW} THEN 1 END) AS low FROM products`;
/** The five plain goods lowest in stock among those at or below their line, lowest first. */
export const LOWEST_STOCK_SQL = `${PRODUCT_SELECT} WHERE ${PLAIN_LOW} ORDER BY COALESCE(stock, 0), id LIMIT 5`;
/** The products the count leaves to the page. */
export const ODD_PRODUCTS_SQL = `${PRODUCT_SELECT} WHERE NOT (${PLAIN_PRODUCT}) ORDER BY id`;

export const DASHBOARD_STATEMENTS: readonly string[] = [
  STORE_NAME_SQL, CUSTOMERS_SQL, PRODUCTS_SQL, INVOICES_SQL, EXPENSES_SQL, CUSTOMER_COUNT_SQL, DOCUMENT_COUNT_SQL, RECENT_SQL,
  OUTSTANDING_SQL, SALES_RANGE_SQL, EXPENSES_RANGE_SQL, PRODUCT_COUNTS_SQL, LOWEST_STOCK_SQL, ODD_PRODUCTS_SQL,
];

type Select = (query: string, values?: unknown[]) => Promise<Row[]>;
const select: Select = (query, values) => dbService.select<Row>(query, values);

async function orEmpty(read: Promise<Row[]>): Promise<Row[]> {
  try {
    return await read;
  } catch {
    return [];
  }
}

/**
 * The store's name (empty when not set) and every row of the four lists: the
 * whole-table reads the screen's figures are checked against. A failed
 * store-name read rejects.
 */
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

const countOf = (rows: readonly Row[]): number => Number(rows[0]?.n ?? 0);

async function rowsAbout(query: string, bounds: DateTextBounds | null, read: Select): Promise<Row[]> {
  // A month or a chart's days are always dates; without bounds there is nothing to read by.
  return bounds ? orEmpty(read(query, boundValues(bounds))) : [];
}

/** The counted sales about the chart's days, newest id first. */
export function loadTrendSales(period: TrendPeriod, now: Date, read: Select = select): Promise<Row[]> {
  const days = trendDays(period, now);
  return rowsAbout(SALES_RANGE_SQL, dateTextBounds(days.startYmd, days.endYmd), read);
}

/** What the cards read at `now`: the store's name, the counts and the month's rows. A failed store-name read rejects. */
export async function loadDashboard(now: Date, read: Select = select): Promise<{ storeName: string; reads: DashboardReads }> {
  const nameRows = await read(STORE_NAME_SQL, ['businessName']);
  const storeName = String(nameRows[0]?.value ?? '');
  const month = dateTextBounds(toDateInputValue(new Date(now.getFullYear(), now.getMonth(), 1)), toDateInputValue(new Date(now.getFullYear(), now.getMonth() + 1, 0)));
  const [customers, productCounts, lowest, oddProducts, documents, recent, outstanding, sales, expenses] = await Promise.all([
    orEmpty(read(CUSTOMER_COUNT_SQL)),
    orEmpty(read(PRODUCT_COUNTS_SQL)),
    orEmpty(read(LOWEST_STOCK_SQL)),
    orEmpty(read(ODD_PRODUCTS_SQL)),
    orEmpty(read(DOCUMENT_COUNT_SQL)),
    orEmpty(read(RECENT_SQL)),
    orEmpty(read(OUTSTANDING_SQL)),
    rowsAbout(SALES_RANGE_SQL, month, read),
    rowsAbout(EXPENSES_RANGE_SQL, month, read),
  ]);
  return {
    storeName,
    reads: {
      customerCount: countOf(customers),
      productCount: countOf(productCounts),
      plainLowCount: Number(productCounts[0]?.low ?? 0),
      lowestPlain: lowest,
      oddProducts,
      documentCount: countOf(documents),
      recent,
      outstanding,
      sales,
      expenses,
    },
  };
}
