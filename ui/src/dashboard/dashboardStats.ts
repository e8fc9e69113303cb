// The start screen's figures: today's and the month's sales, what customers
// owe, the products running low, the newest documents and the insight lines,
// all from the rows read once when the screen opens. Dates are local: a bare
// stored date is that day's local midnight.

import { invoicePaymentState } from '../billing/index';
import { dateFormat, toDateInputValue } from '../shell/dates';
import { formatCurrency, roundTo, safeNumber } from '../shell/money';

export type Row = Record<string, unknown>;

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

/** A stored date or time as a local instant; a bare date is local midnight; unreadable gives null. */
export function parseLocalDate(value: unknown): Date | null {
  const trimmed = text(value).trim();
  if (trimmed === '') return null;
  const ymd = /^(\d{4})-(\d{2})-(\d{2})$/.exec(trimmed);
  const date = ymd ? new Date(Number(ymd[1]), Number(ymd[2]) - 1, Number(ymd[3])) : new Date(trimmed);
  return Number.isNaN(date.getTime()) ? null : date;
}

const dayKeyOf = (value: unknown): string | null => {
  const date = parseLocalDate(value);
  return date ? toDateInputValue(date) : null;
};

interface DocDate {
  date: Date;
  day: string;
}

// Each document's date read once: the figures and every trend period use it.
const docDates = new WeakMap<Row, DocDate | null>();

function docDateOf(doc: Row): DocDate | null {
  let found = docDates.get(doc);
  if (found === undefined) {
    const date = parseLocalDate(doc.created_at);
    found = date ? { date, day: toDateInputValue(date) } : null;
    docDates.set(doc, found);
  }
  return found;
}

export function greetingFor(hour: number): string {
  if (hour >= 4 && hour <= 11) return 'Good Morning';
  if (hour >= 12 && hour <= 16) return 'Good Afternoon';
  if (hour >= 17 && hour <= 21) return 'Good Evening';
  return 'Working Late Night';
}

export function clockTexts(now: Date): { time: string; date: string } {
  return {
    time: now.toLocaleTimeString('en-IN', { hour: '2-digit', minute: '2-digit', second: '2-digit', hour12: true }),
    date: dateFormat({ weekday: 'short', day: '2-digit', month: 'short', year: 'numeric' }).format(now),
  };
}

const SALE_TYPES = new Set(['GST', 'NON_GST']);
export const isCountedSale = (doc: Row): boolean => doc.status !== 'Cancelled' && SALE_TYPES.has(text(doc.type));

/** The dashboard's own low-stock line: the alert, else the reorder level when the alert is null, else 10. */
export function dashboardThreshold(product: Row): number {
  const alert = product.low_stock_alert;
  const found = alert === null || alert === undefined ? product.reorder_level : alert;
  if (found === null || found === undefined || found === '') return 10;
  const value = Number(found);
  return Number.isFinite(value) ? value : 10;
}

const stockOf = (product: Row): number => {
  const value = Number(product.stock);
  return Number.isFinite(value) ? value : 0;
};

/** Goods (not services) at or below the dashboard's low-stock line. */
const isLowStock = (product: Row): boolean => !safeNumber(product.is_service) && stockOf(product) <= dashboardThreshold(product);

export interface DashboardStats {
  todaySales: number;
  monthlySales: number;
  totalCustomers: number;
  totalProducts: number;
  lowStockItems: number;
  totalInvoices: number;
  outstanding: number;
}

export const EMPTY_STATS: DashboardStats = {
  todaySales: 0, monthlySales: 0, totalCustomers: 0, totalProducts: 0, lowStockItems: 0, totalInvoices: 0, outstanding: 0,
};

export interface DashboardRows {
  customers: readonly Row[];
  products: readonly Row[];
  /** Every document, newest id first. */
  invoices: readonly Row[];
  expenses: readonly Row[];
}

export interface DashboardFigures {
  stats: DashboardStats;
  monthExpenses: number;
  recent: Row[];
  lowStock: Row[];
  insights: string[];
}

