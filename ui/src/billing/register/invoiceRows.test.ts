import { describe, expect, it } from 'vitest';
import {
  clampPage,
  documentForEnter,
  filterInvoices,
  findByNumber,
  normalizeInvoiceItem,
  normalizeInvoiceRows,
  shopProfileFromSettings,
  statusDisplay,
  storedReceiptOptions,
  taxContext,
  type RegisterRow,
} from './invoiceRows';
import { DEFAULT_RECEIPT_SETTINGS } from '../documents/receipt';

const SHOP = { gstin: '27AAPFU0939F1ZV', state: 'Maharashtra' };
const customers = [{ id: 3, name: 'Ravi Traders', phone: '98200', state: 'Karnataka', gstin: '' }];

const rows = (...raw: Record<string, unknown>[]) => normalizeInvoiceRows(raw, customers, SHOP);
const one = (raw: Record<string, unknown>) => rows({ id: 1, invoice_number: 'INV-1', type: 'GST', status: 'Unpaid', total: 100, ...raw })[0];

describe('register rows', () => {
  it('makes amounts numeric, 0 when unreadable', () => {
    expect(one({ total: '1180', subtotal: 'x', tax_total: null, discount: '10.5' })).toMatchObject({ total: 1180, subtotal: 0, tax_total: 0, discount: 10.5 });
  });

  it.each([
    ['Paid', null, 100],
    ['Unpaid', null, 0],
    ['Unpaid', 40, 40],
    ['Paid', 0, 0],
  ])('a %s row with paid amount %j reads as paid %d', (status, paid_amount, paid) => {
    expect(one({ status, paid_amount }).paid_amount).toBe(paid);
  });

  it.each([
    ['the snapshot', { customer_name: 'Meena', customer_id: 3 }, 'Meena'],
    ['the linked customer for a Walk-in snapshot', { customer_name: 'Walk-in', customer_id: 3 }, 'Ravi Traders'],
    ['the linked customer for an empty snapshot', { customer_name: '', customer_id: 3 }, 'Ravi Traders'],
    ['Walk-in without either', { customer_name: null, customer_id: 0 }, 'Walk-in'],
  ])('names %s', (_, raw, name) => {
    expect(one(raw).customer_name).toBe(name);
  });

  it('fills phone and state from the customer and recomputes the place of supply', () => {
    const row = one({ customer_id: 3, customer_phone: '', customer_state: null, place_of_supply: '', is_interstate: 0 });
    expect(row).toMatchObject({ customer_phone: '98200', customer_state: 'Karnataka', place_of_supply: '29', is_interstate: true });
  });

  it('keeps the stored inter-state flag when no state is known', () => {
    const unknown = normalizeInvoiceRows([{ id: 1, is_interstate: 1 }], [], { gstin: '', state: '' })[0];
    expect(unknown).toMatchObject({ place_of_supply: '', is_interstate: true });
  });

  it('gives items their numbers and defaults', () => {
    expect(normalizeInvoiceItem({ quantity: '2', price: '50', mrp: null, unit: null, hsn: null, discount_type: null })).toMatchObject({
      quantity: 2, price: 50, mrp: 50, unit: 'PCS', hsn: '', discount_type: '₹',
    });
    expect(normalizeInvoiceItem({ price: 50, mrp: 60 }).mrp).toBe(60);
  });
});

describe('search and paging', () => {
  const list = rows(
    { id: 3, invoice_number: 'INV-2026090012', customer_name: 'Meena', status: 'Paid' },
    { id: 2, invoice_number: 'INV-20260900121', customer_name: 'Ravi', status: 'Unpaid' },
    { id: 1, invoice_number: 'EST-2026090001', customer_name: 'Walk-in', status: 'Cancelled' },
  );
  const numbers = (r: RegisterRow[]) => r.map((row) => row.invoice_number);

  it.each([
    ['', ['INV-2026090012', 'INV-20260900121', 'EST-2026090001']],
    ['  inv-2026090012 ', ['INV-2026090012', 'INV-20260900121']],
    ['meena', ['INV-2026090012']],
    ['CANCEL', ['EST-2026090001']],
    ['nobody', []],
  ])('%j finds %j', (search, found) => {
    expect(numbers(filterInvoices(list, search))).toEqual(found);
  });

  it('opens an exact number before an earlier partial match', () => {
    const matches = filterInvoices(list, 'inv-20260900121');
    expect(documentForEnter(matches, 'inv-20260900121')).toMatchObject({ exact: true, row: { id: 2 } });
    expect(documentForEnter(filterInvoices(list, 'ravi'), 'ravi')).toMatchObject({ exact: false, row: { id: 2 } });
    expect(documentForEnter([], 'x')).toBeNull();
    expect(findByNumber(list, 'INV-2026090012')?.id).toBe(3);
    expect(findByNumber(list, '00121')?.id).toBe(2);
  });

  it.each([
    [3, 25, 10, 3],
    [4, 25, 10, 3],
    [2, 0, 10, 1],
    [0, 5, 10, 1],
  ])('page %d of %d rows at %d a page stays at %d', (page, total, size, kept) => {
    expect(clampPage(page, total, size)).toBe(kept);
  });
});

