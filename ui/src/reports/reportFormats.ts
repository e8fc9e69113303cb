// How the report figures are written: card labels, count or money, signed
// money and the chart palette.

import { formatSignedCurrency, safeNumber } from '../shell/money';

export const REPORT_SUMMARY_LABELS: Readonly<Record<string, string>> = {
  totalRevenue: 'Total Invoiced',
  totalPaid: 'Amount Received',
  totalUnpaid: 'Pending / Due',
  netSales: 'Net Sales Revenue',
  cogs: 'Goods Purchase Cost',
  grossProfit: 'Gross Profit',
  totalExpenses: 'Operating Expenses',
  netProfit: 'Net Real Profit',
  totalInvoices: 'Total Invoices',
  totalDiscount: 'Discounts Given',
  totalGSTCollected: 'GST Collected',
  cgstCollected: 'CGST (Central Tax)',
  sgstCollected: 'SGST (State Tax)',
  igstCollected: 'IGST (Integrated Tax)',
  gstInvoices: 'GST Bills Filed',
  totalGross: 'Gross Turnover',
  totalTransactions: 'Recorded Expenses',
  totalToReceive: 'Customer Receivables',
  totalAdvances: 'Customer Advances',
  totalCustomers: 'Active Accounts',
  inventoryValue: 'Stock Cost Valuation',
  sellingValue: 'Stock Selling Value',
  lowStockItems: 'Low Stock Alert Items',
  outOfStock: 'Out of Stock Items',
  totalProducts: 'Product Catalog Count',
  totalInflow: 'Total Cash Inflow',
  totalOutflow: 'Total Cash Outflow',
  netCashFlow: 'Net Cash In Hand',
  daybookEntries: 'Total Transactions',
  netPosition: 'Net Position',
  totalTaxableSales: 'Taxable Sales Amount',
};

const COUNT_KEYS = new Set([
  'totalInvoices', 'gstInvoices', 'totalTransactions', 'totalCustomers', 'lowStockItems', 'outOfStock', 'totalProducts', 'daybookEntries',
]);

export const CHART_COLORS = ['#52377c', '#e74c3c', '#f39c12', '#2ecc71', '#3498db', '#9b59b6', '#34495e', '#1abc9c', '#e67e22', '#95a5a6'] as const;

/** A card's label in capitals; a key missing from the table gets a space before each capital. */
export function summaryCardLabel(key: string): string {
  return (REPORT_SUMMARY_LABELS[key] ?? key.replace(/([A-Z])/g, ' $1')).toUpperCase();
}

export const isCountFigure = (key: string): boolean => COUNT_KEYS.has(key);

/** A figure as its card shows it: counts as plain numbers, the rest as money with its sign before the rupee (-₹500.00). */
export function formatSummaryValue(key: string, value: unknown): string {
  return isCountFigure(key) ? String(safeNumber(value)) : formatSignedCurrency(value);
}

/** An axis tick: "₹" and the value, from 1,000 up in thousands with "k". */
export function formatMoneyTick(value: unknown): string {
  const n = safeNumber(value);
  return Math.abs(n) >= 1000 ? `₹${(n / 1000).toFixed(0)}k` : `₹${n}`;
}