/** A bill's amount is whole paise: added to whole paise in rounded steps, it gives the exact sum in any order. */
export const inWholePaise = (doc: Row): boolean => roundTo(doc.total) === safeNumber(doc.total);

/** Today's and the month's counted sales among `docs` (any that lie outside count nowhere), added to `start`. */
function salesSums(docs: readonly Row[], now: Date, start = { todaySales: 0, monthlySales: 0 }): { todaySales: number; monthlySales: number } {
  const today = toDateInputValue(now);
  const month = today.slice(0, 7);
  let { todaySales, monthlySales } = start;
  for (const doc of docs) {
    if (!isCountedSale(doc)) continue;
    const amount = safeNumber(doc.total);
    const day = docDateOf(doc)?.day;
    if (day === today) todaySales = roundTo(todaySales + amount);
    if (day?.startsWith(month)) monthlySales = roundTo(monthlySales + amount);
  }
  return { todaySales, monthlySales };
}

interface FigureParts {
  todaySales: number;
  monthlySales: number;
  outstanding: number;
  customerCount: number;
  productCount: number;
  lowStockCount: number;
  /** Low-stock products, among them the five lowest in stock. */
  lowStock: readonly Row[];
  documentCount: number;
  /** Documents newest id first: the first five are shown. */
  recent: readonly Row[];
  expenses: readonly Row[];
}

function assembleFigures(parts: FigureParts, now: Date): DashboardFigures {
  const month = toDateInputValue(now).slice(0, 7);
  const monthExpenses = parts.expenses.reduce<number>((sum, expense) => {
    const day = dayKeyOf(text(expense.expense_date) || expense.created_at);
    return day?.startsWith(month) ? roundTo(sum + safeNumber(expense.amount)) : sum;
  }, 0);
  const stats: DashboardStats = {
    todaySales: parts.todaySales,
    monthlySales: parts.monthlySales,
    totalCustomers: parts.customerCount,
    totalProducts: parts.productCount,
    lowStockItems: parts.lowStockCount,
    totalInvoices: parts.documentCount,
    outstanding: parts.outstanding,
  };
  return {
    stats,
    monthExpenses,
    recent: parts.recent.slice(0, 5),
    // Lowest stock first; among equal stock, the older product.
    lowStock: [...parts.lowStock].sort((a, b) => stockOf(a) - stockOf(b) || safeNumber(a.id) - safeNumber(b.id)).slice(0, 5),
    insights: dashboardInsights(stats, monthExpenses, parts.documentCount > 0, now),
  };
}

/** The figures from every row of the four lists. */
export function computeDashboard(rows: DashboardRows, now: Date): DashboardFigures {
  let outstanding = 0;
  for (const doc of rows.invoices) {
    // What a bill not yet paid still owes: its total less what was paid on it.
    if (isCountedSale(doc) && doc.status !== 'Paid') outstanding = roundTo(outstanding + invoicePaymentState(doc).remainingDue);
  }
  const lowStock = rows.products.filter(isLowStock);
  return assembleFigures(
    {
      ...salesSums(rows.invoices, now), outstanding, customerCount: rows.customers.length, productCount: rows.products.length,
      lowStockCount: lowStock.length, lowStock, documentCount: rows.invoices.length, recent: rows.invoices, expenses: rows.expenses,
    },
    now,
  );
}

/** Today's and the month's sales summed by the database, and the bills about the month it left to the page. */
export interface MonthSales {
  todayPaise: number;
  monthPaise: number;
  /** Counted sales about this month (a few days either side), newest id first. */
  rows: readonly Row[];
}

/** What the screen reads instead of every row: counts, the newest five, the open bills' dues and the month's rows. */
export interface DashboardReads {
  customerCount: number;
  productCount: number;
  /** Low-stock goods among the products whose stock, lines and service mark are numbers or empty. */
  plainLowCount: number;
  /** The five lowest in stock of those, lowest first. */
  lowestPlain: readonly Row[];
  /** Every other product, for the page's own rule. */
  oddProducts: readonly Row[];
  documentCount: number;
  /** The newest five documents, newest id first. */
  recent: readonly Row[];
  /** The counted sales not paid: a total, paid amount and status with `n`, how many bills share them. */
  outstanding: readonly Row[];
  /** The month's counted sales. */
  sales: MonthSales;
  /** Expenses about this month. */
  expenses: readonly Row[];
}

