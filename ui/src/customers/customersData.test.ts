import { afterEach, describe, expect, it } from 'vitest';
import { allocatePaymentFifo, reversePaymentNewestFirst } from '../billing';
import { openMemoryDb, type MemoryDb } from '../shell/testing/memoryDb';
import { balanceLedgerRow, type CustomerValues } from './customerRules';
import {
  addLedgerEntry,
  deleteCustomerSteps,
  deleteLedgerEntry,
  editCustomerSteps,
  entryDeleteSteps,
  entrySteps,
  newCustomerSteps,
  type LedgerRow,
} from './customersData';

const ctx = { user: 'Asha', now: '2026-06-10T05:30:00.000Z' };
const values = (balance: number): CustomerValues => ({ name: 'Ravi', email: '', phone: '98200', gstin: '', state: 'Goa', address: '', balance });

describe('customer saves', () => {
  it('a new customer with an opening advance: the insert and its PAYMENT row on the saved id', () => {
    const steps = newCustomerSteps(values(-250), balanceLedgerRow(-250), ctx);
    expect(steps.map((s) => [s.saveLastIdAs ?? null, s.values])).toEqual([
      ['custId', ['Ravi', '', '98200', '', 'Goa', '', -250]],
      [null, ['PAYMENT', 250, 'Opening Balance', ctx.now, 'Asha', null, '$ref:custId']],
    ]);
  });

  it('an edit writes only while the stored balance is still the one the form opened with', () => {
    const [update, ledger] = editCustomerSteps(4, 500, values(200), balanceLedgerRow(200, { balance: 500 }), ctx);
    expect(update.query).toMatch(/WHERE id=\? AND ROUND\(COALESCE\(balance, 0\) \* 100\) = \?$/);
    expect(update.values?.slice(-3)).toEqual([200, 4, 50000]);
    expect(update).toMatchObject({ assertMinChanges: 1, assertError: expect.stringContaining('"Ravi"') });
    expect(ledger.values).toEqual(['PAYMENT', 300, 'Balance Adjustment', ctx.now, 'Asha', null, 4]);
    expect(editCustomerSteps(4, 500, values(500), null, ctx)).toHaveLength(1);
  });

});

