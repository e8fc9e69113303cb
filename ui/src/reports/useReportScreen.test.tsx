// @vitest-environment jsdom
import { act, render, renderHook, waitFor } from '@testing-library/react';
import { useLayoutEffect } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { loadReportRows, loadSettingsMap } from './reportData';
import type { ReportRow } from './recordFilters';
import { TAB_WAIT_MS, useReportScreen } from './useReportScreen';

// Each report's reads wait until the test answers them (or fails the whole list's).
const reads = new Map<string, Array<(rows: ReportRow[]) => void>>();
const failures = new Map<string, Array<(error: unknown) => void>>();
// The reports whose loads come in two steps here, the GST bills before their lines ("GST lines").
const stepped = new Set<string>();
// The reports whose period's figures come from the engine before its rows.
const figured = new Set<string>();
vi.mock('./reportData', async (actual) => {
  const waiting = <T,>(key: string, made: (rows: ReportRow[]) => T) =>
    new Promise<T>((resolve, reject) => {
      reads.set(key, [...(reads.get(key) ?? []), (rows) => resolve(made(rows))]);
      failures.set(key, [...(failures.get(key) ?? []), reject]);
    });
  const loadReportRows = vi.fn((report: string) => waiting(report, (rows) => ({ rows, gstItems: [], cancelledGst: [] })));
  // The stock list's opening waits as its whole list does, under "STOCK opening".
  const loadReportOpening = vi.fn((report: string) =>
    report !== 'STOCK'
      ? Promise.resolve(null)
      : waiting('STOCK opening', (rows) => ({ rows, gstItems: [], cancelledGst: [], listedCount: 3, opening: OPENING_FIGURES })),
  );
  return {
    ...(await actual<typeof import('./reportData')>()),
    loadDataMark: vi.fn(async () => '1:0'),
    loadSettingsMap: vi.fn(async () => new Map<string, string>()),
    loadReportRows,
    loadReportOpening,
    loadReportSteps: vi.fn((report: string) => {
      if (figured.has(report)) {
        // The engine's figures first ("SALES figures"), then the rows; the GST bills before their lines.
        const first = waiting(`${report} figures`, (figureRows) => ({ ...EMPTY, figureRows, rowsPending: true as const }));
        if (report !== 'GST') return { first, whole: first.then(() => waiting(report, (rows) => ({ ...EMPTY, rows }))) };
        const next = first.then(() => waiting(report, (rows) => ({ ...EMPTY, rows, linesPending: true as const })));
        return { first, next, whole: next.then((bills) => waiting(`${report} lines`, (gstItems) => ({ ...bills, linesPending: undefined, gstItems }))) };
      }
      if (!stepped.has(report)) return { first: loadReportOpening(report), whole: loadReportRows(report) };
      const first = waiting(report, (rows) => ({ ...EMPTY, rows, linesPending: true as const }));
      const lines = waiting(`${report} lines`, (gstItems) => gstItems);
      return { first, whole: Promise.all([first, lines]).then(([bills, gstItems]) => ({ ...bills, linesPending: undefined, gstItems })) };
    }),
  };
});

const EMPTY = { rows: [], gstItems: [], cancelledGst: [], cogsItems: [], pnlExpenses: [], cashInvoices: [], cancelledNumbers: [], cashExpenses: [], ledger: [] };

// Three products, two of them goods worth ₹40.00 at cost and ₹55.50 at sale, one low in stock.
const OPENING_FIGURES = { n: 3, odd: 0, goods: 2, purchase: 40, purchase_size: 40, selling: 55.5, selling_size: 55.5, low: 1, out_of_stock: 1 };

afterEach(() => {
  reads.clear();
  failures.clear();
  stepped.clear();
  figured.clear();
});

/** Answers the oldest read of the report still waiting. */
async function answer(report: string, rows: ReportRow[]) {
  await waitFor(() => expect(reads.get(report)?.length).toBeGreaterThan(0));
  await act(async () => reads.get(report)!.shift()!(rows));
}

const debtor = { id: 1, name: 'Asha', balance: 1500 };
const product = { id: 1, name: 'Tea', stock: 4, purchase_price: 10, is_service: 0 };

