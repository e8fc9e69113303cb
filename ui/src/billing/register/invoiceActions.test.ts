import { describe, expect, it } from 'vitest';
import {
  buildCancelSteps,
  buildDeleteSteps,
  buildMarkStatusSteps,
  cancelQuestion,
  deleteQuestion,
  paymentTargetFor,
  planStockRestores,
  type ActionTarget,
  type CurrentState,
} from './invoiceActions';
import type { TransactionStep } from '../../shell/dbService';

const NOW = '2026-09-05T05:00:00.000Z';
const target = (type = 'GST', number = 'INV-2026090007'): ActionTarget => ({ id: 7, number, type, user: 'Asha', now: NOW });
const credit: CurrentState = { status: 'Unpaid', customer_id: 3, total: 1000, paid_amount: 400 };
const paidCash: CurrentState = { status: 'Paid', customer_id: 0, total: 1180, paid_amount: 1180 };
/** A bill of a registered customer, settled in full: nothing of it is owed or to be refunded on the ledger. */
const paidByCustomer: CurrentState = { status: 'Paid', customer_id: 3, total: 1000, paid_amount: 1000 };

// The statements exactly as the database must receive them.
const SQL = {
  // The paid amount read is compared in paise.
  markStatus:
    "UPDATE invoices SET status = ?, paid_amount = ? WHERE id = ? AND status = ? AND status != 'Cancelled' AND ROUND(COALESCE(paid_amount, 0) * 100) = ?",
  cancel:
    "UPDATE invoices SET status = 'Cancelled', paid_amount = 0 WHERE id = ? AND status = ? AND ROUND(COALESCE(paid_amount, 0) * 100) = ? AND status != 'Cancelled'",
  balanceDown: 'UPDATE customers SET balance = COALESCE(balance, 0) - ? WHERE id = ?',
  balanceUp: 'UPDATE customers SET balance = COALESCE(balance, 0) + ? WHERE id = ?',
  // Written only for a customer that still exists.
  ledger:
    'INSERT INTO udhar_ledger (customer_id, type, amount, notes, date, created_by, settled_bills) SELECT id, ?, ?, ?, ?, ?, ? FROM customers WHERE id = ?',
  stockBack: 'UPDATE products SET stock = COALESCE(stock, 0) + ? WHERE id = ?',
  movement:
    "INSERT INTO stock_movements (product_id, movement_type, quantity, previous_stock, new_stock, unit_cost, reference_type, reference_id, reason, created_by, created_at) SELECT id, 'SALE_CANCEL', ?, COALESCE(stock, 0), COALESCE(stock, 0) + ?, ?, 'INVOICE', ?, ?, ?, ? FROM products WHERE id = ?",
  deleteItems: 'DELETE FROM invoice_items WHERE invoice_id = ?',
  deleteInvoice: 'DELETE FROM invoices WHERE id = ? AND status = ? AND ROUND(COALESCE(paid_amount, 0) * 100) = ?',
  activity: 'INSERT INTO activity_logs (action, details, created_at) VALUES (?, ?, ?)',
};

/** A ledger row's step for customer 3 as [query, values]. */
const ledgerRow = (type: string, amount: number, notes: string, settled: string | null = null) => [SQL.ledger, [type, amount, notes, NOW, 'Asha', settled, 3]];

/** Steps as [the whole query, values], readable in a table. */
const brief = (steps: TransactionStep[]) => steps.map((s) => [s.query, s.values]);