describe('a customer delete against the database', () => {
  let memory: MemoryDb;
  afterEach(() => memory?.close());
  const customers = () => memory.rows('SELECT id FROM customers');
  const logged = () => memory.rows('SELECT details FROM activity_logs');

  it('removes a customer nothing holds, and logs it', async () => {
    memory = await openMemoryDb();
    memory.run("INSERT INTO customers (id, name, balance) VALUES (9, 'Anu', 0.004)");
    await memory.executeTransaction(deleteCustomerSteps(9, 'Anu', ctx));
    expect([customers(), logged()]).toEqual([[], [{ details: 'Anu (#9) deleted by Asha' }]]);
  });

  it.each([
    ['deleted it first', 'DELETE FROM customers WHERE id = 9', 'Customer "Anu" was already deleted.'],
    [
      'saved a credit bill for them',
      "INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, total, status) VALUES ('INV-1', 9, 'NON_GST', 100, 0, 100, 'Unpaid'); UPDATE customers SET balance = 100 WHERE id = 9",
      'Customer "Anu" was not deleted: a bill, a ledger entry or a balance was added on another counter meanwhile.',
    ],
    ['gave them credit on the ledger', "INSERT INTO udhar_ledger (customer_id, type, amount, date) VALUES (9, 'CREDIT', 5, 'x')", 'Customer "Anu" was not deleted: a bill, a ledger entry or a balance was added on another counter meanwhile.'],
    ['left them half a paisa, which reads ₹0.01', 'UPDATE customers SET balance = 0.005 WHERE id = 9', 'Customer "Anu" was not deleted: a bill, a ledger entry or a balance was added on another counter meanwhile.'],
  ])('is refused whole when another counter %s after the checks', async (_, elsewhere, text) => {
    memory = await openMemoryDb();
    memory.run("INSERT INTO customers (id, name, balance) VALUES (9, 'Anu', 0)");
    memory.beforeTransaction(() => memory.run(elsewhere));
    await expect(memory.executeTransaction(deleteCustomerSteps(9, 'Anu', ctx))).rejects.toBe(text);
    expect(logged()).toEqual([]);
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
    expect(steps[0].values).toEqual(['PAYMENT', 1500, 'cash', ctx.now, 'Asha', '[{"invoice_id":11,"amount":1000},{"invoice_id":12,"amount":500}]', 7]);
    expect(steps[1]).toMatchObject({ values: [-1500, 7], assertMinChanges: 1, assertError: 'Customer account not found.' });
    expect(steps.slice(2, 4).map((s) => [s.values, s.assertError])).toEqual([
      [[1000, 'Paid', 11, 0], 'Invoice INV-A changed concurrently. Please refresh and retry.'],
      [[800, 'Paid', 12, 30000], 'Invoice INV-B changed concurrently. Please refresh and retry.'],
    ]);
    expect(steps[2].query).toContain("AND status = 'Unpaid' AND ROUND(COALESCE(paid_amount, 0) * 100) = ?");
    expect(steps[4].values).toEqual(['Udhar Ledger Entry', 'Ravi: PAYMENT ₹1500.00', ctx.now]);
  });

  it('credit given touches no bill', () => {
    const steps = entrySteps({ customerId: 7, customerName: 'Ravi', type: 'CREDIT', amount: 99.5, notes: '' }, [], ctx);
    expect(steps.map((s) => s.values?.[0])).toEqual(['CREDIT', 99.5, 'Udhar Ledger Entry']);
    expect(steps[0].values?.[5]).toBeNull();
  });

  it('deleting a payment reopens the bills it is given, each guarded by the paid amount read', () => {
    const paid = [
      { id: 12, invoice_number: 'INV-B', total: 800, paid_amount: 800, status: 'Paid' },
      { id: 11, invoice_number: 'INV-A', total: 1000, paid_amount: 1000, status: 'Paid' },
    ];
    const plan = reversePaymentNewestFirst(paid, 1500);
    const steps = entryDeleteSteps({ id: 31, type: 'PAYMENT', amount: 1500 }, { id: 7, name: 'Ravi' }, plan.updates, ctx);
    expect(steps[0]).toMatchObject({ values: [31], assertMinChanges: 1, assertError: 'Ledger entry was already deleted.' });
    expect(steps[1]).toMatchObject({ values: [1500, 7], assertMinChanges: 1, assertError: 'Customer account not found.' });
    expect(steps.slice(2, 4).map((s) => [s.values, s.assertError])).toEqual([
      [[0, 'Unpaid', 12, 80000], 'Invoice INV-B changed concurrently while reversing payment.'],
      [[300, 'Unpaid', 11, 100000], 'Invoice INV-A changed concurrently while reversing payment.'],
    ]);
    expect(steps[2].query).toContain("AND status != 'Cancelled' AND ROUND(COALESCE(paid_amount, 0) * 100) = ?");
    expect(steps[4].values).toEqual(['Udhar Entry Deleted', 'Ravi: reversed PAYMENT ₹1500.00', ctx.now]);
  });

  it('deleting a credit row lowers the balance', () => {
    expect(entryDeleteSteps({ id: 1, type: 'credit', amount: 40 }, { id: 7, name: 'Ravi' }, [], ctx)[1].values).toEqual([-40, 7]);
  });
});