describe('status column', () => {
  it.each([
    [{ status: 'Unpaid', total: 1000, paid_amount: 400 }, 'Partial', { paid: 400, due: 600 }],
    [{ status: 'Unpaid', total: 1000, paid_amount: 1000 }, 'Unpaid', null],
    [{ status: 'Unpaid', total: 1000, paid_amount: 0 }, 'Unpaid', null],
    [{ status: 'Paid', total: 1000, paid_amount: 400 }, 'Paid', null],
  ])('%j shows %s', (raw, label, partial) => {
    expect(statusDisplay(one(raw))).toEqual({ label, partial });
  });
});

describe('stored receipt', () => {
  const shop = shopProfileFromSettings(new Map([['businessName', ''], ['gstin', SHOP.gstin], ['state', SHOP.state]]));
  const item = normalizeInvoiceItem({ name: 'Rice', quantity: 2, price: 100, mrp: 120, tax_rate: 18, tax_amount: 36, total: 0 });

  it('takes the stored figures, rounds the grand total and derives a missing round-off', () => {
    const doc = one({ subtotal: 210, discount: 10, tax_total: 35.6, total: 235.6, round_off: null, created_by: '' });
    const o = storedReceiptOptions(doc, [item], shop, DEFAULT_RECEIPT_SETTINGS);
    expect(o).toMatchObject({
      grossSubtotal: 210, totalDiscount: 10, taxableAmount: 200, taxTotal: 35.6, grandTotal: 236, roundOff: 0.4, totalMrp: 240,
      billedBy: 'Admin', business: { name: 'Your Business Name', invoiceFooter: 'Thank you for your business!' },
    });
    expect(o.items[0]).toMatchObject({ lineTotal: 200, mrp: 120, taxRate: 18, taxAmt: 36 });
    expect(storedReceiptOptions({ ...doc, round_off: -0.25 }, [item], shop, DEFAULT_RECEIPT_SETTINGS).roundOff).toBe(-0.25);
  });

  it.each([
    ['Paid', '', 'Paid'],
    ['Cancelled', '', 'Cancelled'],
    ['Unpaid', '', 'Credit'],
    ['Unpaid', 'UPI', 'UPI'],
  ])('a %s row with method %j prints mode %s', (status, payment_method, mode) => {
    expect(storedReceiptOptions(one({ status, payment_method }), [], shop, DEFAULT_RECEIPT_SETTINGS).paymentMode).toBe(mode);
  });

  it('prints the place of supply for a named customer or an inter-state bill, not for a walk-in sale at home', () => {
    const walkIn = one({ customer_id: 0, customer_name: 'Walk-in' });
    expect(storedReceiptOptions(walkIn, [], shop, DEFAULT_RECEIPT_SETTINGS)).toMatchObject({ isWalkIn: true, customer: null, placeOfSupplyLabel: '' });
    const named = one({ customer_id: 3, customer_name: 'Ravi Traders' });
    expect(storedReceiptOptions(named, [], shop, DEFAULT_RECEIPT_SETTINGS)).toMatchObject({
      isWalkIn: false, isInterState: true, placeOfSupplyLabel: '29 - Karnataka', customer: { name: 'Ravi Traders', phone: '98200' },
    });
    const shipped = one({ customer_id: 0, customer_name: '', place_of_supply: '07' });
    expect(storedReceiptOptions(shipped, [], shop, DEFAULT_RECEIPT_SETTINGS).placeOfSupplyLabel).toBe('07 - Delhi');
  });

  it('splits only GST documents', () => {
    expect(taxContext(one({ type: 'GST', tax_total: 18 }), SHOP).split).toMatchObject({ cgst: 9, sgst: 9 });
    expect(taxContext(one({ type: 'NON_GST', tax_total: 18 }), SHOP).split.totalTax).toBe(0);
  });
});
