// Paying suppliers: the history view's reads and the three payment
// transactions. Each purchase update is guarded on the paid amount read (in
// paise), so a payment recorded meanwhile by another counter fails the whole
// action.
import { toDateInputValue } from '../shell/dates';
import { toPaise } from '../shell/money';
import type { TransactionResult, TransactionStep } from '../shell/dbService';
import { afterPayment, allocateLumpSum, fullSettleDue, purchaseLabel, storedPaid, type PurchaseRow } from './paymentRules';
import type { VendorRow } from './vendorRules';
import { activityStep } from '../shell/activityLogData';

export const VENDOR_READ = 'SELECT * FROM vendors WHERE id = ?';
export const VENDOR_PURCHASES_READ = 'SELECT * FROM purchases WHERE vendor_id = ? ORDER BY id DESC';
export const UNPAID_OLDEST_FIRST_READ = "SELECT * FROM purchases WHERE vendor_id = ? AND payment_status != 'Paid' ORDER BY id ASC";
export const PAY_PURCHASE =
  "UPDATE purchases SET paid_amount = ?, payment_status = ? WHERE id = ? AND payment_status != 'Paid' AND ROUND(COALESCE(paid_amount, 0) * 100) = ?";
export const SETTLE_PURCHASE_FULLY =
  "UPDATE purchases SET paid_amount = ?, payment_status = 'Paid' WHERE id = ? AND payment_status != 'Paid' AND ROUND(COALESCE(paid_amount, 0) * 100) = ?";
export const LOWER_VENDOR_BALANCE = 'UPDATE vendors SET balance = COALESCE(balance, 0) - ? WHERE id = ?';
export const INSERT_EXPENSE =
  'INSERT INTO expenses (category, description, amount, payment_mode, reference, expense_date, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)';

export interface PaymentDb {
  select<T = Record<string, unknown>>(query: string, values?: unknown[]): Promise<T[]>;
  executeTransaction(steps: readonly TransactionStep[]): Promise<TransactionResult>;
}

export const changedText = (number: string) => `Purchase #${number} changed concurrently. Please refresh and retry.`;

export interface When {
  /** Today, local YYYY-MM-DD. */
  today: string;
  /** The moment, UTC ISO text. */
  now: string;
}

export const moment = (at: Date = new Date()): When => ({ today: toDateInputValue(at), now: at.toISOString() });

export async function loadHistory(db: PaymentDb, vendorId: number): Promise<{ vendor: VendorRow | null; purchases: PurchaseRow[] }> {
  const [vendors, purchases] = await Promise.all([db.select<VendorRow>(VENDOR_READ, [vendorId]), db.select<PurchaseRow>(VENDOR_PURCHASES_READ, [vendorId])]);
  return { vendor: vendors[0] ?? null, purchases };
}

export interface PaymentInput {
  purchase: PurchaseRow;
  vendor: Pick<VendorRow, 'id' | 'name'>;
  amount: number;
  mode: string;
  reference: string;
  recordExpense: boolean;
}

/** One payment against one purchase. */
export function paymentSteps(input: PaymentInput, when: When): TransactionStep[] {
  const { purchase, vendor, amount, mode } = input;
  const number = purchaseLabel(purchase);
  const next = afterPayment(purchase, amount);
  const steps: TransactionStep[] = [
    {
      query: PAY_PURCHASE,
      values: [next.paid, next.status, purchase.id, toPaise(storedPaid(purchase))],
      assertMinChanges: 1,
      assertError: `Purchase #${number} is already fully paid or changed concurrently. Please refresh and retry.`,
    },
    // The typed amount, even where the paid figure was capped at the total.
    { query: LOWER_VENDOR_BALANCE, values: [amount, vendor.id] },
  ];
  if (input.recordExpense) {
    const bill = purchase.vendor_invoice_no || 'N/A';
    steps.push({
      query: INSERT_EXPENSE,
      values: ['Vendor Payment', `Purchase Settlement #${number} - Supplier Bill: ${bill} (${vendor.name})`, amount, mode, input.reference.trim() || number, when.today, when.now],
    });
  }
  steps.push(activityStep('Vendor Payment Settled', `Settled ₹${amount.toFixed(2)} for ${number} to ${vendor.name} (${next.status}) via ${mode}`, when.now));
  return steps;
}

