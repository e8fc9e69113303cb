import { afterEach, describe, expect, it, vi } from 'vitest';
import { openMemoryDb, type MemoryDb } from '../../shell/testing/memoryDb';
import { normalizeInvoiceRows } from './invoiceRows';
import { createRegisterActions, type RegisterActionDeps } from './registerActions';

const [bill] = normalizeInvoiceRows(
  [{ id: 4, invoice_number: 'BILL-1', type: 'NON_GST', status: 'Unpaid', customer_id: 2, total: 1000, paid_amount: 400 }],
  [],
  { gstin: '', state: '' },
);

function setup(reRead: Record<string, unknown>[] = [{ status: 'Unpaid', customer_id: 2, total: 1000, paid_amount: 400 }], role = 'Owner') {
  let release: () => void = () => undefined;
  const select = vi.fn(async (query: string) => (query.startsWith('SELECT status') ? reRead : []));
  const deps = {
    db: {
      select: <T,>(query: string) => select(query) as Promise<T[]>,
      executeTransaction: vi.fn(() => new Promise<never>((_, reject) => (release = () => reject('Transaction step failed: disk I/O error')))),
    },
    notify: vi.fn(),
    confirm: vi.fn(async () => true),
    error: vi.fn(async () => undefined),
    user: () => ({ name: 'Asha', role }),
    reload: vi.fn(async () => undefined),
    setRunning: vi.fn(),
    now: () => '2026-09-05T05:00:00.000Z',
  } satisfies RegisterActionDeps;
  return { deps, select, actions: createRegisterActions(deps), release: () => release() };
}

describe('register actions', () => {
  it('runs one action at a time and shows the host error text of a failed one', async () => {
    const { deps, actions, release } = setup();
    const first = actions.cancelInvoice(bill);
    await vi.waitFor(() => expect(deps.db.executeTransaction).toHaveBeenCalledTimes(1));
    expect(await actions.markPaymentStatus(bill)).toBe('stopped');
    expect(await actions.deleteInvoice(bill)).toBe('stopped');
    release();
    expect(await first).toBe('failed');
    expect(deps.db.executeTransaction).toHaveBeenCalledTimes(1);
    expect(deps.notify).toHaveBeenCalledWith('error', 'Transaction step failed: disk I/O error');
    expect(deps.setRunning.mock.calls).toEqual([[4], [null]]);
  });

  it('refuses an Accountant before anything is read', async () => {
    const { deps, select, actions } = setup(undefined, 'Accountant');
    expect(await actions.markPaymentStatus(bill)).toBe('stopped');
    expect(deps.notify).toHaveBeenCalledWith('error', 'Accountants have read-only access.');
    expect(await actions.cancelInvoice(bill)).toBe('stopped');
    expect(select).not.toHaveBeenCalled();
  });

  it('counts a delete of a document already gone as done, without writing', async () => {
    const { deps, actions } = setup([]);
    expect(await actions.deleteInvoice(bill)).toBe('done');
    expect(deps.db.executeTransaction).not.toHaveBeenCalled();
    expect(deps.reload).toHaveBeenCalled();
  });

  it('stops a cancel that the user declines, and a cancel of a document cancelled meanwhile', async () => {
    const declined = setup();
    declined.deps.confirm.mockResolvedValue(false);
    expect(await declined.actions.cancelInvoice(bill)).toBe('stopped');
    expect(declined.select).not.toHaveBeenCalled();

    const raced = setup([{ status: 'Cancelled', customer_id: 2, total: 1000, paid_amount: 0 }]);
    expect(await raced.actions.cancelInvoice(bill)).toBe('stopped');
    expect(raced.deps.notify).toHaveBeenCalledWith('info', 'Invoice BILL-1 is already cancelled.');
    expect(raced.deps.db.executeTransaction).not.toHaveBeenCalled();
  });
});