/** The screen as each render drew it: the report and how many records it showed. */
async function openScreen() {
  const drawn: string[] = [];
  const hook = renderHook(() => {
    const screen = useReportScreen();
    drawn.push(`${screen.report} ${screen.records.length}${screen.loading ? ' loading' : ''}`);
    return screen;
  });
  await answer('GST', []);
  await waitFor(() => expect(hook.result.current.loading).toBe(false));
  drawn.length = 0;
  return { ...hook, drawn };
}

describe('the screen opened', () => {
  it('sends the shop profile\'s read, then its first report\'s, before anything of it is laid out', async () => {
    vi.mocked(loadReportRows).mockClear();
    vi.mocked(loadSettingsMap).mockClear();
    const sentBeforeLayout: number[] = [];
    function Laid() {
      useLayoutEffect(() => {
        sentBeforeLayout.push(vi.mocked(loadReportRows).mock.calls.length);
      }, []);
      return null;
    }
    function Screen() {
      useReportScreen();
      return <Laid />;
    }
    render(<Screen />);
    expect(sentBeforeLayout).toEqual([1]);
    expect(vi.mocked(loadSettingsMap).mock.invocationCallOrder[0]).toBeLessThan(vi.mocked(loadReportRows).mock.invocationCallOrder[0]);
    await answer('GST', []);
  });
});

describe('a click on a report tab', () => {
  it('shows a tab whose reads are back within the wait with its records, and no empty screen before them', async () => {
    const { result, drawn } = await openScreen();
    act(() => result.current.selectReport('CUSTOMERS'));
    expect(result.current.report).toBe('GST'); // still the tab before, not an empty one
    await answer('CUSTOMERS', [debtor]);
    await waitFor(() => expect(result.current.report).toBe('CUSTOMERS'));
    expect(result.current.records).toEqual([debtor]);
    expect(drawn.filter((line) => line.startsWith('CUSTOMERS'))).not.toContain('CUSTOMERS 0');
    expect(drawn.filter((line) => line.startsWith('CUSTOMERS'))).not.toContain('CUSTOMERS 0 loading');
  });

  it('shows a tab whose reads are slower loading once the wait is over, then its records', async () => {
    const { result, drawn } = await openScreen();
    act(() => result.current.selectReport('STOCK'));
    await waitFor(() => expect(result.current.report).toBe('STOCK'), { timeout: TAB_WAIT_MS * 20 });
    expect(result.current.loading).toBe(true);
    // Loading from its first drawing: never an empty tab that looks read.
    expect(drawn.find((line) => line.startsWith('STOCK'))).toBe('STOCK 0 loading');
    expect(result.current.records).toEqual([]);
    await answer('STOCK', [product]);
    await waitFor(() => expect(result.current.records).toEqual([product]));
    expect(result.current.loading).toBe(false);
  });

  it('is undone by a click on another tab before it opens: the last tab clicked is the one shown', async () => {
    const { result } = await openScreen();
    act(() => result.current.selectReport('CUSTOMERS'));
    act(() => result.current.selectReport('GST')); // back to the tab shown
    act(() => result.current.selectReport('STOCK'));
    act(() => result.current.selectReport('GST'));
    await answer('CUSTOMERS', [debtor]);
    await answer('STOCK', [product]);
    await new Promise((resolve) => setTimeout(resolve, TAB_WAIT_MS * 2));
    expect(result.current.report).toBe('GST');
    expect(result.current.loading).toBe(false);
  });

  it('clicked while the first tab is still read, shows its own rows when that read comes in just after', async () => {
    const { result } = renderHook(() => useReportScreen());
    act(() => result.current.selectReport('CUSTOMERS'));
    await waitFor(() => expect(reads.get('CUSTOMERS')?.length).toBeGreaterThan(0));
    // The tab's rows open it, and the first tab's come back before the screen has drawn the change.
    await act(async () => {
      reads.get('CUSTOMERS')!.shift()!([debtor]);
      for (let i = 0; i < 10; i++) await Promise.resolve();
      reads.get('GST')!.shift()!([]);
      for (let i = 0; i < 10; i++) await Promise.resolve();
    });
    await waitFor(() => expect(result.current.report).toBe('CUSTOMERS'));
    expect(result.current.records).toEqual([debtor]);
    expect(result.current.loading).toBe(false);
  });

  it('on the tab shown keeps its search and reads nothing', async () => {
    const { result } = await openScreen();
    act(() => result.current.setSearch('INV-7'));
    act(() => result.current.selectReport('GST'));
    await new Promise((resolve) => setTimeout(resolve, TAB_WAIT_MS * 2));
    expect(result.current.search).toBe('INV-7');
    expect(reads.get('GST')).toEqual([]);
  });

  it('resets the search and the filters of the tab before', async () => {
    const { result } = await openScreen();
    act(() => {
      result.current.setSearch('Asha');
      result.current.setFilter('balanceFilter', 'DEBTORS');
    });
    act(() => result.current.selectReport('CUSTOMERS'));
    await answer('CUSTOMERS', [debtor, { id: 2, name: 'Ravi', balance: -200 }]);
    await waitFor(() => expect(result.current.report).toBe('CUSTOMERS'));
    expect(result.current.search).toBe('');
    expect(result.current.filters.balanceFilter).toBe('ALL');
    expect(result.current.records).toHaveLength(2);
  });
});

