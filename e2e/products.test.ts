// The product catalogue against the real database: products of each kind
// with their opening stock, edits with their journal rows, unique barcodes,
// stock adjustments, deleting, the roles, search and pages, the scanner on
// the list, and a product made here sold at the counter by its barcode.
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { openSession, type Session } from './harness';
import { patient } from './patience';
import { count, journalChain, notice as noticeIn, openTerminal, pageTimersPast, scan, seedProducts, seedShop, sellElsewhereOnNextTransaction, type ShopUser } from './posShop';
import { sql, write } from './workspace';

let s: Session;
beforeEach(async () => {
  s = await openSession();
});
afterEach(async () => {
  expect(await s.violations()).toEqual([]);
  await s.close();
});

const OWNER: ShopUser = { name: 'Asha Mehta', role: 'Owner' };
// Where the form's screenshots go, when asked for.
const SHOTS = process.env.CATALOGUE_SHOTS;
const field = (label: string) => s.page.getByLabel(label);
const button = (name: string) => s.page.getByRole('button', { name, exact: true });
const row = (name: string) => s.page.locator('.cat-table tbody tr', { hasText: name });
const dialog = () => s.page.locator('.cat-modal');
const shellDialog = () => s.page.locator('.qz-dialog-card');
const notice = (text: string | RegExp) => noticeIn(s, text);
const one = async (query: string, values: unknown[] = []) => (await sql(s, query, values))[0];
const journal = (productId: number) =>
  sql(s, 'SELECT movement_type, quantity, previous_stock, new_stock, unit_cost, reference_type, reference_id, reason, created_by FROM stock_movements WHERE product_id = ? ORDER BY id', [productId]);

/** The shop with its user on the Products screen, its list loaded. */
async function productsAs(user: ShopUser = OWNER, settings: Record<string, string> = {}): Promise<void> {
  await seedShop(s, user);
  for (const [key, value] of Object.entries(settings)) await write(s, 'INSERT OR REPLACE INTO settings ([key], value) VALUES (?, ?)', [key, value]);
  await openProducts();
}

async function openProducts(): Promise<void> {
  await s.page.goto(s.harness.url + '/products');
  await s.page.locator('.cat-table tbody tr').first().or(s.page.getByText('No products found')).waitFor({ timeout: patient(20_000) });
}

async function fillNew(values: { name: string; purchase: string; selling: string; stock?: string; barcode?: string; sku?: string }): Promise<void> {
  await field('Product Name / Title').fill(values.name);
  await field('Purchase Price (₹)').fill(values.purchase);
  await field('Selling Price (₹)').fill(values.selling);
  if (values.stock !== undefined) await field('Opening Stock').fill(values.stock);
  if (values.barcode !== undefined) await field('Barcode / EAN').fill(values.barcode);
  if (values.sku !== undefined) await field('Item SKU / Code').fill(values.sku);
}

const productId = async (name: string) => Number((await one('SELECT id FROM products WHERE name = ?', [name])).id);

