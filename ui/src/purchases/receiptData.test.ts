import { afterEach, describe, expect, it } from 'vitest';
import type { TransactionStep } from '../shell/dbService';
import { openMemoryDb, type MemoryDb } from '../shell/testing/memoryDb';
import {
  INSERT_EXPENSE,
  INSERT_PURCHASE,
  INSERT_PURCHASE_ITEM,
  INSERT_PURCHASE_MOVEMENT,
  RAISE_STOCK,
  RAISE_VENDOR_BALANCE,
  buildReceiptSteps,
  VENDOR_GONE_TEXT,
  numberTakenText,
  productGoneText,
  saveReceipt,
  type ReceiptDb,
  type ReceiptInput,
  type ReceiptPlanInput,
} from './receiptData';
import { blankLine, type PaymentStatus, type ReceiptLine } from './receiptRules';

const line = (over: Partial<ReceiptLine>): ReceiptLine => ({ ...blankLine(1), productId: 1, name: 'Basmati Rice', unitCost: '100', ...over });

const input = (status: PaymentStatus, paid: number, lines: ReceiptLine[], over: Partial<ReceiptInput> = {}): ReceiptInput => ({
  vendorId: 4,
  vendorName: 'Ravi Traders',
  supplierBill: '',
  date: '2026-06-30',
  lines,
  status,
  paid,
  mode: 'Bank Transfer',
  remarks: '',
  createdBy: 'Asha Mehta',
  ...over,
});

const plan = (base: ReceiptInput, over: Partial<ReceiptPlanInput> = {}): TransactionStep[] =>
  buildReceiptSteps({ ...base, number: 'PUR-2026070001', purchasedAt: '2026-06-30T04:45:30.250Z', now: '2026-07-01T04:45:30.250Z', ...over });

const stepsOf = (steps: TransactionStep[], query: string) => steps.filter((s) => s.query === query);

describe('the receipt transaction', () => {
  it('a line of 2.5 at 100 and 5 %: the item, one PURCHASE journal row from the stock as it is, and the stock raised by 2.5 at the new cost', () => {
    const steps = plan(input('Unpaid', 0, [line({ quantity: '2.5', taxRate: 5, batchNo: ' B-7 ' })]));
    expect(steps[0]).toMatchObject({ query: INSERT_PURCHASE, saveLastIdAs: 'purchaseId', assertMinChanges: 1, assertError: numberTakenText('PUR-2026070001') });
    expect(steps[0].values).toEqual(['PUR-2026070001', 4, 'PUR-2026070001', 250, 12.5, 0, 262.5, 0, 'Unpaid', '', 'Asha Mehta', '2026-06-30T04:45:30.250Z', 'PUR-2026070001']);
    expect(steps[1].values).toEqual(['$ref:purchaseId', 1, 'Basmati Rice', 2.5, 100, 5, 12.5, 262.5, 'B-7', null]);
    expect(steps[2]).toEqual({
      query: INSERT_PURCHASE_MOVEMENT,
      values: [2.5, 2.5, 100, 'PUR-2026070001', 'B-7', null, 'Vendor Purchase (PUR-2026070001)', 'Asha Mehta', '2026-06-30T04:45:30.250Z', 1],
      assertMinChanges: 1,
      assertError: 'Product "Basmati Rice" is no longer in the catalogue. Remove it from the receipt and try again.',
    });
    expect(steps[3]).toMatchObject({ query: RAISE_STOCK, values: [2.5, 100, 1], assertMinChanges: 1 });
    expect(steps.at(-1)?.values).toEqual(['Stock-In Recorded', 'Purchase #PUR-2026070001 — 1 items — ₹262.50', '2026-07-01T04:45:30.250Z']);
  });

  it.each([
    ['Paid 1,050 by Bank Transfer', 'Paid', 1050, [], [1050], 'Initial Bank Transfer: ₹1050.00'],
    ['Unpaid 1,000', 'Unpaid', 0, [-50, 1000], [], ''],
    ['Partial 300 of 1,000', 'Partial', 300, [-50, 700], [300], 'Initial Bank Transfer: ₹300.00'],
  ] as const)('%s: balance, expense and notes', (_, status, paid, balance, expenses, notes) => {
    const cost = status === 'Paid' ? '105' : '100';
    const steps = plan(input(status, paid, [line({ quantity: '10', unitCost: cost })]));
    const raise = stepsOf(steps, RAISE_VENDOR_BALANCE).map((s) => s.values?.[0]);
    expect(raise).toEqual(balance.length ? [balance[1]] : []);
    expect(stepsOf(steps, INSERT_EXPENSE).map((s) => s.values?.[2])).toEqual(expenses);
    expect(steps[0].values?.[9]).toBe(notes);
    expect(steps[0].values?.[8]).toBe(status);
  });

  it('names the supplier bill in the journal reason and the listed vendor in the expense, dated by the purchase date', () => {
    const steps = plan(input('Paid', 100, [line({ quantity: '1' })], { supplierBill: ' INV-981 ', remarks: 'Challan 104' }));
    expect(steps[0].values?.[2]).toBe('INV-981');
    expect(steps[0].values?.[9]).toBe('Challan 104 • Initial Bank Transfer: ₹100.00');
    expect(stepsOf(steps, INSERT_PURCHASE_MOVEMENT)[0].values?.[6]).toBe('Vendor Purchase (INV-981)');
    expect(stepsOf(steps, INSERT_EXPENSE)[0].values).toEqual([
      'Vendor Payment',
      'Initial Payment for Purchase #PUR-2026070001 (Ravi Traders)',
      100,
      'Bank Transfer',
      'PUR-2026070001',
      '2026-06-30',
      '2026-06-30T04:45:30.250Z',
    ]);
    const unlisted = plan(input('Paid', 100, [line({ quantity: '1' })], { vendorName: null }));
    expect(stepsOf(unlisted, INSERT_EXPENSE)[0].values?.[1]).toBe('Initial Payment for Purchase #PUR-2026070001');
  });

  it('writes three steps per line with a product, in line order, and drops empty rows', () => {
    const steps = plan(input('Unpaid', 0, [line({}), blankLine(5), line({ key: 2, productId: 2, name: 'Toor Dal' })]));
    const product = (st: TransactionStep) => (st.query === INSERT_PURCHASE_ITEM ? st.values?.[1] : st.values?.at(-1));
    expect(steps.slice(1, 7).map((st) => [st.query, product(st)])).toEqual([
      [INSERT_PURCHASE_ITEM, 1],
      [INSERT_PURCHASE_MOVEMENT, 1],
      [RAISE_STOCK, 1],
      [INSERT_PURCHASE_ITEM, 2],
      [INSERT_PURCHASE_MOVEMENT, 2],
      [RAISE_STOCK, 2],
    ]);
    expect(steps).toHaveLength(9);
  });
});

