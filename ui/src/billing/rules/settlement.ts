// How customer credit payments meet the sale documents they pay: a document's
// payment state, first-in-first-out allocation of a payment over unpaid
// documents, and the reversal of a payment over paid ones, newest first.
// Callers turn the updates into writes guarded by `prevPaid`.

import { roundTo, safeNumber } from '../../shell/money';

export interface SettlementDocument {
  id: number | string;
  invoice_number?: string | null;
  total: unknown;
  paid_amount?: unknown;
  status?: string | null;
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

/** The columns of a stored document that say what it still owes (any row of `invoices` has them). */
export interface PaymentFacts {
  id?: unknown;
  invoice_number?: unknown;
  total?: unknown;
  paid_amount?: unknown;
  status?: unknown;
}

const documentTotal = (doc: PaymentFacts): number => roundTo(Math.max(0, safeNumber(doc.total)));
const storedPaid = (doc: PaymentFacts, total: number): number =>
  roundTo(Math.min(total, Math.max(0, safeNumber(doc.paid_amount))));
const documentLabel = (doc: SettlementDocument): string => String(doc.invoice_number ?? '').trim() || `#${doc.id}`;

/** What a document's total, paid amount and status say is still due. A cancelled document owes nothing. */
export function invoicePaymentState(doc: PaymentFacts): PaymentState {
  const total = documentTotal(doc);
  const status = String(doc.status ?? '').trim();
  if (status === 'Cancelled') return { total, paidAmount: 0, remainingDue: 0, isPartiallyPaid: false };
  const paidAmount = status === 'Paid' ? total : storedPaid(doc, total);
  const remainingDue = roundTo(Math.max(0, total - paidAmount));
  return { total, paidAmount, remainingDue, isPartiallyPaid: status === 'Unpaid' && paidAmount > 0 && remainingDue > 0 };
}

/** Applies a payment to the open documents in the order given (oldest first); what none takes is an advance. */
export function allocatePaymentFifo(documents: readonly SettlementDocument[], amount: unknown): AllocationResult {
  let left = roundTo(Math.max(0, safeNumber(amount)));
  let applied = 0;
  const updates: SettlementUpdate[] = [];
  for (const doc of documents) {
    if (left <= 0) break;
    if (doc.status !== 'Unpaid') continue;
    const total = documentTotal(doc);
    const prevPaid = storedPaid(doc, total);
    const due = roundTo(Math.max(0, total - prevPaid));
    if (due <= 0) continue;
    const take = roundTo(Math.min(left, due));
    const nextPaid = roundTo(prevPaid + take);
    left = roundTo(left - take);
    applied = roundTo(applied + take);
    updates.push({
      id: Number(doc.id), invoice_number: documentLabel(doc), prevPaid, nextPaid, delta: take,
      nextStatus: nextPaid >= total ? 'Paid' : 'Unpaid',
    });
  }
  return { updates, totalApplied: applied, unappliedAdvance: left };
}

/** Takes a payment back from the documents in the order given (newest first). */
export function reversePaymentFifo(documents: readonly SettlementDocument[], amount: unknown): ReversalResult {
  let left = roundTo(Math.max(0, safeNumber(amount)));
  let reversed = 0;
  const updates: SettlementUpdate[] = [];
  for (const doc of documents) {
    if (left <= 0) break;
    const status = String(doc.status ?? '').trim();
    if (status === 'Cancelled') continue;
    const total = documentTotal(doc);
    const hasPaidAmount = doc.paid_amount !== null && doc.paid_amount !== undefined;
    const paid = hasPaidAmount ? storedPaid(doc, total) : status === 'Paid' ? total : 0;
    if (paid <= 0) continue;
    const take = roundTo(Math.min(left, paid));
    const nextPaid = roundTo(Math.max(0, paid - take));
    left = roundTo(left - take);
    reversed = roundTo(reversed + take);
    updates.push({
      id: Number(doc.id), invoice_number: documentLabel(doc), prevPaid: paid, nextPaid, delta: take,
      nextStatus: nextPaid >= total && total > 0 ? 'Paid' : 'Unpaid',
    });
  }
  return { updates, totalReversed: reversed };
}
