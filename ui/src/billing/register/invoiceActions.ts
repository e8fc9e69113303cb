// The writes that change a stored document: mark paid or unpaid, cancel
// (void) and delete, each as one list of transaction steps with its credit
// ledger and stock consequences. Pure: the caller re-reads the document and
// its products, builds the steps here and runs them in one transaction.
//
// Each list opens with a step guarded on the status and the paid amount the
// steps were computed from. Two counters acting on one document at once then
// cannot both succeed: the second's guard matches no row (the first changed
// the status or the paid amount) and its whole transaction rolls back.

import type { TransactionStep } from '../../shell/dbService';
import { formatCurrency, safeNumber, toPaise } from '../../shell/money';
import { isSaleDocument } from '../rules/billing';
import { invoicePaymentState, settlementRecord, type PaymentState } from '../rules/settlement';
import { activityStep } from '../../shell/activityLogData';
import { ledgerRowStep } from '../../shell/creditLedgerData';
import { BALANCE_DOWN, BALANCE_UP } from '../creditLedgerData';
import { CANCEL_UPDATE, INVOICE_DELETE, ITEMS_DELETE, MARK_STATUS_UPDATE, RESTORE_MOVEMENT_INSERT, STOCK_BACK } from './invoiceActionsData';

/** A document's state as re-read just before an action writes. */
export interface CurrentState {
  status: string;
  customer_id: number;
  total: number;
  /** As stored (COALESCE'd to 0): the guards compare it in paise. */
  paid_amount: number;
}

export function currentStateFromRow(row: Record<string, unknown>): CurrentState {
  return {
    status: String(row.status ?? ''),
    customer_id: safeNumber(row.customer_id),
    total: safeNumber(row.total),
    paid_amount: safeNumber(row.paid_amount),
  };
}

/** Who acts, on which document, and when (UTC ISO text). */
export interface ActionTarget {
  id: number;
  number: string;
  type: string;
  user: string;
  now: string;
}

const paymentState = (target: ActionTarget, current: CurrentState): PaymentState =>
  invoicePaymentState({ id: target.id, total: current.total, paid_amount: current.paid_amount, status: current.status });

export const concurrentChangeText = (number: string) => `Invoice ${number} status changed concurrently. Refreshing list.`;
export const alreadyCancelledText = (number: string) => `Invoice ${number} is already cancelled.`;
export const customerGoneText = (number: string) =>
  `Invoice ${number} cannot be marked Unpaid: its customer account no longer exists. Link a customer or void this bill.`;

/** The bill's ledger row; none when its customer is gone (the balance step then moves no row either). */
function ledger(target: ActionTarget, customerId: number, type: string, amount: number, notes: string, settledBills?: string): TransactionStep {
  return ledgerRowStep({ customerId, type, amount, notes, date: target.now, user: target.user, settledBills });
}

// ---- Mark paid / unpaid ---------------------------------------------------------------

export type PaymentTarget = 'Paid' | 'Unpaid';

/** The note of the credit row of a bill marked unpaid, before the bill's number. */
export const MARKED_UNPAID_NOTE = 'Marked Unpaid: Bill #';

/** A "Paid" row is marked unpaid; anything else paid. */
export const paymentTargetFor = (status: string): PaymentTarget => (status === 'Paid' ? 'Unpaid' : 'Paid');

export function buildMarkStatusSteps(target: ActionTarget, current: CurrentState, to: PaymentTarget): TransactionStep[] {
  const state = paymentState(target, current);
  const steps: TransactionStep[] = [
    {
      query: MARK_STATUS_UPDATE,
      values: [to, to === 'Paid' ? state.total : 0, target.id, current.status, toPaise(current.paid_amount)],
      assertMinChanges: 1,
      assertError: concurrentChangeText(target.number),
    },
  ];
  const customer = current.customer_id;
  if (!isSaleDocument(target.type) || customer <= 0) return steps;
  if (to === 'Paid' && state.remainingDue > 0) {
    const note = state.paidAmount > 0 ? `Remaining balance payment for Bill #${target.number}` : `Payment for Bill #${target.number}`;
    // The payment row records that it settled this bill, so that deleting it
    // on the credit ledger reopens this bill and no other.
    const settled = settlementRecord([{ id: target.id, delta: state.remainingDue }]);
    // A bill whose customer is gone is still paid: no account is left to credit.
    steps.push({ query: BALANCE_DOWN, values: [state.remainingDue, customer] }, ledger(target, customer, 'PAYMENT', state.remainingDue, note, settled));
  } else if (to === 'Unpaid') {
    // Credit needs the account it is owed on.
    steps.push(
      { query: BALANCE_UP, values: [state.total, customer], assertMinChanges: 1, assertError: customerGoneText(target.number) },
      ledger(target, customer, 'CREDIT', state.total, `${MARKED_UNPAID_NOTE}${target.number}`),
    );
  }
  return steps;
}

// ---- Stock given back ------------------------------------------------------------------

/** A sold line's product as re-read before the stock goes back. */
export interface ProductStock {
  stock: unknown;
  is_service: unknown;
}

