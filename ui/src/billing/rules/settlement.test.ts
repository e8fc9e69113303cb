import { describe, expect, it } from 'vitest';
import {
  allocatePaymentFifo,
  creditCouldHavePaid,
  invoicePaymentState,
  readSettlementRecord,
  reversePaymentNewestFirst,
  reverseRecordedSettlement,
  settlementRecord,
  type SettlementBill,
} from './settlement';

const bill = (id: number, total: number, paid_amount: number | null, status = 'Unpaid'): SettlementBill => ({
  id, invoice_number: `INV-${id}`, total, paid_amount, status,
});

describe('invoicePaymentState', () => {
  it.each([
    ['Paid without a paid amount', bill(1, 1000, null, 'Paid'), 1000, 0, false],
    ['Unpaid without a paid amount', bill(1, 1000, null), 0, 1000, false],
    ['Cancelled owes nothing', bill(1, 1000, 300, 'Cancelled'), 0, 0, false],
    ['partly paid', bill(1, 1000, 400), 400, 600, true],
    ['fully paid but still Unpaid', bill(1, 1000, 1000), 1000, 0, false],
    ['paid above the total counts as the total', bill(1, 1000, 1500), 1000, 0, false],
    ['status with blanks', bill(1, 500, 100, ' Unpaid '), 100, 400, true],
    ['negative total', bill(1, -50, 10), 0, 0, false],
  ])('%s', (_, document, paidAmount, remainingDue, isPartiallyPaid) => {
    expect(invoicePaymentState(document)).toMatchObject({ paidAmount, remainingDue, isPartiallyPaid });
  });
});

describe('allocatePaymentFifo', () => {
  const open = [bill(1, 500, null), bill(2, 500, 100)];

  it('pays the oldest bills first', () => {
    expect(allocatePaymentFifo(open, 700)).toEqual({
      updates: [
        { id: 1, invoice_number: 'INV-1', readPaid: 0, prevPaid: 0, nextPaid: 500, delta: 500, nextStatus: 'Paid' },
        { id: 2, invoice_number: 'INV-2', readPaid: 100, prevPaid: 100, nextPaid: 300, delta: 200, nextStatus: 'Unpaid' },
      ],
      totalApplied: 700,
      unappliedAdvance: 0,
    });
  });

  it('keeps what no bill takes as an advance', () => {
    const result = allocatePaymentFifo(open, 2000);
    expect(result.updates.map((u) => [u.nextPaid, u.nextStatus])).toEqual([[500, 'Paid'], [500, 'Paid']]);
    expect([result.totalApplied, result.unappliedAdvance]).toEqual([900, 1100]);
  });

  it('skips bills that are not exactly "Unpaid" or have nothing due', () => {
    const bills = [bill(1, 300, null, 'Paid'), bill(2, 300, null, 'Cancelled'), bill(3, 300, 300), bill(4, 300, null, 'unpaid'), bill(5, 300, 0)];
    const result = allocatePaymentFifo(bills, 100);
    expect(result.updates.map((u) => u.id)).toEqual([5]);
    expect(result.totalApplied).toBe(100);
  });

  it('works in paise without drift and names unnumbered bills by id', () => {
    const result = allocatePaymentFifo([{ id: 9, invoice_number: '', total: 0.3, paid_amount: 0.1, status: 'Unpaid' }], 0.2);
    expect(result.updates).toEqual([{ id: 9, invoice_number: '#9', readPaid: 0.1, prevPaid: 0.1, nextPaid: 0.3, delta: 0.2, nextStatus: 'Paid' }]);
  });

  it.each([0, -50, 'abc'])('an amount of %j changes nothing', (amount) => {
    expect(allocatePaymentFifo(open, amount)).toEqual({ updates: [], totalApplied: 0, unappliedAdvance: 0 });
  });
});

describe('reversePaymentNewestFirst', () => {
  it('takes the payment back from the newest bills first', () => {
    expect(reversePaymentNewestFirst([bill(2, 500, 200), bill(1, 500, 500, 'Paid')], 300)).toEqual({
      updates: [
        { id: 2, invoice_number: 'INV-2', readPaid: 200, prevPaid: 200, nextPaid: 0, delta: 200, nextStatus: 'Unpaid' },
        { id: 1, invoice_number: 'INV-1', readPaid: 500, prevPaid: 500, nextPaid: 400, delta: 100, nextStatus: 'Unpaid' },
      ],
      totalReversed: 300,
    });
  });

  it('reads a Paid bill without a paid amount as fully paid and skips cancelled ones', () => {
    const result = reversePaymentNewestFirst([bill(3, 400, 400, 'Cancelled'), bill(2, 400, null, 'Paid'), bill(1, 400, null)], 1000);
    // The guard reads the missing paid amount as 0, as COALESCE(paid_amount, 0) does.
    expect(result.updates).toEqual([{ id: 2, invoice_number: 'INV-2', readPaid: 0, prevPaid: 400, nextPaid: 0, delta: 400, nextStatus: 'Unpaid' }]);
    expect(result.totalReversed).toBe(400);
  });

  it('stays Paid only while the paid amount still reaches a total above 0', () => {
    expect(reversePaymentNewestFirst([bill(1, 0, 50, 'Paid')], 10).updates).toEqual([]);
    // More paid than the total is taken as the total, but the write is guarded on what is stored.
    expect(reversePaymentNewestFirst([bill(1, 500, 800, 'Paid')], 0.01).updates[0]).toMatchObject({ readPaid: 800, prevPaid: 500, nextPaid: 499.99, nextStatus: 'Unpaid' });
  });

  it.each([0, -1])('an amount of %j changes nothing', (amount) => {
    expect(reversePaymentNewestFirst([bill(1, 500, 500, 'Paid')], amount)).toEqual({ updates: [], totalReversed: 0 });
  });
});

