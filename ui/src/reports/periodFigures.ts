// A report's figures over a period from the engine's sums of them
// (periodFiguresData.ts): the summary record each card shows, the same record
// the page makes from the period's rows, or null where the page must make it
// from them (an odd bill about the period, a place of supply it must read from
// the customer, a sum too large to be exact, a cost too near a half paisa).

import { isInterstateBetween } from '../billing/index';
import { cashFlowStatement, type CashTotals } from './dayBook';
import { getGstStateCode, resolveStateText } from '../shell/gstStates';
import { safeNumber } from '../shell/money';
import type { StoreGst } from './gstBreakdown';
import { profitAndLossStatement } from './profitAndLoss';
import type { ReportRow } from './recordFilters';
import { roundedAsThePage } from './summaries';

type Summary = Record<string, number>;

// Each bill's amount is below 1e9 rupees, 1e11 paise: a sum of this many of them stays an exact number.
const MOST_BILLS = 90_000;

/** Paise as rupees, never -0. */
const rupees = (paise: number): number => paise / 100 + 0;

/** A sum in paise the engine gave (none is 0); null when it is not an exact whole number. */
function paiseOf(value: unknown): number | null {
  const n = value === null || value === undefined ? 0 : value;
  return typeof n === 'number' && Number.isSafeInteger(n) ? n : null;
}

/** The paise of each named sum of `row`, or null when any is not exact. */
function paiseSums<K extends string>(row: ReportRow, keys: readonly K[]): Record<K, number> | null {
  const sums = {} as Record<K, number>;
  for (const key of keys) {
    const value = paiseOf(row[key]);
    if (value === null) return null;
    sums[key] = value;
  }
  return sums;
}

const countOf = (value: unknown): number => safeNumber(value);

/** The sales cards, as `summarizeSales` makes them of the period's bills. */
export function salesFiguresOf(rows: readonly ReportRow[]): Summary | null {
  const [row] = rows;
  if (!row || countOf(row.odd) !== 0 || countOf(row.n) > MOST_BILLS) return null;
  const sums = paiseSums(row, ['subtotal', 'total', 'discount', 'due'] as const);
  if (!sums) return null;
  return {
    totalSubtotal: rupees(sums.subtotal),
    totalRevenue: rupees(sums.total),
    // What a bill's received and due make is its total, to the paisa.
    totalPaid: rupees(sums.total - sums.due),
    totalUnpaid: rupees(sums.due),
    totalDiscount: rupees(sums.discount),
    totalInvoices: countOf(row.n),
  };
}

/** Whether every place of supply of the GST figures' rows is one the page reads without the customer: else it must sum the bills. */
export function gstFiguresComplete(rows: readonly ReportRow[]): boolean {
  let bills = 0;
  for (const row of rows) {
    if (countOf(row.odd) !== 0) {
      if (countOf(row.n) !== 0) return false;
    } else {
      bills += countOf(row.n);
      if (resolveStateText(row.place) === '') return false;
    }
  }
  return bills <= MOST_BILLS;
}

/** The GST cards for the shop's GSTIN and state, as `summarizeGst` makes them of the period's bills; null as `gstFiguresComplete` says. */
export function gstFiguresOf(rows: readonly ReportRow[], store: StoreGst): Summary | null {
  if (!gstFiguresComplete(rows)) return null;
  const shopCode = getGstStateCode(store.gstin, store.state, '');
  let taxable = 0, tax = 0, cgst = 0, sgst = 0, igst = 0, gross = 0, bills = 0;
  for (const row of rows) {
    if (countOf(row.odd) !== 0) continue;
    const sums = paiseSums(row, ['taxable', 'tax', 'cgst', 'gross'] as const);
    if (!sums) return null;
    taxable += sums.taxable;
    tax += sums.tax;
    gross += sums.gross;
    bills += countOf(row.n);
    if (isInterstateBetween({ is_interstate: row.flag }, shopCode, resolveStateText(row.place))) {
      igst += sums.tax;
    } else {
      cgst += sums.cgst;
      sgst += sums.tax - sums.cgst;
    }
  }
  return {
    totalTaxableSales: rupees(taxable),
    totalGSTCollected: rupees(tax),
    cgstCollected: rupees(cgst),
    sgstCollected: rupees(sgst),
    igstCollected: rupees(igst),
    gstInvoices: bills,
    totalGross: rupees(gross),
  };
}

const VENDOR_PAYMENT = 'Vendor Payment';

