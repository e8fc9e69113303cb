// Rules of the credit ledger: what each entry is, when it happened, which
// entries a period shows and what came after it, the statement with its
// opening balance and running balances, the figures and badges of the
// screen, and what deleting a payment takes back from the customer's bills.
//
// Dates here read a bare YYYY-MM-DD as that day in the shop's time zone
// (local midnight); the shared formatter reads it as UTC, so the period's
// days are handed to it as local dates.

import {
  creditCouldHavePaid,
  readSettlementRecord,
  reversePaymentNewestFirst,
  reverseRecordedSettlement,
  type SettlementBill,
  type SettlementUpdate,
} from '../billing';
import { toDateInputValue } from '../shell/dates';
import { formatCurrency, moneySign, roundTo, safeNumber } from '../shell/money';
import { BALANCE_ROW_NOTES } from './customerRules';
import type { LedgerRow } from './customersData';

export type TypeFilter = 'ALL' | 'CREDIT' | 'PAYMENT';

export interface Period {
  on: boolean;
  /** YYYY-MM-DD, as entered (either order). */
  from: string;
  to: string;
}

const BARE_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;
const HIDDEN_TYPES = new Set(['VOID']);
/** Money handed back to the customer when a part-paid bill was cancelled or deleted: shown, but the balance stays. */
const REFUND_TYPES = new Set(['PAYMENT_REVERSAL', 'REFUND']);
const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

const upperType = (row: LedgerRow): string => text(row.type).toUpperCase();
export const isCreditRow = (row: LedgerRow): boolean => upperType(row) === 'CREDIT';

/** What an entry is, as the history and the statements name it. */
export type EntryKind = 'credit' | 'payment' | 'opening' | 'adjustment' | 'cancelled' | 'deleted' | 'refund' | 'other';

/**
 * What an entry is, told by its type and, for the rows the customer dialog
 * and the register write, by their notes: a cancelled bill's reversal is no
 * payment, nor is a balance set in the dialog, and a refund moves money but
 * not the balance.
 */
export function entryKind(row: LedgerRow): EntryKind {
  const type = upperType(row);
  const notes = text(row.notes).trim();
  if (REFUND_TYPES.has(type)) return 'refund';
  if (type === 'SALE_CANCEL') return notes.startsWith('Deleted Bill') ? 'deleted' : 'cancelled';
  if (type !== 'CREDIT' && type !== 'PAYMENT') return 'other';
  if (notes === 'Opening Balance') return 'opening';
  if (notes === 'Balance Adjustment') return 'adjustment';
  return type === 'CREDIT' ? 'credit' : 'payment';
}

const KIND_LABELS: Readonly<Record<EntryKind, string>> = {
  credit: 'Udhar Given',
  payment: 'Payment Received',
  opening: 'Opening Balance',
  adjustment: 'Balance Adjustment',
  cancelled: 'Bill Cancelled',
  deleted: 'Bill Deleted',
  refund: 'Cash Refund',
  other: 'Other Credit',
};

/** The name of an entry in the history and the statements. */
export const entryLabel = (row: LedgerRow): string => KIND_LABELS[entryKind(row)];

/** Whether an entry moves the balance: every row but a refund, which only records cash handed back. */
export const movesBalance = (row: LedgerRow): boolean => entryKind(row) !== 'refund';

/** The local calendar day of a bare date, for the shared formatter. */
export function localDay(ymd: string): Date | null {
  const m = BARE_DATE.exec(ymd);
  return m ? new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3])) : null;
}

/** Milliseconds of an entry's date: a bare date is local midnight; empty or unreadable text is 0. */
export function entryTime(date: unknown): number {
  const t = text(date).trim();
  if (t === '') return 0;
  const day = localDay(t);
  if (day) return day.getTime();
  const ms = Date.parse(t);
  return Number.isNaN(ms) ? 0 : ms;
}

