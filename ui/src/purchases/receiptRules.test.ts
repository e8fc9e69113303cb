import { describe, expect, it } from 'vitest';
import {
  blankLine,
  checkReceipt,
  chooseProduct,
  lineFigures,
  lineShownTotal,
  matchProducts,
  nextPurchaseSequence,
  paidAtReceipt,
  partialHint,
  purchaseMonth,
  purchaseNumber,
  purchaseTime,
  quickAdd,
  rateOptions,
  receiptNotes,
  receiptTotals,
  type PickerProduct,
  type ReceiptLine,
} from './receiptRules';

const product = (id: number, name: string, over: Partial<PickerProduct> = {}): PickerProduct => ({
  id,
  name,
  sku: `SKU${id}`,
  barcode: `890${id}`,
  unit: 'KG',
  stock: 4,
  purchase_price: 100,
  gst_rate: 5,
  ...over,
});
const line = (over: Partial<ReceiptLine>): ReceiptLine => ({ ...blankLine(1), productId: 1, name: 'Rice', ...over });

describe('purchase numbers', () => {
  it.each([
    ['the first of the month', [], 'PUR-2026070001'],
    ['after 0041', ['PUR-2026070041', 'PUR-2026070007'], 'PUR-2026070042'],
    ['after 9999', ['PUR-2026079999'], 'PUR-20260710000'],
    ['a repeated month', ['PUR-2026072026070003'], 'PUR-2026070004'],
    ['numbers of other shapes count as none', ['PUR-202607A1', null], 'PUR-2026070001'],
  ])('%s', (_, numbers, expected) => {
    expect(purchaseNumber('202607', nextPurchaseSequence(numbers, '202607'))).toBe(expected);
  });

  it('takes the month of saving: a purchase dated 30 June saved on 1 July is a July number, dated 30 June', () => {
    const saving = new Date(2026, 6, 1, 10, 15, 30, 250);
    expect(purchaseMonth(saving)).toBe('202607');
    const at = new Date(purchaseTime('2026-06-30', saving));
    expect([at.getFullYear(), at.getMonth(), at.getDate(), at.getHours(), at.getMinutes(), at.getMilliseconds()]).toEqual([2026, 5, 30, 10, 15, 250]);
    expect(purchaseTime('2026-06-30', saving)).toMatch(/^2026-06-30T04:45:30\.250Z$/);
    expect(purchaseTime('', saving)).toBe(saving.toISOString());
  });
});

describe('receipt totals', () => {
  it('rounds each line value, then the tax on the rounded value: 2.5 × 100 at 5 %', () => {
    expect(receiptTotals([line({ quantity: '2.5', unitCost: '100', taxRate: 5 })])).toEqual({ subtotal: 250, taxTotal: 12.5, total: 262.5 });
  });

  it('a line of 3 × 0.165 at 5 %: 0.495 rounds to 0.50 before the tax, 0.025 → 0.03 (on 0.495 it would be 0.02)', () => {
    expect(lineFigures(3, 0.165, 5)).toEqual({ value: 0.5, tax: 0.03, total: 0.53 });
  });

  it.each([
    ['Partial', '99.999', 100],
    ['Partial', '250.5', 250.5],
    ['Paid', '10', 1000],
    ['Unpaid', '10', 0],
  ] as const)('paid at receipt when %s with %s typed: %s', (status, typed, paid) => {
    expect(paidAtReceipt(status, 1000, typed)).toBe(paid);
  });

  it('rounds per line before summing and leaves out lines without a product', () => {
    const lines = [line({ quantity: '3', unitCost: '0.333', taxRate: 18 }), line({ key: 2, productId: 2, quantity: '1', unitCost: '0.335', taxRate: 18 }), line({ key: 3, productId: 0, quantity: '9', unitCost: '9' })];
    // 1.00 + 0.18, 0.34 + 0.06
    expect(receiptTotals(lines)).toEqual({ subtotal: 1.34, taxTotal: 0.24, total: 1.58 });
  });

  it.each([
    ['300', 'Remaining ₹8,616.00 will be added to vendor\'s payable balance.'],
    ['', 'Remaining ₹8,916.00 will be added to vendor\'s payable balance.'],
    ['8916', 'This pays the whole bill: choose Fully Paid.'],
    ['9144', 'This is ₹228.00 more than the bill: choose Fully Paid, and record the extra ₹228.00 as an advance to the vendor with Settle Balance.'],
  ])('the partial payment\'s hint with %j typed on a bill of ₹8,916.00: %s', (typed, hint) => {
    expect(partialHint(8916, typed)).toBe(hint);
    expect(hint).not.toMatch(/₹-/);
  });

  it('shows a line\'s total as money: 12 × 1,250 at 18 %', () => {
    expect(lineShownTotal(line({ quantity: '12', unitCost: '1250', taxRate: 18 }))).toBe('₹17,700.00');
  });

  it('writes the notes from the remarks and the payment made', () => {
    expect(receiptNotes('  Challan 104 ', 1050, 'Bank Transfer')).toBe('Challan 104 • Initial Bank Transfer: ₹1050.00');
    expect(receiptNotes('', 300, 'Cash')).toBe('Initial Cash: ₹300.00');
    expect(receiptNotes('Challan 104', 0, 'Cash')).toBe('Challan 104');
  });
});