/** The profit and loss statement (its summary and rows), as `buildProfitAndLoss` makes it of the period's rows. */
export function profitAndLossFiguresOf(rows: readonly ReportRow[]): ReturnType<typeof profitAndLossStatement> | null {
  const part = (name: string) => rows.filter((row) => row.part === name);
  const [sales] = part('sales');
  const [lines] = part('lines');
  if (!sales || !lines || part('odd').some((row) => countOf(row.n) !== 0) || part('oddExpenses').some((row) => countOf(row.n) !== 0)) return null;
  if (countOf(sales.n) > MOST_BILLS || countOf(lines.c) !== 0) return null;
  const bills = paiseSums(sales, ['a', 'b', 'c'] as const);
  const cogs = roundedAsThePage(lines.a ?? 0, lines.b ?? 0, countOf(lines.n));
  if (!bills || cogs === null) return null;
  let vendorMemo = 0;
  let totalOverheads = 0;
  const overheads: { category: string; paise: number; first: number }[] = [];
  for (const row of part('expenses')) {
    const paise = paiseOf(row.a);
    if (paise === null) return null;
    const category = String(row.category);
    if (category === VENDOR_PAYMENT) vendorMemo += paise;
    else {
      totalOverheads += paise;
      overheads.push({ category, paise, first: countOf(row.c) });
    }
  }
  // Largest first; equal sums in the order their first expenses were read.
  overheads.sort((x, y) => y.paise - x.paise || x.first - y.first);
  return profitAndLossStatement({
    grossSales: rupees(bills.a),
    discounts: rupees(bills.b),
    cogs,
    gstCollected: rupees(bills.c),
    overheads: overheads.map(({ category, paise }) => [category, rupees(paise)] as const),
    totalOverheads: rupees(totalOverheads),
    vendorMemo: rupees(vendorMemo),
  });
}

/** The text of a stored value as the day book reads it. */
const textOf = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

// Rupees whose sum in any order rounds to the exact sum: the error of a sum of n doubles is below n * 2^-53
// times the sum of their sizes, kept here under a tenth of a paisa.
const sumsExactly = (terms: number, sizePaise: number): boolean => terms * (sizePaise / 100) * 2 ** -53 < 0.001;

/**
 * The cash book's sums over a period and its day book entries, as the day
 * book counts them of the period's rows; null when a row about the period
 * must be read (an odd bill or entry, a paid bill without a method, a
 * payment naming a cancelled bill, a cancelled bill whose number the page
 * reads otherwise, an odd expense) or a sum could come out otherwise.
 */
function cashBookOf(rows: readonly ReportRow[]): { totals: CashTotals; entries: number; sizePaise: number } | null {
  const part = (name: string) => rows.filter((row) => row.part === name);
  if (['odd', 'oddLedger', 'oddNumbers', 'oddExpenses'].some((name) => part(name).some((row) => countOf(row.n) !== 0))) return null;
  const [ledger] = part('ledger');
  const [expenses] = part('expenses');
  if (!ledger || !expenses || countOf(ledger.d) !== 0) return null;
  let sales = 0;
  let entries = 0;
  for (const row of part('sales')) {
    const method = textOf(row.key).trim();
    if (method === '') return null; // paid without a method: the ledger says whether at the counter
    if (method === 'Credit') continue;
    const paise = paiseOf(row.a);
    if (paise === null) return null;
    sales += paise;
    entries += countOf(row.n);
  }
  const ledgerSums = paiseSums(ledger, ['a', 'b'] as const);
  const spent = paiseSums(expenses, ['a', 'b'] as const);
  if (!ledgerSums || !spent) return null;
  entries += countOf(ledger.n) + countOf(ledger.c) + countOf(expenses.n);
  const sizePaise = sales + ledgerSums.a + ledgerSums.b + spent.a + spent.b;
  if (entries > MOST_BILLS || !Number.isSafeInteger(sizePaise)) return null;
  const totals = { sales: rupees(sales), recoveries: rupees(ledgerSums.a), overheads: rupees(spent.a), suppliers: rupees(spent.b), reversals: rupees(ledgerSums.b) };
  return { totals, entries, sizePaise };
}

/** The cash-flow statement (its summary and rows), as `buildCashFlow` makes it of the period's rows. */
export function cashFlowFiguresOf(rows: readonly ReportRow[]): ReturnType<typeof cashFlowStatement> | null {
  const book = cashBookOf(rows);
  return book && cashFlowStatement(book.totals);
}

/** The day book's cards, as `summarizeDayBook` sums them of its entries; null as the cash book's sums, or when its sum of them could round otherwise. */
export function dayBookFiguresOf(rows: readonly ReportRow[]): Summary | null {
  const book = cashBookOf(rows);
  if (!book || !sumsExactly(book.entries, book.sizePaise)) return null;
  const { cashflowSummary } = cashFlowStatement(book.totals);
  return {
    totalInflow: cashflowSummary.totalInflow,
    totalOutflow: cashflowSummary.totalOutflow,
    netPosition: cashflowSummary.netCashFlow,
    daybookEntries: book.entries,
  };
}
