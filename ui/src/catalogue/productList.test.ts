import { describe, expect, it } from 'vitest';
import { normalizeCatalogueRow } from './catalogueProduct';
import { clampPage, filterProducts, labelMode, listScanAction, searchIndex, specTone, stockTone } from './productList';

const product = (id: number, extra: Record<string, unknown> = {}) => normalizeCatalogueRow({ id, name: `Item ${id}`, ...extra });
const LIST = [
  product(3, { name: 'Basmati Rice', sku: 'RICE-5', barcode: '8901234', category: 'Grocery', brand: 'India Gate' }),
  product(2, { name: 'Toor Dal', sku: '', barcode: 'abc', category: 'Pulses' }),
  product(1, { name: 'Gift Wrap', sku: 'GW', barcode: null, category: null, brand: 'Tata' }),
];

describe('search', () => {
  it.each([
    ['', [3, 2, 1]],
    ['   ', [3, 2, 1]],
    ['RICE', [3]],
    ['8901', [3]],
    ['pulses', [2]],
    ['tata', [1]],
    ['india gate', [3]],
    // The text is not trimmed before matching.
    ['rice ', []],
    // One field holds the text, never two joined.
    ['wrapgw', []],
  ])('%j shows %j, newest first', (text, ids) => {
    expect(filterProducts(searchIndex(LIST), text).map((p) => p.id)).toEqual(ids);
  });
});

describe('scans on the list', () => {
  it.each([
    ['8901234', false, { action: 'edit', id: 3 }],
    ['RICE-5', true, { action: 'restock', id: 3 }],
    // Case counts: a code differing only in case is a new product.
    ['ABC', false, { action: 'new', code: 'ABC' }],
    [' abc ', false, { action: 'edit', id: 2 }],
    ['unknown', true, { action: 'new', code: 'unknown' }],
  ])('%j with Scan-to-Stock %s', (code, on, expected) => {
    const scan = listScanAction(LIST, code, on);
    expect(scan && ('product' in scan ? { action: scan.action, id: scan.product.id } : scan)).toEqual(expected);
  });

  it('ignores a blank scan', () => {
    expect(listScanAction(LIST, '  ', false)).toBeNull();
  });
});

describe('colours and modes', () => {
  it.each([
    [11, 10, 'ok'],
    [10, 10, 'low'],
    [11, 0, 'ok'],
    [9, null, 'low'],
    [4, 3, 'ok'],
    [0, 10, 'out'],
    [-2, 10, 'out'],
    [null, 10, 'out'],
  ])('stock %j with alert %j is %s', (stock, low_stock_alert, tone) => {
    expect(stockTone({ stock, low_stock_alert })).toBe(tone);
  });

  it.each([
    ['pharmacy', null, 'medicine'],
    ['standard', 'Rx: OTC', 'medicine'],
    ['clothing', '22K', 'apparel'],
    ['standard', 'Size: 8 • Material: Leather', 'apparel'],
    ['jewelry', '22K (916)', 'metal'],
  ])('specification badge of %s %j', (item_type, purity, tone) => {
    expect(specTone({ item_type, purity })).toBe(tone);
  });

  it.each([
    ['jewelry', null, 'jewelry'],
    ['standard', '925 Silver', 'jewelry'],
    ['standard', 'Size: M', 'retail'],
    ['pharmacy', 'Exp: 12/28', 'retail'],
    ['pharmacy', 'Rx: Schedule H1 • Salt: Azithromycin', 'retail'],
    ['loose_grocery', 'Sona Masoori', 'retail'],
    ['serial_item', '925 Silver', 'jewelry'],
    ['clothing', 'Batch: 1', 'retail'],
    ['standard', null, 'retail'],
  ])('label studio for %s %j opens in %s mode', (item_type, purity, mode) => {
    expect(labelMode({ item_type, purity })).toBe(mode);
  });

  it.each([
    [3, 21, 10, 3],
    [3, 20, 10, 2],
    [5, 0, 10, 1],
    [0, 5, 10, 1],
  ])('page %i of %i rows at %i a page stays %i', (page, total, size, expected) => {
    expect(clampPage(page, total, size)).toBe(expected);
  });
});
