// Saving a purchase receipt: the goods the pickers offer, the month's
// numbers, and the one transaction that
// writes the purchase, its lines, the stock and its journal, the vendor's
// payable balance, the payment made at once and the activity record.
import { toDateInputValue } from '../shell/dates';
import { roundTo, toPaise } from '../shell/money';
import type { TransactionResult, TransactionStep } from '../shell/dbService';
import { hostErrorText } from '../shell/hostError';
import {
  nextPurchaseSequence,
  purchaseMonth,
  purchaseNumber,
  purchaseTime,
  readNumber,
  receiptNotes,
  receiptTotals,
  lineFigures,
  type PaymentStatus,
  type PickerProduct,
  type ReceiptLine,
} from './receiptRules';
import { activityStep } from '../shell/activityLogData';

// Nearly every product is goods: the plus keeps the engine reading the products in a row, which is
// quicker than looking each up through the index of kinds.
export const GOODS_READ =
  'SELECT id, name, sku, barcode, unit, stock, purchase_price, selling_price, gst_rate, is_service FROM products WHERE +is_service = 0 OR +is_service IS NULL ORDER BY name ASC';
export const MONTH_NUMBERS_READ = 'SELECT purchase_number FROM purchases WHERE purchase_number LIKE ?';

// The insert writes nothing when another counter stored the number first, so
// the guard below fails the attempt and the save tries the next number.
export const INSERT_PURCHASE =
  'INSERT INTO purchases (purchase_number, vendor_id, vendor_invoice_no, subtotal, tax_total, discount, total, paid_amount, payment_status, notes, created_by, created_at) SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? WHERE NOT EXISTS (SELECT 1 FROM purchases WHERE purchase_number = ?)';
export const INSERT_PURCHASE_ITEM =
  'INSERT INTO purchase_items (purchase_id, product_id, name, quantity, purchase_price, tax_rate, tax_amount, total, batch_no, expiry_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)';
export const RAISE_STOCK = 'UPDATE products SET stock = COALESCE(stock, 0) + ?, purchase_price = ? WHERE id = ?';
/**
 * A line's journal row from the stock as it is inside the transaction, written
 * just before RAISE_STOCK adds the same quantity: its previous and new stock
 * hold whatever another counter sold meanwhile, so the journal chains.
 */
export const INSERT_PURCHASE_MOVEMENT =
  "INSERT INTO stock_movements (product_id, movement_type, quantity, previous_stock, new_stock, unit_cost, reference_type, reference_id, batch_no, expiry_date, reason, created_by, created_at) SELECT id, 'PURCHASE', ?, COALESCE(stock, 0), COALESCE(stock, 0) + ?, ?, 'PURCHASE', ?, ?, ?, ?, ?, ? FROM products WHERE id = ?";
export const RAISE_VENDOR_BALANCE = 'UPDATE vendors SET balance = COALESCE(balance, 0) + ? WHERE id = ?';
export const INSERT_EXPENSE =
  'INSERT INTO expenses (category, description, amount, payment_mode, reference, expense_date, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)';

export const NUMBER_ATTEMPTS = 5;
export const numberTakenText = (number: string) => `Purchase number ${number} is already taken.`;
export const productGoneText = (name: string) => `Product "${name}" is no longer in the catalogue. Remove it from the receipt and try again.`;
export const VENDOR_GONE_TEXT = 'Vendor account not found.';

export interface ReceiptDb {
  select<T = Record<string, unknown>>(query: string, values?: unknown[]): Promise<T[]>;
  executeTransaction(steps: readonly TransactionStep[]): Promise<TransactionResult>;
}

export interface ReceiptInput {
  vendorId: number;
  /** The vendor's name when it is among the listed vendors. */
  vendorName: string | null;
  supplierBill: string;
  date: string;
  lines: readonly ReceiptLine[];
  status: PaymentStatus;
  paid: number;
  mode: string;
  remarks: string;
  createdBy: string;
}

export interface ReceiptPlanInput extends ReceiptInput {
  number: string;
  /** The purchase time: the chosen date at the saving time of day. */
  purchasedAt: string;
  /** The moment of saving. */
  now: string;
}