describe('a payment\'s settlement record', () => {
  it('keeps what the allocation put on each bill and reads back the same', () => {
    const { updates } = allocatePaymentFifo([bill(1, 500, null), bill(2, 500, 100)], 700);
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
    ['entries without a bill or an amount are dropped', '[{"invoice_id":0,"amount":5},{"invoice_id":3},{"amount":5}]', []],
    ['two entries for one bill add up', '[{"invoice_id":3,"amount":0.1},{"invoice_id":3,"amount":0.2}]', [{ invoice_id: 3, amount: 0.3 }]],
  ])('read back: %s', (_, text, record) => {
    expect(readSettlementRecord(text)).toEqual(record);
  });
});

describe('reverseRecordedSettlement', () => {
  // Newest first, as the paid bills are read.
  const paid = [bill(3, 600, 600, 'Paid'), bill(2, 200, 200, 'Paid'), bill(1, 1000, 400)];

  it.each([
    ['takes back from each recorded bill only its own part', [[3, 500]], 700, [[3, 600, 100, 'Unpaid']]],
    // 150 named on bills that give nothing back comes off the newest, after what the record took from it.
    ['takes what it names on bills gone, cancelled or with nothing paid newest first', [[9, 50], [4, 50], [5, 50], [2, 200]], 500, [[2, 200, 0, 'Unpaid'], [3, 600, 450, 'Unpaid']]],
    ['one bill touched twice gets one update from where it began', [[3, 100], [9, 550]], 700, [[3, 600, 0, 'Unpaid'], [2, 200, 150, 'Unpaid']]],
    ['what a bill no longer holds comes from the others', [[1, 700]], 700, [[1, 400, 0, 'Unpaid'], [3, 600, 300, 'Unpaid']]],
    ['never more than the payment in all', [[3, 500], [1, 400]], 600, [[3, 600, 100, 'Unpaid'], [1, 400, 300, 'Unpaid']]],
    ['never more than the record names: the rest was an advance', [[9, 100]], 700, [[3, 600, 500, 'Unpaid']]],
    ['a payment that settled nothing takes nothing back', [], 700, []],
  ])('%s', (_, record, amount, updates) => {
    const bills = [...paid, bill(4, 50, 50, 'Cancelled'), bill(5, 50, 0)];
    const settled = record.map(([invoice_id, part]) => ({ invoice_id, amount: part }));
    const result = reverseRecordedSettlement(bills, settled, amount);
    expect(result.updates.map((u) => [u.id, u.prevPaid, u.nextPaid, u.nextStatus])).toEqual(updates);
    expect(result.totalReversed).toBe(result.updates.reduce((sum, u) => sum + u.delta, 0));
  });
});

describe('creditCouldHavePaid', () => {
  const takenBy = (status: string, payment_method: string | null): SettlementBill => ({ ...bill(1, 500, 500, status), payment_method });
  it.each([
    ['a credit bill paid since', takenBy('Paid', 'Credit'), true],
    ['a credit bill part paid', takenBy('Unpaid', ' credit '), true],
    ['a cash bill paid at the counter', takenBy('Paid', 'Cash'), false],
    ['a UPI bill paid at the counter', takenBy('Paid', 'UPI'), false],
    ['a bill from before the method was kept, part paid', takenBy('Unpaid', null), true],
    ['a bill from before the method was kept, paid: perhaps at the counter', takenBy('Paid', ''), false],
    ['a cash bill marked unpaid, part paid since', takenBy('Unpaid', 'Cash'), true],
    ['a cash bill marked unpaid, paid in full since', takenBy('Paid', 'Cash'), true, new Set(['INV-1'])],
    ['a cash bill paid at the counter, another marked unpaid', takenBy('Paid', 'Cash'), false, new Set(['INV-2'])],
  ])('%s: %s', (_, taken, could, markedUnpaid?: Set<string>) => {
    expect(creditCouldHavePaid(taken, markedUnpaid)).toBe(could);
  });
});
