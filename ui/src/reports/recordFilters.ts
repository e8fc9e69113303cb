// The filtered records of a report: the loaded rows after the period, the
// report's own filter and the search, in that order.

import { isValidGstin } from '../shell/gstStates';
import { roundTo, safeNumber } from '../shell/money';
import { isYmdInRange, recordDateReader, type PeriodRange } from './periods';

export type ReportRow = Record<string, unknown>;

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));
const isService = (row: ReportRow): boolean => Boolean(safeNumber(row.is_service));

/** A customer's balance in paise: the float residue of relative updates reads as ₹0.00, neither due nor advance. */
export const balanceOf = (row: ReportRow): number => roundTo(row.balance);

/** A product's low-stock line: its alert, else its reorder level (each only when not null), else 10. */
export function stockThreshold(product: ReportRow): number {
  if (product.low_stock_alert !== null && product.low_stock_alert !== undefined) return safeNumber(product.low_stock_alert);
  if (product.reorder_level !== null && product.reorder_level !== undefined) return safeNumber(product.reorder_level);
  return 10;
}

export function isLowStock(product: ReportRow): boolean {
  const stock = safeNumber(product.stock);
  return !isService(product) && stock > 0 && stock <= stockThreshold(product);
}

export function isOutOfStock(product: ReportRow): boolean {
  return !isService(product) && safeNumber(product.stock) <= 0;
}

function keepsStock(product: ReportRow, filter: string): boolean {
  if (filter === 'LOW') return isLowStock(product);
  if (filter === 'OUT') return isOutOfStock(product);
  if (filter === 'IN_STOCK') return !isService(product) && safeNumber(product.stock) > stockThreshold(product);
  return true;
}

const hasValidGstin = (row: ReportRow): boolean => isValidGstin(row.customer_gstin);

/** The counts on the tax-type buttons, over every loaded GST bill whatever its date. */
export function countTaxTypes(rows: readonly ReportRow[]): { all: number; b2b: number; b2c: number } {
  const b2b = rows.filter(hasValidGstin).length;
  return { all: rows.length, b2b, b2c: rows.length - b2b };
}

// The day book is not among them: its builder keeps only the entries whose date is in the period.
const PERIOD_LIMITED = new Set(['SALES', 'GST', 'EXPENSES']);

function recordDateOf(report: string, row: ReportRow, dateOf: (value: unknown) => string): string {
  if (report === 'EXPENSES') return dateOf(text(row.expense_date) || row.created_at);
  return dateOf(text(row.created_at) || text(row.expense_date) || text(row.date));
}

function keepsReportFilter(report: string, row: ReportRow, filters: Omit<ReportFilters, 'range' | 'isAllTime'>): boolean {
  switch (report) {
    case 'SALES':
      return filters.statusFilter === 'ALL' || row.status === filters.statusFilter;
    case 'GST':
      if (row.status === 'Cancelled') return false;
      if (filters.taxTypeFilter === 'B2B') return hasValidGstin(row);
      if (filters.taxTypeFilter === 'B2C') return !hasValidGstin(row);
      return true;
    case 'STOCK':
      return keepsStock(row, filters.stockFilter);
    case 'CUSTOMERS':
      if (filters.balanceFilter === 'DEBTORS') return balanceOf(row) > 0;
      if (filters.balanceFilter === 'CREDITORS') return balanceOf(row) < 0;
      return true;
    default:
      return true;
  }
}

export const SEARCH_FIELDS: Readonly<Record<string, readonly string[]>> = {
  SALES: ['invoice_number', 'customer_name', 'status', 'created_by'],
  GST: ['invoice_number', 'customer_name', 'customer_gstin'],
  EXPENSES: ['category', 'description', 'payment_mode', 'reference'],
  CUSTOMERS: ['name', 'phone', 'gstin'],
  STOCK: ['name', 'sku', 'barcode', 'category', 'brand'],
  DAYBOOK: ['ref', 'party', 'type'],
  'P&L': ['label'],
  CASHFLOW: ['particulars'],
};

export interface ReportFilters {
  range: PeriodRange;
  isAllTime: boolean;
  search: string;
  statusFilter: string;
  taxTypeFilter: string;
  stockFilter: string;
  balanceFilter: string;
}

/**
 * The rows inside the report's period. Reading every row's date is the costly
 * step, so the screen does it once per load and period, not on every keystroke.
 */
export function limitToPeriod<T extends ReportRow>(report: string, rows: readonly T[], range: PeriodRange, isAllTime: boolean): readonly T[] {
  if (!PERIOD_LIMITED.has(report) || isAllTime) return rows;
  const dateOf = recordDateReader();
  return rows.filter((row) => isYmdInRange(recordDateOf(report, row, dateOf), range));
}

/** The rows of the period that pass the report's own filter and the search. */
export function filterPeriodRecords<T extends ReportRow>(
  report: string,
  rows: readonly T[],
  filters: Omit<ReportFilters, 'range' | 'isAllTime'>,
): T[] {
  const needle = filters.search.trim().toLowerCase();
  const fields = SEARCH_FIELDS[report] ?? [];
  return rows.filter(
    (row) =>
      keepsReportFilter(report, row, filters) &&
      (needle === '' || fields.some((field) => text(row[field]).toLowerCase().includes(needle))),
  );
}

export function filterReportRecords<T extends ReportRow>(report: string, rows: readonly T[], filters: ReportFilters): T[] {
  return filterPeriodRecords(report, limitToPeriod(report, rows, filters.range, filters.isAllTime), filters);
}
