import { describe, expect, it } from 'vitest';
import { computeBill } from '../rules/billing';
import { EMPTY_SHOP } from '../register/invoiceRows';
import { normalizeProduct } from '../counter/productLookup';
import { billPrintJob, receiptOptionsFor, type TerminalBill } from './printBill';
import { buildThermalReceiptHtml, DEFAULT_RECEIPT_SETTINGS } from './receipt';

const tea = normalizeProduct({ id: 1, name: 'Assam Tea 250g', selling_price: 120, mrp: 0, gst_rate: 5, unit: '', hsn: '0902' });
const bill = (extra: Partial<TerminalBill> = {}): TerminalBill => ({
  number: 'INV-2026090007',
  kind: 'GST',
  paymentMode: 'Cash',
  customer: null,
  lines: [{ product: tea, quantity: 2, price: 120, discount: 0, discountType: '₹' }],
  bill: computeBill({ items: [{ quantity: 2, unitPrice: 120, gstRate: 5, mrp: 120 }], invoiceType: 'GST' }),
  placeOfSupply: '27',
  isInterstate: false,
  manualPlaceOfSupply: false,
  billedBy: 'Asha Mehta',
  shop: { ...EMPTY_SHOP, businessName: 'Mehta Kirana Stores' },
  ...extra,
});

describe('billPrintJob', () => {
  it.each([
    ['a walk-in sale in the shop state', {}, ''],
    ['a customer', { customer: { id: 7, name: 'Meera Joshi' } }, '27 - Maharashtra'],
    ['an inter-state sale', { placeOfSupply: '29', isInterstate: true }, '29 - Karnataka'],
    ['a hand-picked supply', { manualPlaceOfSupply: true }, '27 - Maharashtra'],
  ])('prints the place of supply for %s as %j', (_, extra, label) => {
    expect(billPrintJob(bill(extra)).placeOfSupplyLabel).toBe(label);
  });

  it('prints a chosen customer named "Walk-in Customer" as walk-in: no name, phone or place of supply', () => {
    const walkIn = { id: 1, name: 'Walk-in Customer', phone: '9000000000', gstin: null };
    const job = billPrintJob(bill({ customer: walkIn }));
    expect(job).toMatchObject({ isWalkIn: true, customer: null, placeOfSupplyLabel: '' });
    const html = buildThermalReceiptHtml({ ...job, createdAt: new Date('2026-09-05T06:30:00Z') });
    expect(html).not.toContain('9000000000');
    expect(html).not.toContain('Place of Supply');
    expect(billPrintJob(bill({ customer: walkIn, placeOfSupply: '29', isInterstate: true })).placeOfSupplyLabel).toBe('29 - Karnataka');
  });

  it('takes each line from the cart and its figures from the bill', () => {
    const job = billPrintJob(bill({ paymentMode: 'Credit', customer: { id: 7, name: 'Meera Joshi', phone: '98220', gstin: null } }));
    expect(job).toMatchObject({ status: 'Unpaid', isWalkIn: false, customer: { name: 'Meera Joshi', phone: '98220', gstin: '' }, grandTotal: 252 });
    expect(job.items).toEqual([{ name: 'Assam Tea 250g', quantity: 2, price: 120, unit: 'PCS', hsn: '0902', mrp: 120, taxRate: 5, taxAmt: 12, discAmt: 0, lineTotal: 252 }]);
  });
});

it('adds the receipt settings and the moment of printing', () => {
  const at = new Date('2026-09-05T06:30:00Z');
  const options = receiptOptionsFor(billPrintJob(bill()), { ...DEFAULT_RECEIPT_SETTINGS, showLogo: false, footerText: 'Visit again' }, at);
  expect(options).toMatchObject({ createdAt: at, showLogo: false, customTermsText: DEFAULT_RECEIPT_SETTINGS.termsText, business: { name: 'Mehta Kirana Stores', invoiceFooter: 'Visit again' } });
});
