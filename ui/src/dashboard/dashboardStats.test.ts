import { describe, expect, it } from 'vitest';
import { buildSalesTrend, computeDashboard, dashboardInsights, EMPTY_STATS, formatTrendTick, greetingFor, parseLocalDate, type Row } from './dashboardStats';

const at = (y: number, m: number, d: number, h = 12) => new Date(y, m - 1, d, h);
const sale = (created_at: unknown, total: number, extra: Row = {}): Row => ({ type: 'GST', status: 'Paid', created_at, total, ...extra });

describe('greetingFor', () => {
  it.each([
    [3, 'Working Late Night'],
    [4, 'Good Morning'],
    [11, 'Good Morning'],
    [12, 'Good Afternoon'],
    [16, 'Good Afternoon'],
    [17, 'Good Evening'],
    [21, 'Good Evening'],
    [22, 'Working Late Night'],
  ])('at %i:00 reads %s', (hour, greeting) => {
    expect(greetingFor(hour)).toBe(greeting);
  });
});

describe('parseLocalDate', () => {
  it('reads a bare date as local midnight, a time as given, and nothing else', () => {
    expect(parseLocalDate('2025-03-31')?.getTime()).toBe(new Date(2025, 2, 31).getTime());
    expect(parseLocalDate('2025-03-31T20:00:00.000Z')?.getDate()).toBe(1);
    expect(parseLocalDate('not a date')).toBeNull();
    expect(parseLocalDate('')).toBeNull();
  });
});

describe('computeDashboard', () => {
  const now = at(2025, 3, 15);
  const rows = {
    customers: [{ id: 1 }, { id: 2 }],
    products: [
      { id: 1, name: 'Sugar', stock: 0, low_stock_alert: null, reorder_level: null },
      { id: 2, name: 'Tea', stock: 4, low_stock_alert: 3, reorder_level: 50 },
      { id: 3, name: 'Salt', stock: 5, low_stock_alert: null, reorder_level: 5 },
      { id: 4, name: 'Rice', stock: 'x', low_stock_alert: 'many' },
      { id: 5, name: 'Repair', stock: 0, is_service: 1 },
      { id: 6, name: 'Oil', stock: 11, low_stock_alert: '' },
    ],
    invoices: [
      sale('2025-03-15T06:00:00.000Z', 100.5),
      sale('2025-03-15', 200, { status: 'Unpaid', paid_amount: 150 }),
      sale('2025-03-02T10:00:00+05:30', 300, { type: 'NON_GST' }),
      sale('2025-03-14T20:00:00.000Z', 50), // 15 March in India
      sale('2025-03-15T07:00:00.000Z', 999, { status: 'Cancelled' }),
      sale('2025-03-15T07:00:00.000Z', 999, { type: 'ESTIMATE', status: 'Unpaid' }),
      sale('2025-02-28T10:00:00.000Z', 400, { status: 'Unpaid' }),
      sale('garbage', 70),
    ],
    expenses: [
      { amount: 120, expense_date: '2025-03-01' },
      { amount: 80, expense_date: '', created_at: '2025-03-10T05:00:00.000Z' },
      { amount: 1000, expense_date: '2025-02-28' },
    ],
  };

  it('counts sales by local day and month, what unpaid bills still owe, and every document', () => {
    const figures = computeDashboard(rows, now);
    expect(figures.stats).toEqual({
      todaySales: 350.5,
      monthlySales: 650.5,
      totalCustomers: 2,
      totalProducts: 6,
      lowStockItems: 3,
      totalInvoices: 8,
      outstanding: 450, // 200 less 150 paid, and 400
    });
    expect(figures.monthExpenses).toBe(200);
    expect(figures.recent).toHaveLength(5);
  });

  it.each([
    ['900 paid', 100, { status: 'Unpaid', paid_amount: 900 }],
    ['more than its total paid', 0, { status: 'Unpaid', paid_amount: 1200 }],
    ['no paid amount stored', 1000, { status: 'Unpaid', paid_amount: null }],
    ['status Paid', 0, { status: 'Paid', paid_amount: 0 }],
  ])('a bill of 1000 with %s leaves %d outstanding on the card and in its insight', (_, due, bill) => {
    const figures = computeDashboard({ customers: [], products: [], expenses: [], invoices: [sale('2025-03-15', 1000, bill)] }, now);
    expect(figures.stats.outstanding).toBe(due);
    const line = figures.insights.find((l) => l.includes('outstanding payments'));
    expect(line).toBe(due > 0 ? `You have ₹${due === 1000 ? '1,000' : due}.00 in outstanding payments. Follow up with customers to improve cash flow.` : undefined);
  });

  it('lists goods at or below their own threshold, lowest stock first', () => {
    // Tea stays above its alert of 3 (its reorder level is not consulted); Rice: an unreadable stock is 0
    // and an unreadable alert gives 10; Oil: an empty alert gives 10.
    expect(computeDashboard(rows, now).lowStock.map((p) => p.name)).toEqual(['Sugar', 'Rice', 'Salt']);
  });
});

