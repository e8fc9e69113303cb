import { describe, expect, it } from 'vitest';
import { allocatePaymentFifo, invoicePaymentState, reversePaymentFifo, type SettlementDocument } from './settlement';

const doc = (id: number, total: number, paid_amount: number | null, status = 'Unpaid'): SettlementDocument => ({
  id, invoice_number: `INV-${id}`, total, paid_amount, status,
});

describe('invoicePaymentState', () => {
  it.each([
    ['Paid without a paid amount', doc(1, 1000, null, 'Paid'), 1000, 0, false],
    ['Unpaid without a paid amount', doc(1, 1000, null), 0, 1000, false],
    ['Cancelled owes nothing', doc(1, 1000, 300, 'Cancelled'), 0, 0, false],
    ['partly paid', doc(1, 1000, 400), 400, 600, true],
    ['fully paid but still Unpaid', doc(1, 1000, 1000), 1000, 0, false],
    ['paid above the total counts as the total', doc(1, 1000, 1500), 1000, 0, false],
    ['status with blanks', doc(1, 500, 100, ' Unpaid '), 100, 400, true],
    ['negative total', doc(1, -50, 10), 0, 0, false],
  ])('%s', (_, document, paidAmount, remainingDue, isPartiallyPaid) => {
    expect(invoicePaymentState(document)).toMatchObject({ paidAmount, remainingDue, isPartiallyPaid });
  });
});

describe('allocatePaymentFifo', () => {
  const open = [doc(1, 500, null), doc(2, 500, 100)];

  it('pays the oldest documents first', () => {
    expect(allocatePaymentFifo(open, 700)).toEqual({
      updates: [
        { id: 1, invoice_number: 'INV-1', prevPaid: 0, nextPaid: 500, delta: 500, nextStatus: 'Paid' },
        { id: 2, invoice_number: 'INV-2', prevPaid: 100, nextPaid: 300, delta: 200, nextStatus: 'Unpaid' },
      ],
      totalApplied: 700,
      unappliedAdvance: 0,
    });
  });

  it('keeps what no document takes as an advance', () => {
    const result = allocatePaymentFifo(open, 2000);
    expect(result.updates.map((u) => [u.nextPaid, u.nextStatus])).toEqual([[500, 'Paid'], [500, 'Paid']]);
    expect([result.totalApplied, result.unappliedAdvance]).toEqual([900, 1100]);
  });

  it('skips documents that are not exactly "Unpaid" or have nothing due', () => {
    const documents = [doc(1, 300, null, 'Paid'), doc(2, 300, null, 'Cancelled'), doc(3, 300, 300), doc(4, 300, null, 'unpaid'), doc(5, 300, 0)];
    const result = allocatePaymentFifo(documents, 100);
    expect(result.updates.map((u) => u.id)).toEqual([5]);
    expect(result.totalApplied).toBe(100);
  });

  it('works in paise without drift and names unnumbered documents by id', () => {
    const result = allocatePaymentFifo([{ id: 9, invoice_number: '', total: 0.3, paid_amount: 0.1, status: 'Unpaid' }], 0.2);
    expect(result.updates).toEqual([{ id: 9, invoice_number: '#9', prevPaid: 0.1, nextPaid: 0.3, delta: 0.2, nextStatus: 'Paid' }]);
  });

  it.each([0, -50, 'abc'])('an amount of %j changes nothing', (amount) => {
    expect(allocatePaymentFifo(open, amount)).toEqual({ updates: [], totalApplied: 0, unappliedAdvance: 0 });
  });
});

describe('reversePaymentFifo', () => {
  it('takes the payment back from the newest documents first', () => {
    expect(reversePaymentFifo([doc(2, 500, 200), doc(1, 500, 500, 'Paid')], 300)).toEqual({
      updates: [
        { id: 2, invoice_number: 'INV-2', prevPaid: 200, nextPaid: 0, delta: 200, nextStatus: 'Unpaid' },
        { id: 1, invoice_number: 'INV-1', prevPaid: 500, nextPaid: 400, delta: 100, nextStatus: 'Unpaid' },
      ],
      totalReversed: 300,
    });
  });

  it('reads a Paid document without a paid amount as fully paid and skips cancelled ones', () => {
    const result = reversePaymentFifo([doc(3, 400, 400, 'Cancelled'), doc(2, 400, null, 'Paid'), doc(1, 400, null)], 1000);
    expect(result.updates).toEqual([{ id: 2, invoice_number: 'INV-2', prevPaid: 400, nextPaid: 0, delta: 400, nextStatus: 'Unpaid' }]);
    expect(result.totalReversed).toBe(400);
  });

  it('stays Paid only while the paid amount still reaches a total above 0', () => {
    expect(reversePaymentFifo([doc(1, 0, 50, 'Paid')], 10).updates).toEqual([]);
    expect(reversePaymentFifo([doc(1, 500, 800, 'Paid')], 0.01).updates[0]).toMatchObject({ prevPaid: 500, nextPaid: 499.99, nextStatus: 'Unpaid' });
  });

  it.each([0, -1])('an amount of %j changes nothing', (amount) => {
    expect(reversePaymentFifo([doc(1, 500, 500, 'Paid')], amount)).toEqual({ updates: [], totalReversed: 0 });
  });
});
