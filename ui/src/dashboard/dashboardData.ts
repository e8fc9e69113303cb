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
import {
  buildSalesTrend,
  inWholePaise,
  trendBuckets,
  trendDays,
  trendFromSums,
  type DashboardReads,
  type DashboardRows,
  type MonthSales,
  type Row,
  type TrendPeriod,
  type TrendPoint,
} from './dashboardStats';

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
const SALE_SELECT = 'SELECT id, type, total, status, created_at FROM invoices';
export const SALES_RANGE_SQL = datedRowsSql(SALE_SELECT, COUNTED_SALE, 'created_at', 'id DESC');

// The month's card figures are summed here for the bills the counter writes:
// a real UTC instant in milliseconds, whose text orders as its instant, so
// the local day's and month's first instants bound it exactly; and an amount
// of whole paise, which the page's rounded steps add exactly in any order.
// Every other bill about the month is read and the page adds it by its rule.
const COUNTER_TIME = "strftime('%Y-%m-%dT%H:%M:%fZ', created_at) IS created_at";
const WHOLE_PAISE = "typeof(total) IN ('integer', 'real') AND abs(total) < 1e12 AND total = ROUND(total, 2)";
const SUMMED_SALE = `${COUNTER_TIME} AND ${WHOLE_PAISE}`;
const PAISE = 'CAST(ROUND(total * 100) AS INTEGER)';
/**
 * Today's and the month's summed sales, in paise. Bound: the first instants
 * of today and tomorrow, and of the month and the next, as UTC texts.
 */
export const MONTH_SALES_SQL =
  `SELECT COALESCE(SUM(CASE WHEN created_at >= ? AND created_at < ? THEN ${PAISE} END), 0) AS today, COALESCE(SUM(${PAISE}), 0) AS month ` +
  `FROM invoices WHERE ${COUNTED_SALE} AND created_at >= ? AND created_at < ? AND ${SUMMED_SALE}`;
/** The counted sales about the days that MONTH_SALES_SQL and trendSumsSql leave to the page, newest id first. */
export const OTHER_SALES_SQL = datedRowsSql(SALE_SELECT, `${COUNTED_SALE} AND NOT (${SUMMED_SALE})`, 'created_at', 'id DESC');
/**
 * The chart's summed sales in paise, a row for each of its `points` that has
 * any: `point` counts from 0. Bound: the first instant of the second point
 * to the last, then of the first point and of the one after the last.
 */
export const trendSumsSql = (points: number): string =>
  `SELECT CASE ${Array.from({ length: points - 1 }, (_, i) => `WHEN created_at < ? THEN ${i}`).join(' ')} ELSE ${points - 1} END AS point, ` +
  `SUM(${PAISE}) AS paise FROM invoices WHERE ${COUNTED_SALE} AND created_at >= ? AND created_at < ? AND ${SUMMED_SALE} GROUP BY point`;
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

// The chart's periods have four to seven points.
const TREND_SUMS_STATEMENTS = [4, 5, 6, 7].map(trendSumsSql);

export const DASHBOARD_STATEMENTS: readonly string[] = [
  STORE_NAME_SQL, CUSTOMERS_SQL, PRODUCTS_SQL, INVOICES_SQL, EXPENSES_SQL, CUSTOMER_COUNT_SQL, DOCUMENT_COUNT_SQL, RECENT_SQL,
  OUTSTANDING_SQL, SALES_RANGE_SQL, EXPENSES_RANGE_SQL, PRODUCT_COUNTS_SQL, LOWEST_STOCK_SQL, ODD_PRODUCTS_SQL, MONTH_SALES_SQL,
  OTHER_SALES_SQL, ...TREND_SUMS_STATEMENTS,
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

/** The chart's points for `period` at `now`: from the database's sums where they give them, else from the days' bills. */
export async function loadTrend(period: TrendPeriod, now: Date, read: Select = select): Promise<TrendPoint[]> {
  const days = trendDays(period, now);
  const bounds = dateTextBounds(days.startYmd, days.endYmd);
  if (!bounds) return buildSalesTrend([], period, now);
  const starts = trendBuckets(period, now).flatMap((bucket, i) => (i === 0 ? [bucket.from, bucket.before] : [bucket.before]));
  const instants = starts.map((instant) => instant.toISOString());
  try {
    const [sums, others] = await Promise.all([
      read(trendSumsSql(starts.length - 1), [...instants.slice(1, -1), instants[0], instants[instants.length - 1]]),
      read(OTHER_SALES_SQL, boundValues(bounds)),
    ]);
    const paise: number[] = [];
    for (const row of sums) paise[Number(row.point)] = Number(row.paise);
    return trendFromSums(paise, others, period, now) ?? buildSalesTrend(await read(SALES_RANGE_SQL, boundValues(bounds)), period, now);
  } catch {
    return buildSalesTrend([], period, now);
  }
}

const NO_SALES: MonthSales = { todayPaise: 0, monthPaise: 0, rows: [] };

/** The month's sales at `now` as the cards add them: summed here where they can be, else rows; nothing when a read fails. */
async function loadMonthSales(now: Date, bounds: DateTextBounds | null, read: Select): Promise<MonthSales> {
  if (!bounds) return NO_SALES;
  const [y, m, d] = [now.getFullYear(), now.getMonth(), now.getDate()];
  const starts = [new Date(y, m, d), new Date(y, m, d + 1), new Date(y, m, 1), new Date(y, m + 1, 1)].map((day) => day.toISOString());
  try {
    const [sums, rows] = await Promise.all([read(MONTH_SALES_SQL, starts), read(OTHER_SALES_SQL, boundValues(bounds))]);
    if (rows.every(inWholePaise)) return { todayPaise: Number(sums[0]?.today ?? 0), monthPaise: Number(sums[0]?.month ?? 0), rows };
    // An amount finer than a paisa rounds at each step, in the bills' order: the page adds up the whole month.
    return { ...NO_SALES, rows: await read(SALES_RANGE_SQL, boundValues(bounds)) };
  } catch {
    return NO_SALES;
  }
}

/** What the cards read at `now`: the store's name, the counts and the month's sales. A failed store-name read rejects. */
export async function loadDashboard(now: Date, read: Select = select): Promise<{ storeName: string; reads: DashboardReads }> {
  const month = dateTextBounds(toDateInputValue(new Date(now.getFullYear(), now.getMonth(), 1)), toDateInputValue(new Date(now.getFullYear(), now.getMonth() + 1, 0)));
  const [nameRows, customers, productCounts, lowest, oddProducts, documents, recent, outstanding, sales, expenses] = await Promise.all([
    read(STORE_NAME_SQL, ['businessName']),
    orEmpty(read(CUSTOMER_COUNT_SQL)),
    orEmpty(read(PRODUCT_COUNTS_SQL)),
    orEmpty(read(LOWEST_STOCK_SQL)),
    orEmpty(read(ODD_PRODUCTS_SQL)),
    orEmpty(read(DOCUMENT_COUNT_SQL)),
    orEmpty(read(RECENT_SQL)),
    orEmpty(read(OUTSTANDING_SQL)),
    loadMonthSales(now, month, read),
    rowsAbout(EXPENSES_RANGE_SQL, month, read),
  ]);
  return {
    storeName: String(nameRows[0]?.value ?? ''),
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