describe('creating and editing', () => {
  test('goods of each kind take their opening stock into the journal; a service takes none', async () => {
    await productsAs();
    await button('Add Product').click();
    await s.page.getByRole('heading', { name: 'Add New Product' }).waitFor();
    await fillNew({ name: 'Toor Dal 1kg', purchase: '120', selling: '150', stock: '5', barcode: '8906001234567', sku: 'DAL-1' });
    await field('HSN Code (Goods)').fill('0713');
    await button('Save Product').click();
    await notice('Product "Toor Dal 1kg" added.');

    await button('Add Product').click();
    await fillNew({ name: 'Azithromycin 500mg', purchase: '80', selling: '115', stock: '12.5' });
    await button('Medicine & Pharmacy').click();
    await field('Batch Number').fill('AZ-9021');
    await field('Expiry Date (MM/YY)').fill('11/27');
    await field('Generic Salt / Composition').fill('Azithromycin 500mg');
    await field('Rx Schedule Warning').selectOption('Schedule H');
    await s.page.getByText('Batch: AZ-9021 • Exp: 11/27 • Rx: Schedule H • Salt: Azithromycin 500mg').waitFor();
    await button('Save Product').click();
    await notice('Product "Azithromycin 500mg" added.');

    await button('Add Product').click();
    await fillNew({ name: 'Gold Ring 22K', purchase: '24800', selling: '26500', stock: '1' });
    await button('Jewelry & Anti-Tarnish').click();
    await field('Purity / Metal / Coating').selectOption('22K (916)');
    await field('BIS HUID / Hallmark').fill('ab8912');
    await field('Gross Weight (GW in grams)').fill('6.45');
    await field('Net Metal Weight (NW in grams)').fill('6.12');
    await button('Save Product').click();
    await notice('Product "Gold Ring 22K" added.');

    await button('Add Product').click();
    await button('Service / Labor (No Stock Tracking)').click();
    await field('Product Name / Title').fill('Saree Fall Stitching');
    await field('Purchase Price (₹)').fill('0');
    await field('Selling Price (₹)').fill('60');
    await field('SAC Code (Services)').fill('9988');
    await button('Save Product').click();
    await notice('Product "Saree Fall Stitching" added.');

    await expect(
      sql(s, 'SELECT name, sku, barcode, category, unit, stock, hsn, gst_rate, item_type, purity, huid, gross_weight, net_weight, is_service FROM products ORDER BY id'),
    ).resolves.toEqual([
      { name: 'Toor Dal 1kg', sku: 'DAL-1', barcode: '8906001234567', category: 'General', unit: 'PCS', stock: 5, hsn: '0713', gst_rate: 0, item_type: 'standard', purity: null, huid: null, gross_weight: 0, net_weight: 0, is_service: 0 },
      { name: 'Azithromycin 500mg', sku: '', barcode: '', category: 'Pharmacy', unit: 'STRIP', stock: 12.5, hsn: '', gst_rate: 12, item_type: 'pharmacy', purity: 'Batch: AZ-9021 • Exp: 11/27 • Rx: Schedule H • Salt: Azithromycin 500mg', huid: null, gross_weight: 0, net_weight: 0, is_service: 0 },
      { name: 'Gold Ring 22K', sku: '', barcode: '', category: 'Jewellery', unit: 'PCS', stock: 1, hsn: '', gst_rate: 3, item_type: 'jewelry', purity: '22K (916)', huid: 'AB8912', gross_weight: 6.45, net_weight: 6.12, is_service: 0 },
      { name: 'Saree Fall Stitching', sku: '', barcode: '', category: 'General', unit: 'PCS', stock: 0, hsn: '9988', gst_rate: 0, item_type: 'standard', purity: null, huid: null, gross_weight: 0, net_weight: 0, is_service: 1 },
    ]);
    await expect(sql(s, 'SELECT p.name, m.movement_type, m.quantity, m.previous_stock, m.new_stock, m.unit_cost, m.reference_id, m.reason, m.created_by FROM stock_movements m JOIN products p ON p.id = m.product_id ORDER BY m.id')).resolves.toEqual([
      { name: 'Toor Dal 1kg', movement_type: 'OPENING', quantity: 5, previous_stock: 0, new_stock: 5, unit_cost: 120, reference_id: 'OPENING_STOCK', reason: 'Opening inventory balance', created_by: 'Asha Mehta' },
      { name: 'Azithromycin 500mg', movement_type: 'OPENING', quantity: 12.5, previous_stock: 0, new_stock: 12.5, unit_cost: 80, reference_id: 'OPENING_STOCK', reason: 'Opening inventory balance', created_by: 'Asha Mehta' },
      { name: 'Gold Ring 22K', movement_type: 'OPENING', quantity: 1, previous_stock: 0, new_stock: 1, unit_cost: 24800, reference_id: 'OPENING_STOCK', reason: 'Opening inventory balance', created_by: 'Asha Mehta' },
    ]);
    await expect(sql(s, "SELECT details FROM activity_logs WHERE action = 'Product Added' ORDER BY id")).resolves.toHaveLength(4);
    await expect(row('Saree Fall Stitching').textContent()).resolves.toContain('Service (No Stock)');
    await expect(s.page.getByText('Manage inventory, pricing, and stock. 4 items').count()).resolves.toBe(1);
  });

  test('a medicine-and-jewellery shop stores only what was typed; the unit and category follow the kind until set by hand', async () => {
    // The shop sells loose groceries too, so the form offers their kind.
    await productsAs(OWNER, { businessType: 'pharmacy,jewelry,kirana' });
    const unit = field('Unit of Measurement');
    const category = s.page.getByLabel('Category', { exact: true });
    const kindOf = async () => `${await unit.inputValue()} ${await category.inputValue()}`;

    // A new item starts as a medicine whose details are hints, not values.
    await button('Add Product').click();
    await expect(s.page.getByRole('button', { name: 'Medicine & Pharmacy', pressed: true }).count()).resolves.toBe(1);
    for (const [label, hint] of [['Batch Number', 'e.g. B-101'], ['Expiry Date (MM/YY)', 'e.g. 12/28'], ['Generic Salt / Composition', 'e.g. Paracetamol 500mg']]) {
      await expect(field(label).inputValue()).resolves.toBe('');
      await expect(field(label).getAttribute('placeholder')).resolves.toBe(hint);
    }
    await expect(field('Rx Schedule Warning').inputValue()).resolves.toBe('');
    await button('Service / Labor (No Stock Tracking)').click();
    await fillNew({ name: 'Home Delivery Charge', purchase: '0', selling: '30' });
    await field('SAC Code (Services)').fill('9968');
    await button('Save Product').click();
    await notice('Product "Home Delivery Charge" added.');

    await button('Add Product').click();
    await fillNew({ name: 'Tata Salt 1kg', purchase: '22', selling: '28', stock: '108' });
    await expect(kindOf()).resolves.toBe('STRIP Pharmacy');
    await button('Standard Retail').click();
    await expect(kindOf()).resolves.toBe('PCS General');
    await button('Jewelry & Anti-Tarnish').click();
    await expect(kindOf()).resolves.toBe('GMS Jewellery');
    await expect(field('Purity / Metal / Coating').inputValue()).resolves.toBe('');
    await button('Standard Retail').click();
    await expect(kindOf()).resolves.toBe('PCS General');
    await button('Save Product').click();
    await notice('Product "Tata Salt 1kg" added.');

    // A unit and a category chosen by hand stay through kind changes.
    await button('Add Product').click();
    await fillNew({ name: 'Surf Excel 1kg', purchase: '110', selling: '135', stock: '20' });
    await unit.selectOption('PKT');
    await category.fill('Detergents');
    await button('Jewelry & Anti-Tarnish').click();
    await button('Standard Retail').click();
    await expect(kindOf()).resolves.toBe('PKT Detergents');
    await button('Save Product').click();
    await notice('Product "Surf Excel 1kg" added.');

    // Loose goods are weighed out: the kind brings its unit and category.
    await button('Add Product').click();
    await fillNew({ name: 'Sugar Loose', purchase: '40', selling: '46', stock: '25' });
    await button('Kirana / Loose (KG/GM)').click();
    await expect(kindOf()).resolves.toBe('KG Grocery');
    await button('Save Product').click();
    await notice('Product "Sugar Loose" added.');

    // A medicine stores the one detail typed for it, and no made-up schedule or expiry.
    await button('Add Product').click();
    await fillNew({ name: 'Dolo 650', purchase: '18', selling: '25', stock: '40' });
    await field('Maximum Retail Price / MRP (₹)').fill('30');
    await field('Batch Number').fill('DL-2291');
    await button('Save Product').click();
    await notice('Product "Dolo 650" added.');

    // Nor does a grocery item or a service keep the medicine's 12% it began with.
    await expect(sql(s, 'SELECT name, category, unit, gst_rate, item_type, purity, is_service, stock FROM products ORDER BY id')).resolves.toEqual([
      { name: 'Home Delivery Charge', category: 'General', unit: 'PCS', gst_rate: 0, item_type: 'standard', purity: null, is_service: 1, stock: 0 },
      { name: 'Tata Salt 1kg', category: 'General', unit: 'PCS', gst_rate: 0, item_type: 'standard', purity: null, is_service: 0, stock: 108 },
      { name: 'Surf Excel 1kg', category: 'Detergents', unit: 'PKT', gst_rate: 0, item_type: 'standard', purity: null, is_service: 0, stock: 20 },
      { name: 'Sugar Loose', category: 'Grocery', unit: 'KG', gst_rate: 0, item_type: 'loose_grocery', purity: null, is_service: 0, stock: 25 },
      { name: 'Dolo 650', category: 'Pharmacy', unit: 'STRIP', gst_rate: 12, item_type: 'pharmacy', purity: 'Batch: DL-2291', is_service: 0, stock: 40 },
    ]);
    await expect(row('Tata Salt 1kg').textContent()).resolves.toContain('108 PCS');
    await expect(row('Sugar Loose').textContent()).resolves.toContain('25 KG');
  });

  test('the form of each kind, and of a service', async () => {
    if (!SHOTS) return;
    // Tall enough for the whole form, the unit included.
    await s.page.setViewportSize({ width: 1366, height: 1600 });
    await productsAs();
    await button('Add Product').click();
    await field('Product Name / Title').fill('Sample Item');
    await s.page.keyboard.press('Escape');
    for (const [kind, name] of [['Standard Retail', 'standard'], ['Medicine & Pharmacy', 'pharmacy'], ['Jewelry & Anti-Tarnish', 'jewelry'], ['Clothing & Apparel', 'clothing'], ['Kirana / Loose (KG/GM)', 'loose-grocery']]) {
      await button(kind).click();
      await s.page.getByRole('button', { name: kind, pressed: true }).waitFor();
      await dialog().screenshot({ path: join(SHOTS, `product-form-${name}.png`) });
    }
    await button('Service / Labor (No Stock Tracking)').click();
    await field('SAC Code (Services)').waitFor();
    await dialog().screenshot({ path: join(SHOTS, 'product-form-service.png') });
  });

  test('an edit journals its stock change from the stock it opened with; a sale made meanwhile is kept, or fails a stock change', async () => {
    await seedShop(s);
    await seedProducts(s, [
      { name: 'Basmati Rice 5kg', barcode: 'RICE5', price: 500, stock: 5 },
      { name: 'Sona Masoori 10kg', barcode: 'SONA10', price: 640, stock: 5 },
    ]);
    await openProducts();
    const rice = await productId('Basmati Rice 5kg');
    const sona = await productId('Sona Masoori 10kg');
    const edit = async (name: string) => {
      await row(name).getByRole('button', { name: 'Edit Product' }).click();
      await s.page.getByRole('heading', { name: 'Edit Product' }).waitFor();
    };

    await edit('Basmati Rice 5kg');
    await expect(field('Opening Stock').inputValue()).resolves.toBe('5');
    await field('Opening Stock').fill('3');
    await button('Update Product').click();
    await notice('Product "Basmati Rice 5kg" updated.');
    await expect(journal(rice)).resolves.toEqual([
      { movement_type: 'ADJUSTMENT_OUT', quantity: -2, previous_stock: 5, new_stock: 3, unit_cost: 350, reference_type: 'MANUAL', reference_id: 'CATALOG_EDIT', reason: 'Product form stock update', created_by: 'Asha Mehta' },
    ]);
    await expect(sql(s, 'SELECT product_id, adjusted_quantity, adjustment_type, reason, notes, created_by FROM stock_adjustments')).resolves.toEqual([
      { product_id: rice, adjusted_quantity: -2, adjustment_type: 'SUBTRACT', reason: 'Correction', notes: 'Manual catalog adjustment', created_by: 'Asha Mehta' },
    ]);

    // Another counter sells one while the form is open; only the price is changed here.
    await edit('Sona Masoori 10kg');
    await write(s, 'UPDATE products SET stock = stock - 1 WHERE id = ?', [sona]);
    await field('Selling Price (₹)').fill('660');
    await button('Update Product').click();
    await notice('Product "Sona Masoori 10kg" updated.');
    await expect(one('SELECT stock, selling_price FROM products WHERE id = ?', [sona])).resolves.toEqual({ stock: 4, selling_price: 660 });
    await expect(journal(sona)).resolves.toEqual([]);

    // The same with a stock change: refused, nothing written, the form stays open.
    await edit('Sona Masoori 10kg');
    await write(s, 'UPDATE products SET stock = stock - 1 WHERE id = ?', [sona]);
    await field('Opening Stock').fill('9');
    await button('Update Product').click();
    await notice('The stock of "Sona Masoori 10kg" changed since the form was opened (a sale, purchase or adjustment elsewhere), or the product was deleted. Reopen the product and try again.');
    await expect(dialog().count()).resolves.toBe(1);
    await expect(one('SELECT stock FROM products WHERE id = ?', [sona])).resolves.toEqual({ stock: 3 });
    await expect(count(s, 'stock_movements')).resolves.toBe(1);
    await expect(count(s, 'stock_adjustments')).resolves.toBe(1);
  });

  test('a barcode taken by another product is refused whatever its case and spaces; the product keeps its own', async () => {
    await seedShop(s);
    await seedProducts(s, [{ name: 'Parle-G Biscuit', barcode: 'abc123', sku: 'PG-100', price: 10, stock: 4 }]);
    await openProducts();
    await button('Add Product').click();
    await fillNew({ name: 'Marie Biscuit', purchase: '8', selling: '10', stock: '2', barcode: ' ABC123 ' });
    await s.page.getByText('Already assigned to "Parle-G Biscuit"').waitFor();
    await button('Save Product').click();
    await expect(shellDialog().textContent()).resolves.toContain(
      'Barcode "ABC123" is already assigned to "Parle-G Biscuit". Barcodes must be unique to avoid POS scan ambiguity.',
    );
    await expect(shellDialog().locator('.qz-dialog-title').textContent()).resolves.toBe('Duplicate Barcode');
    await s.page.locator('.qz-dialog-btn', { hasText: 'OK' }).click();
    await field('Barcode / EAN').fill('');
    await field('Item SKU / Code').fill('pg-100');
    await button('Save Product').click();
    await s.page.getByText('SKU "pg-100" is already assigned to "Parle-G Biscuit". SKUs must be unique.').waitFor();
    await s.page.locator('.qz-dialog-btn', { hasText: 'OK' }).click();
    await expect(count(s, 'products')).resolves.toBe(1);
    await button('Cancel').click();

    await row('Parle-G Biscuit').getByRole('button', { name: 'Edit Product' }).click();
    await field('Selling Price (₹)').fill('12');
    await button('Update Product').click();
    await notice('Product "Parle-G Biscuit" updated.');
  });

  test('Escape first closes the suggestions, then the form; picking a reference fills its tax code', async () => {
    await productsAs(OWNER, { businessType: 'electronics' });
    await button('Add Product').click();
    await field('Product Name / Title').fill('cable');
    const list = s.page.getByRole('listbox', { name: 'Matching Catalogs' });
    await list.waitFor();
    await s.page.keyboard.press('ArrowDown');
    await s.page.keyboard.press('Enter');
    await notice('Auto-filled verified details for "Braided 65W Fast Charging Type-C to Type-C Cable"');
    await expect(field('HSN Code (Goods)').inputValue()).resolves.toBe('8544');
    await expect(field('Selling Price (₹)').inputValue()).resolves.toBe('299');
    await expect(field('GST Tax Slab').inputValue()).resolves.toBe('18');

    await field('Product Name / Title').fill('Type-C');
    await list.waitFor();
    await s.page.keyboard.press('Escape');
    await list.waitFor({ state: 'detached' });
    await expect(dialog().count()).resolves.toBe(1);
    await s.page.keyboard.press('Escape');
    await dialog().waitFor({ state: 'detached' });
    await expect(count(s, 'products')).resolves.toBe(0);
  });
});

