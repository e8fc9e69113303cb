// The vendor book against the real engine: a receipt brings stock in with its
// journal, payable balance and payment in one transaction; payments and
// settlements lower the balance; a write by another counter between the read
// and the save fails the action as a whole.
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { openSession, type Session } from './harness';
import { patient } from './patience';
import { journalChain, notice, pageMonth, pageTimersPast, scan, seedShop, sellElsewhereOnNextTransaction } from './posShop';
import { sql, write } from './workspace';

let s: Session;
beforeEach(async () => {
  s = await openSession();
});
afterEach(async () => {
  await s.close();
});

const one = async (query: string, values: unknown[] = []) => (await sql(s, query, values))[0];
const dialog = () => s.page.locator('.qz-dialog-card');
const ok = () => s.page.locator('.qz-dialog-btn', { hasText: 'OK' }).click();
const yes = () => s.page.locator('.qz-dialog-btn', { hasText: 'Yes' }).click();
const balance = async () => Number((await one('SELECT balance FROM vendors WHERE id = 1')).balance);
const vendorRow = (name: string) => s.page.locator('.vendor-table tbody tr', { hasText: name });

/** The shop with one vendor, three goods and a service, on the vendor list. */
async function vendorBook(vendorBalance = 0): Promise<void> {
  await seedShop(s);
  await write(s, "INSERT INTO vendors (id, name, phone, gstin, state, balance) VALUES (1, 'Ravi Traders', '9820098200', '27AAPFU0939F1ZV', 'Maharashtra', ?)", [vendorBalance]);
  await write(
    s,
    `INSERT INTO products (id, name, sku, barcode, unit, purchase_price, selling_price, stock, gst_rate, is_service) VALUES
     (1, 'Basmati Rice', 'RICE5', '8901001', 'KG', 90, 120, 4, 5, 0),
     (2, 'Toor Dal', 'DAL1', '8901002', 'KG', 110, 150, 0, 1.5, 0),
     (3, 'Sugar', NULL, '8901003', NULL, 40, 50, 10, 0, 0),
     (4, 'Home Delivery', 'SRV1', '', 'JOB', 0, 50, 0, 0, 1)`,
  );
  await s.page.goto(s.harness.url + '/vendors');
  await vendorRow('Ravi Traders').waitFor({ timeout: patient(20_000) });
}

async function openReceipt(): Promise<void> {
  await vendorRow('Ravi Traders').getByRole('button', { name: 'Stock-In' }).click();
  await s.page.getByText('Record Inward Stock / Purchase Receipt').waitFor();
}

const quickAdd = () => s.page.getByPlaceholder('Type product name, SKU, or scan barcode to add directly...');
const lineRow = (name: string) => s.page.locator('.receipt-table tbody tr').filter({ has: s.page.locator(`input[value="${name}"]`) });

/**
 * Adds the first match. The field empties at once and takes the cursor back
 * 50 ms later; typing into a line before then would land in this field.
 */
async function addByName(text: string): Promise<void> {
  await quickAdd().fill(text);
  await quickAdd().press('Enter');
  await expect.poll(() => quickAdd().inputValue()).toBe('');
  await pageTimersPast(s, 200);
}

async function setLine(name: string, quantity: string, cost: string): Promise<void> {
  await lineRow(name).getByLabel('Qty').fill(quantity);
  await lineRow(name).getByLabel('Cost (₹)').fill(cost);
}