/** The figures of `computeDashboard` from the reads the screen sends. */
export function computeDashboardFromReads(reads: DashboardReads, now: Date): DashboardFigures {
  // Each bill's due is in paise and the sum is rounded at every step, so bills
  // sharing a due add up as they would one by one, in any order.
  let outstanding = 0;
  for (const group of reads.outstanding) {
    const due = invoicePaymentState(group).remainingDue;
    for (let i = 0; i < safeNumber(group.n); i++) outstanding = roundTo(outstanding + due);
  }
  const { customerCount, productCount, documentCount, recent, expenses } = reads;
  const oddLow = reads.oddProducts.filter(isLowStock);
  const lowStockCount = reads.plainLowCount + oddLow.length;
  const lowStock = [...reads.lowestPlain, ...oddLow];
  const summed = { todaySales: reads.sales.todayPaise / 100, monthlySales: reads.sales.monthPaise / 100 };
  return assembleFigures({ ...salesSums(reads.sales.rows, now, summed), outstanding, customerCount, productCount, lowStockCount, lowStock, documentCount, recent, expenses }, now);
}

export function dashboardInsights(stats: DashboardStats, monthExpenses: number, hasDocuments: boolean, now: Date): string[] {
  const lines: string[] = [];
  const low = stats.lowStockItems;
  if (low > 0) {
    lines.push(`${low} ${low === 1 ? 'product is' : 'products are'} running low on stock. Restock soon to avoid missed sales.`);
  }
  if (stats.outstanding > 0) {
    lines.push(`You have ${formatCurrency(stats.outstanding)} in outstanding payments. Follow up with customers to improve cash flow.`);
  }
  const dailyAverage = stats.monthlySales / Math.max(1, now.getDate());
  if (stats.todaySales > 0 && stats.todaySales > 1.2 * dailyAverage) {
    lines.push("Today's sales are above your daily average. Keep up the momentum!");
  }
  if (stats.totalCustomers > 0 && hasDocuments) {
    lines.push(`Average revenue per customer this month: ${formatCurrency(stats.monthlySales / stats.totalCustomers)}`);
  }
  if (monthExpenses > 0 && stats.monthlySales > 0) {
    const margin = ((stats.monthlySales - monthExpenses) / stats.monthlySales) * 100;
    lines.push(`Your net profit margin this month is ${margin.toFixed(1)}% (Monthly Sales - Monthly Expenses).`);
  }
  return lines.length > 0 ? lines : ['Start adding products and creating invoices to see smart insights here.'];
}

export type TrendPeriod = '7d' | '30d' | 'month';

/** The chart's period when the screen opens. */
export const OPENING_TREND: TrendPeriod = '7d';

export const TREND_PERIODS: readonly { code: TrendPeriod; label: string }[] = [
  { code: '7d', label: '7 Days' },
  { code: '30d', label: '30 Days' },
  { code: 'month', label: 'This Month' },
];

export interface TrendPoint {
  name: string;
  sales: number;
}

const dayAt = (now: Date, offset: number): Date => new Date(now.getFullYear(), now.getMonth(), now.getDate() + offset);

/** The local days a trend period's chart covers. */
export function trendDays(period: TrendPeriod, now: Date): { startYmd: string; endYmd: string } {
  if (period === 'month') {
    return { startYmd: toDateInputValue(new Date(now.getFullYear(), now.getMonth(), 1)), endYmd: toDateInputValue(new Date(now.getFullYear(), now.getMonth() + 1, 0)) };
  }
  return { startYmd: toDateInputValue(dayAt(now, period === '7d' ? -6 : -29)), endYmd: toDateInputValue(now) };
}
const shortMonth = (date: Date): string => dateFormat({ month: 'short' }).format(date);

