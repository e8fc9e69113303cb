import { afterEach, describe, expect, it, vi } from 'vitest';
import { openMemoryDb, type MemoryDb } from '../../shell/testing/memoryDb';
import { computeBill, type DocumentKind } from '../rules/billing';
import type { CartLine } from './posCart';
import { normalizeProduct } from './productLookup';
import { buildSaveSteps, checkBeforeSave, customerGoneText, saveBill, type BillCustomer, type BillDraft, type PaymentMode, type SaveDatabase } from './saveBill';

// The statements exactly as the database must receive them.
const SQL = {
  invoice:
    'INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, discount, round_off, total, paid_amount, status, created_by, created_at, customer_name, customer_phone, customer_gstin, customer_state, customer_address, place_of_supply, is_interstate, payment_method) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)',
  item: 'INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, mrp, hsn, discount, discount_type, unit, tax_rate, tax_amount, total, cost_price) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)',
  guarded: 'UPDATE products SET stock = stock - ? WHERE id = ? AND COALESCE(is_service, 0) = 0 AND stock >= ?',
  floored: 'UPDATE products SET stock = MAX(0, COALESCE(stock, 0) - ?) WHERE id = ? AND COALESCE(is_service, 0) = 0',
  movement:
    "INSERT INTO stock_movements (product_id, movement_type, quantity, previous_stock, new_stock, unit_cost, reference_type, reference_id, reason, created_by, created_at) SELECT id, 'SALE', ROUND(after_sale - before_sale, 3), before_sale, after_sale, ?, 'INVOICE', ?, ?, ?, ? FROM (SELECT id, MAX(0, COALESCE(stock, 0)) AS before_sale, MAX(0, ROUND(MAX(0, COALESCE(stock, 0)) - ?, 3)) AS after_sale FROM products WHERE id = ? AND COALESCE(is_service, 0) = 0)",
  balance: 'UPDATE customers SET balance = COALESCE(balance, 0) + ? WHERE id = ?',
  ledger: 'INSERT INTO udhar_ledger (customer_id, type, amount, notes, date, created_by, settled_bills) SELECT id, ?, ?, ?, ?, ?, ? FROM customers WHERE id = ?',
  activity: 'INSERT INTO activity_logs (action, details, created_at) VALUES (?, ?, ?)',
};

const NUMBER = 'INV-2026090001';
const AT = '2026-09-05T06:30:00.000Z';

const product = (fields: Record<string, unknown>) =>
  normalizeProduct({ unit: 'PCS', purchase_price: 0, mrp: null, gst_rate: 0, stock: 10, is_service: 0, hsn: null, ...fields });

const kettle = product({ id: 11, name: 'Steel Kettle', selling_price: 1000, mrp: 1200, gst_rate: 18, purchase_price: 700, hsn: '7323', stock: 4 });
const repair = product({ id: 12, name: 'Repair Service', selling_price: 250, gst_rate: 18, is_service: 1, unit: 'JOB' });
const rice = product({ id: 13, name: 'Basmati Rice', selling_price: 120, unit: 'KG', stock: 3, purchase_price: 90 });

const line = (p: CartLine['product'], quantity: number, extra: Partial<CartLine> = {}): CartLine => ({
  product: p,
  quantity,
  price: p.selling_price,
  discount: 0,
  discountType: '₹',
  ...extra,
});

const customer7: BillCustomer = { id: 7, name: 'Ramesh Traders', phone: '9876543210', gstin: '', state: 'Maharashtra', address: 'Pune' };

function draft(lines: CartLine[], extra: Partial<BillDraft> = {}): BillDraft {
  const kind: DocumentKind = extra.kind ?? 'GST';
  return {
    kind,
    paymentMode: 'Cash',
    customer: null,
    lines,
    bill: computeBill({
      items: lines.map((l) => ({ quantity: l.quantity, unitPrice: l.price, discount: l.discount, discountType: l.discountType, gstRate: l.product.gst_rate, mrp: l.product.mrp || l.price })),
      invoiceType: kind,
      isInterState: false,
    }),
    placeOfSupply: '27',
    isInterstate: false,
    enforceStock: true,
    ...extra,
  };
}

const steps = (d: BillDraft) => buildSaveSteps({ ...d, number: NUMBER, createdBy: 'Asha Mehta', createdAt: AT });

