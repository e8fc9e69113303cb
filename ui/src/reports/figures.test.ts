import { describe, expect, it } from 'vitest';
import { classifyGstBills, getBillGstBreakdown, summarizeSlabs } from './gstBreakdown';
import { formatCurrency, roundTo } from '../shell/money';
import { buildReportInsights } from './insights';
import { getRecordDateYmd } from './periods';
import { buildProfitAndLoss } from './profitAndLoss';
import { countTaxTypes, filterReportRecords, stockThreshold, type ReportFilters } from './recordFilters';
import { getReportGrandTotal, summarizeCustomers, summarizeGst, summarizeSales, summarizeStock } from './summaries';
import { buildChartPoints } from './chartPoints';
import { formatDate } from '../shell/dates';

const STORE = { gstin: '27ABCDE1234F1Z0', state: 'Maharashtra' };
const VALID = '27AAPFU0939F1ZV';
const BAD_CHECK = '27ABCDE1234F1Z1';
const MARCH = { isAllTime: false, startYmd: '2025-03-01', endYmd: '2025-03-31', getRecordDateYmd };
const NO_FILTERS: ReportFilters = {
  range: { startYmd: '2025-03-01', endYmd: '2025-03-31' }, isAllTime: false, search: '',
  statusFilter: 'ALL', taxTypeFilter: 'ALL', stockFilter: 'ALL', balanceFilter: 'ALL',
};

describe('STOCK filter', () => {
  it.each([
    [{ low_stock_alert: 0, reorder_level: 5 }, 0],
    [{ low_stock_alert: null, reorder_level: 5 }, 5],
    [{ low_stock_alert: null, reorder_level: null }, 10],
    [{ low_stock_alert: '', reorder_level: 5 }, 0],
  ])('threshold of %o is %d', (product, threshold) => {
    expect(stockThreshold(product)).toBe(threshold);
  });

  const products = [
    { name: 'empty', stock: 0, low_stock_alert: 5, is_service: 0 },
    { name: 'short', stock: 3, low_stock_alert: 5, is_service: 0 },
    { name: 'at line', stock: 5, low_stock_alert: 5, is_service: 0 },
    { name: 'plenty', stock: 6, low_stock_alert: 5, is_service: 0 },
    { name: 'negative', stock: -2, low_stock_alert: null, reorder_level: null, is_service: 0 },
    { name: 'repair', stock: 0, low_stock_alert: null, is_service: 1 },
  ];
  it.each([
    ['ALL', ['empty', 'short', 'at line', 'plenty', 'negative', 'repair']],
    ['LOW', ['short', 'at line']],
    ['OUT', ['empty', 'negative']],
    ['IN_STOCK', ['plenty']],
  ])('%s keeps %o, never a service outside ALL', (stockFilter, names) => {
    const kept = filterReportRecords('STOCK', products, { ...NO_FILTERS, stockFilter });
    expect(kept.map((p) => p.name)).toEqual(names);
  });

  it('counts services among products but never as low or out of stock', () => {
    expect(summarizeStock(products)).toMatchObject({ lowStockItems: 2, outOfStock: 2, totalProducts: 6 });
  });
});

