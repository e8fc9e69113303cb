import { describe, expect, it } from 'vitest';
import { formatDate } from '../shell/dates';
import { buildChartPoints, hasChartActivity } from './chartPoints';
import { buildReportInsights, NO_RECORDS_INSIGHT } from './insights';
import { buildProfitAndLoss } from './profitAndLoss';
import { getRecordDateYmd } from './periods';
import { formatMoneyTick, formatSummaryValue, summaryCardLabel } from './reportFormats';
import { testView } from './testViews';

const VALID = '27AAPFU0939F1ZV';
const BAD_CHECK = '27ABCDE1234F1Z1';
const insightsOf = (report: string, rows: Record<string, unknown>[]) => {
  const view = testView(report, rows);
  return buildReportInsights(report, view.records, view.summary);
};

describe('insights', () => {
  it.each([
    [
      'SALES',
      [
        { invoice_number: 'INV-1', total: 500, status: 'Paid', customer_name: 'Asha' },
        { invoice_number: 'INV-2', total: 900, status: 'Unpaid', customer_name: '' },
        { invoice_number: 'INV-3', total: 900, status: 'Unpaid', customer_name: 'Late' },
      ],
      [
        'Average bill turnover is ₹766.67 across 3 invoices.',
        'Highest single invoice: ₹900.00 (INV-2) to Walk-in.',
        '2 bills have unpaid balance totaling ₹1,800.00.',
      ],
    ],
    [
      'GST',
      [
        { subtotal: 1000, discount: 0, tax_total: 180, total: 1180, customer_gstin: VALID, customer_state: 'Maharashtra' },
        { subtotal: 500, discount: 0, tax_total: 90, total: 590, customer_gstin: '', customer_state: 'Maharashtra' },
      ],
      [
        'Total GST liability for this filter: ₹270.00 on taxable turnover of ₹1,500.00.',
        'Tax Breakdown: Central Tax (CGST): ₹135.00 | State Tax (SGST): ₹135.00.',
        'Filing Breakdown: 1 B2B (Valid GSTIN) bill | 1 B2C (Retail) bill.',
        'Average GST per tax invoice: ₹135.00 across 2 bills.',
      ],
    ],
    [
      'GST',
      [{ subtotal: 1000, discount: 0, tax_total: 180, total: 1180, customer_gstin: BAD_CHECK, customer_state: 'Karnataka', place_of_supply: '29' }],
      [
        'Total GST liability for this filter: ₹180.00 on taxable turnover of ₹1,000.00.',
        'Tax Breakdown: CGST: ₹0.00 | SGST: ₹0.00 | IGST (Inter-State): ₹180.00.',
        'Filing Breakdown: 0 B2B (Valid GSTIN) bills | 1 B2C (Retail) bill.',
        'Compliance Alert: 1 bill has an invalid customer GSTIN and is treated as B2C until corrected.',
      ],
    ],
    [
      'EXPENSES',
      [
        { category: 'Rent', amount: 3000 },
        { category: 'Tea', amount: 200 },
        { category: 'Tea', amount: 100 },
      ],
      ['Top expense category: Rent at ₹3,000.00 (90.9% of spending).', '3 expense entries recorded totaling ₹3,300.00.'],
    ],
    [
      'CUSTOMERS',
      [
        { name: 'Anand', balance: 1200 },
        { name: 'Bala', balance: 300 },
        { name: 'Chitra', balance: -50 },
      ],
      ['2 parties owe dues to your store | 1 holds a credit advance.', 'Highest pending receivable: ₹1,200.00 due from Anand.'],
    ],
    [
      'CUSTOMERS',
      [{ name: 'Chitra', balance: -50 }],
      ['0 parties owe dues to your store | 1 holds a credit advance.'],
    ],
    [
      'CUSTOMERS', // float residue of relative updates is neither a due nor an advance
      [{ name: 'Residue', balance: 1.82e-12 }, { name: 'Anand', balance: 1200 }, { name: 'Tiny', balance: -1e-12 }],
      ['1 party owes dues to your store | 0 hold credit advances.', 'Highest pending receivable: ₹1,200.00 due from Anand.'],
    ],
    [
      'STOCK',
      [
        { name: 'Rice', stock: 0, purchase_price: 40, is_service: 0 },
        { name: 'Dal', stock: 4, purchase_price: 100, low_stock_alert: 5, is_service: 0 },
        { name: 'Oil', stock: 50, purchase_price: 10, is_service: 0 },
      ],
      [
        '3 catalog items with purchase valuation of ₹900.00.',
        '1 product is completely out of stock.',
        '1 product has fallen below its minimum reorder point.',
      ],
    ],
    [
      'DAYBOOK',
      [
        { credit: 500, debit: 0 },
        { credit: 0, debit: 800 },
      ],
      ['Total Transactions: 2 records.', 'Total Receipts (Credit): ₹500.00.', 'Total Payments (Debit): ₹800.00.', 'Net Counter Cash Position: ₹-300.00.'],
    ],
  ])('%s', (report, rows, lines) => {
    expect(insightsOf(report, rows)).toEqual(lines);
  });

  it('has one line without records and none for the statements', () => {
    expect(insightsOf('SALES', [])).toEqual([NO_RECORDS_INSIGHT]);
    const pnl = buildProfitAndLoss({ invoices: [], cogsItems: [], expenses: [], isAllTime: true, startYmd: '', endYmd: '', getRecordDateYmd });
    expect(buildReportInsights('P&L', pnl.rows, pnl.summary)).toEqual([]);
  });
});

