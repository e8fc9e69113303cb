import { describe, expect, it } from 'vitest';
import type { TransactionStep } from '../shell/dbService';
import { UPDATE_PRODUCT_KEEP_STOCK, UPDATE_PRODUCT_WITH_STOCK } from './catalogueData';
import { normalizeCatalogueRow } from './catalogueProduct';
import { formFromProduct, newProductForm, shopFlags, type ProductFormValues } from './productForm';
import {
  buildProductDeleteSteps,
  buildProductSaveSteps,
  deleteQuestion,
  historyRefusalText,
  productRecord,
} from './productSteps';

const NOW = '2026-09-05T05:30:00.000Z';
const GENERAL = shopFlags(['general']);
const form = (patch: Partial<ProductFormValues> = {}): ProductFormValues => ({
  ...newProductForm(GENERAL),
  name: ' Toor Dal 1kg ',
  purchase_price: '120',
  selling_price: '150',
  stock: '5',
  ...patch,
});

/** Each step as [the statement's first words, its values]. */
const brief = (steps: TransactionStep[]) => steps.map((s) => [s.query.split(' ').slice(0, 3).join(' '), s.values]);

describe('the stored product', () => {
  it('trims texts, fills the defaults and stores numbers', () => {
    expect(productRecord(form({ sku: ' D-1 ', barcode: ' 890 ', category: '  ', brand: ' Tata ', mrp: '', huid: ' ab12 ', purity: ' ', gst_rate: '5', default_vendor_id: '3' }))).toEqual({
      name: 'Toor Dal 1kg', sku: 'D-1', barcode: '890', category: 'General', brand: 'Tata', unit: 'PCS', purchase_price: 120, selling_price: 150, mrp: 0, stock: 5,
      low_stock_alert: 10, hsn: '', gst_rate: 5, item_type: 'standard', purity: null, huid: 'AB12', gross_weight: 0, net_weight: 0, stone_weight: 0,
      making_charge: 0, is_service: 0, reorder_level: 10, default_vendor_id: 3,
    });
  });

  it.each([
    ['blank', '', 10, 10],
    ['negative', '-2', 10, 10],
    ['not a number', 'x', 10, 10],
    ['set', '4', 4, 4],
    ['0', '0', 0, 0],
  ])('a %s alert level stores %s and %s', (_, level, alert, reorder) => {
    expect(productRecord(form({ low_stock_alert: level, reorder_level: level }))).toMatchObject({ low_stock_alert: alert, reorder_level: reorder });
  });

  it('a stored reorder level of its own survives an untouched alert field', () => {
    expect(productRecord(form({ low_stock_alert: '5', reorder_level: '12.5' }))).toMatchObject({ low_stock_alert: 5, reorder_level: 12.5 });
  });

  it('weights and making charge below 0 are 0; a service stores stock 0', () => {
    expect(productRecord(form({ gross_weight: '-3', net_weight: 'abc', stone_weight: '0.125', making_charge: '-1', is_service: true, stock: '9' }))).toMatchObject({
      gross_weight: 0, net_weight: 0, stone_weight: 0.125, making_charge: 0, stock: 0, is_service: 1,
    });
  });

  it.each([
    ['a medicine text and kind', { item_type: 'pharmacy', purity: 'Batch: B-101 • Exp: 12/28 • Rx: Schedule H' }, { item_type: 'standard', purity: null }],
    ['a composition alone', { item_type: 'standard', purity: 'Salt: Paracetamol IP 650mg' }, { item_type: 'standard', purity: null }],
    ['a jewellery purity', { item_type: 'jewelry', purity: '22K (916)' }, { item_type: 'jewelry', purity: '22K (916)' }],
  ])('a service never stores medicine details: %s', (_, patch, stored) => {
    expect(productRecord(form({ ...patch, is_service: true }))).toMatchObject(stored);
    // Goods keep what was typed.
    expect(productRecord(form(patch))).toMatchObject({ item_type: patch.item_type, purity: patch.purity });
  });
});

