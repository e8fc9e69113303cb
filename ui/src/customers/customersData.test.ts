import { describe, expect, it } from 'vitest';
import { allocatePaymentFifo, reversePaymentFifo } from '../billing';
import { balanceLedgerRow, type CustomerValues } from './customerRules';
import { deleteCustomerSteps, editCustomerSteps, entryDeleteSteps, entrySteps, newCustomerSteps } from './customersData';

const ctx = { user: 'Asha', now: '2026-06-10T05:30:00.000Z' };
const values = (balance: number): CustomerValues => ({ name: 'Ravi', email: '', phone: '98200', gstin: '', state: 'Goa', address: '', balance });

describe('customer saves', () => {
  it('a new customer with an opening advance: the insert and its PAYMENT row on the saved id', () => {
    const steps = newCustomerSteps(values(-250), balanceLedgerRow(-250), ctx);
    expect(steps.map((s) => [s.saveLastIdAs ?? null, s.values])).toEqual([
      ['custId', ['Ravi', '', '98200', '', 'Goa', '', -250]],
      [null, ['$ref:custId', 'PAYMENT', 250, 'Opening Balance', ctx.now, 'Asha']],
    ]);
  });

  it('an edit writes only while the stored balance is still the one the form opened with', () => {
    const [update, ledger] = editCustomerSteps(4, 500, values(200), balanceLedgerRow(200, { balance: 500 }), ctx);
    expect(update.query).toMatch(/WHERE id=\? AND ABS\(COALESCE\(balance, 0\) - \?\) < 0\.005$/);
    expect(update.values?.slice(-3)).toEqual([200, 4, 500]);
    expect(update).toMatchObject({ assertMinChanges: 1, assertError: expect.stringContaining('"Ravi"') });
    expect(ledger.values).toEqual([4, 'PAYMENT', 300, 'Balance Adjustment', ctx.now, 'Asha']);
    expect(editCustomerSteps(4, 500, values(500), null, ctx)).toHaveLength(1);
  });

  it('a delete is guarded and logged', () => {
    expect(deleteCustomerSteps(9, 'Anu', ctx)).toEqual([
      { query: 'DELETE FROM customers WHERE id = ?', values: [9], assertMinChanges: 1, assertError: 'Customer "Anu" was already deleted.' },
      { query: 'INSERT INTO activity_logs (action, details, created_at) VALUES (?, ?, ?)', values: ['Customer Deleted', 'Anu (#9) deleted by Asha', ctx.now] },
    ]);
  });
});

describe('ledger entries with their bills', () => {
  const openBills = [
    { id: 11, invoice_number: 'INV-A', total: 1000, paid_amount: 0, status: 'Unpaid' },
    { id: 12, invoice_number: 'INV-B', total: 800, paid_amount: 300, status: 'Unpaid' },
  ];

  it('a payment of 1,500 settles both bills oldest first, each guarded by the paid amount read', () => {
    const plan = allocatePaymentFifo(openBills, 1500);
    const steps = entrySteps({ customerId: 7, customerName: 'Ravi', type: 'PAYMENT', amount: 1500, notes: ' cash ' }, plan.updates, ctx);
    expect(steps[0].values).toEqual([7, 'PAYMENT', 1500, 'cash', ctx.now, 'Asha']);
    expect(steps[1]).toMatchObject({ values: [-1500, 7], assertMinChanges: 1, assertError: 'Customer account not found.' });
    expect(steps.slice(2, 4).map((s) => [s.values, s.assertError])).toEqual([
      [[1000, 'Paid', 11, 0], 'Invoice INV-A changed concurrently. Please refresh and retry.'],
      [[800, 'Paid', 12, 300], 'Invoice INV-B changed concurrently. Please refresh and retry.'],
    ]);
    expect(steps[2].query).toContain("AND status = 'Unpaid' AND COALESCE(paid_amount, 0) = ?");
    expect(steps[4].values).toEqual(['Udhar Ledger Entry', 'Ravi: PAYMENT ₹1500.00', ctx.now]);
  });

  it('credit given touches no bill', () => {
    const steps = entrySteps({ customerId: 7, customerName: 'Ravi', type: 'CREDIT', amount: 99.5, notes: '' }, [], ctx);
    expect(steps.map((s) => s.values?.[0])).toEqual([7, 99.5, 'Udhar Ledger Entry']);
  });

  it('deleting that payment reopens the bills newest first', () => {
    const paid = [
      { id: 12, invoice_number: 'INV-B', total: 800, paid_amount: 800, status: 'Paid' },
      { id: 11, invoice_number: 'INV-A', total: 1000, paid_amount: 1000, status: 'Paid' },
    ];
    const plan = reversePaymentFifo(paid, 1500);
    const steps = entryDeleteSteps({ id: 31, type: 'PAYMENT', amount: 1500 }, { id: 7, name: 'Ravi' }, plan.updates, ctx);
    expect(steps[0]).toMatchObject({ values: [31], assertMinChanges: 1, assertError: 'Ledger entry was already deleted.' });
    expect(steps[1].values).toEqual([1500, 7]);
    expect(steps.slice(2, 4).map((s) => [s.values, s.assertError])).toEqual([
      [[0, 'Unpaid', 12, 800], 'Invoice INV-B changed concurrently while reversing payment.'],
      [[300, 'Unpaid', 11, 1000], 'Invoice INV-A changed concurrently while reversing payment.'],
    ]);
    expect(steps[2].query).toContain("AND status != 'Cancelled' AND COALESCE(paid_amount, 0) = ?");
    expect(steps[4].values).toEqual(['Udhar Entry Deleted', 'Ravi: reversed PAYMENT ₹1500.00', ctx.now]);
  });

  it('deleting a credit row lowers the balance', () => {
    expect(entryDeleteSteps({ id: 1, type: 'credit', amount: 40 }, { id: 7, name: 'Ravi' }, [], ctx)[1].values).toEqual([-40, 7]);
  });
});