describe('stock adjustments', () => {
  test('outward beyond the stock stops at 0, inward and a count audit journal by reason; from 0 only warns', async () => {
    await seedShop(s);
    await seedProducts(s, [{ name: 'Amul Butter 500g', price: 290, stock: 3 }]);
    await openProducts();
    const id = await productId('Amul Butter 500g');
    const adjust = () => row('Amul Butter 500g').getByRole('button', { name: 'Adjust Stock / Physical Count Audit' }).click();

    await adjust();
    await s.page.getByRole('heading', { name: 'Stock Adjustment & Audit' }).waitFor();
    await button('- Outward (Loss)').click();
    await field('Quantity to Deduct').fill('5');
    await expect(dialog().locator('.cat-preview .result dd').textContent()).resolves.toBe('0 PCS');
    await button('Apply Stock Adjustment').click();
    await notice('Stock adjusted for "Amul Butter 500g". New Stock: 0 PCS');
    await expect.poll(() => row('Amul Butter 500g').locator('.cat-stock').textContent()).toBe('0 PCS');

    await adjust();
    await button('- Outward (Loss)').click();
    await field('Quantity to Deduct').fill('1');
    await button('Apply Stock Adjustment').click();
    await notice('Cannot subtract stock below 0 (already at 0).');
    await button('+ Inward (Add)').click();
    await field('Quantity to Add').fill('10');
    await field('Adjustment Reason').selectOption('Customer Return (Direct Inward)');
    await field('Unit Purchase Cost (₹)').fill('190');
    await field('Reference / PO #').fill('PO-9801');
    await button('Apply Stock Adjustment').click();
    await notice('Stock adjusted for "Amul Butter 500g". New Stock: 10 PCS');

    await adjust();
    await button('Count Audit').click();
    await field('Actual Physical Counted Stock').fill('8');
    await s.page.getByText('Discrepancy (Delta):').waitFor();
    await expect(dialog().locator('.cat-delta').textContent()).resolves.toBe('-2');
    await button('Apply Stock Adjustment').click();
    await notice('Stock adjusted for "Amul Butter 500g". New Stock: 8 PCS');

    await expect(journal(id)).resolves.toEqual([
      { movement_type: 'DAMAGE', quantity: -3, previous_stock: 3, new_stock: 0, unit_cost: 203, reference_type: 'MANUAL', reference_id: 'MANUAL_ADJUST', reason: 'Damaged or Defective Items', created_by: 'Asha Mehta' },
      { movement_type: 'PURCHASE', quantity: 10, previous_stock: 0, new_stock: 10, unit_cost: 190, reference_type: 'MANUAL', reference_id: 'PO-9801', reason: 'Customer Return (Direct Inward)', created_by: 'Asha Mehta' },
      { movement_type: 'ADJUSTMENT_OUT', quantity: -2, previous_stock: 10, new_stock: 8, unit_cost: 203, reference_type: 'PHYSICAL_AUDIT', reference_id: 'PHYSICAL_AUDIT', reason: 'Physical Inventory Audit Discrepancy', created_by: 'Asha Mehta' },
    ]);
    await expect(sql(s, 'SELECT adjusted_quantity, adjustment_type FROM stock_adjustments ORDER BY id')).resolves.toEqual([
      { adjusted_quantity: -3, adjustment_type: 'SUBTRACT' },
      { adjusted_quantity: 10, adjustment_type: 'ADD' },
      { adjusted_quantity: -2, adjustment_type: 'RECONCILE' },
    ]);
    await expect(sql(s, "SELECT details FROM activity_logs WHERE action = 'Stock Adjusted' ORDER BY id")).resolves.toEqual([
      { details: 'Amul Butter 500g: 3 -> 0 (-3 PCS) - Damaged or Defective Items' },
      { details: 'Amul Butter 500g: 0 -> 10 (+10 PCS) - Customer Return (Direct Inward)' },
      { details: 'Amul Butter 500g: 10 -> 8 (-2 PCS) - Physical Inventory Audit Discrepancy' },
    ]);
    await expect(one('SELECT stock, purchase_price FROM products WHERE id = ?', [id])).resolves.toEqual({ stock: 8, purchase_price: 203 });
  });

  // Another counter sells 3 of the 10 between the screen's read and its write.
  const OPENING = { movement_type: 'OPENING', quantity: 10, previous_stock: 0, new_stock: 10 };
  const SOLD_ELSEWHERE = { movement_type: 'SALE', quantity: -3, previous_stock: 10, new_stock: 7 };
  async function tenInStock(name: string, barcode: string): Promise<number> {
    await seedShop(s);
    await seedProducts(s, [{ name, barcode, price: 290, stock: 10 }]);
    const id = await productId(name);
    await write(s, "INSERT INTO stock_movements (product_id, movement_type, quantity, previous_stock, new_stock, created_at) VALUES (?, 'OPENING', 10, 0, 10, '2026-12-01T05:00:00.000Z')", [id]);
    await openProducts();
    await sellElsewhereOnNextTransaction(s, id, 3);
    return id;
  }

  test('an adjustment while another counter sells is refused, not written over the sale; applied again it counts from the new stock', async () => {
    const id = await tenInStock('Amul Butter 500g', '8901262');
    await row('Amul Butter 500g').getByRole('button', { name: 'Adjust Stock / Physical Count Audit' }).click();
    await field('Quantity to Add').fill('5');
    await button('Apply Stock Adjustment').click();
    await notice('The stock of "Amul Butter 500g" changed since the form was opened (a sale, purchase or adjustment elsewhere), or the product was deleted. Reopen the product and try again.');
    await expect(dialog().count()).resolves.toBe(1);
    await expect(journalChain(s, id)).resolves.toEqual({ rows: [OPENING, SOLD_ELSEWHERE], stock: 7 });
    await expect(count(s, 'stock_adjustments')).resolves.toBe(0);

    await button('Apply Stock Adjustment').click();
    await notice('Stock adjusted for "Amul Butter 500g". New Stock: 12 PCS');
    await expect(journalChain(s, id)).resolves.toEqual({
      rows: [OPENING, SOLD_ELSEWHERE, { movement_type: 'PURCHASE', quantity: 5, previous_stock: 7, new_stock: 12 }],
      stock: 12,
    });
  });

  test('a Scan-to-Stock restock while another counter sells journals from the stock it met', async () => {
    const id = await tenInStock('Tata Salt 1kg', '8901058');
    await s.page.getByRole('switch', { name: 'Scan-to-Stock' }).click();
    await notice('Scan-to-Stock enabled. Scan barcodes to restock.');
    // The scanner takes the switched mode once the screen has drawn it.
    await pageTimersPast(s, 0);
    await scan(s, '8901058');
    await notice('Restocked: +1 added to "Tata Salt 1kg". New Stock: 8');
    await expect.poll(() => row('Tata Salt 1kg').locator('.cat-stock').textContent()).toBe('8 PCS');
    await expect(journalChain(s, id)).resolves.toEqual({
      rows: [OPENING, SOLD_ELSEWHERE, { movement_type: 'PURCHASE', quantity: 1, previous_stock: 7, new_stock: 8 }],
      stock: 8,
    });
    await expect(sql(s, "SELECT details FROM activity_logs WHERE action = 'Stock Restocked'")).resolves.toEqual([{ details: '+1 Stock added to Tata Salt 1kg (Barcode: 8901058). Total: 8' }]);
  });

  test('with Scan-to-Stock on, a scan adds one unit with its journal row; a service only warns; off, a scan opens the form', async () => {
    await seedShop(s);
    await seedProducts(s, [
      { name: 'Tata Salt 1kg', barcode: '8901058', price: 28, stock: 7 },
      { name: 'Gift Wrapping', barcode: 'WRAP01', price: 20, service: true },
    ]);
    await openProducts();
    const salt = await productId('Tata Salt 1kg');

    await s.page.getByRole('switch', { name: 'Scan-to-Stock' }).click();
    await notice('Scan-to-Stock enabled. Scan barcodes to restock.');
    // The scanner takes the switched mode once the screen has drawn it.
    await pageTimersPast(s, 0);
    await scan(s, '8901058');
    await notice('Restocked: +1 added to "Tata Salt 1kg". New Stock: 8');
    await expect.poll(() => row('Tata Salt 1kg').locator('.cat-stock').textContent()).toBe('8 PCS');
    await scan(s, 'WRAP01');
    await notice('"Gift Wrapping" is marked as a Service and does not track inventory stock.');
    await expect(journal(salt)).resolves.toEqual([
      { movement_type: 'PURCHASE', quantity: 1, previous_stock: 7, new_stock: 8, unit_cost: 20, reference_type: 'SCAN_TO_STOCK', reference_id: '8901058', reason: 'Barcode scan quick restock (+1)', created_by: 'Asha Mehta' },
    ]);
    await expect(dialog().count()).resolves.toBe(0);

    await s.page.getByRole('switch', { name: 'Scan-to-Stock' }).click();
    await notice('Scan-to-Stock disabled.');
    await pageTimersPast(s, 0);
    await scan(s, '8901058');
    await notice('Found "Tata Salt 1kg". Opening edit modal.');
    await s.page.getByRole('heading', { name: 'Edit Product' }).waitFor();
    await button('Cancel').click();
    // The scanner rests while the form is open: it listens again once the form is gone.
    await s.page.getByRole('heading', { name: 'Edit Product' }).waitFor({ state: 'detached' });
    await pageTimersPast(s, 0);
    // Case counts on the list: this is a new code.
    await scan(s, 'wrap01');
    await notice('New barcode detected: wrap01. Enter details to save.');
    await expect(field('Barcode / EAN').inputValue()).resolves.toBe('wrap01');
    await expect(field('Opening Stock').inputValue()).resolves.toBe('1');
  });
});