/** "Full Settle": the purchase paid in full, and what was still due taken off the balance as a bank payment. */
export function fullSettleSteps(purchase: PurchaseRow, vendor: Pick<VendorRow, 'id' | 'name'>, when: When): TransactionStep[] {
  const number = purchaseLabel(purchase);
  const due = fullSettleDue(purchase);
  const steps: TransactionStep[] = [
    {
      query: SETTLE_PURCHASE_FULLY,
      values: [purchase.total, purchase.id, toPaise(storedPaid(purchase))],
      assertMinChanges: 1,
      assertError: `Purchase #${number} is already settled or changed concurrently. Please refresh and retry.`,
    },
  ];
  if (due > 0) {
    steps.push(
      { query: LOWER_VENDOR_BALANCE, values: [due, vendor.id] },
      {
        query: INSERT_EXPENSE,
        values: ['Vendor Payment', `Full Settlement for Purchase #${number} (${vendor.name})`, due, 'Bank Transfer', number, when.today, when.now],
      },
    );
  }
  steps.push(activityStep('Vendor Purchase Fully Paid', `Marked ${number} as fully paid (₹${Number(purchase.total).toFixed(2)}) for ${vendor.name}`, when.now));
  return steps;
}

export interface SettlementInput {
  vendor: Pick<VendorRow, 'id' | 'name'>;
  amount: number;
  mode: string;
  reference: string;
  recordExpense: boolean;
  /** The vendor's unpaid purchases, oldest first, when the sum settles them; none otherwise. */
  unpaid: readonly PurchaseRow[] | null;
}

/** A lump sum off the vendor's balance, spread over the oldest unpaid purchases when asked. */
export function settlementSteps(input: SettlementInput, when: When): TransactionStep[] {
  const { vendor, amount, mode } = input;
  const steps: TransactionStep[] = [
    { query: LOWER_VENDOR_BALANCE, values: [amount, vendor.id], assertMinChanges: 1, assertError: 'Vendor account not found.' },
  ];
  if (input.unpaid) {
    for (const a of allocateLumpSum(input.unpaid, amount).allocations) {
      steps.push({ query: PAY_PURCHASE, values: [a.paid, a.status, a.id, toPaise(a.readPaid)], assertMinChanges: 1, assertError: changedText(a.number) });
    }
  }
  if (input.recordExpense) {
    steps.push({
      query: INSERT_EXPENSE,
      values: ['Vendor Payment', `Vendor Balance Settlement - ${vendor.name}`, amount, mode, input.reference.trim() || 'Lump-sum Vendor Settlement', when.today, when.now],
    });
  }
  steps.push(activityStep('Vendor Balance Settled', `Settled ₹${amount.toFixed(2)} against balance for ${vendor.name} via ${mode}`, when.now));
  return steps;
}

export async function recordPayment(db: PaymentDb, input: PaymentInput, when = moment()): Promise<void> {
  await db.executeTransaction(paymentSteps(input, when));
}

export async function settleFully(db: PaymentDb, purchase: PurchaseRow, vendor: Pick<VendorRow, 'id' | 'name'>, when = moment()): Promise<void> {
  await db.executeTransaction(fullSettleSteps(purchase, vendor, when));
}

/** Reads the unpaid purchases just before writing when the sum should settle them. */
export async function settleBalance(db: PaymentDb, input: Omit<SettlementInput, 'unpaid'>, autoSettle: boolean, when = moment()): Promise<void> {
  const unpaid = autoSettle ? await db.select<PurchaseRow>(UNPAID_OLDEST_FIRST_READ, [input.vendor.id]) : null;
  await db.executeTransaction(settlementSteps({ ...input, unpaid }, when));
}
