// How customer credit payments meet the bills they pay: a document's payment
// state, first-in-first-out allocation of a payment over unpaid bills, the
// record of what a payment settled on which bill, and the taking back of a
// deleted payment over the bills a credit payment could have paid: by its
// record, or for a payment without one (or what its record names beyond
// them) newest first.
// Callers turn the updates into writes guarded by `readPaid`, in paise.

import { roundTo, safeNumber } from '../../shell/money';

/** A GST or non-GST bill as settlement reads it (a row of `invoices`). */
export interface SettlementBill {
  id: number | string;
  invoice_number?: string | null;
  total: unknown;
  paid_amount?: unknown;
  status?: string | null;
  /** How the counter took the bill: "Credit" for a bill left owed. */
  payment_method?: string | null;
}

/** What one payment settled on one bill, as its ledger row keeps it (`settled_bills`). */
export interface SettledBill {
  invoice_id: number;
  amount: number;
}

export interface PaymentState {
  total: number;
  paidAmount: number;
  remainingDue: number;
  isPartiallyPaid: boolean;
}

export interface SettlementUpdate {
  id: number;
  invoice_number: string;
  /**
   * The paid amount as the bill held it when read, unrounded and
   * unclamped (a stored 33.333, or more than the total): what the write is
   * guarded on, compared in paise as `toPaise` and `ROUND(x * 100)` read it.
   */
  readPaid: number;
  prevPaid: number;
  nextPaid: number;
  delta: number;
  nextStatus: 'Paid' | 'Unpaid';
}

export interface AllocationResult {
  updates: SettlementUpdate[];
  totalApplied: number;
  unappliedAdvance: number;
}

export interface ReversalResult {
  updates: SettlementUpdate[];
  totalReversed: number;
}

/** The columns of a stored document that say what it still owes (any row of `invoices`, of any kind, has them). */
export interface PaymentFacts {
  id?: unknown;
  invoice_number?: unknown;
  total?: unknown;
  paid_amount?: unknown;
  status?: unknown;
}

const totalOf = (row: PaymentFacts): number => roundTo(Math.max(0, safeNumber(row.total)));
/** The stored paid amount taken within 0 and the total. */
const paidWithinTotal = (row: PaymentFacts, total: number): number =>
  roundTo(Math.min(total, Math.max(0, safeNumber(row.paid_amount))));
const billLabel = (bill: SettlementBill): string => String(bill.invoice_number ?? '').trim() || `#${bill.id}`;

/** What a document's total, paid amount and status say is still due. A cancelled document owes nothing. */
export function invoicePaymentState(doc: PaymentFacts): PaymentState {
  const total = totalOf(doc);
  const status = String(doc.status ?? '').trim();
  if (status === 'Cancelled') return { total, paidAmount: 0, remainingDue: 0, isPartiallyPaid: false };
  const paidAmount = status === 'Paid' ? total : paidWithinTotal(doc, total);
  const remainingDue = roundTo(Math.max(0, total - paidAmount));
  return { total, paidAmount, remainingDue, isPartiallyPaid: status === 'Unpaid' && paidAmount > 0 && remainingDue > 0 };
}

/** Applies a payment to the open bills in the order given (oldest first); what none takes is an advance. */
export function allocatePaymentFifo(bills: readonly SettlementBill[], amount: unknown): AllocationResult {
  let left = roundTo(Math.max(0, safeNumber(amount)));
  let applied = 0;
  const updates: SettlementUpdate[] = [];
  for (const bill of bills) {
    if (left <= 0) break;
    if (bill.status !== 'Unpaid') continue;
    const total = totalOf(bill);
    const prevPaid = paidWithinTotal(bill, total);
    const due = roundTo(Math.max(0, total - prevPaid));
    if (due <= 0) continue;
    const take = roundTo(Math.min(left, due));
    const nextPaid = roundTo(prevPaid + take);
    left = roundTo(left - take);
    applied = roundTo(applied + take);
    updates.push({
      id: Number(bill.id), invoice_number: billLabel(bill), readPaid: safeNumber(bill.paid_amount), prevPaid, nextPaid, delta: take,
      nextStatus: nextPaid >= total ? 'Paid' : 'Unpaid',
    });
  }
  return { updates, totalApplied: applied, unappliedAdvance: left };
}

/** The record a payment's ledger row keeps: what each update settled on its bill. */
export function settlementRecord(updates: readonly Pick<SettlementUpdate, 'id' | 'delta'>[]): string {
  return JSON.stringify(updates.map((u): SettledBill => ({ invoice_id: u.id, amount: u.delta })));
}

/**
 * A ledger row's record read back, one entry per bill with the amounts added
 * up; null when the row has none (written before records were kept, or by a
 * writer that settles no bill) or it cannot be read.
 */
export function readSettlementRecord(text: unknown): SettledBill[] | null {
  if (typeof text !== 'string' || text.trim() === '') return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (!Array.isArray(parsed)) return null;
  const byBill = new Map<number, number>();
  for (const entry of parsed as Partial<SettledBill>[]) {
    const id = Number(entry?.invoice_id);
    const amount = roundTo(safeNumber(entry?.amount));
    if (Number.isInteger(id) && id > 0 && amount > 0) byBill.set(id, roundTo((byBill.get(id) ?? 0) + amount));
  }
  return [...byBill].map(([invoice_id, amount]) => ({ invoice_id, amount }));
}

