import { describe, expect, it, vi } from 'vitest';
import {
  composeDocumentNumber,
  computeBill,
  documentKindBadge,
  documentNumberLabel,
  documentPrefix,
  documentTitle,
  monthKey,
  nextDocumentNumber,
  nextSequence,
  type BillInput,
  type BillLineInput,
} from './billing';

const line = (unitPrice: number, extra: Partial<BillLineInput> = {}): BillLineInput => ({ quantity: 1, unitPrice, ...extra });
const bill = (items: BillLineInput[], extra: Partial<BillInput> = {}) => computeBill({ items, invoiceType: 'GST', ...extra });

describe('computeBill', () => {
  it('prices a GST bill with line and bill discounts, CGST/SGST and round-off', () => {
    const result = bill(
      [
        { quantity: 2, unitPrice: 250, discount: 10, discountType: '%', gstRate: 18, mrp: 300 },
        { quantity: 1, unitPrice: 100, discount: 20, discountType: '₹', gstRate: 5 },
      ],
      { additionalDiscountValue: 53, additionalDiscountType: '₹', isInterState: false },
    );
    expect(result).toEqual({
      grossSubtotal: 600,
      itemDiscountTotal: 70,
      additionalDiscount: 53,
      totalDiscount: 123,
      taxableAmount: 477,
      taxTotal: 76.5,
      cgst: 38.25,
      sgst: 38.25,
      igst: 0,
      exactTotal: 553.5,
      roundedTotal: 554,
      roundOff: 0.5,
      lineCalcs: [
        { grossAmt: 500, itemDiscAmt: 50, addlShare: 45, discAmt: 95, taxableAmt: 405, taxAmt: 72.9, lineTotal: 477.9 },
        { grossAmt: 100, itemDiscAmt: 20, addlShare: 8, discAmt: 28, taxableAmt: 72, taxAmt: 3.6, lineTotal: 75.6 },
      ],
      totalMrp: 700,
      totalSavings: 146,
      savingsPercent: 21,
    });
    // subtotal − discount + tax + round-off = total
    expect(result.grossSubtotal - result.totalDiscount + result.taxTotal + result.roundOff).toBe(result.roundedTotal);
  });

  it('gives all zeros for an empty cart', () => {
    const result = bill([]);
    expect(result).toMatchObject({ grossSubtotal: 0, taxableAmount: 0, taxTotal: 0, exactTotal: 0, roundedTotal: 0, roundOff: 0, savingsPercent: 0 });
    expect(result.lineCalcs).toEqual([]);
  });

  it.each([
    ['a 150 % line discount is 100 %', line(200, { discount: 150, discountType: '%', gstRate: 18 }), 200, 0, 0],
    ['an amount above the gross is capped at it', line(200, { discount: 500, gstRate: 18 }), 200, 0, 0],
    ['negative inputs count as 0', { quantity: -2, unitPrice: 50, discount: -5, gstRate: -18 }, 0, 0, 0],
    ['unreadable inputs count as 0', { quantity: 'abc', unitPrice: '12.5', gstRate: null }, 0, 0, 0],
    ['a percentage with decimals', line(999, { discount: 12.5, discountType: '%', gstRate: 12 }), 124.88, 874.12, 104.89],
  ])('%s', (_, input, itemDisc, taxable, tax) => {
    const [calc] = bill([input]).lineCalcs;
    expect([calc.itemDiscAmt, calc.taxableAmt, calc.taxAmt]).toEqual([itemDisc, taxable, tax]);
  });

  describe('spreading the bill discount', () => {
    const shares = (prices: number[], discount: number, type = '₹') =>
      bill(prices.map((p) => line(p)), { additionalDiscountValue: discount, additionalDiscountType: type }).lineCalcs.map((l) => l.addlShare);

    it.each([
      ['₹100 on 300 and 100', [300, 100], 100, [75, 25]],
      ['₹10 on three lines of 33.33', [33.33, 33.33, 33.33], 10, [3.33, 3.33, 3.34]],
      ['₹0.05 on seven equal lines', [10, 10, 10, 10, 10, 10, 10], 0.05, [0.01, 0.01, 0.01, 0.01, 0.01, 0.01, -0.01]],
      ['more than the bill is capped at the bill', [30, 20], 80, [30, 20]],
    ])('%s', (_, prices, discount, expected) => {
      expect(shares(prices, discount)).toEqual(expected);
    });

    it('lets the last line take a negative share, raising its taxable amount by a paisa', () => {
      const result = bill(Array.from({ length: 7 }, () => line(10)), { additionalDiscountValue: 0.05 });
      expect(result.lineCalcs[6]).toMatchObject({ addlShare: -0.01, discAmt: -0.01, taxableAmt: 10.01 });
      expect(result.additionalDiscount).toBe(0.05);
      expect(result.taxableAmount).toBe(69.95);
    });

    it('reads "%" as a percentage of the discounted lines, capped at 100 %', () => {
      expect(shares([300, 100], 10, '%')).toEqual([30, 10]);
      expect(shares([300, 100], 150, '%')).toEqual([300, 100]);
      expect(shares([300, 100], 0)).toEqual([0, 0]);
    });
  });

  it.each(['NON_GST', 'ESTIMATE', 'QUOTATION', 'gst', 'UNKNOWN'])('%s carries no tax', (invoiceType) => {
    const result = computeBill({ items: [line(1000, { gstRate: 18 })], invoiceType, isInterState: false });
    expect(result).toMatchObject({ taxTotal: 0, cgst: 0, sgst: 0, igst: 0, exactTotal: 1000 });
    expect(result.lineCalcs[0]).toMatchObject({ taxAmt: 0, lineTotal: 1000 });
  });

  it('splits a tax of 0.05 as CGST 0.02 and SGST 0.03, or IGST 0.05', () => {
    expect(bill([line(1, { gstRate: 5 })], { isInterState: false })).toMatchObject({ taxTotal: 0.05, cgst: 0.02, sgst: 0.03, igst: 0 });
    expect(bill([line(1, { gstRate: 5 })], { isInterState: true })).toMatchObject({ taxTotal: 0.05, cgst: 0, sgst: 0, igst: 0.05 });
  });

  it.each([
    [99.5, true, 100, 0.5],
    [99.49, true, 99, -0.49],
    [99.01, true, 99, -0.01],
    [99.49, false, 99.49, 0],
  ])('exact total %s with round-off %s is %s (round-off %s)', (price, roundOffEnabled, roundedTotal, roundOff) => {
    expect(bill([line(price)], { roundOffEnabled })).toMatchObject({ exactTotal: price, roundedTotal, roundOff });
  });

  it.each([
    ['MRP above the price', [line(100, { quantity: 2, mrp: 120 })], 240, 40, 17],
    ['no MRP: the price stands in', [line(100, { mrp: null })], 100, 0, 0],
    ['MRP 0 is a real MRP', [line(100, { mrp: 0 })], 0, 0, 0],
    ['a half percent rounds up', [line(171, { mrp: 200 })], 200, 29, 15],
  ])('savings: %s', (_, items, totalMrp, totalSavings, savingsPercent) => {
    expect(computeBill({ items, invoiceType: 'NON_GST' })).toMatchObject({ totalMrp, totalSavings, savingsPercent });
  });
});