describe('checks before saving', () => {
  const ok = { vendorId: 3, lines: [line({ quantity: '10', unitCost: '100', taxRate: 0 })], status: 'Paid' as const, partialText: '' };
  it.each([
    ['no vendor', { vendorId: null }, 'Vendor Required'],
    ['no lines', { lines: [] }, 'Please add at least one physical product to record stock-in.'],
    ['no line with a product', { lines: [blankLine(1)] }, 'Please select a product for at least one row. Use the search field to pick products.'],
    ['a zero quantity', { lines: [line({ quantity: '0' })] }, 'Please enter a valid positive quantity for "Rice".'],
    ['an empty quantity', { lines: [line({ quantity: '' })] }, 'Please enter a valid positive quantity for "Rice".'],
    ['a negative cost', { lines: [line({ unitCost: '-1' })] }, 'Unit cost cannot be negative for "Rice".'],
    ['a partial of 0', { status: 'Partial', partialText: '0' }, 'Invalid Partial Payment'],
    [
      'a partial above a total in lakhs',
      { status: 'Partial', partialText: '200000', lines: [line({ quantity: '1', unitCost: '150000', taxRate: 0 })] },
      'For Partial Payment, enter an amount strictly between ₹0.01 and ₹1,49,999.99. Use Fully Paid or Credit/Unpaid otherwise.',
    ],
    [
      'a partial equal to the total',
      { status: 'Partial', partialText: '1000' },
      'For Partial Payment, enter an amount strictly between ₹0.01 and ₹999.99. Use Fully Paid or Credit/Unpaid otherwise.',
    ],
  ] as const)('refuses %s', (_, change, text) => {
    const refusal = checkReceipt({ ...ok, ...change });
    expect([refusal?.title, refusal?.message]).toContain(text);
  });

  it.each([
    ['a partial strictly inside the total', { status: 'Partial', partialText: '300' }],
    ['an empty row beside a held one', { lines: [...ok.lines, blankLine(9)] }],
    ['a unit cost of 0 (a free sample)', { lines: [line({ quantity: '2', unitCost: '0' })] }],
    ['an empty unit cost', { lines: [line({ quantity: '2', unitCost: ' ' })] }],
  ] as const)('passes %s', (_, change) => {
    expect(checkReceipt({ ...ok, ...change })).toBeNull();
  });
});

describe('lines and pickers', () => {
  const goods = [product(1, 'Basmati Rice'), product(2, 'Toor Dal', { sku: null, unit: null, purchase_price: null, gst_rate: null }), ...Array.from({ length: 20 }, (_, i) => product(10 + i, `Soap ${i}`))];

  it('matches name, SKU or barcode ignoring case, at most 12; an empty text lists the first 12', () => {
    expect(matchProducts(goods, 'RICE').map((p) => p.id)).toEqual([1]);
    expect(matchProducts(goods, 'sku2').map((p) => p.id)).toEqual([20, 21, 22, 23, 24, 25, 26, 27, 28, 29]);
    expect(matchProducts(goods, 'dal').map((p) => p.id)).toEqual([2]);
    expect(matchProducts(goods, '89029').map((p) => p.id)).toEqual([29]);
    expect(matchProducts(goods, 'soap')).toHaveLength(12);
    expect(matchProducts(goods, '')).toHaveLength(12);
  });

  it('quick-adds a product on a new line, then adds one unit to that line', () => {
    const first = quickAdd([], goods[1], 7);
    expect(first.lines).toEqual([{ key: 7, productId: 2, name: 'Toor Dal', quantity: '1', unit: 'PCS', unitCost: '0', taxRate: 0, batchNo: '' }]);
    expect(first.notice).toEqual({ kind: 'success', text: 'Added "Toor Dal" to items.' });
    const second = quickAdd(first.lines, goods[1], 8);
    expect(second.lines.map((l) => l.quantity)).toEqual(['2']);
    expect(second.notice).toEqual({ kind: 'info', text: 'Incremented quantity for "Toor Dal".' });
  });

  it('merges a line into the one that already holds the chosen product', () => {
    const lines = [line({ key: 1, quantity: '2.5' }), { ...blankLine(2), quantity: '1.5' }];
    const merged = chooseProduct(lines, 2, goods[0]);
    expect(merged.lines).toHaveLength(1);
    expect(merged.lines[0].quantity).toBe('4');
    expect(merged.notice?.text).toBe('Merged into existing row for "Basmati Rice" (qty +1.5).');
    const chosen = chooseProduct([blankLine(2)], 2, goods[0]);
    expect(chosen.lines[0]).toMatchObject({ productId: 1, unit: 'KG', unitCost: '100', taxRate: 5, quantity: '1' });
  });

  it('offers a rate outside the slabs as an option of its own', () => {
    expect(rateOptions(18)).toEqual([0, 3, 5, 12, 18, 28]);
    expect(rateOptions(1.5)).toEqual([0, 1.5, 3, 5, 12, 18, 28]);
    expect(rateOptions(0.25)).toEqual([0, 0.25, 3, 5, 12, 18, 28]);
  });
});