/** The local YYYY-MM-DD of an entry's date; unreadable text gives its first ten characters. */
export function toLocalYmd(date: unknown): string {
  const t = text(date).trim();
  if (BARE_DATE.test(t)) return t;
  const ms = Date.parse(t);
  if (Number.isNaN(ms)) return t.slice(0, 10);
  return toDateInputValue(new Date(ms));
}

/** The period's first and last day: the earlier and the later of the two entered. */
export function periodBounds(period: Period): { first: string; last: string } {
  return period.from <= period.to ? { first: period.from, last: period.to } : { first: period.to, last: period.from };
}

/** What an entry did to the balance: + for credit given, 0 for a refund, − for the rest. */
const signedAmount = (row: LedgerRow): number =>
  !movesBalance(row) ? 0 : isCreditRow(row) ? safeNumber(row.amount) : -safeNumber(row.amount);

/**
 * The entries a view shows, newest first, and the net of the entries dated
 * after the period. Void rows are history only; a refund is shown but moves
 * nothing.
 */
export function ledgerView(rows: readonly LedgerRow[], period: Period): { inView: LedgerRow[]; laterNet: number } {
  const ordered = rows
    .filter((row) => !HIDDEN_TYPES.has(upperType(row)))
    .sort((a, b) => entryTime(a.date) - entryTime(b.date) || Number(a.id) - Number(b.id));
  let laterNet = 0;
  let inView = ordered;
  if (period.on) {
    const { first, last } = periodBounds(period);
    inView = [];
    for (const row of ordered) {
      const day = toLocalYmd(row.date);
      if (day > last) laterNet = roundTo(laterNet + signedAmount(row));
      else if (day >= first) inView.push(row);
    }
  }
  return { inView: inView.reverse(), laterNet };
}

export interface StatementEntry extends LedgerRow {
  kind: EntryKind;
  /** The entry's name: "Udhar Given", "Bill Cancelled", "Cash Refund"... */
  label: string;
  isCredit: boolean;
  numAmount: number;
  debit: number;
  credit: number;
  runningBalance: number;
}

export interface LedgerStatement {
  openingBalance: number;
  closingBalance: number;
  chronologicalAll: StatementEntry[];
  chronologicalFiltered: StatementEntry[];
  newestFirstFiltered: StatementEntry[];
  exportDebitTotal: number;
  exportCreditTotal: number;
}

export const EMPTY_STATEMENT: LedgerStatement = Object.freeze({
  openingBalance: 0,
  closingBalance: 0,
  chronologicalAll: [],
  chronologicalFiltered: [],
  newestFirstFiltered: [],
  exportDebitTotal: 0,
  exportCreditTotal: 0,
});

/**
 * The statement of the entries in view (newest first): the closing balance
 * is the stored balance less what came after the period, the opening balance
 * what the entries in view do not explain, and every entry carries the
 * running balance of the full sequence, whatever the type filter keeps.
 */
export function buildLedgerStatement(inView: readonly LedgerRow[], storedBalance: unknown, laterNet: number, filter: TypeFilter): LedgerStatement {
  const oldestFirst = [...inView].reverse();
  const netOfView = oldestFirst.reduce((sum, row) => roundTo(sum + signedAmount(row)), 0);
  const closingBalance = roundTo(safeNumber(storedBalance) - laterNet);
  const openingBalance = roundTo(closingBalance - netOfView);
  let running = openingBalance;
  const chronologicalAll = oldestFirst.map((row): StatementEntry => {
    const kind = entryKind(row);
    const isCredit = isCreditRow(row);
    const numAmount = roundTo(row.amount);
    const debit = isCredit ? numAmount : 0;
    const credit = isCredit || kind === 'refund' ? 0 : numAmount;
    running = roundTo(running + debit - credit);
    return { ...row, kind, label: KIND_LABELS[kind], isCredit, numAmount, debit, credit, runningBalance: running };
  });
  const chronologicalFiltered =
    filter === 'ALL' ? chronologicalAll : chronologicalAll.filter((e) => e.isCredit === (filter === 'CREDIT'));
  return {
    openingBalance,
    closingBalance,
    chronologicalAll,
    chronologicalFiltered,
    newestFirstFiltered: [...chronologicalFiltered].reverse(),
    exportDebitTotal: roundTo(chronologicalFiltered.reduce((s, e) => s + e.debit, 0)),
    exportCreditTotal: roundTo(chronologicalFiltered.reduce((s, e) => s + e.credit, 0)),
  };
}