export interface SoldLine {
  product_id: unknown;
  quantity: unknown;
  cost_price?: unknown;
}

export interface StockRestore {
  productId: number;
  quantity: number;
  unitCost: number;
}

/** What each goods line gives back to stock. Lines of a product that is gone or a service give nothing. */
export function planStockRestores(lines: readonly SoldLine[], products: ReadonlyMap<number, ProductStock>): StockRestore[] {
  const restores: StockRestore[] = [];
  for (const line of lines) {
    const productId = safeNumber(line.product_id);
    const product = productId > 0 ? products.get(productId) : undefined;
    if (!product || safeNumber(product.is_service) !== 0) continue;
    restores.push({ productId, quantity: Math.abs(safeNumber(line.quantity)), unitCost: safeNumber(line.cost_price) });
  }
  return restores;
}

/** Each line's journal row and its stock back; a product on two lines chains from the stock the first line left. */
function restoreSteps(target: ActionTarget, restores: readonly StockRestore[], reason: string): TransactionStep[] {
  return restores.flatMap((r) => [
    { query: RESTORE_MOVEMENT_INSERT, values: [r.quantity, r.quantity, r.unitCost, target.number, reason, target.user, target.now, r.productId] },
    { query: STOCK_BACK, values: [r.quantity, r.productId] },
  ]);
}

/** An unpaid credit bill being voided: the due leaves the balance, a part payment is refunded in cash. */
function creditReversalSteps(target: ActionTarget, current: CurrentState, saleCancelNote: string, refundNote: string): TransactionStep[] {
  const customer = current.customer_id;
  if (!isSaleDocument(target.type) || current.status !== 'Unpaid' || customer <= 0) return [];
  const state = paymentState(target, current);
  const steps: TransactionStep[] = [];
  if (state.remainingDue > 0) {
    steps.push({ query: BALANCE_DOWN, values: [state.remainingDue, customer] }, ledger(target, customer, 'SALE_CANCEL', state.remainingDue, saleCancelNote));
  }
  if (state.paidAmount > 0) steps.push(ledger(target, customer, 'PAYMENT_REVERSAL', state.paidAmount, refundNote));
  return steps;
}

// ---- Cancel -------------------------------------------------------------------------------

export function buildCancelSteps(target: ActionTarget, current: CurrentState, restores: readonly StockRestore[]): TransactionStep[] {
  const sale = isSaleDocument(target.type);
  return [
    {
      query: CANCEL_UPDATE,
      values: [target.id, current.status, toPaise(current.paid_amount)],
      assertMinChanges: 1,
      assertError: `Invoice ${target.number} is already cancelled or modified.`,
    },
    ...(sale ? restoreSteps(target, restores, `Bill #${target.number} Cancelled`) : []),
    ...creditReversalSteps(target, current, `Cancelled/Voided Bill #${target.number}`, `Cash refund for Cancelled Bill #${target.number}`),
    activityStep('Invoice Cancelled', `${target.number} marked cancelled${sale ? ' & inventory restored' : ''}`, target.now),
  ];
}

/** The question before a cancel, from the row the register shows. */
export function cancelQuestion(number: string, type: string, row: { status: string; customer_id: number; total: number; paid_amount: number }): string {
  const sale = isSaleDocument(type);
  const state = invoicePaymentState({ id: 0, ...row });
  const extra =
    sale && row.status === 'Unpaid' && state.isPartiallyPaid && row.customer_id > 0
      ? ` Unpaid balance ${formatCurrency(state.remainingDue)} will be cleared and ${formatCurrency(state.paidAmount)} partial payment recorded as cash refund.`
      : '';
  const effect = sale ? 'This will mark it as Cancelled and restore product inventory stock.' : 'This will mark it as Cancelled.';
  return `Cancel / Void invoice ${number}? ${effect}${extra}`;
}

// ---- Delete -------------------------------------------------------------------------------

/** A sale document gives its stock back when deleted, unless its cancel already did. */
export const deleteRestoresStock = (type: string, status: string): boolean => isSaleDocument(type) && status !== 'Cancelled';

export function buildDeleteSteps(target: ActionTarget, current: CurrentState, restores: readonly StockRestore[]): TransactionStep[] {
  return [
    ...(deleteRestoresStock(target.type, current.status) ? restoreSteps(target, restores, `Invoice #${target.number} Deleted`) : []),
    ...creditReversalSteps(target, current, `Deleted Bill #${target.number}`, `Cash refund for Deleted Bill #${target.number}`),
    { query: ITEMS_DELETE, values: [target.id] },
    {
      query: INVOICE_DELETE,
      values: [target.id, current.status, toPaise(current.paid_amount)],
      assertMinChanges: 1,
      assertError: `Invoice ${target.number} was already deleted.`,
    },
    activityStep('Invoice Deleted', `${target.number} deleted (${current.status}) by ${target.user}`, target.now),
  ];
}

export function deleteQuestion(number: string, type: string, status: string): string {
  return `Permanently delete invoice ${number}? This cannot be undone.${deleteRestoresStock(type, status) ? ' Sold items will be restored to inventory.' : ''}`;
}