const NONE: ReadonlySet<string> = new Set();

/**
 * Whether a credit payment can have paid any part of the bill: one the
 * counter left owed ("Credit"); an open one of any payment method (marking a
 * bill unpaid sets its paid amount to 0, so what an open bill holds paid came
 * from credit payments); and a paid one the counter took (in cash, UPI or
 * card, or before the method was stored) only when it was marked unpaid
 * since, which `markedUnpaid` (bill numbers) says. Otherwise the counter was
 * paid in full.
 */
export function creditCouldHavePaid(bill: SettlementBill, markedUnpaid: ReadonlySet<string> = NONE): boolean {
  const method = String(bill.payment_method ?? '').trim().toLowerCase();
  if (method === 'credit' || String(bill.status ?? '').trim() !== 'Paid') return true;
  return markedUnpaid.has(String(bill.invoice_number ?? '').trim());
}

/** One bill's paid amount lowered by up to `wanted`; null when it has nothing paid to give back. */
function takeBack(bill: SettlementBill, wanted: number): SettlementUpdate | null {
  const status = String(bill.status ?? '').trim();
  if (status === 'Cancelled' || wanted <= 0) return null;
  const total = totalOf(bill);
  const hasPaidAmount = bill.paid_amount !== null && bill.paid_amount !== undefined;
  const paid = hasPaidAmount ? paidWithinTotal(bill, total) : status === 'Paid' ? total : 0;
  if (paid <= 0) return null;
  const take = roundTo(Math.min(wanted, paid));
  const nextPaid = roundTo(Math.max(0, paid - take));
  return {
    id: Number(bill.id), invoice_number: billLabel(bill), readPaid: safeNumber(bill.paid_amount), prevPaid: paid, nextPaid, delta: take,
    nextStatus: nextPaid >= total && total > 0 ? 'Paid' : 'Unpaid',
  };
}

/** Each bill in turn gives back up to its cap, until `amount` is taken back. */
function takeBackInTurn(wants: readonly (readonly [SettlementBill, number])[], amount: unknown): ReversalResult {
  let left = roundTo(Math.max(0, safeNumber(amount)));
  let reversed = 0;
  const updates: SettlementUpdate[] = [];
  for (const [bill, cap] of wants) {
    if (left <= 0) break;
    const update = takeBack(bill, Math.min(left, cap));
    if (!update) continue;
    left = roundTo(left - update.delta);
    reversed = roundTo(reversed + update.delta);
    updates.push(update);
  }
  return { updates, totalReversed: reversed };
}

/** Takes a payment back from the bills in the order given (newest first), as far as each holds a paid amount. */
export function reversePaymentNewestFirst(bills: readonly SettlementBill[], amount: unknown): ReversalResult {
  return takeBackInTurn(bills.map((bill) => [bill, Infinity] as const), amount);
}

/** The bills as the updates leave them. */
function afterUpdates(bills: readonly SettlementBill[], updates: readonly SettlementUpdate[]): SettlementBill[] {
  const byId = new Map(updates.map((u) => [u.id, u]));
  return bills.map((bill) => {
    const u = byId.get(Number(bill.id));
    return u ? { ...bill, paid_amount: u.nextPaid, status: u.nextStatus } : bill;
  });
}

/** Two reversals one after the other as one: a bill touched by both gets one update from where the first began. */
function chained(first: ReversalResult, second: ReversalResult): ReversalResult {
  const updates = new Map(first.updates.map((u) => [u.id, u]));
  for (const u of second.updates) {
    const earlier = updates.get(u.id);
    updates.set(u.id, earlier ? { ...u, readPaid: earlier.readPaid, prevPaid: earlier.prevPaid, delta: roundTo(earlier.delta + u.delta) } : u);
  }
  return { updates: [...updates.values()], totalReversed: roundTo(first.totalReversed + second.totalReversed) };
}

/**
 * Takes a payment back by its record, from `bills`: the customer's bills a
 * credit payment could have paid, newest first. Each recorded bill gives back
 * what the payment settled on it, as far as it still holds that paid. What
 * the record names beyond that (a bill not among them: another customer's,
 * one gone or cancelled, one the counter took in full; or one that holds
 * less paid since) is taken back as for a payment without a record, newest
 * first over them; so the balance, which takes the whole payment back, keeps
 * equal to what the bills owe. Never more than `amount` in all, nor more
 * than the record names (the rest was an advance).
 */
export function reverseRecordedSettlement(bills: readonly SettlementBill[], record: readonly SettledBill[], amount: unknown): ReversalResult {
  const limit = roundTo(Math.max(0, safeNumber(amount)));
  const byId = new Map(bills.map((bill) => [Number(bill.id), bill]));
  const wants = record.flatMap((settled) => {
    const bill = byId.get(settled.invoice_id);
    return bill ? [[bill, settled.amount] as const] : [];
  });
  const recorded = takeBackInTurn(wants, limit);
  const named = roundTo(record.reduce((sum, settled) => sum + settled.amount, 0));
  const unmatched = roundTo(Math.min(limit, named) - recorded.totalReversed);
  if (unmatched <= 0) return recorded;
  return chained(recorded, reversePaymentNewestFirst(afterUpdates(bills, recorded.updates), unmatched));
}