describe('a long list', () => {
  const goods = [
    { id: 1, name: 'Tea', stock: 0, purchase_price: 10, selling_price: 12, is_service: 0 },
    { id: 2, name: 'Rice', stock: 4, purchase_price: 10, selling_price: 13.875, is_service: 0 },
    { id: 3, name: 'Repair', stock: 0, purchase_price: 0, selling_price: 200, is_service: 1 },
  ];

  it('opens with its first rows and the figures summed for it, then the whole list, counted the same all along', async () => {
    const { result } = await openScreen();
    act(() => result.current.selectReport('STOCK'));
    await answer('STOCK opening', goods.slice(0, 1));
    await waitFor(() => expect(result.current.report).toBe('STOCK'));
    expect(result.current.loading).toBe(false);
    expect(result.current.listPending).toBe(true);
    expect(result.current.records).toEqual(goods.slice(0, 1));
    expect([result.current.recordCount, result.current.rowCount]).toEqual([3, 3]);
    const opened = result.current.summary;
    expect(opened).toEqual({ inventoryValue: 40, sellingValue: 55.5, lowStockItems: 1, outOfStock: 1, totalProducts: 3 });
    await answer('STOCK', goods);
    await waitFor(() => expect(result.current.listPending).toBe(false));
    expect(result.current.records).toEqual(goods);
    expect([result.current.recordCount, result.current.rowCount]).toEqual([3, 3]);
    expect(result.current.summary).toEqual(opened);
  });

  it('is not taken back to its opening when the whole list came first', async () => {
    const { result } = await openScreen();
    act(() => result.current.selectReport('STOCK'));
    await waitFor(() => expect(result.current.report).toBe('STOCK'), { timeout: TAB_WAIT_MS * 20 });
    await answer('STOCK', goods);
    await waitFor(() => expect(result.current.records).toEqual(goods));
    await answer('STOCK opening', goods.slice(0, 1));
    await new Promise((resolve) => setTimeout(resolve, TAB_WAIT_MS * 2));
    expect(result.current.listPending).toBe(false);
    expect(result.current.records).toEqual(goods);
  });

  it('keeps a search typed while the list is read, and applies it once the list is in', async () => {
    const { result } = await openScreen();
    act(() => result.current.selectReport('STOCK'));
    await answer('STOCK opening', goods.slice(0, 1));
    await waitFor(() => expect(result.current.listPending).toBe(true));
    act(() => result.current.setSearch('rice'));
    expect(result.current.search).toBe('rice');
    expect(result.current.records).toEqual(goods.slice(0, 1));
    await answer('STOCK', goods);
    await waitFor(() => expect(result.current.listPending).toBe(false));
    await waitFor(() => expect(result.current.records).toEqual([goods[1]]));
    expect(result.current.search).toBe('rice');
  });

  it('drops its opening when the whole list cannot be read', async () => {
    const { result } = await openScreen();
    act(() => result.current.selectReport('STOCK'));
    await answer('STOCK opening', goods.slice(0, 1));
    await waitFor(() => expect(result.current.listPending).toBe(true));
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    await act(async () => failures.get('STOCK')!.shift()!('database is locked'));
    await waitFor(() => expect(result.current.listPending).toBe(false));
    expect(result.current.records).toEqual([]);
    expect(result.current.loading).toBe(false);
    error.mockRestore();
  });

  it('shows itself loading until either step is in', async () => {
    const { result } = await openScreen();
    act(() => result.current.selectReport('STOCK'));
    await waitFor(() => expect(result.current.report).toBe('STOCK'), { timeout: TAB_WAIT_MS * 20 });
    expect(result.current.loading).toBe(true);
    await answer('STOCK opening', goods.slice(0, 1));
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current.listPending).toBe(true);
    expect(reads.get('STOCK opening')).toEqual([]); // the opening asked for on the click is the one shown
  });
});