describe('buildSaveSteps', () => {
  it('writes a walk-in cash GST bill: invoice, item, journal from the stock inside the transaction, guarded stock decrease, activity', () => {
    expect(steps(draft([line(kettle, 1)]))).toEqual([
      {
        query: SQL.invoice,
        values: [NUMBER, 0, 'GST', 1000, 180, 0, 0, 1180, 1180, 'Paid', 'Asha Mehta', AT, '', '', '', '', '', '27', 0, 'Cash'],
        saveLastIdAs: 'invoiceId',
      },
      { query: SQL.item, values: ['$ref:invoiceId', 11, 'Steel Kettle', 1, 1000, 1200, '7323', 0, '₹', 'PCS', 18, 180, 1180, 700] },
      { query: SQL.movement, values: [700, NUMBER, `Sale #${NUMBER}`, 'Asha Mehta', AT, 1, 11] },
      {
        query: SQL.guarded,
        values: [1, 11, 1],
        assertMinChanges: 1,
        assertError: 'Insufficient live stock for "Steel Kettle" (concurrent checkout detected).',
      },
      { query: SQL.activity, values: ['Invoice Created', `${NUMBER} — ₹1180.00`, AT] },
    ]);
  });

  it('writes a credit GST bill of ₹1180 as owed, raising the balance and adding one CREDIT entry', () => {
    const result = steps(draft([line(kettle, 1)], { paymentMode: 'Credit', customer: customer7 }));
    expect(result[0].values).toEqual([
      NUMBER, 7, 'GST', 1000, 180, 0, 0, 1180, 0, 'Unpaid', 'Asha Mehta', AT,
      'Ramesh Traders', '9876543210', '', 'Maharashtra', 'Pune', '27', 0, 'Credit',
    ]);
    expect(result.slice(4)).toEqual([
      { query: SQL.balance, values: [1180, 7], assertMinChanges: 1, assertError: customerGoneText('Ramesh Traders') },
      { query: SQL.ledger, values: ['CREDIT', 1180, `Bill #${NUMBER}`, AT, 'Asha Mehta', null, 7] },
      { query: SQL.activity, values: ['Invoice Created', `${NUMBER} — ₹1180.00`, AT] },
    ]);
  });

  it.each<PaymentMode>(['Cash', 'UPI', 'Card'])('saves a %s bill of a named customer as paid in full, with no credit step', (paymentMode) => {
    const result = steps(draft([line(kettle, 1)], { paymentMode, customer: customer7 }));
    expect(result[0].values!.slice(7, 10)).toEqual([1180, 1180, 'Paid']);
    expect(result.map((s) => s.query)).toEqual([SQL.invoice, SQL.item, SQL.movement, SQL.guarded, SQL.activity]);
  });

  it('saves an estimate in Credit without a customer as paid, with no stock, journal or credit', () => {
    const result = steps(draft([line(kettle, 2)], { kind: 'ESTIMATE', paymentMode: 'Credit' }));
    expect(result.map((s) => s.query)).toEqual([SQL.invoice, SQL.item, SQL.activity]);
    expect(result[0].values).toEqual([NUMBER, 0, 'ESTIMATE', 2000, 0, 0, 0, 2000, 2000, 'Paid', 'Asha Mehta', AT, '', '', '', '', '', '27', 0, 'Credit']);
    expect(result[1].values).toEqual(['$ref:invoiceId', 11, 'Steel Kettle', 2, 1000, 1200, '7323', 0, '₹', 'PCS', 18, 0, 2000, 700]);
  });

  it('gives a service line its item row but no stock steps, between the goods lines of the bill', () => {
    const result = steps(draft([line(repair, 1), line(rice, 2)]));
    expect(result.map((s) => s.query)).toEqual([SQL.invoice, SQL.item, SQL.item, SQL.movement, SQL.guarded, SQL.activity]);
    expect(result[1].values).toEqual(['$ref:invoiceId', 12, 'Repair Service', 1, 250, 250, '', 0, '₹', 'JOB', 18, 45, 295, 0]);
    expect(result[3].values).toEqual([90, NUMBER, `Sale #${NUMBER}`, 'Asha Mehta', AT, 2, 13]);
  });

  it('with enforcement off floors the stock at 0 instead of guarding it', () => {
    const result = steps(draft([line(rice, 5)], { enforceStock: false }));
    expect(result.slice(2, 4)).toEqual([
      { query: SQL.movement, values: [90, NUMBER, `Sale #${NUMBER}`, 'Asha Mehta', AT, 5, 13] },
      { query: SQL.floored, values: [5, 13] },
    ]);
  });

  /** A kettle at 10 % off and a kilo of rice to Karnataka with a ₹20.40 bill discount: ₹1158.36 before rounding. */
  const discountedToKarnataka = (extra: Partial<BillDraft> = {}) => {
    const lines = [line(kettle, 1, { discount: 10, discountType: '%' }), line(rice, 1)];
    const d = draft(lines, { placeOfSupply: '29', isInterstate: true, ...extra });
    d.bill = computeBill({
      items: lines.map((l) => ({ quantity: l.quantity, unitPrice: l.price, discount: l.discount, discountType: l.discountType, gstRate: l.product.gst_rate })),
      invoiceType: 'GST',
      additionalDiscountValue: 20.4,
      isInterState: true,
    });
    return d;
  };

  it('stores each line its share of the bill discount, the round-off and an inter-state supply', () => {
    const result = steps(discountedToKarnataka());
    // 900 + 120 taxable before the ₹20.40 bill discount: shares 18.00 and 2.40; IGST 18 % of 882 = 158.76; 1158.36 rounds to 1158.
    expect(result[0].values!.slice(3, 10)).toEqual([1120, 158.76, 120.4, -0.36, 1158, 1158, 'Paid']);
    expect(result[0].values!.slice(17, 19)).toEqual(['29', 1]);
    expect(result[1].values!.slice(7, 9)).toEqual([118, '%']);
    expect(result[4].values!.slice(7, 9)).toEqual([2.4, '₹']);
  });

  it('raises the balance of a credit bill by the rounded total the bill and the ledger hold', () => {
    const d = discountedToKarnataka({ paymentMode: 'Credit', customer: customer7 });
    const result = steps(d);
    expect(d.bill.exactTotal).toBeCloseTo(1158.36, 2);
    expect(result[0].values!.slice(7, 10)).toEqual([1158, 0, 'Unpaid']);
    expect(result.slice(7, 9)).toEqual([
      { query: SQL.balance, values: [1158, 7], assertMinChanges: 1, assertError: customerGoneText('Ramesh Traders') },
      { query: SQL.ledger, values: ['CREDIT', 1158, `Bill #${NUMBER}`, AT, 'Asha Mehta', null, 7] },
    ]);
  });
});

