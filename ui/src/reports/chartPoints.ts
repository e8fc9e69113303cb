// The points each report's chart draws, and the chart's title and series name.

import { formatDate, localDayReader } from '../shell/dates';
import { roundTo, safeNumber } from '../shell/money';
import { expenseCategoryOf, sumsBy } from './insights';
import { balanceOf, type ReportRow } from './recordFilters';
import { textOf } from './panelView';

export interface ChartPoint {
  name: string;
  value: number;
  /** The bar's own colour where the report gives each bar one. */
  color?: string;
}

export type ChartKind = 'bars' | 'area' | 'pie' | 'hbars';

export interface ChartMeta {
  title: string;
  kind: ChartKind;
  series: string;
  color?: string;
}

export const CHART_META: Readonly<Record<string, ChartMeta>> = {
  SALES: { title: 'Revenue & Sales Velocity', kind: 'bars', series: 'Revenue', color: '#52377c' },
  GST: { title: 'GST Tax Collection Trend', kind: 'area', series: 'GST Tax', color: '#52377c' },
  'P&L': { title: 'Profit & Loss Component Breakdown', kind: 'bars', series: 'Amount' },
  EXPENSES: { title: 'Operating Expense Distribution', kind: 'pie', series: 'Total' },
  CUSTOMERS: { title: 'Top Customer Receivables', kind: 'hbars', series: 'Receivable Due', color: '#ef4444' },
  STOCK: { title: 'Inventory Valuation by Category', kind: 'pie', series: 'Total' },
  DAYBOOK: { title: 'Day Book: Receipts vs Payments', kind: 'bars', series: 'Amount' },
  CASHFLOW: { title: 'Cash Movement: Inflow vs Outflow', kind: 'bars', series: 'Amount' },
};

const GREEN = '#10b981';
const RED = '#ef4444';
const VIOLET = '#52377c';
const TREND_DAYS = 15;
const TOP_CUSTOMERS = 10;
const NAME_LENGTH = 12;

// Each loaded bill's date text, kept while the bill is: a search or a filter
// sums the same bills again and need not read their dates again.
const billDays = new WeakMap<ReportRow, string>();

/**
 * `formatDate` of stored date texts, written once per local calendar day: it
 * writes only the day, month and year, and a month's bills share some thirty
 * days. Made for one pass, so a change of the computer's zone shows at once.
 */
function dayLabeler(): (stored: string) => string {
  const labels = new Map<string, string>();
  const dayOf = localDayReader();
  return (stored) => {
    const instant = stored === '' ? Number.NaN : Date.parse(stored); // each bill's text comes once (billDays keeps its day)
    if (Number.isNaN(instant)) return formatDate(stored);
    const day = dayOf(instant);
    let label = labels.get(day);
    if (label === undefined) {
      label = formatDate(new Date(instant));
      labels.set(day, label);
    }
    return label;
  };
}

/** Sums per bill date, the first 15 dates met (the records come newest first), put oldest first. */
function dailyTrend(rows: readonly ReportRow[], value: (row: ReportRow) => number): ChartPoint[] {
  const label = dayLabeler();
  const billDayOf = (row: ReportRow): string => {
    let day = billDays.get(row);
    if (day === undefined) {
      day = label(textOf(row.created_at));
      billDays.set(row, day);
    }
    return day;
  };
  const byDay = sumsBy(rows, billDayOf, value);
  return [...byDay.entries()].slice(0, TREND_DAYS).reverse().map(([name, sum]) => ({ name, value: sum }));
}

const toPoints = (sums: Map<string, number>): ChartPoint[] =>
  [...sums.entries()].filter(([, sum]) => sum > 0).map(([name, value]) => ({ name, value }));

export function buildChartPoints(report: string, rows: readonly ReportRow[], summary: Readonly<Record<string, number>>): ChartPoint[] {
  const s = (key: string) => safeNumber(summary[key]);
  switch (report) {
    case 'SALES':
      return dailyTrend(rows, (r) => safeNumber(r.total));
    case 'GST':
      return dailyTrend(rows, (r) => safeNumber(r.tax_total));
    case 'P&L': {
      const net = s('netProfit');
      return [
        { name: 'Net Sales', value: s('netSales'), color: VIOLET },
        { name: 'COGS', value: s('cogs'), color: '#f59e0b' },
        { name: 'Expenses', value: s('totalExpenses'), color: RED },
        net < 0 ? { name: 'Net Loss', value: -net, color: RED } : { name: 'Net Profit', value: net, color: GREEN },
      ];
    }
    case 'EXPENSES':
      return toPoints(sumsBy(rows, expenseCategoryOf, (r) => safeNumber(r.amount)));
    case 'CUSTOMERS':
      return rows
        .filter((r) => balanceOf(r) > 0)
        .sort((a, b) => balanceOf(b) - balanceOf(a))
        .slice(0, TOP_CUSTOMERS)
        .map((r) => ({ name: textOf(r.name).slice(0, NAME_LENGTH), value: balanceOf(r) }));
    case 'STOCK':
      return toPoints(
        sumsBy(
          rows.filter((r) => !safeNumber(r.is_service)),
          (r) => textOf(r.category) || 'Uncategorized',
          (r) => roundTo(safeNumber(r.stock) * safeNumber(r.purchase_price)),
        ),
      );
    case 'DAYBOOK':
      return [
        { name: 'Receipts (Credit)', value: roundTo(rows.reduce((sum, r) => sum + safeNumber(r.credit), 0)), color: GREEN },
        { name: 'Payments (Debit)', value: roundTo(rows.reduce((sum, r) => sum + safeNumber(r.debit), 0)), color: RED },
      ];
    case 'CASHFLOW':
      return [
        { name: 'Inflow', value: s('totalInflow'), color: GREEN },
        { name: 'Outflow', value: s('totalOutflow'), color: RED },
        { name: 'Net Cash', value: roundTo(Math.abs(s('totalInflow') - s('totalOutflow'))), color: VIOLET },
      ];
    default:
      return [];
  }
}

/** A chart is drawn only when some point has a positive value. */
export const hasChartActivity = (points: readonly ChartPoint[]): boolean => points.some((p) => p.value > 0);
