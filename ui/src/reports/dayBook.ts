// The day book and the cash-flow statement from one pass over paid bills, the
// customer credit ledger and expenses, counting every rupee once: a bill paid at
// the counter is a sale receipt, a credit bill settled later is a ledger
// recovery, and money taken back is a reversal.

import { roundTo, safeNumber } from '../shell/money';
import {
  extractCancelledRefundBillNumber,
  extractPaidBillNumber,
  extractUnpaidBillNumber,
  isSkippedLedgerNote,
} from './ledgerNotes';
import { expenseDateOf, negate, periodTest, type PeriodInput } from './profitAndLoss';
import type { ReportRow } from './recordFilters';

export interface DayBookRow {
  date: string;
  ref: string;
  type: string;
  party: string;
  debit: number;
  credit: number;
}

export type CashFlowRowType = 'inflow' | 'subtotal_in' | 'separator' | 'outflow' | 'subtotal_out' | 'total';

export interface CashFlowRow {
  particulars: string;
  amount: number;
  type: CashFlowRowType;
}

export interface DayBookInput extends PeriodInput {
  invoices: readonly ReportRow[];
  cancelledInvoiceNumbers: readonly unknown[];
  expenses: readonly ReportRow[];
  udharEntries: readonly ReportRow[];
}

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));
const SALES_TYPES = new Set(['GST', 'NON_GST']);

/** A ledger or row date as an instant; a bare date is midnight UTC, unreadable is NaN. */
function instantOf(value: unknown): number {
  const trimmed = text(value).trim();
  if (trimmed === '') return Number.NaN;
  if (/^\d{4}-\d{2}-\d{2}$/.test(trimmed)) return Date.parse(`${trimmed}T00:00:00Z`);
  return Date.parse(trimmed); // as new Date(text) reads it; a parse costs about what a look-up among kept texts does
}

const orderKey = (value: unknown): number => {
  const instant = instantOf(value);
  return Number.isNaN(instant) ? 0 : instant;
};

interface LedgerEntry {
  id: unknown;
  kind: string;
  amount: number;
  note: string;
  date: unknown;
  ref: string;
  party: string;
}

function orderedLedger(entries: readonly ReportRow[]): LedgerEntry[] {
  return entries
    .map((entry) => ({
      id: entry.id,
      kind: text(entry.type ?? entry.category).toUpperCase(),
      amount: roundTo(entry.amount),
      note: text(entry.notes).trim(),
      date: entry.date,
      ref: text(entry.reference) || (entry.id !== null && entry.id !== undefined && entry.id !== '' ? `UDH-${text(entry.id)}` : 'UDH'),
      party: text(entry.party) || '—',
      key: orderKey(entry.date),
    }))
    .sort((a, b) => a.key - b.key || safeNumber(a.id) - safeNumber(b.id))
    .map(({ key: _key, ...entry }) => entry);
}

/** The running sums, each rounded after every addition. */
class Totals {
  sales = 0;
  recoveries = 0;
  overheads = 0;
  suppliers = 0;
  reversals = 0;
  add(key: 'sales' | 'recoveries' | 'overheads' | 'suppliers' | 'reversals', amount: number): void {
    this[key] = roundTo(this[key] + amount);
  }
}

/** The cash book's sums: money in from sales at the counter and ledger recoveries, out to overheads, suppliers and reversals. */
export type CashTotals = Pick<Totals, 'sales' | 'recoveries' | 'overheads' | 'suppliers' | 'reversals'>;

/** The cash-flow statement of the cash book's sums: its summary and its rows. */
export function cashFlowStatement(t: CashTotals) {
  const totalInflow = roundTo(t.sales + t.recoveries);
  const totalOutflow = roundTo(t.overheads + t.suppliers + t.reversals);
  const netCashFlow = roundTo(totalInflow - totalOutflow);
  return { cashflowSummary: { totalInflow, totalOutflow, netCashFlow }, cashflowRows: cashFlowRows(t, totalInflow, totalOutflow, netCashFlow) };
}

function cashFlowRows(t: CashTotals, inflow: number, outflow: number, net: number): CashFlowRow[] {
  const separator: CashFlowRow = { particulars: '', amount: 0, type: 'separator' };
  return [
    { particulars: 'Customer Sales Collections (Paid Bills)', amount: t.sales, type: 'inflow' },
    { particulars: 'Udhar Ledger Recoveries (Customer Payments)', amount: t.recoveries, type: 'inflow' },
    { particulars: 'TOTAL CASH / BANK INFLOW', amount: inflow, type: 'subtotal_in' },
    { ...separator },
    { particulars: 'Operating Store Overheads Paid', amount: negate(t.overheads), type: 'outflow' },
    { particulars: 'Supplier & Purchase Payments Paid', amount: negate(t.suppliers), type: 'outflow' },
    ...(t.reversals > 0
      ? [{ particulars: 'Customer Payment Reversals / Refunds', amount: negate(t.reversals), type: 'outflow' as const }]
      : []),
    { particulars: 'TOTAL CASH / BANK DISBURSEMENTS', amount: negate(outflow), type: 'subtotal_out' },
    { ...separator },
    { particulars: 'NET OPERATING CASH FLOW', amount: net, type: 'total' },
  ];
}

/** A paid bill without a payment method: whether it was paid at the counter is read from the ledger entries about it. */
export const paidWithoutMethod = (bill: ReportRow): boolean => bill.status === 'Paid' && text(bill.payment_method).trim() === '';