describe('saving a new product', () => {
  it('inserts the row, its opening journal row and the activity row in one list', () => {
    const steps = buildProductSaveSteps({ values: form(), original: null, userName: 'Asha', now: NOW });
    expect(steps[0].query).toBe(
      'INSERT INTO products (name, sku, barcode, category, brand, unit, purchase_price, selling_price, mrp, stock, low_stock_alert, hsn, gst_rate, item_type, purity, huid, gross_weight, net_weight, stone_weight, making_charge, is_service, reorder_level, default_vendor_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)',
    );
    expect(steps[0]).toMatchObject({ saveLastIdAs: 'productId' });
    expect(steps[0].values).toEqual(['Toor Dal 1kg', '', '', 'General', '', 'PCS', 120, 150, 0, 5, 10, '', 0, 'standard', null, null, 0, 0, 0, 0, 0, 10, null, NOW]);
    expect(steps[1].query).toContain("VALUES (?, 'OPENING', ?, 0, ?, ?, 'MANUAL', 'OPENING_STOCK', 'Opening inventory balance', ?, ?)");
    expect(brief(steps).slice(1)).toEqual([
      ['INSERT INTO stock_movements', ['$ref:productId', 5, 5, 120, 'Asha', NOW]],
      ['INSERT INTO activity_logs', ['Product Added', 'Toor Dal 1kg', NOW]],
    ]);
  });

  it.each([
    ['opening stock 0', { stock: '0' }],
    ['a service', { is_service: true, stock: '3' }],
  ])('%s writes no journal row', (_, patch) => {
    expect(brief(buildProductSaveSteps({ values: form(patch), original: null, userName: 'Asha', now: NOW })).map(([q]) => q)).toEqual([
      'INSERT INTO products',
      'INSERT INTO activity_logs',
    ]);
  });

  it('a user without a name is journalled as Owner', () => {
    expect(buildProductSaveSteps({ values: form(), original: null, userName: '', now: NOW })[1].values?.[4]).toBe('Owner');
  });
});

describe('saving an edit', () => {
  const stored = (extra: Record<string, unknown> = {}) =>
    normalizeCatalogueRow({ id: 7, name: 'Toor Dal 1kg', purchase_price: 120, selling_price: 150, stock: 8, item_type: 'standard', ...extra });
  const edit = (original: ReturnType<typeof stored>, patch: Partial<ProductFormValues>) =>
    buildProductSaveSteps({ values: { ...formFromProduct(original, GENERAL), ...patch }, original, userName: 'Ravi', now: NOW });

  it('with the stock unchanged, updates everything but the stock and journals nothing', () => {
    const steps = edit(stored(), { selling_price: '155' });
    expect(steps).toHaveLength(1);
    expect(steps[0].query).toBe(UPDATE_PRODUCT_KEEP_STOCK);
    expect(UPDATE_PRODUCT_KEEP_STOCK).not.toMatch(/\bstock=\?/);
    expect(steps[0]).toMatchObject({ assertMinChanges: 1, assertError: 'Product "Toor Dal 1kg" no longer exists. It may have been deleted on another counter.' });
    expect(steps[0].values).toEqual(['Toor Dal 1kg', '', '', 'General', '', 'PCS', 120, 155, 0, 10, '', 0, 'standard', null, null, 0, 0, 0, 0, 0, 10, null, 7]);
  });

  it('from 8 to 5, writes the stock while it is still 8, an ADJUSTMENT_OUT of −3 and a SUBTRACT correction', () => {
    const steps = edit(stored(), { stock: '5' });
    expect(steps[0].query).toBe(UPDATE_PRODUCT_WITH_STOCK);
    expect(UPDATE_PRODUCT_WITH_STOCK.endsWith('default_vendor_id=? WHERE id=? AND COALESCE(stock, 0)=?')).toBe(true);
    expect(steps[0].values?.slice(-3)).toEqual([null, 7, 8]);
    expect(steps[0].assertError).toBe(
      'The stock of "Toor Dal 1kg" changed since the form was opened (a sale, purchase or adjustment elsewhere), or the product was deleted. Reopen the product and try again.',
    );
    expect(steps[1].query).toContain("'MANUAL', 'CATALOG_EDIT', 'Product form stock update'");
    expect(steps[2].query).toContain("'Correction', 'Manual catalog adjustment'");
    expect(brief(steps).slice(1)).toEqual([
      ['INSERT INTO stock_movements', [7, 'ADJUSTMENT_OUT', -3, 8, 5, 120, 'Ravi', NOW]],
      ['INSERT INTO stock_adjustments', [7, -3, 'SUBTRACT', 'Ravi', NOW]],
    ]);
  });

  it('journals a fractional change without binary drift', () => {
    const steps = edit(stored({ stock: 0.3 }), { stock: '0.1' });
    expect(steps[1].values?.slice(1, 5)).toEqual(['ADJUSTMENT_OUT', -0.2, 0.3, 0.1]);
  });

  it('turning goods with stock 4 into a service stores 0 with one CONVERTED_TO_SERVICE row and no correction row', () => {
    const steps = edit(stored({ stock: 4 }), { is_service: true, stock: '0', purchase_price: '100' });
    expect(steps[0].values?.slice(-3)).toEqual([null, 7, 4]);
    expect(steps[0].values?.[9]).toBe(0);
    expect(steps[1].query).toContain("'ADJUSTMENT_OUT', ?, ?, 0, ?, 'MANUAL', 'CONVERTED_TO_SERVICE'");
    expect(brief(steps).slice(1)).toEqual([['INSERT INTO stock_movements', [7, -4, 4, 100, 'Ravi', NOW]]]);
  });

  it('goods without stock turned into a service clear the stock with no journal row', () => {
    const steps = edit(stored({ stock: 0 }), { is_service: true, stock: '0' });
    expect(steps.map((s) => s.query)).toEqual([UPDATE_PRODUCT_WITH_STOCK]);
  });

  it('a service turned back into goods with stock 2 writes an ADJUSTMENT_IN of 2 and an ADD', () => {
    const steps = edit(stored({ stock: 0, is_service: 1 }), { is_service: false, stock: '2' });
    expect(brief(steps).slice(1)).toEqual([
      ['INSERT INTO stock_movements', [7, 'ADJUSTMENT_IN', 2, 0, 2, 120, 'Ravi', NOW]],
      ['INSERT INTO stock_adjustments', [7, 2, 'ADD', 'Ravi', NOW]],
    ]);
  });

  it('an edit writes no activity row', () => {
    expect(edit(stored(), { stock: '9' }).some((s) => s.query.includes('activity_logs'))).toBe(false);
  });
});