describe('deleting', () => {
  test('a product on a bill cannot go; one in stock goes after its question, its journal stays', async () => {
    await seedShop(s);
    await seedProducts(s, [
      { name: 'Surf Excel 1kg', price: 140, stock: 0 },
      { name: 'Dettol Soap', price: 45, stock: 6 },
    ]);
    const surf = await productId('Surf Excel 1kg');
    const soap = await productId('Dettol Soap');
    await write(s, "INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, total) VALUES (1, ?, 'Surf Excel 1kg', 1, 140, 140)", [surf]);
    await write(s, "INSERT INTO stock_movements (product_id, movement_type, quantity, previous_stock, new_stock, created_at) VALUES (?, 'OPENING', 6, 0, 6, '2026-09-01T00:00:00.000Z')", [soap]);
    await openProducts();

    await row('Surf Excel 1kg').getByRole('button', { name: 'Delete Product (Owner/Admin Only)' }).click();
    await s.page.getByText('Cannot delete "Surf Excel 1kg": it is referenced in 1 invoice item(s) and 0 purchase record(s). Set stock to 0 instead to retire it cleanly.').waitFor();
    await s.page.locator('.qz-dialog-btn', { hasText: 'OK' }).click();

    await row('Dettol Soap').getByRole('button', { name: 'Delete Product (Owner/Admin Only)' }).click();
    await s.page.getByText('"Dettol Soap" still has 6 units in stock. Deleting it permanently removes those stock assets from inventory valuation. Continue?').waitFor();
    await s.page.locator('.qz-dialog-btn', { hasText: 'Yes' }).click();
    await notice('Product deleted successfully.');
    await row('Dettol Soap').waitFor({ state: 'detached' });

    await expect(sql(s, 'SELECT name FROM products')).resolves.toEqual([{ name: 'Surf Excel 1kg' }]);
    await expect(count(s, 'stock_movements')).resolves.toBe(1);
    await expect(one("SELECT details FROM activity_logs WHERE action = 'Product Deleted'")).resolves.toEqual({ details: 'Dettol Soap deleted by Asha Mehta' });
  });
  test('a bill made after the question keeps the product: the delete refuses it and writes nothing', async () => {
    await seedShop(s);
    await seedProducts(s, [{ name: 'Vim Bar 200g', price: 20, stock: 0 }]);
    const vim = await productId('Vim Bar 200g');
    await openProducts();
    await row('Vim Bar 200g').getByRole('button', { name: 'Delete Product (Owner/Admin Only)' }).click();
    await s.page.getByText('Are you sure you want to delete this product?').waitFor();
    // Another counter bills it while the question is open.
    await write(s, "INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, total) VALUES (1, ?, 'Vim Bar 200g', 1, 20, 20)", [vim]);
    await s.page.locator('.qz-dialog-btn', { hasText: 'Yes' }).click();
    await notice('Cannot delete "Vim Bar 200g": it was put on a bill or purchase after the check. Set stock to 0 instead to retire it cleanly.');
    await expect(sql(s, 'SELECT name FROM products')).resolves.toEqual([{ name: 'Vim Bar 200g' }]);
    await expect(count(s, 'activity_logs')).resolves.toBe(0);
  });
});