/** The transaction of one save attempt under `input.number`, in the order the engine runs it. */
export function buildReceiptSteps(input: ReceiptPlanInput): TransactionStep[] {
  const { number, lines, paid, purchasedAt } = input;
  const held = lines.filter((l) => l.productId);
  const totals = receiptTotals(held);
  const supplierBill = input.supplierBill.trim();
  const steps: TransactionStep[] = [
    {
      query: INSERT_PURCHASE,
      values: [
        number,
        input.vendorId,
        supplierBill || number,
        totals.subtotal,
        totals.taxTotal,
        0,
        totals.total,
        paid,
        input.status,
        receiptNotes(input.remarks, paid, input.mode),
        input.createdBy,
        purchasedAt,
        number,
      ],
      saveLastIdAs: 'purchaseId',
      assertMinChanges: 1,
      assertError: numberTakenText(number),
    },
  ];
  const reason = `Vendor Purchase (${supplierBill || number})`;
  for (const line of held) {
    const quantity = readNumber(line.quantity);
    const cost = readNumber(line.unitCost);
    const figures = lineFigures(quantity, cost, line.taxRate);
    const batch = line.batchNo.trim() === '' ? null : line.batchNo.trim();
    const gone = productGoneText(line.name);
    steps.push(
      {
        query: INSERT_PURCHASE_ITEM,
        values: ['$ref:purchaseId', line.productId, line.name, quantity, cost, line.taxRate, figures.tax, figures.total, batch, null],
      },
      // A product deleted behind the form has no stock to raise: the receipt fails as a whole.
      {
        query: INSERT_PURCHASE_MOVEMENT,
        values: [quantity, quantity, cost, number, batch, null, reason, input.createdBy, purchasedAt, line.productId],
        assertMinChanges: 1,
        assertError: gone,
      },
      { query: RAISE_STOCK, values: [quantity, cost, line.productId], assertMinChanges: 1, assertError: gone },
    );
  }
  const owed = roundTo(totals.total - paid);
  if (toPaise(owed) !== 0) {
    steps.push({ query: RAISE_VENDOR_BALANCE, values: [owed, input.vendorId], assertMinChanges: 1, assertError: VENDOR_GONE_TEXT });
  }
  if (paid > 0) {
    const named = input.vendorName !== null ? ` (${input.vendorName})` : '';
    steps.push({
      query: INSERT_EXPENSE,
      values: ['Vendor Payment', `Initial Payment for Purchase #${number}${named}`, paid, input.mode, number, input.date.trim() || toDateInputValue(), purchasedAt],
    });
  }
  steps.push(activityStep('Stock-In Recorded', `Purchase #${number} — ${held.length} items — ₹${totals.total.toFixed(2)}`, input.now));
  return steps;
}

export const loadGoods = (db: ReceiptDb): Promise<PickerProduct[]> => db.select<PickerProduct>(GOODS_READ);

export type ReceiptOutcome = { status: 'saved'; number: string; lines: number } | { status: 'failed'; error: unknown };

/** Whether a failed attempt lost its number to another counter. */
export const isNumberTaken = (error: unknown, number: string): boolean => hostErrorText(error, '') === numberTakenText(number);

/** Numbers the receipt and writes it, trying the next numbers when another counter took one. Never rejects. */
export async function saveReceipt(db: ReceiptDb, input: ReceiptInput, now: Date = new Date()): Promise<ReceiptOutcome> {
  try {
    const month = purchaseMonth(now);
    const rows = await db.select<{ purchase_number: string | null }>(MONTH_NUMBERS_READ, [`PUR-${month}%`]);
    const first = nextPurchaseSequence(
      rows.map((r) => r.purchase_number),
      month,
    );
    const held = input.lines.filter((l) => l.productId);
    const plan = { ...input, purchasedAt: purchaseTime(input.date, now), now: now.toISOString() };
    let lastError: unknown = null;
    for (let k = 0; k < NUMBER_ATTEMPTS; k++) {
      const number = purchaseNumber(month, first + k);
      try {
        await db.executeTransaction(buildReceiptSteps({ ...plan, number }));
        return { status: 'saved', number, lines: held.length };
      } catch (error) {
        lastError = error;
        if (!isNumberTaken(error, number)) break;
      }
    }
    return { status: 'failed', error: lastError };
  } catch (error) {
    return { status: 'failed', error };
  }
}
