import { afterEach, describe, expect, it } from 'vitest';
import { openMemoryDb, type MemoryDb } from '../shell/testing/memoryDb';
import { recordPayment, settleBalance, settleFully, type When } from './paymentData';
import type { PurchaseRow } from './paymentRules';

const WHEN: When = { today: '2026-07-01', now: '2026-07-01T04:45:30.250Z' };
const vendor = { id: 4, name: 'Ravi Traders' };
type Purchase = readonly [total: number, paid: number | null, status: string];

let memory: MemoryDb;
afterEach(() => memory?.close());

/** A vendor owed `balance` and its purchases, numbered PUR-2026070001 on, oldest first. */
async function shop(balance: number, purchases: readonly Purchase[]): Promise<void> {
  memory = await openMemoryDb();
  memory.run(`INSERT INTO vendors (id, name, balance) VALUES (4, 'Ravi Traders', ${balance})`);
  purchases.forEach(([total, paid, status], i) =>
    memory.rows(
      "INSERT INTO purchases (purchase_number, vendor_id, vendor_invoice_no, subtotal, tax_total, total, paid_amount, payment_status, created_at) VALUES (?, 4, ?, ?, 0, ?, ?, ?, '2026-06-01T10:00:00.000Z')",
      [`PUR-202607000${i + 1}`, i === 0 ? 'INV-981' : null, total, total, paid, status],
    ),
  );
}
/** The purchase as the screen holds it. */
const purchase = (id: number) => memory.rows<PurchaseRow>('SELECT * FROM purchases WHERE id = ?', [id])[0];
const purchases = () => memory.rows<{ paid_amount: number | null; payment_status: string }>('SELECT paid_amount, payment_status FROM purchases ORDER BY id').map((p) => [p.paid_amount, p.payment_status]);
const balance = () => memory.rows<{ balance: number }>('SELECT balance FROM vendors WHERE id = 4')[0].balance;
const expenses = () => memory.rows('SELECT category, description, amount, payment_mode, reference, expense_date, created_at FROM expenses ORDER BY id');
const activity = () => memory.rows<{ action: string; details: string }>('SELECT action, details FROM activity_logs ORDER BY id').map((a) => [a.action, a.details]);
/** Another counter's write just before the transaction's first step. */
const meanwhile = (sql: string) => memory.beforeStep((_step, index) => index === 0 && memory.run(sql));
/** Everything a refused payment must leave as it found it. */
const state = () => [purchases(), balance(), expenses(), activity()];

describe('paying one purchase', () => {
  it('200 on 1,000 with 300 paid: paid 500, balance lowered by 200, one expense and the activity', async () => {
    await shop(1500, [[1000, 300, 'Partial']]);
    await recordPayment(memory, { purchase: purchase(1), vendor, amount: 200, mode: 'UPI', reference: ' ', recordExpense: true }, WHEN);
    expect(purchases()).toEqual([[500, 'Partial']]);
    expect(balance()).toBe(1300);
    expect(expenses()).toEqual([
      { category: 'Vendor Payment', description: 'Purchase Settlement #PUR-2026070001 - Supplier Bill: INV-981 (Ravi Traders)', amount: 200, payment_mode: 'UPI', reference: 'PUR-2026070001', expense_date: '2026-07-01', created_at: WHEN.now },
    ]);
    expect(activity()).toEqual([['Vendor Payment Settled', 'Settled ₹200.00 for PUR-2026070001 to Ravi Traders (Partial) via UPI']]);
  });

  it('the due plus a paisa caps the paid amount but lowers the balance by the amount typed; no expense when unticked', async () => {
    await shop(1000, [[1000, null, 'Unpaid']]);
    await recordPayment(memory, { purchase: purchase(1), vendor, amount: 1000.01, mode: 'Cash', reference: 'UTR 1', recordExpense: false }, WHEN);
    expect(purchases()).toEqual([[1000, 'Paid']]);
    expect(balance()).toBeCloseTo(-0.01, 6);
    expect(expenses()).toEqual([]);
    expect(activity()).toEqual([['Vendor Payment Settled', 'Settled ₹1000.01 for PUR-2026070001 to Ravi Traders (Paid) via Cash']]);
  });

  it.each([
    ['another counter paid part of it since it was read', 'UPDATE purchases SET paid_amount = 350'],
    ['another counter settled it since it was read', "UPDATE purchases SET payment_status = 'Paid'"],
  ])('refused whole when %s', async (_, elsewhere) => {
    await shop(1500, [[1000, 300, 'Partial']]);
    const held = purchase(1);
    meanwhile(elsewhere);
    await expect(recordPayment(memory, { purchase: held, vendor, amount: 200, mode: 'UPI', reference: '', recordExpense: true }, WHEN)).rejects.toBe(
      'Purchase #PUR-2026070001 is already fully paid or changed concurrently. Please refresh and retry.',
    );
    memory.beforeStep(null);
    // Rolled back whole, the other counter's write with it (it ran on this connection).
    expect(state()).toEqual([[[300, 'Partial']], 1500, [], []]);
  });
});