describe('the GST report', () => {
  // Over all time the period keeps every bill: the bills before their lines and the whole load share one list.
  it.each(['MONTH', 'ALL'])('over %s opens with its bills and their figures, its rate slabs and its saving waiting for the lines', async (period) => {
    stepped.add('GST');
    const now = new Date().toISOString();
    const bills = [
      { id: 1, invoice_number: 'G1', subtotal: 100, discount: 0, tax_total: 18, total: 118, status: 'Paid', created_at: now, customer_gstin: '27AAPFU0939F1ZV' },
      { id: 2, invoice_number: 'G2', subtotal: 50, discount: 0, tax_total: 9, total: 59, status: 'Paid', created_at: now },
    ];
    const lines = [
      { id: 1, invoice_id: 1, quantity: 1, price: 100, tax_rate: 18, tax_amount: 18, total: 118 },
      { id: 2, invoice_id: 2, quantity: 1, price: 50, tax_rate: 18, tax_amount: 9, total: 59 },
    ];
    const { result } = renderHook(() => useReportScreen());
    if (period !== 'MONTH') {
      await answer('GST', []);
      await answer('GST lines', []);
      await waitFor(() => expect(result.current.loading).toBe(false));
      act(() => result.current.selectPeriod(period));
    }
    await answer('GST', bills);
    await waitFor(() => expect(result.current.records).toHaveLength(2));
    expect(result.current.loading).toBe(false);
    expect(result.current.linesPending).toBe(true);
    expect(result.current.records).toHaveLength(2);
    const opened = result.current.summary;
    expect(opened).toMatchObject({ gstInvoices: 2, totalTaxableSales: 150, totalGSTCollected: 27 });
    expect(result.current.gst?.classification).toMatchObject({ b2bCount: 1, b2cCount: 1 });
    act(() => result.current.setSearch('G2')); // the bills are whole: a search works at once
    await waitFor(() => expect(result.current.records).toHaveLength(1));
    act(() => result.current.setSearch(''));
    await answer('GST lines', lines);
    await waitFor(() => expect(result.current.linesPending).toBe(false));
    expect(result.current.summary).toEqual(opened);
    expect(result.current.gst?.slabs.rows.find((row) => row.rate === 18)).toMatchObject({ taxable: 150, cgst: 13.5, sgst: 13.5, tax: 27, invoiceCount: 2 });
    expect(result.current.gst?.slabs.totals).toMatchObject({ taxable: 150, tax: 27 });
  });
});

