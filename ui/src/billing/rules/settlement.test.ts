import { describe, expect, it } from 'vitest';
import {
  allocatePaymentFifo,
  creditCouldHavePaid,
  invoicePaymentState,
  readSettlementRecord,
  reversePaymentNewestFirst,
  reverseRecordedSettlement,
  settlementRecord,
  type SettlementDocument,
} from './settlement';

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
        { id: 1, invoice_number: 'INV-1', readPaid: 0, prevPaid: 0, nextPaid: 500, delta: 500, nextStatus: 'Paid' },
        { id: 2, invoice_number: 'INV-2', readPaid: 100, prevPaid: 100, nextPaid: 300, delta: 200, nextStatus: 'Unpaid' },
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
    expect(result.updates).toEqual([{ id: 9, invoice_number: '#9', readPaid: 0.1, prevPaid: 0.1, nextPaid: 0.3, delta: 0.2, nextStatus: 'Paid' }]);
  });

  it.each([0, -50, 'abc'])('an amount of %j changes nothing', (amount) => {
    expect(allocatePaymentFifo(open, amount)).toEqual({ updates: [], totalApplied: 0, unappliedAdvance: 0 });
  });
});

describe('reversePaymentNewestFirst', () => {
  it('takes the payment back from the newest documents first', () => {
    expect(reversePaymentNewestFirst([doc(2, 500, 200), doc(1, 500, 500, 'Paid')], 300)).toEqual({
      updates: [
        { id: 2, invoice_number: 'INV-2', readPaid: 200, prevPaid: 200, nextPaid: 0, delta: 200, nextStatus: 'Unpaid' },
        { id: 1, invoice_number: 'INV-1', readPaid: 500, prevPaid: 500, nextPaid: 400, delta: 100, nextStatus: 'Unpaid' },
      ],
      totalReversed: 300,
    });
  });

  it('reads a Paid document without a paid amount as fully paid and skips cancelled ones', () => {
    const result = reversePaymentNewestFirst([doc(3, 400, 400, 'Cancelled'), doc(2, 400, null, 'Paid'), doc(1, 400, null)], 1000);
    // The guard reads the missing paid amount as 0, as COALESCE(paid_amount, 0) does.
    expect(result.updates).toEqual([{ id: 2, invoice_number: 'INV-2', readPaid: 0, prevPaid: 400, nextPaid: 0, delta: 400, nextStatus: 'Unpaid' }]);
    expect(result.totalReversed).toBe(400);
  });

  it('stays Paid only while the paid amount still reaches a total above 0', () => {
    expect(reversePaymentNewestFirst([doc(1, 0, 50, 'Paid')], 10).updates).toEqual([]);
    // More paid than the total is taken as the total, but the write is guarded on what is stored.
    expect(reversePaymentNewestFirst([doc(1, 500, 800, 'Paid')], 0.01).updates[0]).toMatchObject({ readPaid: 800, prevPaid: 500, nextPaid: 499.99, nextStatus: 'Unpaid' });
  });

  it.each([0, -1])('an amount of %j changes nothing', (amount) => {
    expect(reversePaymentNewestFirst([doc(1, 500, 500, 'Paid')], amount)).toEqual({ updates: [], totalReversed: 0 });
  });
});

describe('a payment\'s settlement record', () => {
  it('keeps what the allocation put on each document and reads back the same', () => {
    const { updates } = allocatePaymentFifo([doc(1, 500, null), doc(2, 500, 100)], 700);
    const text = settlementRecord(updates);
    expect(text).toBe('[{"invoice_id":1,"amount":500},{"invoice_id":2,"amount":200}]');
    expect(readSettlementRecord(text)).toEqual([{ invoice_id: 1, amount: 500 }, { invoice_id: 2, amount: 200 }]);
    expect(readSettlementRecord(settlementRecord([]))).toEqual([]);
  });

  it.each([
    ['no record', null, null],
    ['empty text', ' ', null],
    ['unreadable text', '[{', null],
    ['not a list', '{"invoice_id":1}', null],
    ['entries without a document or an amount are dropped', '[{"invoice_id":0,"amount":5},{"invoice_id":3},{"amount":5}]', []],
    ['two entries for one document add up', '[{"invoice_id":3,"amount":0.1},{"invoice_id":3,"amount":0.2}]', [{ invoice_id: 3, amount: 0.3 }]],
  ])('read back: %s', (_, text, record) => {
    expect(readSettlementRecord(text)).toEqual(record);
  });
});

describe('reverseRecordedSettlement', () => {
  // Newest first, as the paid documents are read.
  const paid = [doc(3, 600, 600, 'Paid'), doc(2, 200, 200, 'Paid'), doc(1, 1000, 400)];

  it.each([
    ['takes back from each recorded document only its own part', [[3, 500]], 700, [[3, 600, 100, 'Unpaid']]],
    // 150 named on documents that give nothing back comes off the newest, after what the record took from it.
    ['takes what it names on documents gone, cancelled or with nothing paid newest first', [[9, 50], [4, 50], [5, 50], [2, 200]], 500, [[2, 200, 0, 'Unpaid'], [3, 600, 450, 'Unpaid']]],
    ['one document touched twice gets one update from where it began', [[3, 100], [9, 550]], 700, [[3, 600, 0, 'Unpaid'], [2, 200, 150, 'Unpaid']]],
    ['what a document no longer holds comes from the others', [[1, 700]], 700, [[1, 400, 0, 'Unpaid'], [3, 600, 300, 'Unpaid']]],
    ['never more than the payment in all', [[3, 500], [1, 400]], 600, [[3, 600, 100, 'Unpaid'], [1, 400, 300, 'Unpaid']]],
    ['never more than the record names: the rest was an advance', [[9, 100]], 700, [[3, 600, 500, 'Unpaid']]],
    ['a payment that settled nothing takes nothing back', [], 700, []],
  ])('%s', (_, record, amount, updates) => {
    const documents = [...paid, doc(4, 50, 50, 'Cancelled'), doc(5, 50, 0)];
    const settled = record.map(([invoice_id, part]) => ({ invoice_id, amount: part }));
    const result = reverseRecordedSettlement(documents, settled, amount);
    expect(result.updates.map((u) => [u.id, u.prevPaid, u.nextPaid, u.nextStatus])).toEqual(updates);
    expect(result.totalReversed).toBe(result.updates.reduce((sum, u) => sum + u.delta, 0));
  });
});

describe('creditCouldHavePaid', () => {
  const bill = (status: string, payment_method: string | null): SettlementDocument => ({ ...doc(1, 500, 500, status), payment_method });
  it.each([
    ['a credit bill paid since', bill('Paid', 'Credit'), true],
    ['a credit bill part paid', bill('Unpaid', ' credit '), true],
    ['a cash bill paid at the counter', bill('Paid', 'Cash'), false],
    ['a UPI bill paid at the counter', bill('Paid', 'UPI'), false],
    ['a bill from before the method was kept, part paid', bill('Unpaid', null), true],
    ['a bill from before the method was kept, paid: perhaps at the counter', bill('Paid', ''), false],
    ['a cash bill marked unpaid, part paid since', bill('Unpaid', 'Cash'), true],
    ['a cash bill marked unpaid, paid in full since', bill('Paid', 'Cash'), true, new Set(['INV-1'])],
    ['a cash bill paid at the counter, another marked unpaid', bill('Paid', 'Cash'), false, new Set(['INV-2'])],
  ])('%s: %s', (_, document, could, markedUnpaid?: Set<string>) => {
    expect(creditCouldHavePaid(document, markedUnpaid)).toBe(could);
  });
});
