// The executive summary: a few written lines about the filtered records.

import { formatCurrency, roundTo, safeNumber, safePercent } from '../shell/money';
import { gstinStateOf } from './gstBreakdown';
import { balanceOf, type ReportRow } from './recordFilters';
import { billDue, unpaidBills } from './summaries';
import { textOf } from './panelView';
import { countOf } from '../shell/counts';

export const NO_RECORDS_INSIGHT = 'No transaction records match the active date range or search filter.';
export const NO_INSIGHTS_TEXT = 'No insights available for this period.';

type Summary = Readonly<Record<string, number>>;
const money = formatCurrency;
const figure = (summary: Summary, key: string): number => safeNumber(summary[key]);

/** Sums by a key, in the order first met. */
export function sumsBy(rows: readonly ReportRow[], keyOf: (row: ReportRow) => string, value: (row: ReportRow) => number): Map<string, number> {
  const sums = new Map<string, number>();
  for (const row of rows) {
    const key = keyOf(row);
    sums.set(key, roundTo((sums.get(key) ?? 0) + value(row)));
  }
  return sums;
}

function gstInsights(rows: readonly ReportRow[], s: Summary): string[] {
  const n = rows.length;
  const states = rows.map((row) => gstinStateOf(row.customer_gstin));
  const b2b = states.filter((state) => state === 'valid').length;
  const invalid = states.filter((state) => state === 'invalid').length;
  const collected = figure(s, 'totalGSTCollected');
  const lines = [
    `Total GST liability for this filter: ${money(collected)} on taxable turnover of ${money(figure(s, 'totalTaxableSales'))}.`,
    figure(s, 'igstCollected') > 0
      ? `Tax Breakdown: CGST: ${money(figure(s, 'cgstCollected'))} | SGST: ${money(figure(s, 'sgstCollected'))} | IGST (Inter-State): ${money(figure(s, 'igstCollected'))}.`
      : `Tax Breakdown: Central Tax (CGST): ${money(figure(s, 'cgstCollected'))} | State Tax (SGST): ${money(figure(s, 'sgstCollected'))}.`,
    `Filing Breakdown: ${countOf(b2b, 'B2B (Valid GSTIN) bill')} | ${countOf(n - b2b, 'B2C (Retail) bill')}.`,
  ];
  if (invalid > 0) lines.push(`Compliance Alert: ${countOf(invalid, 'bill has an invalid customer GSTIN and is', 'bills have an invalid customer GSTIN and are')} treated as B2C until corrected.`);
  else if (n > 0) lines.push(`Average GST per tax invoice: ${money(collected / n)} across ${countOf(n, 'bill')}.`);
  return lines;
}

function salesInsights(rows: readonly ReportRow[], s: Summary): string[] {
  const n = rows.length;
  const top = rows.reduce((best, row) => (safeNumber(row.total) > safeNumber(best.total) ? row : best), rows[0]);
  const lines = [
    `Average bill turnover is ${money(figure(s, 'totalRevenue') / n)} across ${countOf(n, 'invoice')}.`,
    `Highest single invoice: ${money(top.total)} (${textOf(top.invoice_number)}) to ${textOf(top.customer_name) || 'Walk-in'}.`,
  ];
  const unpaid = unpaidBills(rows);
  if (unpaid.length > 0) {
    const due = unpaid.reduce((sum, row) => roundTo(sum + billDue(row)), 0);
    lines.push(`${countOf(unpaid.length, 'bill has an', 'bills have')} unpaid balance totaling ${money(due)}.`);
  }
  return lines;
}

/** An expense's category as the summary and the chart group it. */
export const expenseCategoryOf = (row: ReportRow): string => textOf(row.category) || 'Misc';

function expenseInsights(rows: readonly ReportRow[], s: Summary): string[] {
  const total = figure(s, 'totalExpenses');
  const ranked = [...sumsBy(rows, expenseCategoryOf, (r) => safeNumber(r.amount)).entries()].sort((a, b) => b[1] - a[1]);
  const lines: string[] = [];
  if (ranked.length > 0) {
    const [category, sum] = ranked[0];
    lines.push(`Top expense category: ${category} at ${money(sum)} (${safePercent(sum, total).toFixed(1)}% of spending).`);
  }
  lines.push(`${countOf(rows.length, 'expense entry', 'expense entries')} recorded totaling ${money(total)}.`);
  return lines;
}

function customerInsights(rows: readonly ReportRow[]): string[] {
  const debtors = rows.filter((row) => balanceOf(row) > 0);
  const creditors = rows.filter((row) => balanceOf(row) < 0).length;
  const lines = [`${countOf(debtors.length, 'party owes', 'parties owe')} dues to your store | ${countOf(creditors, 'holds a credit advance', 'hold credit advances')}.`];
  if (debtors.length > 0) lines.push(`Highest pending receivable: ${money(balanceOf(debtors[0]))} due from ${textOf(debtors[0].name)}.`);
  return lines;
}

function stockInsights(rows: readonly ReportRow[], s: Summary): string[] {
  const lines = [`${countOf(rows.length, 'catalog item')} with purchase valuation of ${money(figure(s, 'inventoryValue'))}.`];
  if (figure(s, 'outOfStock') > 0) lines.push(`${countOf(figure(s, 'outOfStock'), 'product is', 'products are')} completely out of stock.`);
  if (figure(s, 'lowStockItems') > 0) lines.push(`${countOf(figure(s, 'lowStockItems'), 'product has fallen below its', 'products have fallen below their')} minimum reorder point.`);
  return lines;
}

function dayBookInsights(rows: readonly ReportRow[], s: Summary): string[] {
  return [
    `Total Transactions: ${countOf(rows.length, 'record')}.`,
    `Total Receipts (Credit): ${money(figure(s, 'totalInflow'))}.`,
    `Total Payments (Debit): ${money(figure(s, 'totalOutflow'))}.`,
    `Net Counter Cash Position: ${money(figure(s, 'netPosition'))}.`,
  ];
}

/** The summary's lines; empty for the statements (P&L, CASHFLOW), which have none. */
export function buildReportInsights(report: string, rows: readonly ReportRow[], summary: Summary): string[] {
  if (rows.length === 0) return [NO_RECORDS_INSIGHT];
  switch (report) {
    case 'GST':
      return gstInsights(rows, summary);
    case 'SALES':
      return salesInsights(rows, summary);
    case 'EXPENSES':
      return expenseInsights(rows, summary);
    case 'CUSTOMERS':
      return customerInsights(rows);
    case 'STOCK':
      return stockInsights(rows, summary);
    case 'DAYBOOK':
      return dayBookInsights(rows, summary);
    default:
      return [];
  }
}
