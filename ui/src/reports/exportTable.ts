// The export table of a report: headers, one row per filtered record (every
// page) and the total row. Money cells are two-decimal texts without grouping.

import type { GstInvoiceRow } from '../billing/index';
import { formatDate } from '../shell/dates';
import { roundTo, safeFixed, safeNumber } from '../shell/money';
import { getBillGstBreakdown } from './gstBreakdown';
import type { ReportRow } from './recordFilters';
import { storeGstOf, textOf, type ReportView } from './panelView';
import { countOf } from '../shell/counts';

export type ExportCell = string | number;

export interface ExportTable {
  headers: string[];
  rows: ExportCell[][];
  totalRow: ExportCell[] | null;
}

const m = (value: unknown): string => safeFixed(value);
const n = (value: unknown): number => safeNumber(value);
/** An expense's date: its expense date, else when it was entered. */
export const expenseDateText = (row: ReportRow): string => formatDate(textOf(row.expense_date) || textOf(row.created_at));
const createdText = (row: ReportRow): string => formatDate(textOf(row.created_at));

interface ReportColumns {
  headers: string[];
  row(record: ReportRow, view: ReportView): ExportCell[];
  total?(view: ReportView, count: number): ExportCell[];
}

const sumOf = (rows: readonly ReportRow[], key: string): number => rows.reduce((sum, r) => sum + n(r[key]), 0);

const COLUMNS: Readonly<Record<string, ReportColumns>> = {
  SALES: {
    headers: ['Date', 'Invoice #', 'Customer', 'Subtotal (₹)', 'Discount (₹)', 'Total Amount (₹)', 'Status', 'Billed By'],
    row: (r) => [createdText(r), textOf(r.invoice_number), textOf(r.customer_name) || 'Walk-in', m(r.subtotal), m(r.discount), m(r.total), textOf(r.status) || 'Unpaid', textOf(r.created_by) || 'Admin'],
    total: (v, count) => ['GRAND TOTAL', countOf(count, 'Invoice'), '', m(sumOf(v.records, 'subtotal')), m(v.summary.totalDiscount), m(v.summary.totalRevenue), '', ''],
  },
  GST: {
    headers: ['Date', 'Invoice #', 'Customer', 'Customer GSTIN', 'State / POS', 'Classification', 'Taxable Turnover (₹)', 'CGST (₹)', 'SGST (₹)', 'IGST (₹)', 'Total GST (₹)', 'Gross Invoice (₹)'],
    row: (r, v) => {
      const b = getBillGstBreakdown(r as GstInvoiceRow, storeGstOf(v.profile));
      return [
        createdText(r), textOf(r.invoice_number), textOf(r.customer_name) || 'Walk-in', textOf(r.customer_gstin) || 'Unregistered',
        b.placeCode ? `${b.placeCode} - ${b.stateName}` : b.stateName, b.classification,
        m(b.taxable), m(b.cgst), m(b.sgst), m(b.igst), m(r.tax_total), m(r.total),
      ];
    },
    total: (v, count) => {
      const s = v.summary;
      return ['GRAND TOTAL', countOf(count, 'Invoice'), '', '', '', '', m(s.totalTaxableSales), m(s.cgstCollected), m(s.sgstCollected), m(s.igstCollected), m(s.totalGSTCollected), m(s.totalGross)];
    },
  },
  EXPENSES: {
    headers: ['Date', 'Category', 'Description', 'Payment Mode', 'Reference', 'Amount (₹)'],
    row: (r) => [expenseDateText(r), textOf(r.category), textOf(r.description), textOf(r.payment_mode) || 'Cash', textOf(r.reference), m(r.amount)],
    total: (v, count) => ['GRAND TOTAL', `${count} Expenses`, '', '', '', m(v.summary.totalExpenses)],
  },
  CUSTOMERS: {
    headers: ['Customer Name', 'Phone', 'GSTIN', 'Credit Limit', 'Balance (₹)'],
    row: (r) => [textOf(r.name), textOf(r.phone), textOf(r.gstin), m(r.credit_limit), m(r.balance)],
    total: (v, count) => ['GRAND TOTAL', `${count} Customers`, '', '', m(v.grandTotal)],
  },
  'P&L': {
    headers: ['Financial Particulars', 'Amount (₹)'],
    row: (r) => [textOf(r.label), m(r.amount)],
  },
  STOCK: {
    headers: ['Product', 'SKU / Barcode', 'Category', 'Stock Qty', 'Purchase Price (₹)', 'Selling Price (₹)', 'Stock Valuation (₹)'],
    row: (r) => [
      textOf(r.name), textOf(r.sku) || textOf(r.barcode), textOf(r.category), n(r.stock), m(r.purchase_price), m(r.selling_price),
      m(n(r.stock) * n(r.purchase_price)),
    ],
    // Loose stock (0.1 + 0.2 kg) summed without the float residue, to the three decimals a quantity keeps.
    total: (v, count) => ['GRAND TOTAL', countOf(count, 'Product'), '', roundTo(sumOf(v.records, 'stock'), 3), '', '', m(v.grandTotal)],
  },
  DAYBOOK: {
    headers: ['Date', 'Reference #', 'Transaction Type', 'Party / Description', 'Debit (₹)', 'Credit (₹)'],
    row: (r) => [formatDate(textOf(r.date)), textOf(r.ref), textOf(r.type), textOf(r.party), m(r.debit), m(r.credit)],
    total: (v, count) => ['GRAND TOTAL', `${count} Transactions`, '', '', m(v.summary.totalOutflow), m(v.summary.totalInflow)],
  },
  CASHFLOW: {
    headers: ['Cash Flow Particulars', 'Amount (₹)'],
    row: (r) => [textOf(r.particulars), m(r.amount)],
  },
};

const isStatement = (report: string): boolean => report === 'P&L' || report === 'CASHFLOW';

export function buildExportTable(view: ReportView): ExportTable {
  const columns = COLUMNS[view.report];
  if (!columns) return { headers: [], rows: [], totalRow: null };
  // The statements' separators are layout, not figures.
  const records = isStatement(view.report) ? view.records.filter((r) => r.type !== 'separator') : view.records;
  const rows = records.map((record) => columns.row(record, view));
  const totalRow = columns.total && view.records.length > 0 ? columns.total(view, view.records.length) : null;
  return { headers: [...columns.headers], rows, totalRow };
}

/** The columns written as numbers in the spreadsheet, by zero-based index. */
export function isNumberColumn(report: string, index: number): boolean {
  switch (report) {
    case 'GST':
      return index >= 6;
    case 'SALES':
      return index >= 3 && index <= 5;
    case 'EXPENSES':
      return index === 5;
    case 'CUSTOMERS':
    case 'STOCK':
      return index >= 3;
    case 'DAYBOOK':
      return index >= 4;
    case 'P&L':
    case 'CASHFLOW':
      return index === 1;
    default:
      return false;
  }
}