describe('checkBeforeSave', () => {
  const sale = (paymentMode: PaymentMode, kind: DocumentKind = 'GST', customer: BillCustomer | null = null) => ({
    kind,
    paymentMode,
    customer,
    lines: [line(rice, 1)],
  });
  it.each([
    ['Accountant', sale('Cash'), 'accountant'],
    ['Cashier', { ...sale('Cash'), lines: [] }, 'empty-cart'],
    ['Cashier', sale('Credit'), 'credit-needs-customer'],
    ['Cashier', sale('Credit', 'NON_GST'), 'credit-needs-customer'],
    ['Cashier', sale('Credit', 'ESTIMATE'), null],
    ['Cashier', sale('Credit', 'GST', customer7), null],
    ['Owner', sale('UPI'), null],
  ] as const)('as %s refuses with %j → %s', (role, d, expected) => {
    expect(checkBeforeSave(role, d)).toBe(expected);
  });
});

// ---- The save against a database double ------------------------------------------

interface FakeDb extends SaveDatabase {
  transactions: string[];
}

/** Answers the live stock of `stock` and the newest number `newest`; refuses the numbers in `taken`. */
function fakeDb({ stock = {}, newest = null as string | null, taken = [] as string[], failWith = null as unknown } = {}): FakeDb {
  const transactions: string[] = [];
  return {
    transactions,
    async select<T>(query: string, values: unknown[] = []): Promise<T[]> {
      if (query.startsWith('SELECT stock')) {
        const row = (stock as Record<number, unknown>)[values[0] as number];
        return (row === undefined ? [] : [row]) as T[];
      }
      return (newest ? [{ invoice_number: newest }] : []) as T[];
    },
    async executeTransaction(s) {
      const number = s[0].values![0] as string;
      transactions.push(number);
      if (failWith) throw failWith;
      if (taken.includes(number)) throw `Transaction step failed: UNIQUE constraint failed: invoices.invoice_number`;
      return { results: [], savedIds: { invoiceId: 1 } };
    },
  };
}