describe('register actions against the business database', () => {
  const NOW = '2026-09-05T05:00:00.000Z';
  let memory: MemoryDb;
  afterEach(() => memory?.close());

  /**
   * Customer 3 owing `balance`; a kettle (stock 8, cost 40) and a repair
   * service; bill 7 of ₹1,000: the kettle on two lines (2 and 3), the
   * service, and a line of a product since deleted.
   */
  async function shop(status: string, paid: number | null, balance: number, type = 'NON_GST'): Promise<void> {
    memory = await openMemoryDb();
    memory.run(`
      INSERT INTO customers (id, name, balance) VALUES (3, 'Ravi', ${balance});
      INSERT INTO products (id, name, purchase_price, selling_price, stock, is_service) VALUES (1, 'Kettle', 40, 60, 8, 0), (2, 'Repair', 0, 100, 0, 1);
      INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, cost_price, total)
        VALUES (7, 1, 'Kettle', 2, 60, 40, 120), (7, 2, 'Repair', 1, 100, 0, 100), (7, 1, 'Kettle', 3, 60, 40, 180), (7, 9, 'Gone', 1, 600, 0, 600);
    `);
    memory.rows(
      "INSERT INTO invoices (id, invoice_number, customer_id, type, subtotal, tax_total, total, paid_amount, status, payment_method) VALUES (7, 'INV-2026090007', 3, ?, 1000, 0, 1000, ?, ?, 'Credit')",
      [type, paid, status],
    );
  }
  /** The bill as the register holds it, read before anything else happens. */
  const held = () => normalizeInvoiceRows(memory.rows('SELECT * FROM invoices WHERE id = 7'), [], { gstin: '', state: '' })[0];
  const notices: string[] = [];
  const actions = () => {
    notices.length = 0;
    return createRegisterActions({
      db: memory,
      notify: (type, message) => void notices.push(`${type}: ${message}`),
      confirm: async () => true,
      error: async (message) => void notices.push(`error: ${message}`),
      user: () => ({ name: 'Asha', role: 'Owner' }),
      reload: async () => undefined,
      setRunning: () => undefined,
      now: () => NOW,
    });
  };
  const bill = () => memory.rows('SELECT status, paid_amount FROM invoices WHERE id = 7');
  const balance = () => memory.rows<{ balance: number }>('SELECT balance FROM customers WHERE id = 3')[0].balance;
  const ledger = () => memory.rows('SELECT type, amount, notes, settled_bills FROM udhar_ledger ORDER BY id');
  const stock = () => memory.rows<{ stock: number }>('SELECT stock FROM products WHERE id = 1')[0].stock;
  const journal = () => memory.rows('SELECT product_id, movement_type, quantity, previous_stock, new_stock, unit_cost, reference_id, reason FROM stock_movements ORDER BY id');
  const lines = () => memory.rows<{ n: number }>('SELECT COUNT(*) AS n FROM invoice_items WHERE invoice_id = 7')[0].n;
  const activity = () => memory.rows<{ action: string }>('SELECT action FROM activity_logs ORDER BY id').map((a) => a.action);
  /** Everything a refused action must leave as it found it. */
  const state = () => ({ bill: bill(), balance: balance(), ledger: ledger(), stock: stock(), journal: journal(), lines: lines(), activity: activity() });

  it('marking a part-paid credit bill paid takes the rest off the balance, with a payment that names the bill', async () => {
    await shop('Unpaid', 400, 600);
    expect(await actions().markPaymentStatus(held())).toBe('done');
    expect([bill(), balance()]).toEqual([[{ status: 'Paid', paid_amount: 1000 }], 0]);
    expect(ledger()).toEqual([
      { type: 'PAYMENT', amount: 600, notes: 'Remaining balance payment for Bill #INV-2026090007', settled_bills: '[{"invoice_id":7,"amount":600}]' },
    ]);
  });

  it('marking a paid bill unpaid puts its whole total back on the balance', async () => {
    await shop('Paid', 1000, 0);
    expect(await actions().markPaymentStatus(held())).toBe('done');
    expect([bill(), balance()]).toEqual([[{ status: 'Unpaid', paid_amount: 0 }], 1000]);
    expect(ledger()).toEqual([{ type: 'CREDIT', amount: 1000, notes: 'Marked Unpaid: Bill #INV-2026090007', settled_bills: null }]);
  });

  it('a cancel gives each goods line its stock back from the stock as it is then, clears the due and records the part paid as a refund', async () => {
    await shop('Unpaid', 400, 600);
    // Another counter sells a kettle after the lines were read.
    memory.beforeTransaction(() => memory.run('UPDATE products SET stock = stock - 1 WHERE id = 1'));
    expect(await actions().cancelInvoice(held())).toBe('done');
    expect(stock()).toBe(12);
    const restored = { product_id: 1, movement_type: 'SALE_CANCEL', unit_cost: 40, reference_id: 'INV-2026090007', reason: 'Bill #INV-2026090007 Cancelled' };
    expect(journal()).toEqual([
      { ...restored, quantity: 2, previous_stock: 7, new_stock: 9 },
      { ...restored, quantity: 3, previous_stock: 9, new_stock: 12 },
    ]);
    expect([bill(), balance()]).toEqual([[{ status: 'Cancelled', paid_amount: 0 }], 0]);
    expect(ledger()).toEqual([
      { type: 'SALE_CANCEL', amount: 600, notes: 'Cancelled/Voided Bill #INV-2026090007', settled_bills: null },
      { type: 'PAYMENT_REVERSAL', amount: 400, notes: 'Cash refund for Cancelled Bill #INV-2026090007', settled_bills: null },
    ]);
    expect(activity()).toEqual(['Invoice Cancelled']);
  });

  it('a delete of an open credit bill gives its stock and credit back and removes it with its lines', async () => {
    await shop('Unpaid', 0, 1000);
    expect(await actions().deleteInvoice(held())).toBe('done');
    expect(state()).toMatchObject({ bill: [], lines: 0, stock: 13, balance: 0, activity: ['Invoice Deleted'] });
    expect(ledger()).toEqual([{ type: 'SALE_CANCEL', amount: 1000, notes: 'Deleted Bill #INV-2026090007', settled_bills: null }]);
    expect(journal()).toHaveLength(2);
  });

  it('a delete of a cancelled bill moves neither stock nor credit', async () => {
    await shop('Cancelled', 0, 0);
    expect(await actions().deleteInvoice(held())).toBe('done');
    expect(state()).toEqual({ bill: [], balance: 0, ledger: [], stock: 8, journal: [], lines: 0, activity: ['Invoice Deleted'] });
  });

  describe('a bill whose customer was deleted', () => {
    const noCustomer = () => ({ ledger: ledger(), customers: memory.rows('SELECT id FROM customers') });
    it.each([
      ['marked paid is paid, with no payment row for nobody', 'markPaymentStatus', 'Unpaid', 400, [{ status: 'Paid', paid_amount: 1000 }]],
      ['cancelled is cancelled, with no cancellation or refund row', 'cancelInvoice', 'Unpaid', 400, [{ status: 'Cancelled', paid_amount: 0 }]],
      ['deleted is gone, with no cancellation or refund row', 'deleteInvoice', 'Unpaid', 400, []],
    ] as const)('%s', async (_, action, status, paid, after) => {
      await shop(status, paid, 600);
      memory.run('DELETE FROM customers WHERE id = 3');
      expect(await actions()[action](held())).toBe('done');
      expect(bill()).toEqual(after);
      expect(noCustomer()).toEqual({ ledger: [], customers: [] });
    });

    it('is not put back on credit: marking it unpaid is refused whole', async () => {
      await shop('Paid', 1000, 0);
      memory.run('DELETE FROM customers WHERE id = 3');
      expect(await actions().markPaymentStatus(held())).toBe('failed');
      expect(notices).toContain('error: Invoice INV-2026090007 cannot be marked Unpaid: its customer account no longer exists. Link a customer or void this bill.');
      expect([bill(), noCustomer()]).toEqual([[{ status: 'Paid', paid_amount: 1000 }], { ledger: [], customers: [] }]);
    });
  });

  const elsewhere = {
    paidPart: ['UPDATE invoices SET paid_amount = 500 WHERE id = 7', { status: 'Unpaid', paid_amount: 500 }],
    markedPaid: ["UPDATE invoices SET status = 'Paid', paid_amount = 1000 WHERE id = 7", { status: 'Paid', paid_amount: 1000 }],
    cancelled: ["UPDATE invoices SET status = 'Cancelled', paid_amount = 0 WHERE id = 7", { status: 'Cancelled', paid_amount: 0 }],
  } as const;
  it.each([
    ['mark paid', 'markPaymentStatus', elsewhere.paidPart, 'error: Invoice INV-2026090007 status changed concurrently. Refreshing list.'],
    ['cancel', 'cancelInvoice', elsewhere.paidPart, 'error: Invoice INV-2026090007 is already cancelled or modified.'],
    ['cancel', 'cancelInvoice', elsewhere.cancelled, 'error: Invoice INV-2026090007 is already cancelled or modified.'],
    ['delete', 'deleteInvoice', elsewhere.markedPaid, 'error: Invoice INV-2026090007 was already deleted.'],
  ] as const)('a %s after another counter changed the bill since its re-read is refused whole', async (_, action, [write, left], notice) => {
    await shop('Unpaid', 400, 600);
    memory.beforeTransaction(() => memory.run(write));
    expect(await actions()[action](held())).toBe('failed');
    expect(notices).toContain(notice);
    // Only the other counter's write is left: no stock back, no journal, no ledger row, the lines kept.
    expect(state()).toEqual({ bill: [left], balance: 600, ledger: [], stock: 8, journal: [], lines: 4, activity: [] });
  });
});