describe('dashboardInsights', () => {
  const stats = { ...EMPTY_STATS, todaySales: 500, monthlySales: 1000, totalCustomers: 3, lowStockItems: 1, outstanding: 1500 };

  it('writes the lines in order, each only when it holds', () => {
    expect(dashboardInsights(stats, 250, true, at(2025, 3, 10))).toEqual([
      '1 product is running low on stock. Restock soon to avoid missed sales.',
      'You have ₹1,500.00 in outstanding payments. Follow up with customers to improve cash flow.',
      "Today's sales are above your daily average. Keep up the momentum!",
      'Average revenue per customer this month: ₹333.33',
      'Your net profit margin this month is 75.0% (Monthly Sales - Monthly Expenses).',
    ]);
    expect(dashboardInsights({ ...stats, lowStockItems: 12 }, 0, true, at(2025, 3, 10))[0]).toBe(
      '12 products are running low on stock. Restock soon to avoid missed sales.',
    );
  });

  it("on the 1st today's sales are the month's, so they are never above the average", () => {
    const first = { ...EMPTY_STATS, todaySales: 800, monthlySales: 800 };
    expect(dashboardInsights(first, 0, false, at(2025, 3, 1))).toEqual(['Start adding products and creating invoices to see smart insights here.']);
  });
});

describe('buildSalesTrend', () => {
  it('7 days: six days ago to today by local day', () => {
    const points = buildSalesTrend([sale('2025-03-15T18:45:00.000Z', 10.4), sale('2025-03-10T10:00:00.000Z', 5), sale('2025-03-09', 99)], '7d', at(2025, 3, 16));
    expect(points.map((p) => p.name)).toEqual(['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun']);
    expect(points.map((p) => p.sales)).toEqual([5, 0, 0, 0, 0, 0, 10]);
  });

  it('30 days: six five-day buckets covering exactly today and the 29 days before', () => {
    const now = at(2025, 3, 31, 23);
    const invoices = [sale('2025-03-02', 1), sale('2025-03-01T23:59:00+05:30', 1000), sale('2025-03-31T23:00:00+05:30', 7), sale('2025-04-01', 500)];
    const points = buildSalesTrend(invoices, '30d', now);
    expect(points.map((p) => p.name)).toEqual(['2 Mar', '7 Mar', '12 Mar', '17 Mar', '22 Mar', '27 Mar']);
    expect(points.map((p) => p.sales)).toEqual([1, 0, 0, 0, 0, 7]);
  });

  it.each([
    [2025, ['1-7 Feb', '8-14 Feb', '15-21 Feb', '22-28 Feb']],
    [2024, ['1-7 Feb', '8-14 Feb', '15-21 Feb', '22-28 Feb', '29 Feb']],
  ])('this month in February %i', (year, names) => {
    const points = buildSalesTrend([sale(`${year}-02-29`, 40), sale(`${year - 1}-02-03`, 9)], 'month', at(year, 2, 20));
    expect(points.map((p) => p.name)).toEqual(names);
    expect(points.reduce((sum, p) => sum + p.sales, 0)).toBe(year === 2024 ? 40 : 0);
  });
});

describe('formatTrendTick', () => {
  it.each([
    [999, '₹999'],
    [1000, '₹1k'],
    [25_400, '₹25k'],
    [100_000, '₹1.0L'],
    [2_560_000, '₹25.6L'],
    [10_000_000, '₹1.0Cr'],
  ])('%i reads %s', (value, tick) => {
    expect(formatTrendTick(value)).toBe(tick);
  });
});