describe('mark paid or unpaid', () => {
  it('guards on the status and paid amount it was computed from', () => {
    const [first] = buildMarkStatusSteps(target(), credit, 'Paid');
    expect(first.query).toBe(SQL.markStatus);
    expect(first.values).toEqual(['Paid', 1000, 7, 'Unpaid', 40000]);
    expect(first).toMatchObject({ assertMinChanges: 1, assertError: 'Invoice INV-2026090007 status changed concurrently. Refreshing list.' });
  });

  it.each([
    ['a part-paid credit bill', credit, 'Remaining balance payment for Bill #INV-2026090007', 600],
    ['an unpaid credit bill', { ...credit, paid_amount: 0 }, 'Payment for Bill #INV-2026090007', 1000],
  ])('paying %s takes the remaining due off the balance', (_, current, note, due) => {
    const steps = buildMarkStatusSteps(target(), current, 'Paid');
    expect(brief(steps).slice(1)).toEqual([
      [SQL.balanceDown, [due, 3]],
      ledgerRow('PAYMENT', due, note, `[{"invoice_id":7,"amount":${due}}]`),
    ]);
  });

  it('marking a paid credit bill unpaid puts the whole total back on the balance', () => {
    const steps = buildMarkStatusSteps(target(), { ...credit, status: 'Paid', paid_amount: 1000 }, 'Unpaid');
    expect(brief(steps)).toEqual([
      [SQL.markStatus, ['Unpaid', 0, 7, 'Paid', 100000]],
      [SQL.balanceUp, [1000, 3]],
      ledgerRow('CREDIT', 1000, 'Marked Unpaid: Bill #INV-2026090007'),
    ]);
  });

  it.each([
    ['an estimate', 'ESTIMATE', credit],
    ['a walk-in bill', 'GST', { ...credit, customer_id: 0 }],
  ])('%s changes only the document', (_, type, current) => {
    expect(buildMarkStatusSteps(target(type), current, 'Paid')).toHaveLength(1);
  });

  it.each([
    ['Paid', 'Unpaid'],
    ['Unpaid', 'Paid'],
    ['', 'Paid'],
  ])('a %j row is marked %s', (status, to) => {
    expect(paymentTargetFor(status)).toBe(to);
  });
});

describe('stock given back', () => {
  const products = new Map([
    [1, { stock: 5, is_service: 0 }],
    [2, { stock: null, is_service: null }],
    [3, { stock: 0, is_service: 1 }],
  ]);

  it('skips services, missing products and lines without a product; takes quantities as positive', () => {
    const restores = planStockRestores(
      [
        { product_id: 1, quantity: 2, cost_price: 40 },
        { product_id: 2, quantity: -1.5 },
        { product_id: 3, quantity: 1 },
        { product_id: 9, quantity: 1 },
        { product_id: null, quantity: 1 },
      ],
      products,
    );
    expect(restores).toEqual([
      { productId: 1, quantity: 2, unitCost: 40 },
      { productId: 2, quantity: 1.5, unitCost: 0 },
    ]);
  });
});

const twoUnits = planStockRestores([{ product_id: 1, quantity: 2, cost_price: 40 }], new Map([[1, { stock: 8, is_service: 0 }]]));

describe('cancel', () => {
  it.each([
    ['a walk-in cash bill', paidCash],
    ['a paid bill of a registered customer', paidByCustomer],
  ])('voids %s: guarded status change, stock back with its journal row, no balance or ledger rows', (_, current) => {
    const steps = buildCancelSteps(target(), current, twoUnits);
    expect(steps[0]).toMatchObject({ assertMinChanges: 1, assertError: 'Invoice INV-2026090007 is already cancelled or modified.' });
    expect(brief(steps)).toEqual([
      [SQL.cancel, [7, 'Paid', current.paid_amount * 100]],
      [SQL.movement, [2, 2, 40, 'INV-2026090007', 'Bill #INV-2026090007 Cancelled', 'Asha', NOW, 1]],
      [SQL.stockBack, [2, 1]],
      [SQL.activity, ['Invoice Cancelled', 'INV-2026090007 marked cancelled & inventory restored', NOW]],
    ]);
  });

  it('clears the due of a part-paid credit bill and records the part payment as a cash refund', () => {
    const steps = buildCancelSteps(target(), credit, []);
    expect(brief(steps)).toEqual([
      [SQL.cancel, [7, 'Unpaid', 40000]],
      [SQL.balanceDown, [600, 3]],
      ledgerRow('SALE_CANCEL', 600, 'Cancelled/Voided Bill #INV-2026090007'),
      ledgerRow('PAYMENT_REVERSAL', 400, 'Cash refund for Cancelled Bill #INV-2026090007'),
      [SQL.activity, ['Invoice Cancelled', 'INV-2026090007 marked cancelled & inventory restored', NOW]],
    ]);
  });

  it('voids an estimate without stock, ledger or the inventory note', () => {
    const steps = buildCancelSteps(target('ESTIMATE', 'EST-2026090001'), credit, twoUnits);
    expect(brief(steps)).toEqual([
      [SQL.cancel, [7, 'Unpaid', 40000]],
      [SQL.activity, ['Invoice Cancelled', 'EST-2026090001 marked cancelled', NOW]],
    ]);
  });
});