describe('filtered records', () => {
  const bills = [
    { invoice_number: 'INV-1', customer_name: 'Asha', status: 'Paid', created_at: '2025-03-31T20:00:00.000Z', customer_gstin: VALID },
    { invoice_number: 'INV-2', customer_name: 'Ravi', status: 'Unpaid', created_at: '2025-03-10T10:00:00.000Z', customer_gstin: BAD_CHECK },
    { invoice_number: 'INV-3', customer_name: 'Asha', status: 'Cancelled', created_at: '2025-03-11', customer_gstin: '' },
    { invoice_number: 'INV-4', customer_name: 'Mohan', status: 'Paid', created_at: '', customer_gstin: null },
  ];
  it('limits by the local record date; an empty date only under ALL', () => {
    expect(filterReportRecords('SALES', bills, NO_FILTERS).map((b) => b.invoice_number)).toEqual(['INV-2', 'INV-3']);
    expect(filterReportRecords('SALES', bills, { ...NO_FILTERS, isAllTime: true })).toHaveLength(4);
  });
  it('drops cancelled GST bills and splits B2B from B2C; the button counts ignore the period', () => {
    const all = { ...NO_FILTERS, isAllTime: true };
    expect(filterReportRecords('GST', bills, { ...all, taxTypeFilter: 'B2B' }).map((b) => b.invoice_number)).toEqual(['INV-1']);
    expect(filterReportRecords('GST', bills, { ...all, taxTypeFilter: 'B2C' }).map((b) => b.invoice_number)).toEqual(['INV-2', 'INV-4']);
    expect(countTaxTypes(bills)).toEqual({ all: 4, b2b: 1, b2c: 3 });
  });
  it('searches the report fields case-insensitively after status', () => {
    const kept = filterReportRecords('SALES', bills, { ...NO_FILTERS, isAllTime: true, statusFilter: 'Paid', search: '  ASHA ' });
    expect(kept.map((b) => b.invoice_number)).toEqual(['INV-1']);
  });
  const customers = [
    { name: 'Asha', balance: 1200 },
    { name: 'Residue', balance: 1.82e-12 }, // float residue of relative updates
    { name: 'Bala', balance: -12.5 },
    { name: 'Tiny', balance: -1e-12 },
  ];
  it.each([
    ['DEBTORS', ['Asha']],
    ['CREDITORS', ['Bala']],
  ])('%s keeps %o: a balance that rounds to ₹0.00 is neither due nor advance', (balanceFilter, names) => {
    const kept = filterReportRecords('CUSTOMERS', customers, { ...NO_FILTERS, isAllTime: true, balanceFilter });
    expect(kept.map((c) => c.name)).toEqual(names);
    expect(buildChartPoints('CUSTOMERS', customers, {}).map((p) => p.name)).toEqual(['Asha']);
    expect(summarizeCustomers(customers)).toEqual({ totalToReceive: 1200, totalAdvances: 12.5, totalCustomers: 4 });
  });

  it('dates an expense by expense_date, else created_at', () => {
    const expenses = [
      { category: 'Rent', expense_date: '2025-02-28', created_at: '2025-03-02T10:00:00Z' },
      { category: 'Tea', expense_date: '', created_at: '2025-03-02T10:00:00Z' },
    ];
    expect(filterReportRecords('EXPENSES', expenses, NO_FILTERS).map((e) => e.category)).toEqual(['Tea']);
  });
});

describe('the trend charts', () => {
  // Each bill under the date text its stored date shows, whatever its shape.
  const DATES = [
    '2025-03-01T18:29:59.999Z', '2025-03-01T18:30:00.000Z', '2025-03-02T00:10:00+05:30', '2025-03-02T23:50:00+05:30', '2025-03-02T23:50:00',
    '2025-03-03 09:00:00', '2025-03-03', '2025-03-04T10:00:00Z', '', 'n/a', '05/03/2025', ' 2025-03-05', '2025-3-5', null, undefined,
  ];
  const bills = DATES.flatMap((created_at, i) => [{ created_at, total: 100 + i, tax_total: 18 + i }, { created_at, total: 1, tax_total: 0.5 }]);

  it.each(['SALES', 'GST'])('%s sums the bills by the date each shows', (report) => {
    const value = (bill: (typeof bills)[number]) => (report === 'SALES' ? bill.total : bill.tax_total);
    const byDay = new Map<string, number>();
    for (const bill of bills) {
      const day = formatDate(bill.created_at ?? '');
      byDay.set(day, roundTo((byDay.get(day) ?? 0) + value(bill)));
    }
    const expected = [...byDay].slice(0, 15).reverse().map(([name, sum]) => ({ name, value: sum }));
    expect(buildChartPoints(report, bills, {})).toEqual(expected);
  });
});

describe('summaries and grand totals', () => {
  it.each([
    ['nothing paid', 1000, { status: 'Unpaid', total: 1000, paid_amount: 0 }],
    ['900 of 1000 paid', 100, { status: 'Unpaid', total: 1000, paid_amount: 900 }],
    ['more paid than its total', 0, { status: 'Unpaid', total: 1000, paid_amount: 1200 }],
    ['less than nothing paid', 1000, { status: 'Unpaid', total: 1000, paid_amount: -50 }],
    ['no paid amount stored', 1000, { status: 'Unpaid', total: '1000.00', paid_amount: null }],
    ['399.99 paid and no status', 600.01, { status: null, total: 1000, paid_amount: 399.99 }],
    ['paid', 0, { status: 'Paid', total: 1000, paid_amount: 0 }],
  ])('a bill of 1000 with %s is due %d in Pending / Due and the insight line, and the rest in Amount Received', (_, due, bill) => {
    const rows = [{ invoice_number: 'INV-1', ...bill }];
    expect(summarizeSales(rows)).toMatchObject({ totalRevenue: 1000, totalPaid: roundTo(1000 - due), totalUnpaid: due });
    const line = buildReportInsights('SALES', rows, summarizeSales(rows)).find((l) => l.includes('unpaid balance'));
    expect(line).toBe(bill.status === 'Paid' ? undefined : `1 bill has an unpaid balance totaling ${formatCurrency(due)}.`);
  });

  it('counts in Amount Received what was paid on every bill, part payments on open bills too, so the cards add up to the paisa', () => {
    const rows = [
      { status: 'Paid', total: 1000, paid_amount: 1000 },
      { status: 'Unpaid', total: 683, paid_amount: 427 },
      { status: 'Unpaid', total: 100.125, paid_amount: 0.005 }, // fractions of a paisa, as an older file may hold them
      { status: 'Unpaid', total: 500, paid_amount: 0 },
      { status: 'Paid', total: -20, paid_amount: 0 }, // a total below 0, which no bill of the program has
    ];
    const s = summarizeSales(rows);
    expect(s).toMatchObject({ totalRevenue: 2263.13, totalPaid: 1407.01, totalUnpaid: 856.12 });
    expect(roundTo(s.totalPaid + s.totalUnpaid)).toBe(s.totalRevenue);
  });

  it('sums the figures and skips values that are not numbers', () => {
    const rows = [
      { status: 'Paid', subtotal: 100, total: 100, discount: 0 },
      { status: 'Unpaid', subtotal: '100', total: '100.00', discount: 'x' },
    ];
    expect(summarizeSales(rows)).toEqual({
      totalSubtotal: 200, totalRevenue: 200, totalPaid: 100, totalUnpaid: 100, totalDiscount: 0, totalInvoices: 2,
    });
    expect(getReportGrandTotal('SALES', rows)).toBe(200);
    expect(getReportGrandTotal('DAYBOOK', [{ credit: 50, debit: 0 }, { credit: 0, debit: 20 }])).toBe(30);
    expect(getReportGrandTotal('P&L', rows)).toBeNull();
  });
});

