import { describe, expect, it } from 'vitest';
import { filterReportRecords } from './recordFilters';
import type { LoadedReport } from './reportData';
import { billKey, classifyGstBills, gstBillParts, gstSlabLines, sumGstParts, summarizeSlabs } from './gstBreakdown';
import { getRecordDateYmd } from './periods';
import { buildReportBase, indexGstItems, summarizeReport } from './reportView';

const EMPTY: LoadedReport = {
  rows: [], gstItems: [], cancelledGst: [], cogsItems: [], pnlExpenses: [], cashInvoices: [], cancelledNumbers: [], cashExpenses: [], ledger: [],
};
const MARCH = { startYmd: '2025-03-01', endYmd: '2025-03-31' };
const STORE = { gstin: '', state: 'Maharashtra' };
const filters = (search = '') => ({ range: MARCH, isAllTime: false, search, statusFilter: 'ALL', taxTypeFilter: 'ALL', stockFilter: 'ALL', balanceFilter: 'ALL' });

describe('the rows and summary a report shows', () => {
  const cash: LoadedReport = {
    ...EMPTY,
    cashInvoices: [
      { invoice_number: 'A1', total: 500, status: 'Paid', payment_method: 'Cash', created_at: '2025-03-05T06:00:00.000Z', customer_name: 'Asha' },
      { invoice_number: 'A0', total: 900, status: 'Paid', payment_method: 'Cash', created_at: '2025-02-05T06:00:00.000Z', customer_name: 'Old' },
    ],
    cashExpenses: [{ reference: '', category: 'Rent', amount: 200, payment_mode: 'Cash', description: 'Shop rent', expense_date: '2025-03-10' }],
  };

  it('builds the day book for the period, then searches its rows and sums what is left', () => {
    const base = buildReportBase('DAYBOOK', cash, MARCH, false);
    expect(base.rows.map((r) => r.ref)).toEqual(['EXP', 'A1']);
    const records = filterReportRecords('DAYBOOK', base.rows, filters('sale'));
    expect(summarizeReport('DAYBOOK', records, base, STORE)).toEqual({ totalInflow: 500, totalOutflow: 0, netPosition: 500, daybookEntries: 1 });
  });

  it("keeps a statement's own summary whatever the search leaves of its rows", () => {
    const base = buildReportBase('CASHFLOW', cash, MARCH, false);
    const records = filterReportRecords('CASHFLOW', base.rows, filters('overheads'));
    expect(records.map((r) => r.particulars)).toEqual(['Operating Store Overheads Paid']);
    expect(summarizeReport('CASHFLOW', records, base, STORE)).toEqual({ totalInflow: 500, totalOutflow: 200, netCashFlow: 300 });
  });

  it('hands the P&L its three reads and the period', () => {
    const loaded = { ...EMPTY, rows: [{ subtotal: 1000, discount: 100, tax_total: 0, status: 'Paid', type: 'GST', created_at: '2025-03-02' }] };
    const base = buildReportBase('P&L', loaded, MARCH, false);
    expect(base.statementSummary).toMatchObject({ netSales: 900, netProfit: 900 });
    expect(buildReportBase('P&L', loaded, { startYmd: '2025-04-01', endYmd: '2025-04-30' }, false).statementSummary).toMatchObject({ netSales: 0 });
  });
});

describe('billKey', () => {
  const text = (value: unknown) => (value === null || value === undefined ? '' : String(value));
  // Pairs of ids as a bill and its line may carry them: the keys meet exactly where the texts do.
  it.each([
    [5, '5'], [5, 5], ['05', 5], ['5.0', 5], [5.5, '5.5'], [' 5', 5], [null, ''], [undefined, null], [0, ''],
    ['NaN', Number.NaN], [-0, 0], [-0, '0'], [1e21, '1e+21'], ['abc', 'abc'], ['12', 12.000000000000002],
  ])('%j and %j', (a, b) => {
    expect(new Map([[billKey(a), true]]).has(billKey(b))).toBe(text(a) === text(b));
  });
});