describe('delete', () => {
  it('removes a cancelled bill without touching stock or credit', () => {
    const steps = buildDeleteSteps(target(), { ...credit, status: 'Cancelled', paid_amount: 0 }, twoUnits);
    expect(brief(steps)).toEqual([
      [SQL.deleteItems, [7]],
      [SQL.deleteInvoice, [7, 'Cancelled', 0]],
      [SQL.activity, ['Invoice Deleted', 'INV-2026090007 deleted (Cancelled) by Asha', NOW]],
    ]);
    expect(steps[1]).toMatchObject({
      assertMinChanges: 1,
      assertError: 'Invoice INV-2026090007 was already deleted.',
    });
  });

  it('gives a paid bill of a registered customer its stock back and leaves the balance and ledger alone', () => {
    expect(brief(buildDeleteSteps(target(), paidByCustomer, twoUnits))).toEqual([
      [SQL.movement, [2, 2, 40, 'INV-2026090007', 'Invoice #INV-2026090007 Deleted', 'Asha', NOW, 1]],
      [SQL.stockBack, [2, 1]],
      [SQL.deleteItems, [7]],
      [SQL.deleteInvoice, [7, 'Paid', 100000]],
      [SQL.activity, ['Invoice Deleted', 'INV-2026090007 deleted (Paid) by Asha', NOW]],
    ]);
  });

  it('gives an open credit bill its stock and credit back before removing it', () => {
    const steps = buildDeleteSteps(target(), credit, twoUnits);
    expect(brief(steps)).toEqual([
      [SQL.movement, [2, 2, 40, 'INV-2026090007', 'Invoice #INV-2026090007 Deleted', 'Asha', NOW, 1]],
      [SQL.stockBack, [2, 1]],
      [SQL.balanceDown, [600, 3]],
      ledgerRow('SALE_CANCEL', 600, 'Deleted Bill #INV-2026090007'),
      ledgerRow('PAYMENT_REVERSAL', 400, 'Cash refund for Deleted Bill #INV-2026090007'),
      [SQL.deleteItems, [7]],
      [SQL.deleteInvoice, [7, 'Unpaid', 40000]],
      [SQL.activity, ['Invoice Deleted', 'INV-2026090007 deleted (Unpaid) by Asha', NOW]],
    ]);
  });
});

describe('questions', () => {
  it.each([
    ['GST', credit, 'Cancel / Void invoice N? This will mark it as Cancelled and restore product inventory stock. Unpaid balance ₹600.00 will be cleared and ₹400.00 partial payment recorded as cash refund.'],
    ['GST', { ...credit, total: 250000, paid_amount: 1250.5 }, 'Cancel / Void invoice N? This will mark it as Cancelled and restore product inventory stock. Unpaid balance ₹2,48,749.50 will be cleared and ₹1,250.50 partial payment recorded as cash refund.'],
    ['GST', { ...credit, paid_amount: 0 }, 'Cancel / Void invoice N? This will mark it as Cancelled and restore product inventory stock.'],
    ['QUOTATION', credit, 'Cancel / Void invoice N? This will mark it as Cancelled.'],
  ])('cancel of a %s document', (type, row, question) => {
    expect(cancelQuestion('N', type, row)).toBe(question);
  });

  it.each([
    ['NON_GST', 'Paid', 'Permanently delete invoice N? This cannot be undone. Sold items will be restored to inventory.'],
    ['NON_GST', 'Cancelled', 'Permanently delete invoice N? This cannot be undone.'],
    ['ESTIMATE', 'Paid', 'Permanently delete invoice N? This cannot be undone.'],
  ])('delete of a %s document that is %s', (type, status, question) => {
    expect(deleteQuestion('N', type, status)).toBe(question);
  });
});