// 20:00 UTC on 31 August is already 1 September in India: the number takes the local month.
const NOW = new Date('2026-08-31T20:00:00.000Z');

describe('saveBill', () => {
  it('numbers from the newest document of the kind in the local month', async () => {
    const db = fakeDb({ stock: { 13: { stock: 3, name: 'Basmati Rice' } }, newest: 'INV-2026090004' });
    await expect(saveBill(draft([line(rice, 1)]), 'Asha Mehta', db, NOW)).resolves.toMatchObject({ status: 'saved', number: 'INV-2026090005' });
  });

  it('takes the next number when another counter stored one meanwhile, up to five numbers', async () => {
    const db = fakeDb({ newest: 'INV-2026090004', taken: ['INV-2026090005'] });
    await expect(saveBill(draft([line(repair, 1)]), 'Asha Mehta', db, NOW)).resolves.toMatchObject({ number: 'INV-2026090006' });
    expect(db.transactions).toEqual(['INV-2026090005', 'INV-2026090006']);

    const full = fakeDb({ taken: ['1', '2', '3', '4', '5'].map((n) => `INV-202609000${n}`) });
    const outcome = await saveBill(draft([line(repair, 1)]), 'Asha Mehta', full, NOW);
    expect(outcome.status).toBe('failed');
    expect(full.transactions).toHaveLength(5);
  });

  it.each([
    ['a refused guard', 'Transaction step failed: Insufficient live stock for "Basmati Rice" (concurrent checkout detected).', 1],
    ['a clash named by the column', new Error('constraint on invoice_number'), 5],
  ])('after %s tries %i number(s)', async (_, error, attempts) => {
    const db = fakeDb({ failWith: error });
    const outcome = await saveBill(draft([line(repair, 1)]), 'Asha Mehta', db, NOW);
    expect(outcome).toEqual({ status: 'failed', error });
    expect(db.transactions).toHaveLength(attempts);
  });

  it.each([
    ['the live row', { stock: 1, name: 'Rice (live name)' }, 'Cannot complete bill: "Rice (live name)" only has 1 KG available in stock!'],
    ['a null stock as 0', { stock: null, name: 'Basmati Rice' }, 'Cannot complete bill: "Basmati Rice" only has 0 KG available in stock!'],
    ['the cart when the row is gone', undefined, 'Cannot complete bill: "Basmati Rice" only has 3 KG available in stock!'],
  ])('stops before writing when the live stock is short, reading %s', async (_, row, message) => {
    const db = fakeDb({ stock: row === undefined ? {} : { 13: row } });
    await expect(saveBill(draft([line(rice, 2 + (row ? 0 : 2))]), 'Asha Mehta', db, NOW)).resolves.toEqual({ status: 'short-stock', message });
    expect(db.transactions).toEqual([]);
  });

  it('with enforcement on sells the last units: stock 3, sell 3 is written', async () => {
    const db = fakeDb({ stock: { 13: { stock: 3, name: 'Basmati Rice' } } });
    const write = vi.spyOn(db, 'executeTransaction');
    await expect(saveBill(draft([line(rice, 3)]), 'Asha Mehta', db, NOW)).resolves.toMatchObject({ status: 'saved' });
    expect(write.mock.calls[0][0][3]).toMatchObject({ query: SQL.guarded, values: [3, 13, 3] });
  });

  it('with enforcement off sells past the live stock, stamped with the saving moment', async () => {
    const db = fakeDb({ stock: { 13: { stock: 2, name: 'Basmati Rice' } } });
    const write = vi.spyOn(db, 'executeTransaction');
    await expect(saveBill(draft([line(rice, 5)], { enforceStock: false }), 'Asha Mehta', db, NOW)).resolves.toMatchObject({ status: 'saved' });
    expect(write.mock.calls[0][0][3]).toMatchObject({ query: SQL.floored, values: [5, 13] });
    expect(write.mock.calls[0][0][0].values![11]).toBe('2026-08-31T20:00:00.000Z');
  });

  it('reads no live stock for estimates, which move none', async () => {
    const db = fakeDb({ stock: { 13: { stock: 0, name: 'Basmati Rice' } } });
    await expect(saveBill(draft([line(rice, 9)], { kind: 'ESTIMATE' }), 'Asha Mehta', db, NOW)).resolves.toMatchObject({ number: 'EST-2026090001' });
  });

  it('fails without writing when a read fails', async () => {
    const db = fakeDb();
    db.select = () => Promise.reject('database is locked');
    await expect(saveBill(draft([line(rice, 1)]), 'Asha Mehta', db, NOW)).resolves.toEqual({ status: 'failed', error: 'database is locked' });
    expect(db.transactions).toEqual([]);
  });
});