describe('chart points', () => {
  it('shows the newest 15 of 16 bill dates, oldest first', () => {
    // Newest first, as the bills are loaded; two bills on the newest day.
    const days = Array.from({ length: 16 }, (_, i) => `2025-03-${String(20 - i).padStart(2, '0')}T10:00:00+05:30`);
    const rows = [{ created_at: days[0], total: 50 }, ...days.map((created_at, i) => ({ created_at, total: 100 + i }))];
    const points = buildChartPoints('SALES', rows, {});
    expect(points).toHaveLength(15);
    expect(points[0].name).toBe(formatDate('2025-03-06T10:00:00+05:30'));
    expect(points[14]).toEqual({ name: formatDate('2025-03-20T10:00:00+05:30'), value: 150 });
  });

  it('draws a loss as a red "Net Loss" bar of its size', () => {
    const points = buildChartPoints('P&L', [], { netSales: 1000, cogs: 700, totalExpenses: 800, netProfit: -500 });
    expect(points.map((p) => p.name)).toEqual(['Net Sales', 'COGS', 'Expenses', 'Net Loss']);
    expect(points[3]).toEqual({ name: 'Net Loss', value: 500, color: '#ef4444' });
    expect(buildChartPoints('P&L', [], { netProfit: 20 })[3]).toEqual({ name: 'Net Profit', value: 20, color: '#10b981' });
  });

  it('shows at most ten customers owing money, highest first, names cut to 12 characters', () => {
    const rows = [
      { name: 'Advance Holder', balance: -9000 },
      ...Array.from({ length: 12 }, (_, i) => ({ name: `Customer Number ${i}`, balance: 100 * (i + 1) })),
    ];
    const points = buildChartPoints('CUSTOMERS', rows, {});
    expect(points).toHaveLength(10);
    expect(points[0]).toEqual({ name: 'Customer Num', value: 1200 });
    expect(points.every((p) => p.value > 0)).toBe(true);
  });

  it('groups expenses and stock by category in the order met, positive slices only', () => {
    const expenses = [{ category: 'Tea', amount: 20 }, { category: 'Rent', amount: 3000 }, { category: 'Tea', amount: 30 }, { category: 'Refund', amount: -5 }];
    expect(buildChartPoints('EXPENSES', expenses, {})).toEqual([{ name: 'Tea', value: 50 }, { name: 'Rent', value: 3000 }]);
    const stock = [
      { category: '', stock: 3, purchase_price: 2.5, is_service: 0 },
      { category: 'Grains', stock: 2, purchase_price: 10, is_service: 0 },
      { category: 'Grains', stock: 5, purchase_price: 100, is_service: 1 },
    ];
    expect(buildChartPoints('STOCK', stock, {})).toEqual([{ name: 'Uncategorized', value: 7.5 }, { name: 'Grains', value: 20 }]);
  });

  it('has no activity when every point is zero', () => {
    expect(hasChartActivity(buildChartPoints('DAYBOOK', [{ credit: 0, debit: 0 }], {}))).toBe(false);
    expect(hasChartActivity(buildChartPoints('CASHFLOW', [], { totalInflow: 0, totalOutflow: 0 }))).toBe(false);
    expect(hasChartActivity(buildChartPoints('CASHFLOW', [], { totalInflow: 0, totalOutflow: 10 }))).toBe(true);
  });
});

describe('figure formats', () => {
  it.each([
    ['outOfStock', 3, 'OUT OF STOCK ITEMS', '3'],
    ['daybookEntries', 12, 'TOTAL TRANSACTIONS', '12'],
    ['totalRevenue', 1234.5, 'TOTAL INVOICED', '₹1,234.50'],
    ['totalSubtotal', 100, 'TOTAL SUBTOTAL', '₹100.00'],
    ['netProfit', -328004.35, 'NET REAL PROFIT', '-₹3,28,004.35'],
  ])('%s', (key, value, label, text) => {
    expect(summaryCardLabel(key)).toBe(label);
    expect(formatSummaryValue(key, value)).toBe(text);
  });

  it.each([
    [0, '₹0'],
    [999, '₹999'],
    [25000, '₹25k'],
  ])('axis tick %d reads %s', (value, text) => {
    expect(formatMoneyTick(value)).toBe(text);
  });
});
