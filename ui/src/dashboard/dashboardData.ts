// The start screen's reads, sent together when it opens. Each list fails
// alone: a list that cannot be read stays empty. Only the columns the figures
// use are read: with 100,000 bills the whole rows are over three times the
// bytes and the transfer, not the query, is what the screen waits for. The
// cards and the chart read their own days through the index on the bills'
// dates, the open bills' dues through a partial index of them, and the
// catalogue as counts and its five lowest products. The page's reads are
// answered one after another on one connection and each costs a trip through
// the bridge, so reads of the same shape are sent as one.

import { dateTextBounds, toDateInputValue, type DateTextBounds } from '../shell/dates';
import { boundValues, datedRowsSql, inDateBounds, undatedRows } from '../shell/dateBoundsData';
import { dbService } from '../shell/dbService';
import {
  buildSalesTrend,
  inWholePaise,
  OPENING_TREND,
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
export const PRODUCTS_SQL = 'SELECT id, name, stock, low_stock_alert, reorder_level, is_service FROM products ORDER BY id';
export const INVOICES_SQL = 'SELECT id, invoice_number, type, total, paid_amount, status, created_at FROM invoices ORDER BY id DESC';
export const EXPENSES_SQL = 'SELECT amount, expense_date, created_at FROM expenses';


// What the screen reads: counts, the newest five, the open bills' dues by
// kind, and the sales and expenses about the month or the chart's days.
export const RECENT_SQL = 'SELECT id, invoice_number, type, total, paid_amount, status, created_at FROM invoices ORDER BY id DESC LIMIT 5';
const COUNTED_SALE = "type IN ('GST', 'NON_GST') AND status IS NOT 'Cancelled'";
/** The bills not yet paid, one row for each total, paid amount and status, with how many bills share them. */
export const OUTSTANDING_SQL =
  `SELECT total, paid_amount, status, COUNT(*) AS n FROM invoices WHERE ${COUNTED_SALE} AND status IS NOT 'Paid' GROUP BY total, paid_amount, status`;
const SALE_SELECT = 'SELECT id, type, total, status, created_at FROM invoices';
export const SALES_RANGE_SQL = datedRowsSql(SALE_SELECT, COUNTED_SALE, 'created_at', 'id DESC');

// The cards' and the chart's sales are summed here for the bills the counter
// writes: a real UTC instant in milliseconds, whose text orders as its
// instant, so the first instants of local days bound them exactly; and an
// amount of whole paise, which the page's rounded steps add exactly in any
// order. Every other bill about those days is read and the page adds it by
// its rule.
const COUNTER_TIME = "strftime('%Y-%m-%dT%H:%M:%fZ', created_at) IS created_at";
const WHOLE_PAISE = "typeof(total) IN ('integer', 'real') AND abs(total) < 1e12 AND total = ROUND(total, 2)";
const SUMMED_SALE = `${COUNTER_TIME} AND ${WHOLE_PAISE}`;
const PAISE = 'CAST(ROUND(total * 100) AS INTEGER)';
/**
 * The counted sales about the days of the date-text bounds, grouped by the
 * span between successive instants their time falls in (-1 before the first
 * instant, `spans` from the last on) and by whether they are summed here
 * (`summed` 1): for each group how many (`n`) and, for summed ones, their sum
 * in paise. A sale not summed may hold text or a huge amount: it is counted,
 * and its group's sum, kept from overflowing by the bound, is never used. A
 * last row, whose `span` is NULL, counts the sales whose date is not a date
 * (found by the partial index of those bills: counted over the kind and
 * status, the engine would walk the date index instead). Bound: the `spans`
 * + 1 instants, then the date-text bounds.
 */
export const salesSumsSql = (spans: number): string =>
  `SELECT CASE WHEN created_at < ? THEN -1 ${Array.from({ length: spans }, (_, i) => `WHEN created_at < ? THEN ${i}`).join(' ')} ELSE ${spans} END AS span, ` +
  `(${SUMMED_SALE}) AS summed, SUM(CASE WHEN abs(total) < 1e12 THEN ${PAISE} END) AS paise, COUNT(*) AS n ` +
  `FROM invoices WHERE ${COUNTED_SALE} AND created_at >= ? AND created_at < ? GROUP BY span, summed ` +
  `UNION ALL SELECT NULL, 0, NULL, COUNT(*) FROM invoices WHERE ${COUNTED_SALE} AND id IN (SELECT id FROM invoices WHERE ${undatedRows('created_at')})`;
/** The counted sales about the days that salesSumsSql leaves to the page, newest id first; read only when it counts any. */
export const OTHER_SALES_SQL = datedRowsSql(SALE_SELECT, `${COUNTED_SALE} AND NOT (${SUMMED_SALE})`, 'created_at', 'id DESC');
const EXPENSE_DATE = "COALESCE(NULLIF(expense_date, ''), created_at)";
export const EXPENSES_RANGE_SQL = `SELECT amount, expense_date, created_at FROM expenses WHERE ${inDateBounds(EXPENSE_DATE)} ORDER BY id`;

// A product whose stock, alert, reorder level and service mark are each empty
// or a number the page reads as the engine holds it is counted here, by the
// dashboard's rule (dashboardThreshold); any other is read and the page's rule
// decides, as it does for text. Such a number lies within ±(2^53 - 1): a larger
// integer loses digits on its way to the page and an infinity arrives empty,
// so the two would not compare as they do here. A text or a blob is never
// between two numbers. The unary plus takes away the column's affinity, which
// in a column declared as text would compare the bounds as texts ('7' would
// pass). The test costs half of typeof() per row, and the low-stock line is
// tested first, so most products are not tested at all for the count.
const NUMBER_OR_NULL = (column: string) => `(+${column} IS NULL OR +${column} BETWEEN -9007199254740991 AND 9007199254740991)`;
const PLAIN_PRODUCT = ['stock', 'low_stock_alert', 'reorder_level', 'is_service'].map(NUMBER_OR_NULL).join(' AND ');
const PLAIN_LOW = `COALESCE(is_service, 0) = 0 AND COALESCE(stock, 0) <= COALESCE(low_stock_alert, reorder_level, 10) AND ${PLAIN_PRODUCT}`;
const PRODUCT_COLUMNS = 'id, name, stock, low_stock_alert, reorder_level, is_service';

/** The store's name (NULL when not set) and the counts of customers, documents and products, in one row. Bound: the name's key. */
export const COUNTS_SQL =
  'SELECT (SELECT value FROM settings WHERE [key] = ?) AS store_name, (SELECT COUNT(*) FROM customers) AS customers, ' +
  '(SELECT COUNT(*) FROM invoices) AS documents, (SELECT COUNT(*) FROM products) AS products';
/**
 * The five plain goods lowest in stock among those at or below their line,
 * lowest first (`odd` 0), each with how many such goods there are (`low`);
 * then the products the count leaves to the page (`odd` 1).
 */
export const LOW_AND_ODD_PRODUCTS_SQL =
  `SELECT * FROM (SELECT ${PRODUCT_COLUMNS}, 0 AS odd, COUNT(*) OVER () AS low FROM products WHERE ${PLAIN_LOW} ORDER BY COALESCE(stock, 0), id LIMIT 5) ` +
  `UNION ALL SELECT * FROM (SELECT ${PRODUCT_COLUMNS}, 1, NULL FROM products WHERE NOT (${PLAIN_PRODUCT}) ORDER BY id)`;

// A chart period alone has four to seven points; with the month's four first
// instants beside the opening chart's, up to nine spans.
const SALES_SUMS_STATEMENTS = [4, 5, 6, 7, 8, 9].map(salesSumsSql);

export const DASHBOARD_STATEMENTS: readonly string[] = [
  STORE_NAME_SQL, CUSTOMERS_SQL, PRODUCTS_SQL, INVOICES_SQL, EXPENSES_SQL, COUNTS_SQL, LOW_AND_ODD_PRODUCTS_SQL, RECENT_SQL,
  OUTSTANDING_SQL, SALES_RANGE_SQL, EXPENSES_RANGE_SQL, OTHER_SALES_SQL, ...SALES_SUMS_STATEMENTS,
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

async function rowsAbout(query: string, bounds: DateTextBounds | null, read: Select): Promise<Row[]> {
  // A month or a chart's days are always dates; without bounds there is nothing to read by.
  return bounds ? orEmpty(read(query, boundValues(bounds))) : [];
}

/** Bounds that hold both, when they overlap or touch (a month and days of it); whichever there is when only one is. */
function boundsOfBoth(a: DateTextBounds | null, b: DateTextBounds | null): DateTextBounds | null {
  if (!a || !b) return a ?? b;
  return { from: a.from < b.from ? a.from : b.from, before: a.before > b.before ? a.before : b.before };
}

/** The database's sums of the summed sales between successive instants, and how many sales it left to the page. */
interface SalesSums {
  starts: readonly Date[];
  /** In paise, for each span from one start to the next. */
  paise: readonly number[];
  others: number;
}

/** The database's sums between successive `starts` (two or more, ascending, no two the same) of the sales about `bounds`. */
async function readSalesSums(starts: readonly Date[], bounds: DateTextBounds, read: Select): Promise<SalesSums> {
  const rows = await read(salesSumsSql(starts.length - 1), [...starts.map((start) => start.toISOString()), ...boundValues(bounds)]);
  const paise = starts.slice(1).map(() => 0);
  let others = 0;
  for (const row of rows) {
    const span = Number(row.span);
    if (!Number(row.summed)) others += Number(row.n);
    else if (span >= 0 && span < paise.length) paise[span] = Number(row.paise);
  }
  return { starts, paise, others };
}

/** The sales about `bounds` that the sums left to the page; none to read when they counted none. */
async function otherSales(sums: SalesSums, bounds: DateTextBounds, read: Select): Promise<readonly Row[]> {
  return sums.others > 0 ? read(OTHER_SALES_SQL, boundValues(bounds)) : [];
}

/** The sum of the spans from `from` up to `before`, both among the starts. */
function paiseBetween(sums: SalesSums, from: Date, before: Date): number {
  let total = 0;
  for (const [i, paise] of sums.paise.entries()) {
    if (sums.starts[i] >= from && sums.starts[i + 1] <= before) total += paise;
  }
  return total;
}

/** Each instant once, in order. */
function ascendingOnce(instants: readonly Date[]): Date[] {
  const times = [...new Set(instants.map((instant) => instant.getTime()))].sort((a, b) => a - b);
  return times.map((time) => new Date(time));
}

/** A trend period's points and the local days they cover, at `now`. */
function trendPlan(period: TrendPeriod, now: Date) {
  const days = trendDays(period, now);
  const buckets = trendBuckets(period, now);
  return { period, now, buckets, bounds: dateTextBounds(days.startYmd, days.endYmd), starts: [buckets[0].from, ...buckets.map((b) => b.before)] };
}
type TrendPlan = ReturnType<typeof trendPlan>;

/** The chart's points from the database's sums and the other sales about its days, else from its days' bills (within `bounds`) read one by one. */
async function trendOf(plan: TrendPlan, bounds: DateTextBounds, sums: SalesSums, others: readonly Row[], read: Select): Promise<TrendPoint[]> {
  const paise = plan.buckets.map((bucket) => paiseBetween(sums, bucket.from, bucket.before));
  return trendFromSums(paise, others, plan.period, plan.now) ?? buildSalesTrend(await read(SALES_RANGE_SQL, boundValues(bounds)), plan.period, plan.now);
}

/** The chart's points for `period` at `now`: from the database's sums where they give them, else from the days' bills. */
export async function loadTrend(period: TrendPeriod, now: Date, read: Select = select): Promise<TrendPoint[]> {
  const plan = trendPlan(period, now);
  const { bounds } = plan;
  if (!bounds) return buildSalesTrend([], period, now);
  try {
    const sums = await readSalesSums(plan.starts, bounds, read);
    return await trendOf(plan, bounds, sums, await otherSales(sums, bounds, read), read);
  } catch {
    return buildSalesTrend([], period, now);
  }
}

const NO_SALES: MonthSales = { todayPaise: 0, monthPaise: 0, rows: [] };

/** The first instants of today, tomorrow, this month and the next, at `now`. */
function monthStarts(now: Date) {
  const [y, m, d] = [now.getFullYear(), now.getMonth(), now.getDate()];
  return { today: new Date(y, m, d), tomorrow: new Date(y, m, d + 1), month: new Date(y, m, 1), nextMonth: new Date(y, m + 1, 1) };
}

/** The month's sales as the cards add them: summed here where they can be, else the month's bills read one by one. */
async function monthSalesOf(now: Date, bounds: DateTextBounds, sums: SalesSums, others: readonly Row[], read: Select): Promise<MonthSales> {
  const starts = monthStarts(now);
  const todayPaise = paiseBetween(sums, starts.today, starts.tomorrow);
  const monthPaise = paiseBetween(sums, starts.month, starts.nextMonth);
  // Whole paise add exactly only while their sum is an exact number here too.
  if (others.every(inWholePaise) && Number.isSafeInteger(monthPaise) && Number.isSafeInteger(todayPaise)) return { todayPaise, monthPaise, rows: others };
  // An amount finer than a paisa rounds at each step, in the bills' order: the page adds up the whole month.
  return { ...NO_SALES, rows: await read(SALES_RANGE_SQL, boundValues(bounds)) };
}

/**
 * The month's sales and the opening chart's points from one read of their
 * sums (the spans between all their first instants), and one of their days'
 * other sales when it counted any; nothing when a read fails.
 */
async function loadSales(now: Date, month: DateTextBounds | null, plan: TrendPlan, read: Select): Promise<[MonthSales, TrendPoint[]]> {
  const noTrend = () => buildSalesTrend([], plan.period, now);
  const bounds = boundsOfBoth(month, plan.bounds);
  if (!bounds) return [NO_SALES, noTrend()];
  const { today, tomorrow, month: monthStart, nextMonth } = monthStarts(now);
  try {
    const sums = await readSalesSums(ascendingOnce([...plan.starts, today, tomorrow, monthStart, nextMonth]), bounds, read);
    const others = await otherSales(sums, bounds, read);
    return await Promise.all([
      month ? monthSalesOf(now, month, sums, others, read).catch(() => NO_SALES) : NO_SALES,
      plan.bounds ? trendOf(plan, plan.bounds, sums, others, read).catch(noTrend) : noTrend(),
    ]);
  } catch {
    return [NO_SALES, noTrend()];
  }
}

/**
 * What the cards read at `now`, the store's name among them, and the chart's
 * points for the period it opens with. A failed read of the name and the
 * counts rejects.
 */
export async function loadDashboard(now: Date, read: Select = select): Promise<{ storeName: string; reads: DashboardReads; trend: TrendPoint[] }> {
  const month = dateTextBounds(toDateInputValue(new Date(now.getFullYear(), now.getMonth(), 1)), toDateInputValue(new Date(now.getFullYear(), now.getMonth() + 1, 0)));
  const [counts, products, recent, outstanding, [sales, trend], expenses] = await Promise.all([
    read(COUNTS_SQL, ['businessName']),
    orEmpty(read(LOW_AND_ODD_PRODUCTS_SQL)),
    orEmpty(read(RECENT_SQL)),
    orEmpty(read(OUTSTANDING_SQL)),
    loadSales(now, month, trendPlan(OPENING_TREND, now), read),
    rowsAbout(EXPENSES_RANGE_SQL, month, read),
  ]);
  const [row] = counts;
  const lowest: Row[] = [];
  const oddProducts: Row[] = [];
  let plainLowCount = 0;
  for (const { odd, low, ...product } of products) {
    if (odd) {
      oddProducts.push(product);
    } else {
      lowest.push(product);
      plainLowCount = Number(low);
    }
  }
  return {
    storeName: String(row?.store_name ?? ''),
    reads: {
      customerCount: Number(row?.customers ?? 0),
      productCount: Number(row?.products ?? 0),
      plainLowCount,
      lowestPlain: lowest,
      oddProducts,
      documentCount: Number(row?.documents ?? 0),
      recent,
      outstanding,
      sales,
      expenses,
    },
    trend,
  };
}

type OpeningReads = { now: Date; loading: ReturnType<typeof loadDashboard> };

// Reads started by the click that opens the screen, taken up by its first render.
let readAhead: (OpeningReads & { startedAt: number }) | null = null;
// Taken up later than this, they are read again: the screen's figures are those of its opening.
const READ_AHEAD_KEPT_MS = 5000;

/** Starts the screen's reads at once, for its next opening to take up (see openingReads). */
export function readDashboardAhead(): void {
  const now = new Date();
  const loading = loadDashboard(now);
  loading.catch(() => undefined); // the screen reports a failure when it takes the reads up
  readAhead = { now, loading, startedAt: Date.now() };
}

/** The reads of the screen's opening: those its link started, if recent, else new ones. */
export function openingReads(): OpeningReads {
  const kept = readAhead;
  readAhead = null;
  const age = kept ? Date.now() - kept.startedAt : Infinity;
  if (kept && age >= 0 && age < READ_AHEAD_KEPT_MS) return { now: kept.now, loading: kept.loading };
  const now = new Date();
  return { now, loading: loadDashboard(now) };
}
