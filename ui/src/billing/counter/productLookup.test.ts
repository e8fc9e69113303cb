import { describe, expect, it } from 'vitest';
import { compactRows, objectRows } from '../../shell/rowCursor';
import { compactTextOf } from '../../shell/testing/compactText';
import { findProductByScan, keepUnchanged, matchProducts, normalizeProduct, productForEnter } from './productLookup';

const rows = [
  { id: 1, name: 'Parle-G Biscuit', barcode: '12345', sku: 'BIS-01', category: 'Snacks' },
  { id: 2, name: 'Tata Salt 1kg', barcode: '00067890', sku: 'salt-1kg', category: 'Grocery' },
  { id: 3, name: 'Gold Ring', barcode: '', sku: 'RNG-22K', category: 'Jewellery' },
  { id: 4, name: 'Gold Chain', barcode: 'GLD-264821', sku: '', category: 'Jewellery' },
  { id: 5, name: 'Silver Anklet', barcode: null, sku: 'N/A', category: null },
  { id: 77, name: 'Zero Code', barcode: '000', sku: null, category: '' },
];
const catalogue = rows.map(normalizeProduct);

const idOf = (scanned: string) => findProductByScan(catalogue, scanned)?.id;

describe('findProductByScan', () => {
  it.each([
    // whole text: barcode, SKU (case ignored), leading zeros on either side, id
    ['12345', 1],
    ['  12345  ', 1],
    ['00012345', 1],
    ['67890', 2],
    ['SALT-1KG', 2],
    ['bis-01', 1],
    ['rng-22k', 3],
    ['77', 77],
    ['077', undefined], // an id is matched as written, not with zeros
    ['0', undefined], // nothing left after the zeros: "000" is not matched by it
    ['', undefined],
    ['99999', undefined],
    // "|" texts: the SKU part, else the product name
    ['SKU:RNG-22K|PROD:Silver Anklet', 3],
    ['SKU: N/A | PROD: silver anklet', 5],
    ['PROD:Gold Chain|SKU:nothing', 4],
    ['SKU:nothing|PROD:nothing', undefined],
    // label QR texts: the first line, in order, that names a product
    ['Item: Gold Ring\nType: Ring\nTag: GLD-264821', 3],
    ['Item: Unknown\nType: Ring\nTag: GLD-264821', 4],
    ['Product: gold chain\r\nSKU: RNG-22K', 4],
    ['Type: Ring\nCode: bis-01', 1],
    ['BAR: 00067890\nID: 12345', 2],
    ['Weight: 4g\nPrice: 900', undefined],
  ])('%j finds product %s', (scanned, expected) => {
    expect(idOf(scanned)).toBe(expected);
  });

  it('takes the first product of the list when two share a code', () => {
    const twins = [
      normalizeProduct({ id: 8, name: 'Old label', barcode: '4455' }),
      normalizeProduct({ id: 9, name: 'New label', sku: '4455' }),
    ];
    expect(findProductByScan(twins, '4455')?.id).toBe(8);
  });
});

describe('product search', () => {
  it('matches name, SKU, barcode or category, ignoring case, up to the limit', () => {
    expect(matchProducts(catalogue, 'gold').map((p) => p.id)).toEqual([3, 4]);
    expect(matchProducts(catalogue, 'JEWEL', 1).map((p) => p.id)).toEqual([3]);
    expect(matchProducts(catalogue, '6789').map((p) => p.id)).toEqual([2]);
  });

  it.each([
    ['salt-1KG', 2], // exact SKU
    ['gold chain', 4], // exact name, though "gold" matches the ring first
    ['anklet', 5], // the first match
    ['nothing here', undefined],
  ])('Enter with %j adds product %s', (query, expected) => {
    expect(productForEnter(catalogue, query)?.id).toBe(expected);
  });
});

describe('normalizeProduct', () => {
  it('reads numbers, holds stock at 0 and tells services by their flag', () => {
    expect(normalizeProduct({ id: '3', name: 'X', selling_price: 'abc', stock: -4, is_service: '1', low_stock_alert: null })).toMatchObject({
      id: 3,
      selling_price: 0,
      stock: 0,
      is_service: true,
      low_stock_alert: null,
      unit: '',
    });
  });
});

// The same rows as the counter gets them from this computer's host (its
// compact text, read in place) and from a main counter (row objects).
describe.each([
  ['row objects', (rows: Record<string, unknown>[]) => objectRows(rows)],
  ['the compact text', (rows: Record<string, unknown>[]) => compactRows(compactTextOf(rows))],
])('keepUnchanged, from %s', (_, cursor) => {
  const read = () => catalogue.map((p) => ({ ...p }));

  it('keeps the very list when a read again changed nothing, from its rows as stored or as products', () => {
    expect(keepUnchanged(catalogue, cursor(rows))).toBe(catalogue);
    expect(keepUnchanged(catalogue, cursor(read()))).toBe(catalogue);
  });

  it.each([{ name: 'Parle-G 2' }, { name: 'Parle-G' }, { barcode: null }, { selling_price: 11 }, { stock: 5 }, { is_service: 1 }, { low_stock_alert: 4 }])(
    'takes a product whose row changed in a field the counter holds: %o',
    (change) => {
      const fresh = rows.map((row) => ({ ...row }));
      Object.assign(fresh[0], change);
      const kept = keepUnchanged(catalogue, cursor(fresh));
      expect(kept[0]).not.toBe(catalogue[0]);
      expect(kept[0]).toEqual(normalizeProduct(fresh[0]));
      expect(kept.slice(1)).toEqual(catalogue.slice(1));
      expect(kept[1]).toBe(catalogue[1]);
    },
  );

  it('keeps the unchanged products and takes the changed, added and removed ones', () => {
    const fresh = read().filter((p) => p.id !== 5);
    fresh[1] = { ...fresh[1], stock: 41 };
    fresh.push(normalizeProduct({ id: 90, name: 'New Item' }));
    const kept = keepUnchanged(catalogue, cursor(fresh));
    expect(kept).not.toBe(catalogue);
    expect(kept.map((p) => p.id)).toEqual([1, 2, 3, 4, 77, 90]);
    expect(kept[0]).toBe(catalogue[0]);
    expect(kept[1]).not.toBe(catalogue[1]);
    expect(kept[1].stock).toBe(41);
  });

  it('takes the new order of the same products, and a shorter list that ends early', () => {
    const kept = keepUnchanged(catalogue, cursor(read().reverse()));
    expect(kept).not.toBe(catalogue);
    expect(kept[0]).toBe(catalogue[catalogue.length - 1]);
    const shorter = keepUnchanged(catalogue, cursor(read().slice(0, 2)));
    expect(shorter).toEqual(catalogue.slice(0, 2));
    expect(shorter[1]).toBe(catalogue[1]);
  });

  it('keeps a product whose texts the host writes with escapes, and takes one whose text changed there', () => {
    const odd = [normalizeProduct({ id: 1, name: 'Kaju "Premium" 1\\2 kg\n', sku: 'दाल-₹5', category: 'Dry\tFruits' })];
    expect(keepUnchanged(odd, cursor(odd.map((p) => ({ ...p }))))).toBe(odd);
    const renamed = keepUnchanged(odd, cursor([{ ...odd[0], name: 'Kaju "Premium" 1\\2 kg' }]));
    expect(renamed[0]).toEqual({ ...odd[0], name: 'Kaju "Premium" 1\\2 kg' });
  });
});