describe('buildProfitAndLoss', () => {
  const sale = { subtotal: 1000, discount: 50, tax_total: 180, status: 'Paid', type: 'GST', created_at: '2025-03-05T10:00:00Z' };
  const labels = (rows: { label: string }[]) => rows.map((r) => r.label);

  it('gives ten rows without overheads or vendor payments, zeros never negative', () => {
    const { rows, summary } = buildProfitAndLoss({ ...MARCH, invoices: [], cogsItems: [], expenses: [] });
    expect(rows).toHaveLength(10);
    for (const row of rows) expect(Object.is(row.amount, -0)).toBe(false);
    expect(summary).toEqual({ netSales: 0, cogs: 0, grossProfit: 0, totalExpenses: 0, netProfit: 0, totalGSTCollected: 0 });
  });

  it('adds a row per overhead category, ties in first-met order, and the vendor memo last', () => {
    const expenses = [
      { category: 'Tea', amount: 200, expense_date: '2025-03-02' },
      { category: 'Rent', amount: 5000, expense_date: '2025-03-01' },
      { category: '', amount: 150, expense_date: '2025-03-03' },
      { category: 'Power', amount: 150, expense_date: '2025-03-04' },
      { category: 'Power', amount: 50, expense_date: '2025-03-05' },
      { category: 'Vendor Payment', amount: 900, expense_date: '2025-03-06' },
      { category: 'Rent', amount: 5000, expense_date: '2025-02-01' }, // outside the period
    ];
    const { rows, summary } = buildProfitAndLoss({ ...MARCH, invoices: [sale], cogsItems: [], expenses });
    expect(labels(rows).slice(6, 10)).toEqual([
      'Operating Overhead: Rent', 'Operating Overhead: Tea', 'Operating Overhead: Power', 'Operating Overhead: Miscellaneous',
    ]);
    expect(rows).toHaveLength(15); // ten, four categories, the memo
    expect(rows.at(-1)).toEqual({ label: 'Memo: Supplier Purchase Payments (Excluded — Covered in COGS)', amount: 900, type: 'memo' });
    expect(summary).toEqual({ netSales: 950, cogs: 0, grossProfit: 950, totalExpenses: 5550, netProfit: -4600, totalGSTCollected: 180 });
  });

  it.each([
    ['three half kilos at 12.345', [[0.5, 12.345], [0.5, 12.345], [0.5, 12.345]], 18.52],
    ['loose quantities at 33.33 and 26.50', [[1.5, 33.33], [0.75, 26.5], [0.75, 26.5]], 89.75],
    ['whole units', [[3, 40], [2, 12.5]], 145],
  ])('sums the cost of goods of %s unrounded and rounds once', (_, lines, cogs) => {
    const cogsItems = lines.map(([quantity, cost]) => ({ quantity, cost_price: cost, purchase_price: 1, created_at: '2025-03-05T10:00:00Z' }));
    const { summary, rows } = buildProfitAndLoss({ ...MARCH, invoices: [sale], cogsItems, expenses: [] });
    expect(summary).toMatchObject({ cogs, grossProfit: roundTo(950 - cogs) });
    expect(rows[3].amount).toBe(-cogs);
  });

  it('falls back to the product price for a line without cost, and leaves out other documents', () => {
    const cogsItems = [
      { quantity: 3, cost_price: 0, purchase_price: 40, created_at: '2025-03-05T10:00:00Z' },
      { quantity: 2, cost_price: 0, purchase_price: null, created_at: '2025-03-05T10:00:00Z' }, // product deleted
      { quantity: 1, cost_price: 25, purchase_price: 40, created_at: '2025-03-05T10:00:00Z' },
      { quantity: 9, cost_price: 10, purchase_price: 10, created_at: '2025-04-01T10:00:00Z' },
    ];
    const invoices = [sale, { ...sale, type: 'ESTIMATE' }, { ...sale, status: 'Cancelled' }];
    const { summary, rows } = buildProfitAndLoss({ ...MARCH, invoices, cogsItems, expenses: [] });
    expect(summary.cogs).toBe(145);
    expect(rows[3]).toEqual({ label: 'Less: Cost of Goods Sold (COGS)', amount: -145, type: 'deduction' });
    expect(summary.netSales).toBe(950);
  });
});