describe('full settle', () => {
  it('pays the rest by bank transfer', async () => {
    await shop(1000, [[1000, 300, 'Partial']]);
    await settleFully(memory, purchase(1), vendor, WHEN);
    expect([purchases(), balance()]).toEqual([[[1000, 'Paid']], 300]);
    expect(expenses()).toEqual([expect.objectContaining({ description: 'Full Settlement for Purchase #PUR-2026070001 (Ravi Traders)', amount: 700, payment_mode: 'Bank Transfer', reference: 'PUR-2026070001' })]);
    expect(activity()).toEqual([['Vendor Purchase Fully Paid', 'Marked PUR-2026070001 as fully paid (₹1000.00) for Ravi Traders']]);
  });

  it('only sets the status when the stored paid amount already equals the total', async () => {
    await shop(0, [[1000, 1000, 'Partial']]);
    await settleFully(memory, purchase(1), vendor, WHEN);
    expect(state()).toEqual([[[1000, 'Paid']], 0, [], [['Vendor Purchase Fully Paid', 'Marked PUR-2026070001 as fully paid (₹1000.00) for Ravi Traders']]]);
  });

  it('refused when another counter paid some of it since it was read', async () => {
    await shop(1000, [[1000, 300, 'Partial']]);
    const held = purchase(1);
    memory.run('UPDATE purchases SET paid_amount = 400');
    await expect(settleFully(memory, held, vendor, WHEN)).rejects.toBe('Purchase #PUR-2026070001 is already settled or changed concurrently. Please refresh and retry.');
    expect(state()).toEqual([[[400, 'Partial']], 1000, [], []]);
  });
});

describe('settling the balance', () => {
  const lump = (amount: number, recordExpense = true) => ({ vendor, amount, mode: 'Bank Transfer', reference: '', recordExpense });

  it.each([
    ['1,500 over 1,000 and 800: the older paid, the newer in part', 1500, [[1000, 0, 'Unpaid'], [800, null, 'Unpaid']], [[1000, 'Paid'], [500, 'Partial']]],
    ['500 over 1,000 and 200: the older in part, the newer untouched', 500, [[1000, 0, 'Unpaid'], [200, 0, 'Unpaid']], [[500, 'Partial'], [0, 'Unpaid']]],
    ['400 past a purchase marked paid (with no paid amount stored): the next open one gets it', 400, [[300, null, 'Paid'], [1000, 100, 'Partial']], [[null, 'Paid'], [500, 'Partial']]],
  ] as const)('%s, oldest first', async (_, amount, stored, after) => {
    await shop(1800, stored);
    await settleBalance(memory, lump(amount), true, WHEN);
    expect(purchases()).toEqual(after);
    expect(balance()).toBe(1800 - amount);
    expect(expenses()).toEqual([
      { category: 'Vendor Payment', description: 'Vendor Balance Settlement - Ravi Traders', amount, payment_mode: 'Bank Transfer', reference: 'Lump-sum Vendor Settlement', expense_date: '2026-07-01', created_at: WHEN.now },
    ]);
    expect(activity()).toEqual([['Vendor Balance Settled', `Settled ₹${amount.toFixed(2)} against balance for Ravi Traders via Bank Transfer`]]);
  });

  it('without auto-settle or the expense box: the balance and the activity only', async () => {
    await shop(2500, [[1000, 0, 'Unpaid']]);
    await settleBalance(memory, lump(2000, false), false, WHEN);
    expect(state()).toEqual([[[0, 'Unpaid']], 500, [], [['Vendor Balance Settled', 'Settled ₹2000.00 against balance for Ravi Traders via Bank Transfer']]]);
  });

  it.each([
    ['a purchase paid by another counter between the read and the write', 'UPDATE purchases SET paid_amount = 50 WHERE id = 1', 'Purchase #PUR-2026070001 changed concurrently. Please refresh and retry.'],
    ['the vendor deleted', 'DELETE FROM vendors', 'Vendor account not found.'],
  ])('refused whole: %s', async (_, elsewhere, text) => {
    await shop(1200, [[1000, 0, 'Unpaid'], [200, 0, 'Unpaid']]);
    meanwhile(elsewhere);
    await expect(settleBalance(memory, lump(500), true, WHEN)).rejects.toBe(text);
    memory.beforeStep(null);
    // Rolled back whole, the other write with it.
    expect(state()).toEqual([[[0, 'Unpaid'], [0, 'Unpaid']], 1200, [], []]);
  });
});
