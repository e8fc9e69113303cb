// Paying suppliers: the figures of a purchase, the checks of the two payment
// forms, a single payment's result and the lump-sum allocation over the
// oldest unpaid purchases.
import { formatCurrency, roundTo, safeNumber, toPaise } from '../shell/money';
import type { Refusal } from './receiptRules';

export interface PurchaseRow {
  id: number;
  purchase_number: string | null;
  vendor_invoice_no?: string | null;
  total: unknown;
  paid_amount: unknown;
  payment_status: string | null;
  created_at?: string | null;
}

export const PAYMENT_MODE_LABELS = [
  ['Bank Transfer', 'Bank Transfer (NEFT / RTGS / IMPS)'],
  ['UPI', 'UPI / QR Code'],
  ['Cash', 'Cash'],
  ['Cheque', 'Cheque'],
] as const;

/** The stored paid amount as the guards compare it: 0 when none. */
export const storedPaid = (p: Pick<PurchaseRow, 'paid_amount'>): number => safeNumber(p.paid_amount);

/** Paid so far: the stored amount when not zero; the total of a "Paid" purchase without one; else 0. */
export function paidSoFar(p: PurchaseRow): number {
  const stored = storedPaid(p);
  if (toPaise(stored) !== 0) return stored;
  return p.payment_status === 'Paid' ? safeNumber(p.total) : 0;
}

export const dueOf = (p: PurchaseRow): number => roundTo(Math.max(0, safeNumber(p.total) - paidSoFar(p)));

export const isSettled = (p: PurchaseRow): boolean => p.payment_status === 'Paid' || dueOf(p) <= 0.01;

/** The amount the payment form opens with: the due, or the total when nothing is due. */
export const fullDueAmount = (p: PurchaseRow): number => (dueOf(p) > 0 ? dueOf(p) : safeNumber(p.total));

/** The "50%" button's whole-rupee amount, or null when the button is not offered. */
export function halfOfDue(due: number): number | null {
  if (!(due > 0) || due / 2 < 1) return null;
  return roundTo(due / 2, 0);
}

/** The typed amount rounded to paise, or the refusal of a single payment. */
export function checkPayment(text: string, due: number): { amount: number } | Refusal {
  const amount = roundTo(Number.parseFloat(text));
  if (!(amount > 0)) return { title: 'Invalid Amount', message: 'Please enter a valid payment amount greater than ₹0.00.' };
  if (amount > roundTo(due + 0.01)) {
    return {
      title: 'Amount Exceeds Bill Due',
      message: `Payment cannot exceed remaining bill balance of ${formatCurrency(due)}. Use Settle Balance for excess advance payments.`,
    };
  }
  return { amount };
}

export type NewStatus = 'Paid' | 'Partial';

/** The purchase after a payment: paid capped at the total, "Paid" once it reaches it. */
export function afterPayment(p: PurchaseRow, amount: number): { paid: number; status: NewStatus } {
  // Paid and total compared in paise, so float residue in a stored total never leaves a purchase "Partial".
  const total = roundTo(p.total);
  const paid = roundTo(Math.min(total, paidSoFar(p) + amount));
  return { paid, status: paid >= total ? 'Paid' : 'Partial' };
}

/** What "Full Settle" still pays: the total less the stored paid amount. */
export const fullSettleDue = (p: PurchaseRow): number => roundTo(Math.max(0, safeNumber(p.total) - storedPaid(p)));

export function checkSettlement(text: string): { amount: number } | Refusal {
  const amount = roundTo(Number.parseFloat(text));
  if (!(amount > 0)) return { title: 'Invalid Amount', message: 'Please enter a valid settlement amount greater than ₹0.00.' };
  return { amount };
}

export interface Allocation {
  id: number;
  number: string;
  /** The stored paid amount read, which the update is guarded on. */
  readPaid: number;
  paid: number;
  status: NewStatus;
  applied: number;
}

/** Spreads a lump sum over unpaid purchases, oldest first; what remains is the vendor's advance. */
export function allocateLumpSum(oldestFirst: readonly PurchaseRow[], amount: number): { allocations: Allocation[]; remaining: number } {
  const allocations: Allocation[] = [];
  let remaining = amount;
  for (const p of oldestFirst) {
    if (remaining <= 0) break;
    const total = roundTo(p.total);
    const readPaid = storedPaid(p);
    const due = roundTo(Math.max(0, total - readPaid));
    if (due <= 0) continue;
    const applied = Math.min(due, remaining);
    const paid = roundTo(readPaid + applied);
    allocations.push({ id: p.id, number: purchaseLabel(p), readPaid, paid, status: paid >= total ? 'Paid' : 'Partial', applied });
    remaining = roundTo(remaining - applied);
  }
  return { allocations, remaining };
}

export const purchaseLabel = (p: Pick<PurchaseRow, 'id' | 'purchase_number'>): string => p.purchase_number || String(p.id);