describe('saving against the business database', () => {
  let memory: MemoryDb;
  afterEach(() => memory?.close());

  /** Customer 7 owing ₹200, the three products of the cart with their opening journal, and the newest bills. */
  async function shop(): Promise<void> {
    memory = await openMemoryDb();
    memory.run(`
      INSERT INTO customers (id, name, balance) VALUES (7, 'Ramesh Traders', 200);
      INSERT INTO products (id, name, selling_price, purchase_price, stock, is_service)
        VALUES (11, 'Steel Kettle', 1000, 700, 4, 0), (12, 'Repair Service', 250, 0, 0, 1), (13, 'Basmati Rice', 120, 90, 3, 0);
      INSERT INTO stock_movements (product_id, movement_type, quantity, previous_stock, new_stock, created_at)
        VALUES (11, 'OPENING', 4, 0, 4, 'a'), (13, 'OPENING', 3, 0, 3, 'a');
      INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, total, status)
        VALUES ('INV-2026090003', 0, 'GST', 1, 0, 1, 'Paid'), ('INV-2026090004', 0, 'GST', 1, 0, 1, 'Paid'), ('EST-2026090009', 0, 'ESTIMATE', 1, 0, 1, 'Paid');
    `);
  }
  const save = (d: BillDraft) => saveBill(d, 'Asha Mehta', memory, NOW);
  const newBills = () => memory.rows("SELECT id, invoice_number, customer_id, total, paid_amount, status FROM invoices WHERE id > 3 ORDER BY id");
  const items = () => memory.rows('SELECT invoice_id, product_id, quantity FROM invoice_items ORDER BY id');
  const stocks = () => memory.rows('SELECT id, stock FROM products ORDER BY id');
  const sales = () => memory.rows("SELECT product_id, quantity, previous_stock, new_stock, unit_cost, reference_id FROM stock_movements WHERE movement_type = 'SALE' ORDER BY id");
  const balance = () => memory.rows<{ balance: number }>('SELECT balance FROM customers WHERE id = 7')[0].balance;
  const ledger = () => memory.rows('SELECT customer_id, type, amount, notes FROM udhar_ledger ORDER BY id');
  const activity = () => memory.rows<{ details: string }>('SELECT details FROM activity_logs ORDER BY id').map((a) => a.details);
  /** Each product's stock minus the sum of its journal: 0 when the journal explains the stock. */
  const drift = () => memory.rows('SELECT p.id, ROUND(p.stock - SUM(m.quantity), 3) AS drift FROM products p JOIN stock_movements m ON m.product_id = p.id GROUP BY p.id');
  /** What a refused save must leave: none of the bill. */
  const nothingOfTheBill = () => ({ bills: newBills(), items: items(), sales: sales(), balance: balance(), ledger: ledger(), activity: activity() });

  const creditBill = () => draft([line(kettle, 1), line(repair, 1), line(rice, 2)], { paymentMode: 'Credit', customer: customer7 });

  it('a credit bill: the next number of its kind, its lines, each goods stock lowered with its journal row, the balance raised with one CREDIT row', async () => {
    await shop();
    // 1,180 for the kettle, 295 for the repair, 240 for the rice.
    await expect(save(creditBill())).resolves.toEqual({ status: 'saved', number: 'INV-2026090005', total: 1715 });
    expect(newBills()).toEqual([{ id: 4, invoice_number: 'INV-2026090005', customer_id: 7, total: 1715, paid_amount: 0, status: 'Unpaid' }]);
    expect(items()).toEqual([
      { invoice_id: 4, product_id: 11, quantity: 1 },
      { invoice_id: 4, product_id: 12, quantity: 1 },
      { invoice_id: 4, product_id: 13, quantity: 2 },
    ]);
    expect(stocks()).toEqual([{ id: 11, stock: 3 }, { id: 12, stock: 0 }, { id: 13, stock: 1 }]);
    expect(sales()).toEqual([
      { product_id: 11, quantity: -1, previous_stock: 4, new_stock: 3, unit_cost: 700, reference_id: 'INV-2026090005' },
      { product_id: 13, quantity: -2, previous_stock: 3, new_stock: 1, unit_cost: 90, reference_id: 'INV-2026090005' },
    ]);
    expect(drift()).toEqual([{ id: 11, drift: 0 }, { id: 13, drift: 0 }]);
    expect(balance()).toBe(1915);
    expect(ledger()).toEqual([{ customer_id: 7, type: 'CREDIT', amount: 1715, notes: 'Bill #INV-2026090005' }]);
    expect(activity()).toEqual(['INV-2026090005 — ₹1715.00']);
  });

  it('the last units sold on another counter after the live read: refused whole, the lines before it undone too', async () => {
    await shop();
    memory.beforeTransaction(() => memory.run('UPDATE products SET stock = 1 WHERE id = 13'));
    await expect(save(creditBill())).resolves.toEqual({
      status: 'failed',
      error: 'Insufficient live stock for "Basmati Rice" (concurrent checkout detected).',
    });
    expect(nothingOfTheBill()).toEqual({ bills: [], items: [], sales: [], balance: 200, ledger: [], activity: [] });
    expect(stocks()).toEqual([{ id: 11, stock: 4 }, { id: 12, stock: 0 }, { id: 13, stock: 1 }]);
  });

  it('a number another counter stored after the newest was read: saved under the next, the refused attempt leaving nothing', async () => {
    await shop();
    memory.beforeTransaction(() => {
      memory.beforeTransaction(null);
      memory.run("INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, total, status) VALUES ('INV-2026090005', 0, 'GST', 1, 0, 1, 'Paid')");
    });
    await expect(save(creditBill())).resolves.toMatchObject({ status: 'saved', number: 'INV-2026090006' });
    expect(newBills()).toEqual([
      expect.objectContaining({ invoice_number: 'INV-2026090005', customer_id: 0 }),
      expect.objectContaining({ invoice_number: 'INV-2026090006', customer_id: 7 }),
    ]);
    expect(stocks()).toEqual([{ id: 11, stock: 3 }, { id: 12, stock: 0 }, { id: 13, stock: 1 }]);
    expect([sales().length, ledger().length, balance(), activity().length]).toEqual([2, 1, 1915, 1]);
  });

  it('with enforcement off a sale past the stock leaves none, and the journal still explains the stock', async () => {
    await shop();
    await expect(save(draft([line(rice, 5)], { enforceStock: false }))).resolves.toMatchObject({ status: 'saved' });
    expect(sales()).toEqual([{ product_id: 13, quantity: -3, previous_stock: 3, new_stock: 0, unit_cost: 90, reference_id: 'INV-2026090005' }]);
    expect(drift()).toEqual([{ id: 11, drift: 0 }, { id: 13, drift: 0 }]);
  });

  it('a credit bill for a customer deleted on another counter since it was picked: refused whole, saying so', async () => {
    await shop();
    memory.beforeTransaction(() => memory.run('DELETE FROM customers WHERE id = 7'));
    await expect(save(creditBill())).resolves.toEqual({ status: 'refused', message: customerGoneText('Ramesh Traders') });
    expect([newBills(), items(), sales(), ledger(), activity()]).toEqual([[], [], [], [], []]);
    expect(stocks()).toEqual([{ id: 11, stock: 4 }, { id: 12, stock: 0 }, { id: 13, stock: 3 }]);
  });

  it('an estimate takes its own series and moves no stock or credit', async () => {
    await shop();
    await expect(save(draft([line(rice, 9)], { kind: 'ESTIMATE', paymentMode: 'Credit', customer: customer7 }))).resolves.toMatchObject({ number: 'EST-2026090010' });
    expect([stocks(), sales(), ledger(), balance()]).toEqual([[{ id: 11, stock: 4 }, { id: 12, stock: 0 }, { id: 13, stock: 3 }], [], [], 200]);
  });
});