function fakeDb(options: { numbers?: string[]; taken?: string[]; failWith?: unknown }) {
  const tried: string[] = [];
  const db: ReceiptDb & { tried: string[] } = {
    tried,
    async select<T>(query: string) {
      if (query.includes('purchase_number LIKE')) return (options.numbers ?? []).map((purchase_number) => ({ purchase_number })) as T[];
      throw new Error(`unexpected read: ${query}`);
    },
    async executeTransaction(steps) {
      const number = String(steps[0].values?.[0]);
      tried.push(number);
      if (options.failWith !== undefined) throw options.failWith;
      if (options.taken?.includes(number)) throw numberTakenText(number);
      return { results: [], savedIds: { purchaseId: 1 } };
    },
  };
  return db;
}

describe('saving with numbers', () => {
  const NOW = new Date(2026, 6, 1, 10, 15, 30);
  const receipt = input('Unpaid', 0, [line({ quantity: '2' })]);

  it('takes the next number when another counter stored one meanwhile, up to five numbers', async () => {
    const db = fakeDb({ numbers: ['PUR-2026070041'], taken: ['PUR-2026070042'] });
    await expect(saveReceipt(db, receipt, NOW)).resolves.toEqual({ status: 'saved', number: 'PUR-2026070043', lines: 1 });
    expect(db.tried).toEqual(['PUR-2026070042', 'PUR-2026070043']);

    const full = fakeDb({ taken: ['1', '2', '3', '4', '5'].map((n) => `PUR-202607000${n}`) });
    await expect(saveReceipt(full, receipt, NOW)).resolves.toEqual({ status: 'failed', error: numberTakenText('PUR-2026070005') });
    expect(full.tried).toHaveLength(5);
  });

  it('stops at the first failure of another kind', async () => {
    const db = fakeDb({ failWith: 'Product "Basmati Rice" is no longer in the catalogue.' });
    await expect(saveReceipt(db, receipt, NOW)).resolves.toMatchObject({ status: 'failed' });
    expect(db.tried).toHaveLength(1);
  });
});

