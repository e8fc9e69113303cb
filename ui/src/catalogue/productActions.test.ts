import { describe, expect, it } from 'vitest';
import type { TransactionStep } from '../shell/dbService';
import { normalizeCatalogueRow } from './catalogueProduct';
import { createProductActions } from './productActions';
import { newProductForm, shopFlags, type ProductFormValues } from './productForm';
import type { AdjustRequest } from './stockSteps';

const NOW = '2026-09-05T05:30:00.000Z';
type Rows = Record<string, unknown>[];

/** Actions over a fake database: `reads` answers each query by its text, `fail` rejects the transaction. */
function harness({ reads = {}, fail, role = 'Owner', confirm = true }: { reads?: Record<string, Rows>; fail?: unknown; role?: string; confirm?: boolean } = {}) {
  const log = { notices: [] as [string, string][], dialogs: [] as [string, string][], questions: [] as [string, string][], transactions: [] as TransactionStep[][], chimes: 0, reads: 0 };
  const actions = createProductActions({
    db: {
      async select<T>(query: string) {
        log.reads++;
        if (!(query in reads)) throw new Error(`unexpected read: ${query}`);
        return reads[query] as T[];
      },
      async executeTransaction(steps) {
        log.transactions.push([...steps]);
        if (fail !== undefined) throw fail;
        return { results: [], savedIds: {} };
      },
    },
    notify: (type, message) => log.notices.push([type, message]),
    confirm: async (message, title) => {
      log.questions.push([title, message]);
      return confirm;
    },
    error: async (message, title) => {
      log.dialogs.push([title, message]);
    },
    chime: () => log.chimes++,
    user: () => ({ name: 'Asha', role }),
    now: () => NOW,
  });
  return { actions, log };
}

const form = (patch: Partial<ProductFormValues> = {}): ProductFormValues => ({
  ...newProductForm(shopFlags(['general'])),
  name: 'Toor Dal',
  purchase_price: '120',
  selling_price: '150',
  stock: '5',
  ...patch,
});
const CODES = 'SELECT id, name, sku, barcode FROM products';
const rice = normalizeCatalogueRow({ id: 1, name: 'Basmati Rice', barcode: '8901', sku: 'RICE', stock: 4 });

describe('saving', () => {
  it('a new product is checked against the stored catalogue too, which another counter may have changed', async () => {
    const { actions, log } = harness({ reads: { [CODES]: [{ id: 9, name: 'Rice from counter 2', sku: '', barcode: 'NEW-1' }] } });
    await expect(actions.saveProduct(form({ barcode: 'new-1' }), null, [rice])).resolves.toBe(false);
    expect(log.dialogs).toEqual([['Duplicate Barcode', 'Barcode "new-1" is already assigned to "Rice from counter 2". Barcodes must be unique to avoid POS scan ambiguity.']]);
    expect(log.transactions).toEqual([]);
  });

  it('a refusal of the form stops before any read', async () => {
    const { actions, log } = harness();
    await expect(actions.saveProduct(form({ barcode: ' 8901 ' }), null, [rice])).resolves.toBe(false);
    expect(log.dialogs[0][0]).toBe('Duplicate Barcode');
    await actions.saveProduct(form({ stock: '' }), null, [rice]);
    expect(log.notices).toEqual([['warning', 'Please enter the initial stock quantity.']]);
  });

  it.each([
    ['a new product', null, 'Product "Toor Dal" added.'],
    ['an edit', rice, 'Product "Toor Dal" updated.'],
  ])('saves %s in one transaction and says so', async (_, original, notice) => {
    const { actions, log } = harness({ reads: { [CODES]: [{ id: 1, name: 'Basmati Rice', sku: 'RICE', barcode: '8901' }] } });
    await expect(actions.saveProduct(form({ name: ' Toor Dal ', barcode: original ? '8901' : '' }), original, [rice])).resolves.toBe(true);
    expect(log.transactions).toHaveLength(1);
    expect(log.notices).toEqual([['success', notice]]);
  });

  it.each([
    ['the failure text', 'The stock of "Basmati Rice" was changed elsewhere', 'The stock of "Basmati Rice" was changed elsewhere'],
    ['the fallback when the failure has none', '', 'Failed to save product.'],
  ])('a failed save shows %s', async (_, failure, shown) => {
    const { actions, log } = harness({ reads: { [CODES]: [] }, fail: failure });
    await expect(actions.saveProduct(form(), rice, [])).resolves.toBe(false);
    expect(log.notices).toEqual([['error', shown]]);
  });
});

