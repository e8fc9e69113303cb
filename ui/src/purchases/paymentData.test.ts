import { describe, expect, it } from 'vitest';
import { INSERT_EXPENSE, LOWER_VENDOR_BALANCE, PAY_PURCHASE, SETTLE_PURCHASE_FULLY, fullSettleSteps, paymentSteps, settlementSteps, type When } from './paymentData';
import type { PurchaseRow } from './paymentRules';

const WHEN: When = { today: '2026-07-01', now: '2026-07-01T04:45:30.250Z' };
const vendor = { id: 4, name: 'Ravi Traders' };
const purchase = (id: number, total: number, paid: unknown, status = 'Partial'): PurchaseRow => ({
  id,
  purchase_number: `PUR-202607000${id}`,
  vendor_invoice_no: id === 1 ? 'INV-981' : null,
  total,
  paid_amount: paid,
  payment_status: status,
});

describe('paying one purchase', () => {
  it('200 on 1,000 with 300 paid: paid 500 guarded on the 300 read, balance −200, one expense', () => {
    const steps = paymentSteps({ purchase: purchase(1, 1000, 300), vendor, amount: 200, mode: 'UPI', reference: ' ', recordExpense: true }, WHEN);
    expect(steps.map((s) => s.query)).toEqual([PAY_PURCHASE, LOWER_VENDOR_BALANCE, INSERT_EXPENSE, steps[3].query]);
    expect(steps[0]).toMatchObject({ values: [500, 'Partial', 1, 300], assertMinChanges: 1 });
    expect(steps[1].values).toEqual([200, 4]);
    expect(steps[2].values).toEqual(['Vendor Payment', 'Purchase Settlement #PUR-2026070001 - Supplier Bill: INV-981 (Ravi Traders)', 200, 'UPI', 'PUR-2026070001', '2026-07-01', WHEN.now]);
    expect(steps[3].values).toEqual(['Vendor Payment Settled', 'Settled ₹200.00 for PUR-2026070001 to Ravi Traders (Partial) via UPI', WHEN.now]);
  });

  it('the due plus a paisa caps the paid amount but lowers the balance by the amount typed; no expense when unticked', () => {
    const steps = paymentSteps({ purchase: purchase(2, 1000, null, 'Unpaid'), vendor, amount: 1000.01, mode: 'Cash', reference: 'UTR 1', recordExpense: false }, WHEN);
    expect(steps.map((s) => s.values?.slice(0, 2))).toEqual([[1000, 'Paid'], [1000.01, 4], ['Vendor Payment Settled', 'Settled ₹1000.01 for PUR-2026070002 to Ravi Traders (Paid) via Cash']]);
    expect(steps[0].values?.[3]).toBe(0);
  });
});

describe('full settle', () => {
  it('pays the rest by bank transfer, or only sets the status when the stored paid amount already equals the total', () => {
    const open = fullSettleSteps(purchase(1, 1000, 300), vendor, WHEN);
    expect(open.map((s) => s.query).slice(0, 3)).toEqual([SETTLE_PURCHASE_FULLY, LOWER_VENDOR_BALANCE, INSERT_EXPENSE]);
    expect(open[0].values).toEqual([1000, 1, 300]);
    expect(open[2].values).toEqual(['Vendor Payment', 'Full Settlement for Purchase #PUR-2026070001 (Ravi Traders)', 700, 'Bank Transfer', 'PUR-2026070001', '2026-07-01', WHEN.now]);
    const paidUp = fullSettleSteps(purchase(1, 1000, 1000), vendor, WHEN);
    expect(paidUp.map((s) => s.values?.[0])).toEqual([1000, 'Vendor Purchase Fully Paid']);
    expect(paidUp[1].values?.[1]).toBe('Marked PUR-2026070001 as fully paid (₹1000.00) for Ravi Traders');
  });
});

describe('settling the balance', () => {
  it('1,500 over 1,000 and 800: the balance first, then each purchase guarded on the paid amount read, oldest first', () => {
    const steps = settlementSteps({ vendor, amount: 1500, mode: 'Bank Transfer', reference: '', recordExpense: true, unpaid: [purchase(1, 1000, 0, 'Unpaid'), purchase(2, 800, null, 'Unpaid')] }, WHEN);
    expect(steps[0]).toMatchObject({ query: LOWER_VENDOR_BALANCE, values: [1500, 4], assertMinChanges: 1, assertError: 'Vendor account not found.' });
    expect(steps.slice(1, 3).map((s) => [s.query, s.values, s.assertError])).toEqual([
      [PAY_PURCHASE, [1000, 'Paid', 1, 0], 'Purchase #PUR-2026070001 changed concurrently. Please refresh and retry.'],
      [PAY_PURCHASE, [500, 'Partial', 2, 0], 'Purchase #PUR-2026070002 changed concurrently. Please refresh and retry.'],
    ]);
    expect(steps[3].values).toEqual(['Vendor Payment', 'Vendor Balance Settlement - Ravi Traders', 1500, 'Bank Transfer', 'Lump-sum Vendor Settlement', '2026-07-01', WHEN.now]);
    expect(steps[4].values?.[1]).toBe('Settled ₹1500.00 against balance for Ravi Traders via Bank Transfer');
  });

  it('without auto-settle or the expense box: the balance and the activity only', () => {
    const steps = settlementSteps({ vendor, amount: 2000, mode: 'Cash', reference: 'Cheque 11', recordExpense: false, unpaid: null }, WHEN);
    expect(steps.map((s) => s.values?.[0])).toEqual([2000, 'Vendor Balance Settled']);
  });
});