describe('sumGstParts', () => {
  const bills = [
    { id: 1, invoice_number: 'G1', subtotal: 100, discount: 0, tax_total: 5, total: 105, created_at: '2025-03-02' },
    { id: 2, invoice_number: 'G2', subtotal: 200, discount: 0, tax_total: 30, total: 230, created_at: '2025-03-03' },
    { id: 3, invoice_number: 'G3', subtotal: 150000, discount: 10.005, tax_total: 27000.33, total: 177000.33, created_at: '2025-03-31T20:00:00.000Z', place_of_supply: '29' },
    { id: 4, invoice_number: 'G2', subtotal: 99.99, discount: 0.01, tax_total: 17.99, total: 117.97, created_at: '2025-03-04', customer_gstin: '27AAPFU0939F1ZV' },
    { id: 5, invoice_number: '', subtotal: 80, discount: 0, tax_total: 4, total: 84, created_at: '2025-03-05', customer_gstin: '27ABCDE1234F1Z9', place_of_supply: '29' },
    { id: 6, invoice_number: '5', subtotal: 100, discount: 0, tax_total: 5, total: 105, created_at: '2025-03-06' },
  ];
  const items = [
    { invoice_id: 1, name: 'Tea', hsn: '0902', quantity: 1, price: 100, tax_rate: 5, tax_amount: 5, total: 105 },
    { invoice_id: 2, name: 'Soap', hsn: '3401', quantity: 1, price: 100, tax_rate: 18, tax_amount: 18, total: 118 },
    { invoice_id: 2, name: 'Ghee', hsn: '0405', quantity: 1, price: 100, tax_rate: 12, tax_amount: 12, total: 112 },
    { invoice_id: 3, name: 'Laptop', hsn: '8471', quantity: 3, price: 50000, tax_rate: 18, tax_amount: 0, total: 177000 },
    { invoice_id: 4, name: 'Oil', hsn: '1512', quantity: 3, price: 33.33, tax_rate: 18, tax_amount: 17.99, total: 117.98 },
    { invoice_id: 9, name: 'Other bill', hsn: '3401', quantity: 9, price: 100, tax_rate: 28, tax_amount: 252, total: 1152 },
  ];

  it("sums each bill's kept parts exactly as the split and the slabs over the bills and their lines do", () => {
    const parts = gstBillParts(STORE, getRecordDateYmd);
    // Before the lines are read: the same summary and split, and slabs holding nothing.
    const before = sumGstParts(bills, parts, null);
    expect(before.classification).toEqual(classifyGstBills(bills, STORE, getRecordDateYmd));
    expect(before.slabs.rows.every((row) => row.itemCount === 0 && row.tax === 0)).toBe(true);
    const lines = gstSlabLines(indexGstItems(items), parts);
    // Selections in turn, as a search narrows and widens them: the parts worked out for one serve the next.
    for (const selection of [bills, [bills[1]], [bills[2], bills[4]], [], bills]) {
      const figures = sumGstParts(selection, parts, lines);
      expect(figures.classification).toEqual(classifyGstBills(selection, STORE, getRecordDateYmd));
      expect(figures.slabs).toEqual(summarizeSlabs(selection, items, STORE));
    }
    const all = sumGstParts(bills, parts, lines);
    expect(all.summary).toEqual(before.summary);
    // A bill without lines counts at its own rate; two bills numbered G2 count once, and the bill
    // without a number is not taken for the one numbered with its id.
    expect(all.slabs.rows.filter((row) => row.itemCount > 0).map((row) => [row.rate, row.invoiceCount])).toEqual([[5, 3], [12, 1], [18, 2]]);
    expect(all.classification).toMatchObject({ b2bCount: 1, b2clCount: 1, b2csCount: 4, invalidGstinCount: 1 });
  });
});
