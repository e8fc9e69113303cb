// The profit and loss statement of a period: turnover, cost of goods sold,
// operating overheads by category, net profit, and the GST and vendor memos.

import { roundTo, safeNumber } from '../shell/money';
import { isYmdInRange } from './periods';
import type { ReportRow } from './recordFilters';

export type StatementRowType = 'income' | 'deduction' | 'subtotal' | 'separator' | 'expense' | 'total' | 'memo';

export interface StatementRow {
  label: string;
  amount: number;
  type: StatementRowType;
}

export interface PeriodInput {
  isAllTime: boolean;
  startYmd: string;
  endYmd: string;
  getRecordDateYmd: (value: unknown) => string;
}

export interface ProfitAndLossInput extends PeriodInput {
  invoices: readonly ReportRow[];
  cogsItems: readonly ReportRow[];
  expenses: readonly ReportRow[];
}

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));
/** Minus an amount, never -0. */
export const negate = (amount: number): number => (amount === 0 ? 0 : -amount);
const SEPARATOR: StatementRow = { label: '', amount: 0, type: 'separator' };
const VENDOR_PAYMENT = 'Vendor Payment';
const SALES_TYPES = new Set(['GST', 'NON_GST']);

export function periodTest(input: PeriodInput): (value: unknown) => boolean {
  const range = { startYmd: input.startYmd, endYmd: input.endYmd };
  return (value) => input.isAllTime || isYmdInRange(input.getRecordDateYmd(value), range);
}

export const expenseDateOf = (expense: ReportRow): unknown => text(expense.expense_date) || expense.created_at;

const roundedSum = (rows: readonly ReportRow[], value: (row: ReportRow) => number): number =>
  rows.reduce<number>((sum, row) => roundTo(sum + value(row)), 0);

/** The overhead sums by category, largest first; equal sums keep the order first met. */
function overheadsByCategory(overheads: readonly ReportRow[]): [string, number][] {
  const sums = new Map<string, number>();
  for (const expense of overheads) {
    const category = text(expense.category) || 'Miscellaneous';
    sums.set(category, roundTo((sums.get(category) ?? 0) + safeNumber(expense.amount)));
  }
  return [...sums.entries()].sort((a, b) => b[1] - a[1]); // a stable sort keeps first-met order for ties
}

const unitCost = (line: ReportRow): number =>
  safeNumber(line.cost_price) > 0 ? safeNumber(line.cost_price) : safeNumber(line.purchase_price);

/** What the statement is made of: each sum as the statement rounds it, the overheads by category largest first. */
export interface ProfitAndLossSums {
  grossSales: number;
  discounts: number;
  cogs: number;
  gstCollected: number;
  overheads: readonly (readonly [string, number])[];
  totalOverheads: number;
  vendorMemo: number;
}

export function buildProfitAndLoss(input: ProfitAndLossInput) {
  const inPeriod = periodTest(input);
  const sales = input.invoices.filter(
    (bill) =>
      bill.status !== 'Cancelled' &&
      (bill.type === null || bill.type === undefined || SALES_TYPES.has(text(bill.type))) &&
      inPeriod(bill.created_at),
  );
  const costLines = input.cogsItems.filter((line) => inPeriod(line.created_at));
  const expenses = input.expenses.filter((expense) => inPeriod(expenseDateOf(expense)));
  const vendorPayments = expenses.filter((e) => e.category === VENDOR_PAYMENT);
  const overheads = expenses.filter((e) => e.category !== VENDOR_PAYMENT);
  return profitAndLossStatement({
    vendorMemo: roundedSum(vendorPayments, (e) => safeNumber(e.amount)),
    grossSales: roundedSum(sales, (b) => safeNumber(b.subtotal)),
    discounts: roundedSum(sales, (b) => safeNumber(b.discount)),
    // Each line's cost stays unrounded (a loose quantity times a unit cost in paise), the sum is rounded once.
    cogs: roundTo(costLines.reduce((sum, line) => sum + safeNumber(line.quantity) * unitCost(line), 0)),
    gstCollected: roundedSum(sales, (b) => safeNumber(b.tax_total)),
    overheads: overheadsByCategory(overheads),
    totalOverheads: roundedSum(overheads, (e) => safeNumber(e.amount)),
  });
}

/** The statement's rows and summary from its sums. */
export function profitAndLossStatement(sums: ProfitAndLossSums) {
  const { grossSales, discounts, cogs, gstCollected, totalOverheads, vendorMemo } = sums;
  const netSales = roundTo(grossSales - discounts);
  const grossProfit = roundTo(netSales - cogs);
  const netProfit = roundTo(grossProfit - totalOverheads);
  const rows: StatementRow[] = [
    { label: 'Gross Sales Turnover', amount: grossSales, type: 'income' },
    { label: 'Less: Customer Discounts Allowed', amount: negate(discounts), type: 'deduction' },
    { label: 'NET SALES (TURNOVER)', amount: netSales, type: 'subtotal' },
    { label: 'Less: Cost of Goods Sold (COGS)', amount: negate(cogs), type: 'deduction' },
    { label: 'GROSS TRADING PROFIT', amount: grossProfit, type: 'subtotal' },
    SEPARATOR,
    ...sums.overheads.map(([category, sum]): StatementRow => ({
      label: `Operating Overhead: ${category}`,
      amount: negate(sum),
      type: 'expense',
    })),
    { label: 'Total Operating Overheads', amount: negate(totalOverheads), type: 'subtotal' },
    SEPARATOR,
    { label: 'NET REAL PROFIT / (LOSS)', amount: netProfit, type: 'total' },
    { label: 'Statutory GST Tax Collected (Liability)', amount: gstCollected, type: 'memo' },
  ];
  if (vendorMemo > 0) {
    rows.push({ label: 'Memo: Supplier Purchase Payments (Excluded — Covered in COGS)', amount: vendorMemo, type: 'memo' });
  }
  return {
    summary: { netSales, cogs, grossProfit, totalExpenses: totalOverheads, netProfit, totalGSTCollected: gstCollected },
    rows: rows.map((row) => ({ ...row })),
  };
}