describe('deleting', () => {
  it('records who deleted it while the product is there, and deletes only while no bill or purchase line refers to it', () => {
    const steps = buildProductDeleteSteps({ id: 7, name: 'Toor Dal 1kg', userName: 'Asha', now: NOW });
    expect(steps).toEqual([
      {
        query: 'INSERT INTO activity_logs (action, details, created_at) VALUES (?, ?, ?)',
        values: ['Product Deleted', 'Toor Dal 1kg deleted by Asha', NOW],
        assertQuery: 'SELECT COUNT(*) FROM products WHERE id = ?',
        assertValues: [7],
        assertError: 'Product was already deleted.',
      },
      {
        query:
          'DELETE FROM products WHERE id = ? AND NOT EXISTS (SELECT 1 FROM invoice_items WHERE product_id = ?) AND NOT EXISTS (SELECT 1 FROM purchase_items WHERE product_id = ?)',
        values: [7, 7, 7],
        assertMinChanges: 1,
        assertError: 'Cannot delete "Toor Dal 1kg": it was put on a bill or purchase after the check. Set stock to 0 instead to retire it cleanly.',
      },
    ]);
  });

  it('names a product that was not found by its id, and a user without a name as Admin', () => {
    expect(buildProductDeleteSteps({ id: 9, name: null, userName: undefined, now: NOW })[0].values?.[1]).toBe('#9 deleted by Admin');
  });

  it.each([
    [{ name: 'Rice', stock: 3, isService: false }, 'Product Still In Stock', '"Rice" still has 3 units in stock. Deleting it permanently removes those stock assets from inventory valuation. Continue?'],
    [{ name: 'Rice', stock: 0, isService: false }, 'Delete Product', 'Are you sure you want to delete this product?'],
    [{ name: 'Repair', stock: 2, isService: true }, 'Delete Product', 'Are you sure you want to delete this product?'],
  ])('asks about %j', (product, title, message) => {
    expect(deleteQuestion(product)).toEqual({ title, message });
  });

  it('counts invoice and purchase lines apart when it refuses', () => {
    expect(historyRefusalText('Rice', 1, 0)).toBe(
      'Cannot delete "Rice": it is referenced in 1 invoice item(s) and 0 purchase record(s). Set stock to 0 instead to retire it cleanly.',
    );
    expect(historyRefusalText(null, 2, 3)).toContain('Cannot delete "Product": it is referenced in 2 invoice item(s) and 3 purchase record(s).');
  });
});

