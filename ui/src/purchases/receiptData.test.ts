import { describe, expect, it } from 'vitest';
import type { TransactionStep } from '../shell/dbService';
import {
  INSERT_EXPENSE,
  INSERT_PURCHASE,
  INSERT_PURCHASE_ITEM,
  INSERT_PURCHASE_MOVEMENT,
  RAISE_STOCK,
  RAISE_VENDOR_BALANCE,
  buildReceiptSteps,
  numberTakenText,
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