describe('credit payments against the database', () => {
  type Bill = [number: string, total: number, paid: number, status: string, method: string | null];
  let memory: MemoryDb;
  afterEach(() => memory?.close());

  async function shop(balance: number, bills: readonly Bill[]): Promise<void> {
    memory = await openMemoryDb();
    memory.run(`INSERT INTO customers (id, name, balance) VALUES (7, 'Ravi', ${balance})`);
    for (const [number, total, paid, status, method] of bills) {
      const values = [number, total, total, paid, status, method];
      memory.rows(
        "INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, total, paid_amount, status, payment_method) VALUES (?, 7, 'NON_GST', ?, 0, ?, ?, ?, ?)",
        values,
      );
    }
  }
  const pay = (amount: number) =>
    addLedgerEntry({ customerId: 7, customerName: 'Ravi', type: 'PAYMENT', amount, notes: '' }, ctx, memory);
  /** The entry as the screen holds it: read before anything else happens. */
  const entry = (id: number) => memory.rows<LedgerRow>('SELECT * FROM udhar_ledger WHERE id = ?', [id])[0];
  const remove = (row: LedgerRow) => deleteLedgerEntry(row, { id: 7, name: 'Ravi' }, ctx, memory);
  const bills = () => memory.rows<{ paid_amount: number; status: string }>('SELECT paid_amount, status FROM invoices ORDER BY id').map((b) => [b.paid_amount, b.status]);
  const balance = () => memory.rows<{ balance: number }>('SELECT balance FROM customers WHERE id = 7')[0].balance;
  const legacyPayment = (amount: number, notes: string) =>
    memory.run(`INSERT INTO udhar_ledger (customer_id, type, amount, notes, date) VALUES (7, 'PAYMENT', ${amount}, '${notes}', '2026-06-01')`);

  it('a payment settles the oldest bill first and records what it put on which bill', async () => {
    await shop(1500, [['INV-A', 1000, 0, 'Unpaid', 'Credit'], ['INV-B', 800, 300, 'Unpaid', 'Credit']]);
    await pay(600);
    expect(bills()).toEqual([[600, 'Unpaid'], [300, 'Unpaid']]);
    expect(balance()).toBe(900);
    expect(entry(1).settled_bills).toBe('[{"invoice_id":1,"amount":600}]');
  });

  // ₹300 pays INV-A in full and ₹100 of INV-B; ₹700 clears INV-B and leaves ₹200 as an advance.
  const twoBills: Bill[] = [['INV-A', 200, 0, 'Unpaid', 'Credit'], ['INV-B', 600, 0, 'Unpaid', 'Credit']];
  it.each([
    ['the later: the earlier one\'s settlement stands', 2, [[200, 'Paid'], [100, 'Unpaid']], 500],
    ['the earlier: only its own part comes off', 1, [[0, 'Unpaid'], [500, 'Unpaid']], 100],
  ])('of two payments, deleting %s', async (_, deleted, after, balanceAfter) => {
    await shop(800, twoBills);
    await pay(300);
    await pay(700);
    expect(bills()).toEqual([[200, 'Paid'], [600, 'Paid']]);
    expect(balance()).toBe(-200);
    await remove(entry(deleted));
    expect(bills()).toEqual(after);
    expect(balance()).toBe(balanceAfter);
  });

  it.each([
    ['a payment that settled no bill', () => pay(250)],
    ['a payment from before records that set the balance in the customer dialog', async () => legacyPayment(250, 'Balance Adjustment')],
  ])('deleting %s gives nothing back to the bills', async (_, made) => {
    await shop(0, [['INV-C', 500, 500, 'Paid', 'Cash'], ['INV-D', 300, 300, 'Paid', 'Credit']]);
    await made();
    const before = balance();
    await remove(entry(1));
    expect(bills()).toEqual([[500, 'Paid'], [300, 'Paid']]);
    expect(balance()).toBe(before + 250);
  });

  it('a payment from before records is taken back newest first, never from a bill the counter took in full', async () => {
    await shop(0, [['INV-A', 400, 400, 'Paid', 'Credit'], ['INV-B', 300, 300, 'Paid', 'Credit'], ['INV-C', 500, 500, 'Paid', 'Cash']]);
    legacyPayment(500, '');
    await remove(entry(1));
    expect(bills()).toEqual([[200, 'Unpaid'], [0, 'Unpaid'], [500, 'Paid']]);
    expect(balance()).toBe(500);
  });

  // A credit bill paid ₹100 by the payment, a cash bill paid at the counter, and another customer's bill.
  const counterAndCredit: Bill[] = [['INV-A', 100, 100, 'Paid', 'Credit'], ['INV-K', 500, 500, 'Paid', 'Cash']];
  it.each([
    ['a bill of another customer', 3],
    ['a bill that no longer exists', 99],
    ['a bill paid at the counter', 2],
  ])('a record naming %s takes back from this customer\'s credit bills instead: the balance equals the open bills', async (_, named) => {
    await shop(0, counterAndCredit);
    memory.run("INSERT INTO customers (id, name, balance) VALUES (8, 'Other', 0)");
    memory.run("INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, total, paid_amount, status, payment_method) VALUES ('INV-X', 8, 'NON_GST', 100, 0, 100, 100, 'Paid', 'Credit')");
    memory.run(`INSERT INTO udhar_ledger (customer_id, type, amount, notes, date, settled_bills) VALUES (7, 'PAYMENT', 100, '', '2026-06-01', '[{"invoice_id":${named},"amount":100}]')`);
    await remove(entry(1));
    expect(memory.rows('SELECT invoice_number, paid_amount, status FROM invoices ORDER BY id').map((b) => Object.values(b))).toEqual([
      ['INV-A', 0, 'Unpaid'],
      ['INV-K', 500, 'Paid'],
      ['INV-X', 100, 'Paid'],
    ]);
    expect(balance()).toBe(100);
  });

  it('a cash bill marked unpaid in the register and paid by a payment is the one its delete reopens', async () => {
    await shop(500, [['INV-A', 300, 300, 'Paid', 'Credit'], ['INV-K', 500, 0, 'Unpaid', 'Cash']]);
    memory.run("INSERT INTO udhar_ledger (customer_id, type, amount, notes, date) VALUES (7, 'CREDIT', 500, 'Marked Unpaid: Bill #INV-K', '2026-06-01')");
    await pay(500);
    expect(bills()).toEqual([[300, 'Paid'], [500, 'Paid']]);
    await remove(entry(2));
    expect(bills()).toEqual([[300, 'Paid'], [0, 'Unpaid']]);
    expect(balance()).toBe(500);
  });

  it('a bill whose stored paid amount is not whole paise (33.333, as a JSON restore can leave) takes a payment and gives it back', async () => {
    await shop(66.667, [['INV-A', 100, 33.333, 'Unpaid', 'Credit']]);
    await pay(66.67);
    expect(bills()).toEqual([[100, 'Paid']]);
    await remove(entry(1));
    expect(bills()).toEqual([[33.33, 'Unpaid']]);
  });

  it('a bill holding more paid than its total gives a deleted payment back, guarded on what it holds', async () => {
    await shop(0, [['INV-A', 500, 600, 'Paid', 'Credit']]);
    legacyPayment(100, '');
    await remove(entry(1));
    expect(bills()).toEqual([[400, 'Unpaid']]);
    expect(balance()).toBe(100);
  });

  it('a bill cancelled since the payment gives nothing back; the balance still takes the payment back', async () => {
    await shop(500, [['INV-A', 500, 0, 'Unpaid', 'Credit']]);
    await pay(500);
    memory.run("UPDATE invoices SET status = 'Cancelled', paid_amount = 0");
    await remove(entry(1));
    expect(bills()).toEqual([[0, 'Cancelled']]);
    expect(balance()).toBe(500);
  });

  it.each([
    ['the entry deleted elsewhere moves no balance', 'DELETE FROM udhar_ledger', 'Ledger entry was already deleted.'],
    ['the customer gone', 'DELETE FROM customers', 'Customer account not found.'],
    ['a bill paid meanwhile', 'UPDATE invoices SET paid_amount = 450', 'Invoice INV-A changed concurrently while reversing payment.'],
  ])('a delete refused as a whole: %s', async (_, elsewhere, text) => {
    await shop(1000, [['INV-A', 1000, 0, 'Unpaid', 'Credit']]);
    await pay(400);
    const row = entry(1);
    memory.beforeStep((_step, index) => index === 0 && memory.run(elsewhere));
    await expect(remove(row)).rejects.toBe(text);
    // Rolled back whole (the other write too, as it ran on this connection).
    expect([balance(), bills(), entry(1)?.id, memory.rows('SELECT COUNT(*) AS n FROM activity_logs')]).toEqual([600, [[400, 'Unpaid']], 1, [{ n: 1 }]]);
  });
});