/**
 * The cards above the entry form over the entries in view: credit given, and
 * payments received, which a cancelled bill or a balance set in the customer
 * dialog is not.
 */
export function ledgerFigures(inView: readonly LedgerRow[]): { creditGiven: number; paymentsReceived: number; count: number } {
  let creditGiven = 0;
  let paymentsReceived = 0;
  for (const row of inView) {
    if (isCreditRow(row)) creditGiven = roundTo(creditGiven + safeNumber(row.amount));
    else if (entryKind(row) === 'payment') paymentsReceived = roundTo(paymentsReceived + safeNumber(row.amount));
  }
  return { creditGiven, paymentsReceived, count: inView.length };
}

/** The panel's badge of a balance. */
export function balanceBadge(balance: unknown): { label: string; tone: 'due' | 'advance' | 'settled' } {
  // In paise: float residue of relative updates reads as settled.
  const value = roundTo(balance);
  const sign = moneySign(balance);
  if (sign > 0) return { label: `${formatCurrency(value)} Due`, tone: 'due' };
  if (sign < 0) return { label: `${formatCurrency(Math.abs(value))} Adv`, tone: 'advance' };
  return { label: 'Settled', tone: 'settled' };
}

/** "Dr" above ₹0.00, "Cr" below, nothing at ₹0.00. */
export const drCr = (amount: number): string => ['Cr', '', 'Dr'][moneySign(amount) + 1];

/** The panel's search: the name (case ignored) or the phone as typed. */
export function matchPanelCustomer(customer: { name?: unknown; phone?: unknown }, search: string): boolean {
  return text(customer.name).toLowerCase().includes(search.toLowerCase()) || text(customer.phone).includes(search);
}

/** The page shown: the chosen one, but at most the last. */
export const shownPage = (page: number, count: number, size: number): number => Math.max(1, Math.min(page, Math.ceil(count / size)));

/** The amount of a new entry, or null when it is not a number above 0. */
export function entryAmount(typed: string): number | null {
  const n = parseFloat(typed);
  return Number.isFinite(n) && n > 0 ? n : null;
}

/** The first day of this month and today, local. */
export function defaultPeriod(today: Date = new Date()): Period {
  return { on: false, from: toDateInputValue(new Date(today.getFullYear(), today.getMonth(), 1)), to: toDateInputValue(today) };
}

const balanceRowNotes: ReadonlySet<string> = new Set(BALANCE_ROW_NOTES);

/**
 * The bill updates that take a deleted payment back, from the customer's
 * bills with a paid amount (newest first) that a credit payment could have
 * paid (never one the counter took in full; `markedUnpaid` holds the numbers
 * of bills marked unpaid in the register since): what the payment's record
 * says it settled on each, and what it names beyond them newest first;
 * nothing for a balance set in the customer dialog; for a payment recorded
 * before settlements were kept, its amount newest first.
 */
export function paymentReversal(row: LedgerRow, paidBills: readonly SettlementBill[], markedUnpaid?: ReadonlySet<string>): SettlementUpdate[] {
  const amount = safeNumber(row.amount);
  const payable = paidBills.filter((bill) => creditCouldHavePaid(bill, markedUnpaid));
  const record = readSettlementRecord(row.settled_bills);
  if (record) return reverseRecordedSettlement(payable, record, amount).updates;
  if (balanceRowNotes.has(text(row.notes).trim())) return [];
  return reversePaymentNewestFirst(payable, amount).updates;
}