describe('document kinds', () => {
  it.each([
    ['GST', 'INV', 'TAX INVOICE', 'Inv No', 'Pakka Bill'],
    ['NON_GST', 'BILL', 'RETAIL BILL / CASH MEMO', 'Bill No', 'Kacha Bill'],
    ['ESTIMATE', 'EST', 'ESTIMATE / KACCHA BILL', 'Est No', 'Kacha Bill • Est'],
    ['QUOTATION', 'QUO', 'QUOTATION / PROFORMA', 'Quo No', 'Quotation'],
    ['SOMETHING', 'INV', 'TAX INVOICE', 'Inv No', 'Pakka Bill'],
    [undefined, 'INV', 'TAX INVOICE', 'Inv No', 'Pakka Bill'],
    ['toString', 'INV', 'TAX INVOICE', 'Inv No', 'Pakka Bill'],
  ])('%s', (type, prefix, title, label, badge) => {
    expect([documentPrefix(type), documentTitle(type), documentNumberLabel(type), documentKindBadge(type).label]).toEqual([prefix, title, label, badge]);
  });
});

describe('document numbers', () => {
  const M = '202609';

  it.each([
    ['INV-2026090007', 8],
    ['INV-2026080007', 1], // last month
    ['INV-2026092026090007', 8], // month key written twice
    ['INV-202609', 1], // no running number
    ['INV-20260912345', 12346],
    ['INV-2026090000', 1],
    ['INV-202609-0003', 1],
    ['BILL-2026090003', 1],
    ['', 1],
    [null, 1],
  ])('nextSequence(%j) = %i', (last, next) => {
    expect(nextSequence(last, 'INV', M)).toBe(next);
  });

  it('composes numbers with at least four digits', () => {
    expect(composeDocumentNumber('INV', M, 1)).toBe('INV-2026090001');
    expect(composeDocumentNumber('INV', M, nextSequence('INV-20260912345', 'INV', M))).toBe('INV-20260912346');
  });

  it('takes the month key from the local date', () => {
    expect(monthKey(new Date(2026, 8, 30, 23, 59))).toBe('202609');
    expect(monthKey(new Date('2026-09-30T20:00:00Z'))).toBe('202610'); // already 1 October in India
  });

  it('numbers the next document of a kind from the newest stored one', async () => {
    const select = vi.fn().mockResolvedValueOnce([{ invoice_number: 'BILL-2026090041' }]).mockResolvedValueOnce([]);
    const now = new Date(2026, 8, 15);
    expect(await nextDocumentNumber({ select }, 'NON_GST', now)).toBe('BILL-2026090042');
    expect(await nextDocumentNumber({ select }, 'ESTIMATE', now)).toBe('EST-2026090001');
    expect(select).toHaveBeenCalledWith('SELECT invoice_number FROM invoices WHERE type = ? ORDER BY id DESC LIMIT 1', ['NON_GST']);
  });
});
