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

/**
 * What was received on a bill: its total less what it still owes, so that a
 * bill's received and due make its total to the paisa. For any bill of a
 * total not below 0 this is its paid amount (the whole total once it is
 * Paid, else the stored paid amount within 0 and the total).
 */
export const billReceived = (row: ReportRow): number => roundTo(roundTo(row.total) - billDue(row));

export function summarizeSales(rows: readonly ReportRow[]) {
  return {
    totalSubtotal: roundedSumOf(rows, (r) => r.subtotal),
    totalRevenue: roundedSumOf(rows, (r) => r.total),
    totalPaid: roundedSumOf(rows, billReceived),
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

const EPSILON = 2 ** -52;

/**
 * The engine's sum of `terms` values whose magnitudes add to `size`, rounded
 * to paise; null when the page's own sum of the same values could round to
 * another paisa. Both sums are the values' exact sum give or take
 * (terms - 1) * 2^-53 * size, so they are within (terms - 1) * 2^-52 * size
 * of each other; the engine's figure counts only when it lies further than
 * that (twice over, and with the rounding's own error) from a half paisa.
 */
export function roundedAsThePage(sum: unknown, size: unknown, terms: number): number | null {
  if (typeof sum !== 'number' || typeof size !== 'number' || !Number.isFinite(sum) || !Number.isFinite(size)) return null;
  const paise = Math.abs(sum) * 100;
  const fromHalf = Math.abs(paise - Math.floor(paise) - 0.5) / 100;
  if (fromHalf <= 2 * (terms + 10) * EPSILON * size) return null;
  return roundTo(sum);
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
  const inventoryValue = roundedAsThePage(figures.purchase, figures.purchase_size, goods);
  const sellingValue = roundedAsThePage(figures.selling, figures.selling_size, goods);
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