describe('roles', () => {
  test('Staff adds and adjusts but has no delete', async () => {
    await seedShop(s, { name: 'Ravi Kumar', role: 'Staff' });
    await seedProducts(s, [{ name: 'Maggi Noodles', price: 14, stock: 40 }]);
    await openProducts();
    await expect(row('Maggi Noodles').getByRole('button').evaluateAll((buttons) => buttons.map((b) => b.getAttribute('aria-label')))).resolves.toEqual([
      'Generate Barcode / Tag',
      'Adjust Stock / Physical Count Audit',
      'Edit Product',
    ]);
    await button('Add Product').click();
    await fillNew({ name: 'Maggi Masala Cup', purchase: '40', selling: '50', stock: '3' });
    await button('Save Product').click();
    await notice('Product "Maggi Masala Cup" added.');
    await expect(one("SELECT created_by FROM stock_movements WHERE movement_type = 'OPENING'")).resolves.toEqual({ created_by: 'Ravi Kumar' });
  });

  test('an Accountant reads only: the audit badge, the label button, and no scanner', async () => {
    await seedShop(s, { name: 'Lata Rao', role: 'Accountant' });
    await seedProducts(s, [{ name: 'Red Label Tea 500g', barcode: 'TEA500', price: 280, stock: 30 }]);
    await openProducts();
    await s.page.getByText('Inventory & Stock Audit (Read-Only)').waitFor();
    await expect(button('Add Product').count()).resolves.toBe(0);
    await expect(s.page.getByRole('switch').count()).resolves.toBe(0);
    await expect(row('Red Label Tea 500g').getByRole('button').evaluateAll((buttons) => buttons.map((b) => b.getAttribute('aria-label')))).resolves.toEqual(['Generate Barcode / Tag']);
    await scan(s, 'TEA500');
    await pageTimersPast(s, 300);
    await expect(dialog().count()).resolves.toBe(0);
  });

  test('a Cashier is sent to the start page', async () => {
    await seedShop(s, { name: 'Meena Iyer', role: 'Cashier' });
    await s.page.goto(s.harness.url + '/products');
    await expect.poll(() => new URL(s.page.url()).pathname, { timeout: patient(20_000) }).toBe('/invoices');
  });
});

