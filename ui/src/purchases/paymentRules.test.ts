import { describe, expect, it } from 'vitest';
import { afterPayment, allocateLumpSum, checkPayment, checkSettlement, dueOf, fullDueAmount, fullSettleDue, halfOfDue, isSettled, paidSoFar, type PurchaseRow } from './paymentRules';

const purchase = (total: number, paid: unknown, status: string, id = 1): PurchaseRow => ({ id, purchase_number: `PUR-20260700${id}`, total, paid_amount: paid, payment_status: status });

describe('figures of a purchase', () => {
  it.each([
    ['part paid', purchase(1000, 300, 'Partial'), 300, 700, false],
    ['unpaid without a paid amount', purchase(1000, null, 'Unpaid'), 0, 1000, false],
    ['"Paid" with a stored 0', purchase(1000, 0, 'Paid'), 1000, 0, true],
    ['within a paisa of the total', purchase(1000, 999.99, 'Partial'), 999.99, 0.01, true],
  ])('%s', (_, p, paid, due, settled) => {
    expect(paidSoFar(p)).toBe(paid);
    expect(dueOf(p)).toBeCloseTo(due, 6);
    expect(isSettled(p)).toBe(settled);
  });

  it('opens the form at the due, or the total when nothing is due', () => {
    expect(fullDueAmount(purchase(1000, 300, 'Partial'))).toBe(700);
    expect(fullDueAmount(purchase(1000, 1000, 'Partial'))).toBe(1000);
  });

  it.each([
    [1.5, null],
    [1.99, null],
    [2, 1],
    [3, 2],
    [701, 351],
    [0, null],
  ])('the half button for a due of %d offers %j', (due, half) => {
    expect(halfOfDue(due)).toBe(half);
  });

  it('"Full Settle" pays the total less the stored amount', () => {
    expect(fullSettleDue(purchase(1000, 300, 'Partial'))).toBe(700);
    expect(fullSettleDue(purchase(1000, 1000, 'Partial'))).toBe(0);
    expect(fullSettleDue(purchase(1000, null, 'Unpaid'))).toBe(1000);
  });
});

describe('a single payment', () => {
  const p = purchase(1000, 300, 'Partial');
  it.each([
    ['200', { amount: 200 }],
    ['700.01', { amount: 700.01 }],
    ['700.02', 'Amount Exceeds Bill Due'],
    ['0', 'Invalid Amount'],
    ['', 'Invalid Amount'],
  ])('%j gives %j', (text, expected) => {
    const got = checkPayment(text, dueOf(p));
    expect(typeof expected === 'string' ? (got as { title: string }).title : got).toEqual(expected);
  });

  it('caps the paid amount at the total and is "Paid" when it reaches it', () => {
    expect(afterPayment(p, 200)).toEqual({ paid: 500, status: 'Partial' });
    expect(afterPayment(p, 700)).toEqual({ paid: 1000, status: 'Paid' });
    expect(afterPayment(p, 700.01)).toEqual({ paid: 1000, status: 'Paid' });
    // A total with float residue is reached by its amount in paise.
    expect(afterPayment(purchase(100.10000000000001, 0, 'Unpaid'), 100.1)).toEqual({ paid: 100.1, status: 'Paid' });
    expect(allocateLumpSum([purchase(100.10000000000001, 0, 'Unpaid', 1)], 100.1).allocations[0]).toMatchObject({ paid: 100.1, status: 'Paid' });
  });

  it('refuses a settlement amount that is not above 0, with no upper limit', () => {
    expect(checkSettlement('-1')).toMatchObject({ title: 'Invalid Amount' });
    expect(checkSettlement('2000.005')).toEqual({ amount: 2000.01 });
  });
});

describe('lump-sum allocation', () => {
  it('1,500 over dues of 1,000 (older) and 800 (newer): Paid, then Partial with 500', () => {
    const got = allocateLumpSum([purchase(1000, 0, 'Unpaid', 1), purchase(800, null, 'Unpaid', 2)], 1500);
    expect(got.allocations.map(({ id, readPaid, paid, status, applied }) => ({ id, readPaid, paid, status, applied }))).toEqual([
      { id: 1, readPaid: 0, paid: 1000, status: 'Paid', applied: 1000 },
      { id: 2, readPaid: 0, paid: 500, status: 'Partial', applied: 500 },
    ]);
    expect(got.remaining).toBe(0);
  });

  it('skips purchases with nothing due, stops when the sum is spent and keeps the rest as advance', () => {
    const got = allocateLumpSum([purchase(500, 500, 'Partial', 1), purchase(1000, 400, 'Partial', 2), purchase(300, 0, 'Unpaid', 3)], 2000);
    expect(got.allocations.map((a) => [a.id, a.readPaid, a.paid, a.status])).toEqual([
      [2, 400, 1000, 'Paid'],
      [3, 0, 300, 'Paid'],
    ]);
    expect(got.remaining).toBe(1100);
    expect(allocateLumpSum([purchase(1000, 0, 'Unpaid', 1), purchase(1000, 0, 'Unpaid', 2)], 600).allocations).toHaveLength(1);
  });
});