describe('a receipt saved into the database', () => {
  const NOW = new Date(2026, 6, 1, 10, 15, 30);
  let memory: MemoryDb;
  afterEach(() => memory?.close());

  async function shop(): Promise<void> {
    memory = await openMemoryDb();
    memory.run("INSERT INTO vendors (id, name, balance) VALUES (4, 'Ravi Traders', 50)");
    memory.run("INSERT INTO products (id, name, purchase_price, selling_price, stock) VALUES (1, 'Basmati Rice', 90, 120, 4), (2, 'Toor Dal', 80, 110, 0)");
  }
  const rows = (sql: string) => memory.rows(sql);
  const rice = line({ quantity: '2.5', taxRate: 5 });
  const dal = line({ key: 2, productId: 2, name: 'Toor Dal', quantity: '10', unitCost: '85' });
  /** Another counter's write just before the transaction's step `at`, once. */
  const meanwhile = (at: number, sql: string) => {
    let done = false;
    memory.beforeStep((_step, index) => {
      if (index !== at || done) return;
      done = true;
      memory.run(sql);
    });
  };
  /** What a refused receipt must leave as it found it. */
  const untouched = () => {
    expect(rows('SELECT (SELECT COUNT(*) FROM purchases) + (SELECT COUNT(*) FROM purchase_items) + (SELECT COUNT(*) FROM stock_movements) + (SELECT COUNT(*) FROM expenses) AS n')).toEqual([{ n: 0 }]);
    expect(rows('SELECT stock, purchase_price FROM products ORDER BY id')).toEqual([{ stock: 4, purchase_price: 90 }, { stock: 0, purchase_price: 80 }]);
    expect(rows('SELECT balance FROM vendors')).toEqual([{ balance: 50 }]);
  };

  it('Partial 100 on 2.5 at 100 and 5 %: the purchase, its line, the journal row from the stock, the stock at the new cost, the balance and the expense', async () => {
    await shop();
    await expect(saveReceipt(memory, input('Partial', 100, [rice]), NOW)).resolves.toEqual({ status: 'saved', number: 'PUR-2026070001', lines: 1 });
    expect(rows('SELECT purchase_number, vendor_id, subtotal, tax_total, total, paid_amount, payment_status FROM purchases')).toEqual([
      { purchase_number: 'PUR-2026070001', vendor_id: 4, subtotal: 250, tax_total: 12.5, total: 262.5, paid_amount: 100, payment_status: 'Partial' },
    ]);
    expect(rows('SELECT purchase_id, product_id, quantity, purchase_price, tax_amount, total FROM purchase_items')).toEqual([
      { purchase_id: 1, product_id: 1, quantity: 2.5, purchase_price: 100, tax_amount: 12.5, total: 262.5 },
    ]);
    expect(rows('SELECT product_id, movement_type, quantity, previous_stock, new_stock, unit_cost, reference_id FROM stock_movements')).toEqual([
      { product_id: 1, movement_type: 'PURCHASE', quantity: 2.5, previous_stock: 4, new_stock: 6.5, unit_cost: 100, reference_id: 'PUR-2026070001' },
    ]);
    expect(rows('SELECT stock, purchase_price FROM products WHERE id = 1')).toEqual([{ stock: 6.5, purchase_price: 100 }]);
    expect(rows('SELECT balance FROM vendors')).toEqual([{ balance: 212.5 }]);
    expect(rows('SELECT amount, reference FROM expenses')).toEqual([{ amount: 100, reference: 'PUR-2026070001' }]);
  });

  it('the journal row chains on the stock inside the transaction: a sale on another counter since the form read it', async () => {
    await shop();
    meanwhile(2, 'UPDATE products SET stock = 1 WHERE id = 1');
    await saveReceipt(memory, input('Unpaid', 0, [rice]), NOW);
    expect(rows('SELECT previous_stock, new_stock FROM stock_movements')).toEqual([{ previous_stock: 1, new_stock: 3.5 }]);
    expect(rows('SELECT stock FROM products WHERE id = 1')).toEqual([{ stock: 3.5 }]);
  });

  it('a number another counter stored after the read is not stored twice: the next one is taken', async () => {
    await shop();
    meanwhile(0, "INSERT INTO purchases (purchase_number, subtotal, tax_total, total, created_at) VALUES ('PUR-2026070001', 1, 0, 1, 'x')");
    await expect(saveReceipt(memory, input('Unpaid', 0, [rice]), NOW)).resolves.toMatchObject({ status: 'saved', number: 'PUR-2026070002' });
    // The other counter's row went with the rolled-back attempt (it ran on this connection).
    expect(rows('SELECT purchase_number, total FROM purchases')).toEqual([{ purchase_number: 'PUR-2026070002', total: 262.5 }]);
  });

  it.each([
    ['a product deleted behind the form', 'DELETE FROM products WHERE id = 2', productGoneText('Toor Dal')],
    ['the vendor deleted', 'DELETE FROM vendors', VENDOR_GONE_TEXT],
  ])('refused whole: %s', async (_, elsewhere, text) => {
    await shop();
    meanwhile(0, elsewhere);
    await expect(saveReceipt(memory, input('Partial', 100, [rice, dal]), NOW)).resolves.toEqual({ status: 'failed', error: text });
    memory.beforeStep(null);
    untouched();
  });
});
