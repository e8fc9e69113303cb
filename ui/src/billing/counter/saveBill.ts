// Saving a counter bill: the checks before anything is written, the live stock
// read, the document number with retries when another counter took it, and
// the one transaction that writes the document, its lines, the stock and its
// journal, the customer's credit and the activity record.

import { roundTo, safeNumber } from '../../shell/money';
import type { TransactionResult, TransactionStep } from '../../shell/dbService';
import { composeDocumentNumber, documentPrefix, isSaleDocument, monthKey, nextSequence, type BillResult, type DocumentKind, type RowReader } from '../rules/billing';
import type { CartLine } from './posCart';
import { unitOf } from './productLookup';
import { hostErrorText } from '../../shell/hostError';
import {
  DECREASE_STOCK_FLOORED,
  DECREASE_STOCK_GUARDED,
  INSERT_INVOICE,
  INSERT_ITEM,
  INSERT_SALE_MOVEMENT,
  LIVE_STOCK_READ,
  NEWEST_NUMBER_READ,
} from './saveBillData';
import { ledgerRowStep } from '../../shell/creditLedgerData';
import { BALANCE_UP } from '../creditLedgerData';
import { activityStep } from '../../shell/activityLogData';

export type PaymentMode = 'Cash' | 'UPI' | 'Card' | 'Credit';
export const PAYMENT_MODES: readonly PaymentMode[] = ['Cash', 'UPI', 'Card', 'Credit'];

/** The customer fields a bill reads; none means a walk-in sale. */
export interface BillCustomer {
  id: number;
  name?: unknown;
  phone?: unknown;
  gstin?: unknown;
  state?: unknown;
  address?: unknown;
  balance?: unknown;
}

/** Numbers tried per save: the next one and four after it. */
export const NUMBER_ATTEMPTS = 5;

/** The bill as the terminal holds it when it is saved. */
export interface BillDraft {
  kind: DocumentKind;
  paymentMode: PaymentMode;
  customer: BillCustomer | null;
  lines: readonly CartLine[];
  /** `computeBill` of exactly these lines, kind, bill discount and place of supply. */
  bill: BillResult;
  /** The customer's two-digit state code, "" when none resolves. */
  placeOfSupply: string;
  isInterstate: boolean;
  enforceStock: boolean;
}

export interface SaveStepsInput extends BillDraft {
  number: string;
  createdBy: string;
  /** The saving moment, UTC ISO text with milliseconds. */
  createdAt: string;
}

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

/** Credit sales are owed; everything else, estimates and quotations in Credit included, is paid. */
export function billStatus(kind: DocumentKind, paymentMode: PaymentMode): 'Paid' | 'Unpaid' {
  return isSaleDocument(kind) && paymentMode === 'Credit' ? 'Unpaid' : 'Paid';
}

export const activityDetails = (number: string, total: number) => `${number} — ₹${total.toFixed(2)}`;

/** The transaction of one save attempt under `number`, in the order the engine runs it. */
export function buildSaveSteps(input: SaveStepsInput): TransactionStep[] {
  const { number, kind, paymentMode, customer, bill, createdBy, createdAt } = input;
  const total = roundTo(bill.exactTotal, 0);
  const status = billStatus(kind, paymentMode);
  const sale = isSaleDocument(kind);

  const steps: TransactionStep[] = [
    {
      query: INSERT_INVOICE,
      values: [
        number,
        customer ? customer.id : 0,
        kind,
        bill.grossSubtotal,
        bill.taxTotal,
        roundTo(bill.itemDiscountTotal + bill.additionalDiscount),
        roundTo(total - bill.exactTotal),
        total,
        status === 'Paid' ? total : 0,
        status,
        createdBy,
        createdAt,
        text(customer?.name),
        text(customer?.phone),
        text(customer?.gstin),
        text(customer?.state),
        text(customer?.address),
        input.placeOfSupply,
        input.isInterstate ? 1 : 0,
        paymentMode,
      ],
      saveLastIdAs: 'invoiceId',
    },
  ];

  input.lines.forEach((line, i) => {
    const { product } = line;
    const calc = bill.lineCalcs[i];
    steps.push({
      query: INSERT_ITEM,
      values: [
        '$ref:invoiceId',
        product.id,
        product.name,
        line.quantity,
        line.price,
        product.mrp || line.price,
        product.hsn,
        calc.discAmt,
        line.discountType,
        unitOf(product),
        product.gst_rate,
        calc.taxAmt,
        calc.lineTotal,
        safeNumber(product.purchase_price),
      ],
    });
    if (!sale || product.is_service) return;

    steps.push(
      {
        query: INSERT_SALE_MOVEMENT,
        values: [safeNumber(product.purchase_price), number, `Sale #${number}`, createdBy, createdAt, line.quantity, product.id],
      },
      input.enforceStock
        ? {
            query: DECREASE_STOCK_GUARDED,
            values: [line.quantity, product.id, line.quantity],
            assertMinChanges: 1,
            assertError: `Insufficient live stock for "${product.name}" (concurrent checkout detected).`,
          }
        : { query: DECREASE_STOCK_FLOORED, values: [line.quantity, product.id] },
    );
  });

  if (sale && paymentMode === 'Credit' && customer) {
    // A credit bill needs the account it is owed on: one deleted on another counter since it was picked fails the save.
    steps.push(
      { query: BALANCE_UP, values: [total, customer.id], assertMinChanges: 1, assertError: customerGoneText(customer.name) },
      ledgerRowStep({ customerId: customer.id, type: 'CREDIT', amount: total, notes: `Bill #${number}`, date: createdAt, user: createdBy }),
    );
  }
  steps.push(activityStep('Invoice Created', activityDetails(number, total), createdAt));
  return steps;
}

