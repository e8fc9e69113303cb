// The summary record of each report, its keys in the order the figure cards
// show them, and the table's grand total. Amounts that are not numbers count as 0.

import { invoicePaymentState, summarizeSalesGst } from '../billing/index';
import { roundTo, safeNumber } from '../shell/money';
import { balanceOf, isLowStock, isOutOfStock, type ReportRow } from './recordFilters';

type Summary = Record<string, number>;

// Summed unrounded and rounded once to paise, as the cards show it, so no file
// carries float residue (652172.4500000001) the screen never shows.
const sumOf = (rows: readonly ReportRow[], value: (row: ReportRow) => number): number =>
  roundTo(rows.reduce((sum, row) => sum + value(row), 0));

const roundedSumOf = (rows: readonly ReportRow[], value: (row: ReportRow) => unknown): number =>
  rows.reduce<number>((sum, row) => roundTo(sum + safeNumber(value(row))), 0);

const isGoods = (row: ReportRow): boolean => !safeNumber(row.is_service);

/** The bills not yet paid: what the "Pending / Due" figure and its insight line count. */
export const unpaidBills = (rows: readonly ReportRow[]): ReportRow[] => rows.filter((r) => r.status !== 'Paid');

/** What a bill still owes: its total less what was paid on it, never below 0. */
export const billDue = (row: ReportRow): number => invoicePaymentState(row).remainingDue;

export function summarizeSales(rows: readonly ReportRow[]) {
  return {
    totalSubtotal: roundedSumOf(rows, (r) => r.subtotal),
    totalRevenue: roundedSumOf(rows, (r) => r.total),
    totalPaid: roundedSumOf(rows.filter((r) => r.status === 'Paid'), (r) => r.total),
    totalUnpaid: roundedSumOf(unpaidBills(rows), billDue),
    totalDiscount: roundedSumOf(rows, (r) => r.discount),
    totalInvoices: rows.length,
  };
}

export function summarizeGst(rows: readonly ReportRow[], shopGstin: string, shopState: string) {
  const s = summarizeSalesGst(rows, shopGstin, shopState);
  return {
    totalTaxableSales: s.totalTaxableSales,
    totalGSTCollected: s.totalGSTCollected,
    cgstCollected: s.cgstCollected,
    sgstCollected: s.sgstCollected,
    igstCollected: s.igstCollected,
    gstInvoices: s.gstInvoices,
    totalGross: s.totalGross,
  };
}

export function summarizeExpenses(rows: readonly ReportRow[]) {
  return { totalExpenses: sumOf(rows, (r) => safeNumber(r.amount)), totalTransactions: rows.length };
}

export function summarizeCustomers(rows: readonly ReportRow[]) {
  return {
    totalToReceive: sumOf(rows, (r) => Math.max(0, balanceOf(r))),
    totalAdvances: sumOf(rows, (r) => Math.max(0, -balanceOf(r))),
    totalCustomers: rows.length,
  };
}

export function summarizeStock(rows: readonly ReportRow[]) {
  const goods = rows.filter(isGoods);
  return {
    inventoryValue: sumOf(goods, (r) => safeNumber(r.stock) * safeNumber(r.purchase_price)),
    sellingValue: sumOf(goods, (r) => safeNumber(r.stock) * safeNumber(r.selling_price)),
    lowStockItems: goods.filter(isLowStock).length,
    outOfStock: goods.filter(isOutOfStock).length,
    totalProducts: rows.length,
  };
}

// The stock figures' exact sums count in units of 0.00001 (a thousandth of
// stock times a paisa); a paisa is 1,000 of them.
const UNITS_PER_PAISA = 1000n;
const HALF_PAISA = 500n;
const EPSILON = 2 ** -52;

/**
 * An exact sum of `units` rounded to paise, half away from zero as `roundTo`
 * rounds; null when the page's own float sum of `terms` values whose sizes
 * add to `size` units could round to another paisa. That sum strays from the
 * exact one by less than (terms + 6) * 2^-52 * size: the error of each
 * stored value and product, of each addition, and of the rounding itself,
 * each within 2^-53 of the size, taken twice over.
 */
function exactRupees(units: unknown, size: unknown, terms: number): number | null {
  const total = Number(units);
  const spread = Number(size);
  if (!Number.isSafeInteger(total) || !Number.isSafeInteger(spread)) return null;
  const magnitude = BigInt(Math.abs(total));
  const rest = magnitude % UNITS_PER_PAISA;
  const fromHalf = Number(rest > HALF_PAISA ? rest - HALF_PAISA : HALF_PAISA - rest);
  if (fromHalf <= (terms + 6) * EPSILON * spread) return null;
  const paise = Number((magnitude + HALF_PAISA) / UNITS_PER_PAISA);
  if (paise === 0) return 0;
  return (paise / 100) * Math.sign(total);
}

/**
 * The stock summary from the engine's sums over every product
 * (STOCK_FIGURES_SQL), the same record `summarizeStock` makes of the whole
 * list; null when a figure could differ from it: some product's values are
 * not plain numbers, or a value sum lies too near a half paisa.
 */
export function stockSummaryOf(figures: ReportRow): Summary | null {
  if (safeNumber(figures.odd) !== 0) return null;
  const goods = safeNumber(figures.goods);
  const inventoryValue = exactRupees(figures.purchase, figures.purchase_size, goods);
  const sellingValue = exactRupees(figures.selling, figures.selling_size, goods);
  if (inventoryValue === null || sellingValue === null) return null;
  return {
    inventoryValue,
    sellingValue,
    lowStockItems: safeNumber(figures.low),
    outOfStock: safeNumber(figures.out_of_stock),
    totalProducts: safeNumber(figures.n),
  };
}

export function summarizeDayBook(rows: readonly ReportRow[]) {
  const totalInflow = sumOf(rows, (r) => safeNumber(r.credit));
  const totalOutflow = sumOf(rows, (r) => safeNumber(r.debit));
  return { totalInflow, totalOutflow, netPosition: roundTo(totalInflow - totalOutflow), daybookEntries: rows.length };
}

/** The one number in the table's footer; null for the statements, which have none. */
export function getReportGrandTotal(report: string, rows: readonly ReportRow[]): number | null {
  switch (report) {
    case 'SALES':
      return sumOf(rows, (r) => safeNumber(r.total));
    case 'GST':
      return sumOf(rows, (r) => safeNumber(r.tax_total));
    case 'EXPENSES':
      return sumOf(rows, (r) => safeNumber(r.amount));
    case 'CUSTOMERS':
      return sumOf(rows, (r) => safeNumber(r.balance));
    case 'STOCK':
      return sumOf(rows, (r) => safeNumber(r.stock) * safeNumber(r.purchase_price));
    case 'DAYBOOK':
      return sumOf(rows, (r) => safeNumber(r.credit) - safeNumber(r.debit));
    default:
      return null;
  }
}