function countCashBook(input: DayBookInput) {
  const inPeriod = periodTest(input);
  const cancelled = new Set(input.cancelledInvoiceNumbers.map((n) => text(n).trim()).filter((n) => n !== ''));
  const paidBills = input.invoices.filter(
    (bill) => bill.status === 'Paid' && (bill.type === null || bill.type === undefined || SALES_TYPES.has(text(bill.type))),
  );
  const ledger = orderedLedger(input.udharEntries);

  const ledgerPayments = new Map<string, number>();
  const markedUnpaid = new Set<string>();
  // The bills some ledger note names: only theirs are ever looked up below, so
  // the thousands of bills no note names need no entry in the lookups.
  const named = new Set<string>();
  for (const entry of ledger) {
    const paid = extractPaidBillNumber(entry.note);
    if (paid) named.add(paid);
    if (entry.kind === 'PAYMENT' && entry.amount > 0 && !isSkippedLedgerNote(entry.note) && paid && !cancelled.has(paid)) {
      ledgerPayments.set(paid, (ledgerPayments.get(paid) ?? 0) + 1);
    }
    const unpaid = extractUnpaidBillNumber(entry.note);
    if (unpaid) {
      named.add(unpaid);
      markedUnpaid.add(unpaid);
    }
  }
  const paidNamed = new Set<string>();
  for (const bill of paidBills) {
    const number = text(bill.invoice_number).trim();
    if (named.has(number)) paidNamed.add(number);
  }

  const totals = new Totals();
  const rows: DayBookRow[] = [];
  const available = new Map<string, number>();
  for (const bill of paidBills) {
    const number = text(bill.invoice_number).trim();
    const method = text(bill.payment_method).trim();
    const counted = paidWithoutMethod(bill) ? !((ledgerPayments.get(number) ?? 0) > 0 && !markedUnpaid.has(number)) : method !== 'Credit';
    if (!counted) continue;
    if (number !== '' && named.has(number)) available.set(number, 1);
    if (!inPeriod(bill.created_at)) continue;
    const amount = roundTo(bill.total);
    totals.add('sales', amount);
    rows.push({
      date: text(bill.created_at), ref: number || 'INV', type: 'Sale (Paid Receipt)',
      party: text(bill.customer_name) || 'Walk-in', debit: 0, credit: amount,
    });
  }

  const reversal = (entry: LedgerEntry, amount: number) => {
    totals.add('reversals', amount);
    rows.push({ date: text(entry.date), ref: entry.ref, type: 'Payment Reversal', party: entry.party, debit: amount, credit: 0 });
  };
  const cancelledPayments = new Set<string>();
  for (const entry of ledger) {
    if (entry.kind === 'SALE_CANCEL' || isSkippedLedgerNote(entry.note)) continue;
    const entryInPeriod = inPeriod(entry.date);
    if (entry.kind === 'CREDIT') {
      const bill = extractUnpaidBillNumber(entry.note);
      if (bill && (available.get(bill) ?? 0) > 0 && entry.amount > 0) {
        available.set(bill, (available.get(bill) ?? 0) - 1);
        if (entryInPeriod) reversal(entry, entry.amount);
      }
    } else if (entry.kind === 'PAYMENT') {
      const bill = extractPaidBillNumber(entry.note);
      if (bill && cancelled.has(bill)) {
        cancelledPayments.add(bill);
      } else if (entry.amount > 0) {
        if (bill) available.set(bill, (available.get(bill) ?? 0) + 1);
        if (entryInPeriod) {
          totals.add('recoveries', entry.amount);
          const type = bill && paidNamed.has(bill) ? 'Credit Bill Settled' : 'Udhar Payment Recd';
          rows.push({ date: text(entry.date), ref: entry.ref, type, party: entry.party, debit: 0, credit: entry.amount });
        }
      } else if (entry.amount < 0 && entryInPeriod) {
        reversal(entry, Math.abs(entry.amount));
      }
    } else if (entry.kind === 'PAYMENT_REVERSAL' || entry.kind === 'REFUND' || entry.kind === 'VOID') {
      // A cancel's cash refund names its bill in its own words; its payment was never counted, so neither is the refund.
      const bill = extractPaidBillNumber(entry.note) ?? extractCancelledRefundBillNumber(entry.note);
      if (!(bill && cancelledPayments.has(bill)) && entryInPeriod && entry.amount !== 0) reversal(entry, Math.abs(entry.amount));
    }
  }

  for (const expense of input.expenses) {
    const date = expenseDateOf(expense);
    if (!inPeriod(date)) continue;
    const amount = roundTo(expense.amount);
    const vendor = expense.category === 'Vendor Payment';
    totals.add(vendor ? 'suppliers' : 'overheads', amount);
    rows.push({
      date: text(date),
      ref: text(expense.reference) || (vendor ? 'VND' : 'EXP'),
      type: vendor ? 'Vendor Payment' : `Expense (${text(expense.category) || 'Misc'})`,
      party: text(expense.description) || '—',
      debit: amount,
      credit: 0,
    });
  }

  return { ...cashFlowStatement(totals), entries: rows };
}

/** The cash-flow statement alone: the day book's entries are counted but not put in order. */
export function buildCashFlow(input: DayBookInput) {
  const { cashflowSummary, cashflowRows } = countCashBook(input);
  return { cashflowSummary, cashflowRows };
}

/** The cash-flow statement and the day book, its entries newest first (equal times in the order met). */
export function buildDayBookAndCashFlow(input: DayBookInput) {
  const { cashflowSummary, cashflowRows, entries } = countCashBook(input);
  const sortKey = (row: DayBookRow) => {
    const instant = instantOf(row.date);
    return Number.isNaN(instant) ? Number.NEGATIVE_INFINITY : instant;
  };
  const daybookRows = entries
    .map((row, order) => ({ row, key: sortKey(row), order }))
    .sort((a, b) => (a.key === b.key ? a.order - b.order : b.key - a.key))
    .map(({ row }) => row);
  return { cashflowSummary, cashflowRows, daybookRows };
}