// ---- The checks ------------------------------------------------------------------

export type SaveRefusal = 'accountant' | 'empty-cart' | 'credit-needs-customer';

export const REFUSAL_TEXTS: Readonly<Record<SaveRefusal, { notice: string; dialog?: { title: string; message: string } }>> = {
  accountant: {
    notice: 'Accountants cannot generate invoices.',
    dialog: {
      title: 'Access Restricted',
      message: 'Your account has accountant permissions (read-only audit & reports). Invoice creation is disabled.',
    },
  },
  'empty-cart': { notice: 'Please add at least one item to the invoice.' },
  'credit-needs-customer': {
    notice: 'Please select or add a customer to issue a Credit (Udhar) bill.',
    dialog: {
      title: 'Customer Required for Credit Billing',
      message: 'Credit bills (Udhar) require a customer to track ledger balance. Please select or quick-add a customer before saving.',
    },
  },
};

export const SAVE_FAILED_TEXT = 'Failed to save invoice. Please try again.';
export const customerGoneText = (name: unknown): string =>
  `The customer "${text(name)}" no longer exists (deleted on another counter). Pick or add the customer again to save this credit bill.`;

/** Who saves and what: the refusal that stops the save before anything is read, or null. */
export function checkBeforeSave(role: string | null | undefined, draft: Pick<BillDraft, 'kind' | 'paymentMode' | 'customer' | 'lines'>): SaveRefusal | null {
  if (role === 'Accountant') return 'accountant';
  if (draft.lines.length === 0) return 'empty-cart';
  if (isSaleDocument(draft.kind) && draft.paymentMode === 'Credit' && !draft.customer) return 'credit-needs-customer';
  return null;
}

// ---- The save --------------------------------------------------------------------

export interface SaveDatabase extends RowReader {
  executeTransaction(steps: readonly TransactionStep[]): Promise<TransactionResult>;
}

export type SaveOutcome =
  | { status: 'saved'; number: string; total: number }
  | { status: 'short-stock'; message: string }
  /** Refused for a reason the cashier can act on, said in `message`. */
  | { status: 'refused'; message: string }
  | { status: 'failed'; error: unknown };

/** A refusal of the unique index on the document number: another counter took that number. */
export function isNumberClash(error: unknown): boolean {
  const message = hostErrorText(error);
  return message.includes('UNIQUE') || message.includes('invoice_number');
}

interface LiveRow {
  stock: unknown;
  name: unknown;
}

/**
 * Reads the live stock of the goods lines, numbers the document and writes
 * it, trying the next numbers when another counter took one. Never rejects:
 * a short stock (while enforcing) and every failure are outcomes.
 */
export async function saveBill(draft: BillDraft, createdBy: string, db: SaveDatabase, now: Date = new Date()): Promise<SaveOutcome> {
  try {
    const goods = isSaleDocument(draft.kind) ? draft.lines.filter((l) => !l.product.is_service) : [];
    const [liveRows, newest] = await Promise.all([
      Promise.all(goods.map((l) => db.select<LiveRow>(LIVE_STOCK_READ, [l.product.id]))),
      db.select<{ invoice_number: string | null }>(NEWEST_NUMBER_READ, [draft.kind]),
    ]);

    // Advisory: the guarded decrease in the transaction is the real check, and the journal reads the stock there.
    for (const [i, line] of goods.entries()) {
      const row = liveRows[i][0];
      const live = row ? Math.max(0, safeNumber(row.stock)) : line.product.stock;
      if (draft.enforceStock && line.quantity > live) {
        const name = row && text(row.name) !== '' ? text(row.name) : line.product.name;
        return {
          status: 'short-stock',
          message: `Cannot complete bill: "${name}" only has ${live} ${line.product.unit || 'units'} available in stock!`,
        };
      }
    }

    const createdAt = now.toISOString();
    const month = monthKey(now);
    const prefix = documentPrefix(draft.kind);
    const first = nextSequence(newest[0]?.invoice_number, prefix, month);
    const total = roundTo(draft.bill.exactTotal, 0);

    let lastError: unknown = new Error('Failed to generate unique invoice number.');
    for (let k = 0; k < NUMBER_ATTEMPTS; k++) {
      const number = composeDocumentNumber(prefix, month, first + k);
      try {
        await db.executeTransaction(buildSaveSteps({ ...draft, number, createdBy, createdAt }));
        return { status: 'saved', number, total };
      } catch (error) {
        lastError = error;
        if (draft.customer && hostErrorText(error) === customerGoneText(draft.customer.name)) return { status: 'refused', message: hostErrorText(error) };
        if (!isNumberClash(error)) break;
      }
    }
    return { status: 'failed', error: lastError };
  } catch (error) {
    return { status: 'failed', error };
  }
}