describe('deleting', () => {
  const reads = (invoiceLines: number, purchaseLines: number, row: Rows) => ({
    'SELECT COUNT(*) as cnt FROM invoice_items WHERE product_id = ?': [{ cnt: invoiceLines }],
    'SELECT COUNT(*) as cnt FROM purchase_items WHERE product_id = ?': [{ cnt: purchaseLines }],
    'SELECT name, stock, is_service FROM products WHERE id = ?': row,
  });

  it.each(['Staff', 'Accountant', 'Cashier'])('is refused to %s', async (role) => {
    const { actions, log } = harness({ role });
    await expect(actions.deleteProduct(rice)).resolves.toBe(false);
    expect(log.dialogs).toEqual([['Access Restricted', 'Only Store Owners and Administrators have permission to delete products.']]);
  });

  it('refuses a product on one invoice line, whatever its stock', async () => {
    const { actions, log } = harness({ reads: reads(1, 0, [{ name: 'Basmati Rice', stock: 0, is_service: 0 }]) });
    await expect(actions.deleteProduct(rice)).resolves.toBe(false);
    expect(log.dialogs).toEqual([
      ['Product Has Transaction History', 'Cannot delete "Basmati Rice": it is referenced in 1 invoice item(s) and 0 purchase record(s). Set stock to 0 instead to retire it cleanly.'],
    ]);
    expect(log.questions).toEqual([]);
  });

  it('asks about the stock as stored now, and "No" deletes nothing', async () => {
    const { actions, log } = harness({ reads: reads(0, 0, [{ name: 'Basmati Rice', stock: 6, is_service: 0 }]), confirm: false });
    await expect(actions.deleteProduct(rice)).resolves.toBe(false);
    expect(log.questions[0][0]).toBe('Product Still In Stock');
    expect(log.questions[0][1]).toContain('"Basmati Rice" still has 6 units in stock.');
    expect(log.transactions).toEqual([]);
  });

  it('"Yes" deletes with the activity row and says so', async () => {
    const { actions, log } = harness({ reads: reads(0, 0, [{ name: 'Basmati Rice', stock: 0, is_service: 0 }]) });
    await expect(actions.deleteProduct(rice)).resolves.toBe(true);
    expect(log.questions).toEqual([['Delete Product', 'Are you sure you want to delete this product?']]);
    expect(log.transactions[0][0].values).toEqual(['Product Deleted', 'Basmati Rice deleted by Asha', NOW]);
    expect(log.notices).toEqual([['success', 'Product deleted successfully.']]);
  });

  it.each([
    ['the failure text', 'Product was already deleted.', 'Product was already deleted.'],
    ['the fallback', new Error(''), 'Failed to delete product.'],
  ])('a failed delete shows %s', async (_, failure, shown) => {
    const { actions, log } = harness({ reads: reads(0, 0, []), fail: failure });
    await expect(actions.deleteProduct(rice)).resolves.toBe(false);
    expect(log.transactions[0][0].values?.[1]).toBe('#1 deleted by Asha');
    expect(log.notices).toEqual([['error', shown]]);
  });
});

describe('stock adjustments', () => {
  const READ = 'SELECT stock, purchase_price FROM products WHERE id = ?';
  const adjust = (patch: Partial<AdjustRequest>): AdjustRequest => ({
    product: { id: 1, name: 'Basmati Rice', unit: 'BAG', stock: 4, purchase_price: 400 },
    mode: 'SUBTRACT',
    quantity: '2',
    counted: '4',
    reason: 'Damaged or Defective Items',
    unitCost: '',
    reference: '',
    ...patch,
  });

  it.each([
    ['a zero quantity', { quantity: '' }, 4, 'Please enter a valid non-zero quantity.', 0],
    ['outward from a stored 0', {}, 0, 'Cannot subtract stock below 0 (already at 0).', 1],
  ])('%s only warns', async (_, patch, stored, warning, readsMade) => {
    const { actions, log } = harness({ reads: { [READ]: [{ stock: stored, purchase_price: 400 }] } });
    await expect(actions.adjustStock(adjust(patch))).resolves.toBe(false);
    expect(log.notices).toEqual([['warning', warning]]);
    expect(log.transactions).toEqual([]);
    expect(log.reads).toBe(readsMade);
  });

  it('writes from the stock read just before, chimes and reports the new stock', async () => {
    const { actions, log } = harness({ reads: { [READ]: [{ stock: 10, purchase_price: 410 }] } });
    await expect(actions.adjustStock(adjust({}))).resolves.toBe(true);
    expect(log.transactions[0][0].values?.slice(1, 6)).toEqual(['DAMAGE', -2, 10, 8, 410]);
    expect(log.transactions[0][1].values).toEqual([8, 1, 10]);
    expect(log.chimes).toBe(1);
    expect(log.notices).toEqual([['success', 'Stock adjusted for "Basmati Rice". New Stock: 8 BAG']]);
  });

  it('a failure shows its text and leaves the dialog open', async () => {
    const { actions, log } = harness({ reads: { [READ]: [] }, fail: 'Product not found for stock adjustment.' });
    await expect(actions.adjustStock(adjust({}))).resolves.toBe(false);
    expect(log.notices).toEqual([['error', 'Product not found for stock adjustment.']]);
  });
});

describe('Scan-to-Stock', () => {
  const READ = 'SELECT stock FROM products WHERE id = ?';

  it('a service only warns', async () => {
    const { actions, log } = harness();
    await expect(actions.restockByScan(normalizeCatalogueRow({ id: 2, name: 'Repair', is_service: 1 }), 'R1')).resolves.toBeNull();
    expect(log.notices).toEqual([['warning', '"Repair" is marked as a Service and does not track inventory stock.']]);
  });

  it('shows the stock as stored after the restock (another counter may have sold meanwhile), else the listed one plus 1', async () => {
    const stored = harness({ reads: { [READ]: [{ stock: 6 }] } });
    await expect(stored.actions.restockByScan(rice, '8901')).resolves.toBe(6);
    expect(stored.log.notices).toEqual([['success', 'Restocked: +1 added to "Basmati Rice". New Stock: 6']]);
    expect(stored.log.transactions).toHaveLength(1);
    const listed = harness({ reads: { [READ]: [] } });
    await expect(listed.actions.restockByScan(rice, '8901')).resolves.toBe(5);
  });

  it('a failure without text shows the fallback', async () => {
    const { actions, log } = harness({ reads: { [READ]: [{ stock: 1 }] }, fail: new Error('') });
    await expect(actions.restockByScan(rice, '8901')).resolves.toBeNull();
    expect(log.notices).toEqual([['error', 'Failed to update product stock.']]);
  });
});