describe('search and pages', () => {
  test('searches name, SKU, barcode, category and brand, ten a page, newest first', async () => {
    await seedShop(s);
    await seedProducts(
      s,
      Array.from({ length: 25 }, (_, i) => ({ name: `Notebook ${i + 1}`, sku: `NB-${i + 1}`, price: 30, stock: 10, category: i % 5 === 0 ? 'Stationery' : 'General' })),
    );
    await openProducts();
    await s.page.getByText('Manage inventory, pricing, and stock. 25 items').waitFor();
    await expect(s.page.locator('.pager-info').textContent()).resolves.toBe('Showing 1 to 10 of 25');
    await expect(s.page.locator('.cat-table tbody tr').first().textContent()).resolves.toContain('Notebook 25');
    await button('3').click();
    await expect(s.page.locator('.pager-info').textContent()).resolves.toBe('Showing 21 to 25 of 25');

    const search = s.page.getByPlaceholder('Search by name, SKU, barcode, category, or brand...');
    await search.fill('stationery');
    await expect(s.page.locator('.pager-info').textContent()).resolves.toBe('Showing 1 to 5 of 5');
    await search.fill('nb-2');
    await expect(s.page.locator('.cat-table tbody tr').allTextContents()).resolves.toHaveLength(7);
    await search.fill('zzz');
    await s.page.getByText('No products found').waitFor();
  });

  test('a quick hand is no scanner: the search and the form\'s name typed 50 ms a key keep every key', async () => {
    await productsAs();
    const search = s.page.getByPlaceholder('Search by name, SKU, barcode, category, or brand...');
    await search.click();
    await s.page.keyboard.type('Basmati', { delay: 50 });
    await pageTimersPast(s, 400); // past the scanner detector's pause
    await expect(search.inputValue()).resolves.toBe('Basmati');
    await expect(dialog().count()).resolves.toBe(0);

    await button('Add Product').click();
    await field('Product Name / Title').click();
    await s.page.keyboard.type('Basmati Rice 5kg', { delay: 50 });
    await pageTimersPast(s, 400);
    await expect(field('Product Name / Title').inputValue()).resolves.toBe('Basmati Rice 5kg');
    await expect(field('Barcode / EAN').inputValue()).resolves.toBe('');
  });
});

test('a product made on this screen is billed at the counter by its barcode', async () => {
  await productsAs();
  await button('Add Product').click();
  await fillNew({ name: 'Haldiram Bhujia 400g', purchase: '82', selling: '110', stock: '6', barcode: '8904004400939' });
  await button('Save Product').click();
  await notice('Product "Haldiram Bhujia 400g" added.');

  await openTerminal(s);
  // The counter reads its catalogue after it opens: scan again until the code is known there.
  await expect
    .poll(
      async () => {
        await scan(s, '8904004400939');
        return s.page.locator('.pos-cart tbody tr').allTextContents();
      },
      { timeout: patient(30_000), intervals: [1_000] },
    )
    .toEqual([expect.stringContaining('Haldiram Bhujia 400g')]);
});