describe("a month's figures summed by the engine", () => {
  const now = new Date().toISOString();
  const bills = [
    { id: 1, invoice_number: 'G1', subtotal: 100, discount: 0, tax_total: 18, total: 118, paid_amount: 118, status: 'Paid', created_at: now, place_of_supply: '27' },
    { id: 2, invoice_number: 'G2', subtotal: 50, discount: 0, tax_total: 9, total: 59, paid_amount: 0, status: 'Unpaid', created_at: now, place_of_supply: '27' },
  ];

  it('are on the cards before the rows, which follow with the same figures, the count unknown until then', async () => {
    figured.add('SALES');
    const { result } = await openScreen();
    act(() => result.current.selectReport('SALES'));
    await answer('SALES figures', [{ odd: 0, n: 2, subtotal: 15000, total: 17700, discount: 0, due: 5900 }]);
    await waitFor(() => expect(result.current.report).toBe('SALES'));
    expect([result.current.loading, result.current.figuresIn, result.current.listPending]).toEqual([false, true, true]);
    expect(result.current.records).toEqual([]);
    expect(result.current.rowCount).toBeNull();
    const figures = result.current.summary;
    expect(figures).toEqual({ totalSubtotal: 150, totalRevenue: 177, totalPaid: 118, totalUnpaid: 59, totalDiscount: 0, totalInvoices: 2 });
    await answer('SALES', bills);
    await waitFor(() => expect(result.current.listPending).toBe(false));
    expect(result.current.records).toHaveLength(2);
    expect(result.current.rowCount).toBe(2);
    expect(result.current.summary).toEqual(figures);
  });

  it('GST: then the bills with the same figures, then their lines and the rate slabs', async () => {
    figured.add('GST');
    const { result } = renderHook(() => useReportScreen());
    await answer('GST figures', [
      { odd: 0, place: '27', flag: 0, n: 2, taxable: 15000, tax: 2700, cgst: 1350, gross: 17700 },
      { odd: 1, n: 0 },
    ]);
    await waitFor(() => expect(result.current.figuresIn).toBe(true));
    expect(result.current.listPending).toBe(true);
    const figures = result.current.summary;
    expect(figures).toMatchObject({ gstInvoices: 2, totalTaxableSales: 150, cgstCollected: 13.5, sgstCollected: 13.5, igstCollected: 0 });
    await answer('GST', bills);
    await waitFor(() => expect(result.current.records).toHaveLength(2));
    expect([result.current.listPending, result.current.linesPending]).toEqual([false, true]);
    expect(result.current.summary).toEqual(figures);
    await answer('GST lines', [
      { id: 1, invoice_id: 1, quantity: 1, price: 100, tax_rate: 18, tax_amount: 18, total: 118 },
      { id: 2, invoice_id: 2, quantity: 1, price: 50, tax_rate: 5, tax_amount: 9, total: 59 },
    ]);
    await waitFor(() => expect(result.current.linesPending).toBe(false));
    expect(result.current.gst?.slabs.rows.find((row) => row.rate === 18)).toMatchObject({ taxable: 100, invoiceCount: 1 });
    expect(result.current.summary).toEqual(figures);
  });
});

describe('a tab shown again from its kept load', () => {
  it('reads nothing and gives back the figures worked out before, for the filters it opens with', async () => {
    const now = new Date().toISOString();
    const bills = [
      { id: 1, invoice_number: 'G1', subtotal: 100, tax_total: 18, total: 118, status: 'Paid', created_at: now, customer_gstin: '27AAPFU0939F1ZV' },
      { id: 2, invoice_number: 'G2', subtotal: 50, tax_total: 9, total: 59, status: 'Paid', created_at: now },
    ];
    const { result } = renderHook(() => useReportScreen());
    await answer('GST', bills);
    await waitFor(() => expect(result.current.records).toHaveLength(2));
    const shown = { records: result.current.records, summary: result.current.summary, gst: result.current.gst };
    expect(shown.summary).toMatchObject({ gstInvoices: 2, totalGSTCollected: 27 });

    act(() => result.current.setFilter('taxTypeFilter', 'B2B'));
    await waitFor(() => expect(result.current.records).toHaveLength(1));
    expect(result.current.summary).toMatchObject({ gstInvoices: 1, totalGSTCollected: 18 });

    act(() => result.current.selectReport('CUSTOMERS'));
    await answer('CUSTOMERS', [debtor]);
    await waitFor(() => expect(result.current.report).toBe('CUSTOMERS'));
    act(() => result.current.selectReport('GST'));
    await waitFor(() => expect(result.current.report).toBe('GST'));
    expect(reads.get('GST')).toEqual([]);
    // The filter was reset with the change of tab: the whole period's figures, the very ones summed before.
    expect(result.current.records).toBe(shown.records);
    expect(result.current.summary).toBe(shown.summary);
    expect(result.current.gst).toBe(shown.gst);
  });
});