describe('purchase receipts', () => {
  test('a Paid receipt raises the stock, sets the purchase price and journals each line in one transaction', async () => {
    await vendorBook();
    await openReceipt();
    // Services are never offered.
    await quickAdd().fill('Home Delivery');
    await s.page.getByText('No products matching "Home Delivery"').waitFor();
    await addByName('basmati');
    await notice(s, 'Added "Basmati Rice" to items.');
    await scan(s, '8901002');
    await notice(s, 'Added "Toor Dal" to items.');
    await addByName('RICE5');
    await notice(s, 'Incremented quantity for "Basmati Rice".');
    await expect.poll(() => lineRow('Basmati Rice').getByLabel('Qty').inputValue()).toBe('2');
    await setLine('Basmati Rice', '2.5', '100');
    await setLine('Toor Dal', '4', '112.5');
    // A rate outside the slabs stays what it is.
    await expect(lineRow('Toor Dal').getByLabel('GST %').inputValue()).resolves.toBe('1.5');
    await s.page.getByPlaceholder('e.g. INV-2024/981').fill('INV-981');
    await expect(s.page.locator('.receipt-box.totals').textContent()).resolves.toContain('Grand Total₹719.25');
    await s.page.getByRole('button', { name: 'Confirm Stock-In & Save' }).click();

    const month = await pageMonth(s);
    const number = `PUR-${month}0001`;
    await notice(s, `Purchase #${number} recorded! Stock successfully added to inventory (2 items).`);
    expect(await one('SELECT purchase_number, vendor_invoice_no, subtotal, tax_total, total, paid_amount, payment_status, notes, created_by FROM purchases')).toEqual({
      purchase_number: number,
      vendor_invoice_no: 'INV-981',
      subtotal: 700,
      tax_total: 19.25,
      total: 719.25,
      paid_amount: 719.25,
      payment_status: 'Paid',
      notes: 'Initial Bank Transfer: ₹719.25',
      created_by: 'Asha Mehta',
    });
    expect(await sql(s, 'SELECT id, stock, purchase_price FROM products WHERE id IN (1, 2) ORDER BY id')).toEqual([
      { id: 1, stock: 6.5, purchase_price: 100 },
      { id: 2, stock: 4, purchase_price: 112.5 },
    ]);
    expect(await sql(s, 'SELECT product_id, movement_type, quantity, previous_stock, new_stock, unit_cost, reference_type, reference_id, reason FROM stock_movements ORDER BY id')).toEqual([
      { product_id: 1, movement_type: 'PURCHASE', quantity: 2.5, previous_stock: 4, new_stock: 6.5, unit_cost: 100, reference_type: 'PURCHASE', reference_id: number, reason: 'Vendor Purchase (INV-981)' },
      { product_id: 2, movement_type: 'PURCHASE', quantity: 4, previous_stock: 0, new_stock: 4, unit_cost: 112.5, reference_type: 'PURCHASE', reference_id: number, reason: 'Vendor Purchase (INV-981)' },
    ]);
    expect(await sql(s, 'SELECT category, amount, payment_mode, reference FROM expenses')).toEqual([
      { category: 'Vendor Payment', amount: 719.25, payment_mode: 'Bank Transfer', reference: number },
    ]);
    expect(await balance()).toBe(0);
    expect(await one("SELECT details FROM activity_logs WHERE action = 'Stock-In Recorded'")).toEqual({ details: `Purchase #${number} — 2 items — ₹719.25` });
    expect(await s.violations()).toEqual([]);
  });

  test('a product deleted behind the form fails the save and leaves stock, journal, balance and expenses untouched', async () => {
    await vendorBook(250);
    await openReceipt();
    await addByName('Sugar');
    await addByName('Basmati');
    await s.page.getByLabel('Payment Status').selectOption('Partial');
    await s.page.getByLabel('Amount Paid Now (₹)').fill('50');
    await write(s, 'DELETE FROM products WHERE id = 1');
    await s.page.getByRole('button', { name: 'Confirm Stock-In & Save' }).click();
    await dialog().getByText('Error Saving Purchase').waitFor();
    await dialog().getByText('Product "Basmati Rice" is no longer in the catalogue. Remove it from the receipt and try again.').waitFor();
    await ok();

    expect(await sql(s, 'SELECT id FROM purchases')).toEqual([]);
    expect(await sql(s, 'SELECT id FROM purchase_items')).toEqual([]);
    expect(await one('SELECT stock FROM products WHERE id = 3')).toEqual({ stock: 10 });
    expect(await sql(s, 'SELECT id FROM stock_movements')).toEqual([]);
    expect(await sql(s, 'SELECT id FROM expenses')).toEqual([]);
    expect(await balance()).toBe(250);
    // The form stays open with its input.
    await expect(lineRow('Sugar').count()).resolves.toBe(1);
  });

  test('a sale on another counter while the receipt is saved: the stock keeps it and the journal chains through it', async () => {
    await vendorBook();
    await write(s, "INSERT INTO stock_movements (product_id, movement_type, quantity, previous_stock, new_stock, created_at) VALUES (3, 'OPENING', 10, 0, 10, '2026-12-01T05:00:00.000Z')");
    await openReceipt();
    await addByName('Sugar');
    await setLine('Sugar', '5', '40');
    await sellElsewhereOnNextTransaction(s, 3, 3);
    await s.page.getByRole('button', { name: 'Confirm Stock-In & Save' }).click();
    await notice(s, /^Purchase #PUR-\d{10} recorded!/);
    expect(await journalChain(s, 3)).toEqual({
      rows: [
        { movement_type: 'OPENING', quantity: 10, previous_stock: 0, new_stock: 10 },
        { movement_type: 'SALE', quantity: -3, previous_stock: 10, new_stock: 7 },
        { movement_type: 'PURCHASE', quantity: 5, previous_stock: 7, new_stock: 12 },
      ],
      stock: 12,
    });
  });

  test('a number another counter took between the read and the save gives the next one', async () => {
    await vendorBook();
    const month = await pageMonth(s);
    await openReceipt();
    await addByName('Sugar');
    await s.page.getByLabel('Payment Status').selectOption('Unpaid');
    let first = true;
    await s.page.route('**/__ipc', async (route) => {
      if (first && route.request().postDataJSON()?.cmd === 'execute_db_transaction') {
        first = false;
        await write(s, "INSERT INTO purchases (purchase_number, vendor_id, subtotal, tax_total, total, created_at) VALUES (?, 1, 10, 0, 10, '2026-07-01T00:00:00.000Z')", [`PUR-${month}0001`]);
      }
      await route.continue();
    });
    await s.page.getByRole('button', { name: 'Confirm Stock-In & Save' }).click();
    await notice(s, `Purchase #PUR-${month}0002 recorded! Stock successfully added to inventory (1 item).`);
    expect(await sql(s, 'SELECT purchase_number, payment_status FROM purchases ORDER BY id')).toEqual([
      { purchase_number: `PUR-${month}0001`, payment_status: 'Unpaid' },
      { purchase_number: `PUR-${month}0002`, payment_status: 'Unpaid' },
    ]);
    expect(await sql(s, 'SELECT reference_id FROM stock_movements')).toEqual([{ reference_id: `PUR-${month}0002` }]);
    expect(await balance()).toBe(40);
  });
});

/** A vendor with unpaid purchases, its history open. */
async function historyWith(vendorBalance: number, purchases: [number, number, string][]): Promise<void> {
  await vendorBook(vendorBalance);
  for (const [i, [total, paid, status]] of purchases.entries()) {
    await write(
      s,
      "INSERT INTO purchases (id, purchase_number, vendor_id, vendor_invoice_no, subtotal, tax_total, total, paid_amount, payment_status, created_by, created_at) VALUES (?, ?, 1, ?, ?, 0, ?, ?, ?, 'Asha Mehta', '2026-06-05T05:30:00.000Z')",
      [i + 1, `PUR-202606000${i + 1}`, `INV-${i + 1}`, total, total, paid, status],
    );
  }
  await vendorRow('Ravi Traders').getByRole('button', { name: 'View Purchase Bills History' }).click();
  await s.page.getByText('Purchase Inward History: Ravi Traders').waitFor();
  await s.page.locator('.history-table').or(s.page.getByText('No purchase bills recorded yet')).first().waitFor();
}

const historyRow = (number: string) => s.page.locator('.history-table tbody tr', { hasText: number });

describe('paying suppliers', () => {
  test('the due plus a paisa is accepted, plus two paise refused', async () => {
    await historyWith(700, [[1000, 300, 'Partial']]);
    await historyRow('PUR-2026060001').getByRole('button', { name: 'Pay' }).click();
    const amount = s.page.getByLabel('Payment Amount (₹) *');
    await expect(amount.inputValue()).resolves.toBe('700');
    await amount.fill('700.02');
    await s.page.getByRole('button', { name: 'Confirm Payment (₹700.02)' }).click();
    await dialog().getByText('Amount Exceeds Bill Due').waitFor();
    await ok();
    expect(await one('SELECT paid_amount FROM purchases WHERE id = 1')).toEqual({ paid_amount: 300 });

    await amount.fill('700.01');
    await s.page.getByRole('button', { name: 'Confirm Payment (₹700.01)' }).click();
    await notice(s, 'Payment of ₹700.01 recorded for PUR-2026060001! Status: Paid');
    expect(await one('SELECT paid_amount, payment_status FROM purchases WHERE id = 1')).toEqual({ paid_amount: 1000, payment_status: 'Paid' });
    expect(await balance()).toBeCloseTo(-0.01, 6);
    expect(await sql(s, 'SELECT category, amount, reference FROM expenses')).toEqual([{ category: 'Vendor Payment', amount: 700.01, reference: 'PUR-2026060001' }]);
    await historyRow('PUR-2026060001').getByText('Settled').waitFor();
  });

  test('settling 2,000 against 1,200 pays both purchases and leaves an advance of 800', async () => {
    await historyWith(1200, [
      [1000, 0, 'Unpaid'],
      [200, 0, 'Unpaid'],
    ]);
    await s.page.getByRole('button', { name: 'Settle Balance' }).click();
    await s.page.getByLabel('Settlement Amount (₹) *').fill('2000');
    await s.page.getByRole('button', { name: 'Settle ₹2,000.00' }).click();
    await notice(s, 'Settled ₹2,000.00 for Ravi Traders! Outstanding balance updated.');
    expect(await balance()).toBe(-800);
    expect(await sql(s, 'SELECT paid_amount, payment_status FROM purchases ORDER BY id')).toEqual([
      { paid_amount: 1000, payment_status: 'Paid' },
      { paid_amount: 200, payment_status: 'Paid' },
    ]);
    expect(await sql(s, 'SELECT amount, reference FROM expenses')).toEqual([{ amount: 2000, reference: 'Lump-sum Vendor Settlement' }]);
    const figure = s.page.locator('.ls-card', { hasText: 'Outstanding Balance' });
    await expect.poll(() => figure.textContent()).toBe('Outstanding Balance₹800.00Advance');
    await s.page.locator('.fm-foot').getByRole('button', { name: 'Close' }).click();
    await expect.poll(() => vendorRow('Ravi Traders').locator('td.num').textContent()).toBe('₹800.00 (Advance)');
  });

  test('a payment written by another counter between the read and the save fails the settlement as a whole', async () => {
    await historyWith(1800, [
      [1000, 0, 'Unpaid'],
      [800, 0, 'Unpaid'],
    ]);
    await s.page.getByRole('button', { name: 'Settle Balance' }).click();
    await s.page.getByLabel('Settlement Amount (₹) *').fill('1500');
    await s.page.route('**/__ipc', async (route) => {
      if (route.request().postDataJSON()?.cmd === 'execute_db_transaction') {
        await write(s, "UPDATE purchases SET paid_amount = 300, payment_status = 'Partial' WHERE id = 2");
      }
      await route.continue();
    });
    await s.page.getByRole('button', { name: 'Settle ₹1,500.00' }).click();
    await dialog().getByText('Settlement Failed').waitFor();
    await dialog().getByText('Purchase #PUR-2026060002 changed concurrently. Please refresh and retry.').waitFor();
    expect(await balance()).toBe(1800);
    expect(await sql(s, 'SELECT paid_amount, payment_status FROM purchases ORDER BY id')).toEqual([
      { paid_amount: 0, payment_status: 'Unpaid' },
      { paid_amount: 300, payment_status: 'Partial' },
    ]);
    expect(await sql(s, 'SELECT id FROM expenses')).toEqual([]);
    expect(await sql(s, "SELECT id FROM activity_logs WHERE action = 'Vendor Balance Settled'")).toEqual([]);
  });

  test('"Full Settle" pays what is due by bank transfer', async () => {
    await historyWith(700, [[1000, 300, 'Partial']]);
    await historyRow('PUR-2026060001').getByRole('button', { name: 'Full Settle' }).click();
    await dialog().getByText('Mark Purchase #PUR-2026060001 as Fully Paid? This will settle ₹700.00 and reduce Ravi Traders\'s balance.').waitFor();
    await yes();
    await notice(s, 'Purchase #PUR-2026060001 marked as fully paid!');
    expect(await balance()).toBe(0);
    expect(await sql(s, 'SELECT amount, payment_mode, description FROM expenses')).toEqual([
      { amount: 700, payment_mode: 'Bank Transfer', description: 'Full Settlement for Purchase #PUR-2026060001 (Ravi Traders)' },
    ]);
  });
});

describe('the vendor book', () => {
  test('a vendor with a purchase cannot be deleted, one without goes with its activity row', async () => {
    await historyWith(0, [[500, 500, 'Paid']]);
    await s.page.locator('.fm-foot').getByRole('button', { name: 'Close' }).click();
    await vendorRow('Ravi Traders').getByRole('button', { name: 'Delete Vendor' }).click();
    await dialog().getByText('Cannot delete "Ravi Traders": vendor has 1 recorded purchase receipt.').waitFor();
    await ok();

    await s.page.getByRole('button', { name: 'Add Vendor' }).click();
    await s.page.getByLabel('Vendor Name *').fill('Kiran Agencies');
    await s.page.getByLabel('GSTIN').fill('29aabcu9603r1zm');
    await expect(s.page.getByLabel('State / UT (Place of Supply)').inputValue()).resolves.toBe('Karnataka');
    await s.page.getByLabel('Opening Balance (₹)').fill('500');
    await s.page.getByRole('button', { name: 'Save Vendor' }).click();
    await notice(s, 'Vendor created successfully');
    await expect.poll(() => vendorRow('Kiran Agencies').locator('td.num').textContent()).toBe('₹500.00 (Payable)');
    expect(await one("SELECT gstin, state, balance FROM vendors WHERE name = 'Kiran Agencies'")).toEqual({ gstin: '29AABCU9603R1ZM', state: 'Karnataka', balance: 500 });

    await write(s, "UPDATE vendors SET balance = 0 WHERE name = 'Kiran Agencies'");
    await vendorRow('Kiran Agencies').getByRole('button', { name: 'Delete Vendor' }).click();
    await yes();
    await notice(s, 'Vendor deleted successfully');
    expect(await sql(s, "SELECT details FROM activity_logs WHERE action = 'Vendor Deleted'")).toEqual([{ details: 'Kiran Agencies (#2) deleted by Asha Mehta' }]);
  });
});