interface Sale {
  day: string;
  time: number;
  date: Date;
  amount: number;
}

function countedSales(invoices: readonly Row[]): Sale[] {
  const sales: Sale[] = [];
  for (const doc of invoices) {
    if (!isCountedSale(doc)) continue;
    const found = docDateOf(doc);
    if (found) sales.push({ day: found.day, time: found.date.getTime(), date: found.date, amount: safeNumber(doc.total) });
  }
  return sales;
}

/** A point of the chart: its label and the instants it covers, `from` up to `before`. */
interface TrendBucket {
  name: string;
  from: Date;
  before: Date;
}

/** The chart's points for a period: local days, five-day spans or weeks of the month, each from its first instant. */
export function trendBuckets(period: TrendPeriod, now: Date): TrendBucket[] {
  if (period === '7d') {
    return Array.from({ length: 7 }, (_, i) => {
      const day = dayAt(now, i - 6);
      return { name: dateFormat({ weekday: 'short' }).format(day), from: day, before: dayAt(now, i - 5) };
    });
  }
  if (period === '30d') {
    // Six buckets of five days, the last one ending with today.
    return Array.from({ length: 6 }, (_, i) => {
      const k = 5 - i;
      const from = dayAt(now, -(5 * (k + 1) - 1));
      return { name: `${from.getDate()} ${shortMonth(from)}`, from, before: dayAt(now, -(5 * k - 1)) };
    });
  }
  const year = now.getFullYear();
  const month = now.getMonth();
  const lastDay = new Date(year, month + 1, 0).getDate();
  const name = shortMonth(now);
  const weeks: [number, number][] = [[1, 7], [8, 14], [15, 21], [22, 28]];
  if (lastDay > 28) weeks.push([29, lastDay]);
  return weeks.map(([first, last]) => ({
    name: first === last ? `${first} ${name}` : `${first}-${last} ${name}`,
    from: new Date(year, month, first),
    before: new Date(year, month, last + 1),
  }));
}

const inBucket = (bucket: TrendBucket) => (sale: Sale) => sale.time >= bucket.from.getTime() && sale.time < bucket.before.getTime();

export function buildSalesTrend(invoices: readonly Row[], period: TrendPeriod, now: Date): TrendPoint[] {
  const sales = countedSales(invoices);
  return trendBuckets(period, now).map((bucket) => ({
    name: bucket.name,
    sales: Math.round(sales.reduce((sum, sale) => (inBucket(bucket)(sale) ? sum + sale.amount : sum), 0)),
  }));
}

/**
 * The points of `buildSalesTrend` from the database's sums, in paise, of
 * each point's bills that it summed, and the period's other counted sales.
 * Null when only adding the bills one by one gives the same figures: an
 * other sale of a fraction of a paisa, or a point whose sum ends in exactly
 * half a rupee (the order of the additions then decides its rounding).
 */
export function trendFromSums(paise: readonly number[], others: readonly Row[], period: TrendPeriod, now: Date): TrendPoint[] | null {
  if (!others.every(inWholePaise)) return null;
  const sales = countedSales(others);
  const points: TrendPoint[] = [];
  for (const [i, bucket] of trendBuckets(period, now).entries()) {
    const total = (paise[i] ?? 0) + sales.filter(inBucket(bucket)).reduce((sum, sale) => sum + Math.round(sale.amount * 100), 0);
    if (Math.abs(total) % 100 === 50 || Math.abs(total) > 1e11) return null;
    points.push({ name: bucket.name, sales: Math.round(total / 100) });
  }
  return points;
}

/** The chart's value ticks: crores and lakhs to one decimal, thousands without. */
export function formatTrendTick(value: number): string {
  if (value >= 10_000_000) return `₹${(value / 10_000_000).toFixed(1)}Cr`;
  if (value >= 100_000) return `₹${(value / 100_000).toFixed(1)}L`;
  if (value >= 1_000) return `₹${(value / 1_000).toFixed(0)}k`;
  return `₹${value}`;
}