describe('GST classification', () => {
  const bill = (total: number, created_at: string, extra: Record<string, unknown> = {}) => ({
    subtotal: total, discount: 0, tax_total: 0, total, created_at, customer_gstin: '', customer_state: 'Karnataka', ...extra,
  });
  it.each([
    [100000, '2024-10-05T10:00:00+05:30', 'b2cs'],
    [100000.01, '2024-10-05T10:00:00+05:30', 'b2cl'],
    [200000, '2024-09-30T10:00:00+05:30', 'b2cs'],
    [250000.01, '2024-09-30T10:00:00+05:30', 'b2cl'],
  ])('an unregistered inter-state bill of %d on %s is %s', (total, createdAt, group) => {
    const result = classifyGstBills([bill(total, createdAt)], STORE, getRecordDateYmd);
    expect(result[group === 'b2cl' ? 'b2clCount' : 'b2csCount']).toBe(1);
    expect(result.b2cCount).toBe(1);
  });

  it.each([
    ['B2B', VALID, 'b2bTaxable'],
    ['B2C', '', 'b2csTaxable'],
  ] as const)('a %s bill of 1000 less a discount of 100 is taxable 900 in its group, the summary and its row', (_, gstin, key) => {
    const bills = [bill(1062, '2025-03-05', { subtotal: 1000, discount: 100, tax_total: 162, customer_gstin: gstin, customer_state: 'Maharashtra' })];
    expect(classifyGstBills(bills, STORE, getRecordDateYmd)[key]).toBe(900);
    expect(summarizeGst(bills, STORE.gstin, STORE.state).totalTaxableSales).toBe(900);
    expect(getBillGstBreakdown(bills[0], STORE).taxable).toBe(900);
  });

  it('keeps a large bill within the state in B2CS', () => {
    const result = classifyGstBills([bill(500000, '2025-01-01', { customer_state: 'Maharashtra' })], STORE, getRecordDateYmd);
    expect(result.b2csCount).toBe(1);
  });

  it('puts a GSTIN failing its check digit in B2C and counts it', () => {
    const bills = [
      bill(118, '2025-03-01', { subtotal: 100, tax_total: 18, customer_gstin: VALID, customer_state: '' }),
      bill(118, '2025-03-01', { subtotal: 100, tax_total: 18, customer_gstin: BAD_CHECK, customer_state: 'Maharashtra' }),
    ];
    const result = classifyGstBills(bills, STORE, getRecordDateYmd);
    expect(result).toMatchObject({ b2bCount: 1, b2bCgst: 9, b2bSgst: 9, b2cCount: 1, b2csCount: 1, invalidGstinCount: 1 });
    expect(getBillGstBreakdown(bills[1], STORE).classification).toBe('Invalid GSTIN (B2C)');
  });

  it('breaks one bill down with its place of supply and state name', () => {
    const breakdown = getBillGstBreakdown(bill(1180, '2025-03-01', { subtotal: 1100, discount: 100, tax_total: 180 }), STORE);
    expect(breakdown).toMatchObject({
      taxable: 1000, tax: 180, placeCode: '29', interState: true, cgst: 0, sgst: 0, igst: 180,
      stateName: 'Karnataka', classification: 'B2C Retail',
    });
  });

  it('keeps the core slabs with zeros and totals the slabs', () => {
    const bills = [{ id: 1, invoice_number: 'G1', subtotal: 100, discount: 0, tax_total: 18, total: 118, customer_state: 'Maharashtra' }];
    const items = [{ invoice_id: 1, quantity: 1, price: 100, total: 118, tax_rate: 18, tax_amount: 18 }];
    const { rows, totals } = summarizeSlabs(bills, items, STORE);
    expect(rows.map((r) => r.rate)).toEqual([0, 0.25, 3, 5, 12, 18, 28]);
    expect(totals).toEqual({ taxable: 100, cgst: 9, sgst: 9, igst: 0, tax: 18 });
  });
});
