// The columns of each report's plain table: a heading and how a record's
// cell reads.

import { formatDate } from '../shell/dates';
import { formatCurrency, safeNumber } from '../shell/money';
import type { ReportRow } from './recordFilters';

export interface ReportColumn {
  title: string;
  numeric?: boolean;
  cell(row: ReportRow): string;
}

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));
const field = (key: string, fallback = '—') => (row: ReportRow) => text(row[key]) || fallback;
const money = (key: string) => (row: ReportRow) => formatCurrency(row[key]);
const date = (key: string) => (row: ReportRow) => formatDate(text(row[key]));
const signed = (amount: number): string => (amount < 0 ? `-${formatCurrency(-amount)}` : formatCurrency(amount));

const col = (title: string, cell: (row: ReportRow) => string, numeric = false): ReportColumn => ({ title, cell, numeric });

const STATEMENT = (title: string, key: string) => [
  col(title, (row) => text(row[key])),
  col('Amount', (row) => (row.type === 'separator' ? '' : signed(safeNumber(row.amount))), true),
];

export const REPORT_COLUMNS: Readonly<Record<string, readonly ReportColumn[]>> = {
  SALES: [
    col('Invoice #', field('invoice_number')),
    col('Date', date('created_at')),
    col('Customer', field('customer_name', 'Walk-in')),
    col('Billed By', field('created_by')),
    col('Status', field('status')),
    col('Total', money('total'), true),
  ],
  GST: [
    col('Invoice #', field('invoice_number')),
    col('Date', date('created_at')),
    col('Customer', field('customer_name', 'Walk-in')),
    col('GSTIN', field('customer_gstin')),
    col('Taxable', (row) => formatCurrency(safeNumber(row.subtotal) - safeNumber(row.discount)), true),
    col('GST', money('tax_total'), true),
    col('Total', money('total'), true),
  ],
  'P&L': STATEMENT('Particulars', 'label'),
  EXPENSES: [
    col('Date', (row) => formatDate(text(row.expense_date) || text(row.created_at))),
    col('Category', field('category')),
    col('Description', field('description')),
    col('Mode', field('payment_mode')),
    col('Reference', field('reference')),
    col('Amount', money('amount'), true),
  ],
  CUSTOMERS: [
    col('Customer', field('name')),
    col('Phone', field('phone')),
    col('GSTIN', field('gstin')),
    col('Balance', (row) => signed(safeNumber(row.balance)), true),
  ],
  STOCK: [
    col('Product', field('name')),
    col('SKU', field('sku')),
    col('Category', field('category')),
    col('Stock', (row) => (safeNumber(row.is_service) ? '—' : `${safeNumber(row.stock)} ${text(row.unit)}`.trim()), true),
    col('Purchase Price', money('purchase_price'), true),
    col('Stock Value', (row) => formatCurrency(safeNumber(row.stock) * safeNumber(row.purchase_price)), true),
  ],
  DAYBOOK: [
    col('Date', date('date')),
    col('Reference', field('ref')),
    col('Type', field('type')),
    col('Party', field('party')),
    col('Payment (Dr)', money('debit'), true),
    col('Receipt (Cr)', money('credit'), true),
  ],
  CASHFLOW: STATEMENT('Particulars', 'particulars'),
};

