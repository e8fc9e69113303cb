// The counter terminal against the real host: scanning, the quantity prompt,
// saving with its stock, credit and numbering effects, the stock checks,
// parking, the Accountant's refusal and the scanner's keys.
import { describe, expect, test } from 'vitest';
import type { Session } from './harness';
import {
  BISCUIT,
  count,
  counterRows,
  journalChain,
  lineQuantity,
  notice,
  openInvoices,
  openTerminal,
  pageMonth,
  promptQuantity,
  scan,
  seedCounterShop,
  seedShop,
  sellElsewhereOnNextTransaction,
  sessionPerTest,
  terminalReady,
} from './posShop';
import { sql, write } from './workspace';

let s: Session;
sessionPerTest((session) => (s = session));

/** The Owner's shop with a product of stock 3, a service and a customer. */
async function shop(): Promise<void> {
  await seedCounterShop(s, [BISCUIT, { name: 'Gift Wrapping', barcode: '880011', sku: 'SRV-WRAP', price: 20, service: true }]);
  await write(s, "INSERT INTO customers (name, phone, state, balance) VALUES ('Meera Joshi', '+91 98220 12345', 'Maharashtra', 0)");
}

const search = () => s.page.getByLabel('Product search');
const biscuitQty = () => lineQuantity(s, BISCUIT.name);
const cartRows = () => counterRows(s);
const promptQty = () => promptQuantity(s);

describe('scanning', () => {
  test('a scan adds one line, a repeat opens the quantity prompt, a scan into the prompt raises it', async () => {
    await shop();
    await openTerminal(s);
    await scan(s, '00012345');
    await expect.poll(() => cartRows().count()).toBe(1);
    await expect(search().inputValue()).resolves.toBe('');
    await expect(biscuitQty().inputValue()).resolves.toBe('1');

    await scan(s, '00012345');
    await s.page.getByRole('heading', { name: 'Update Quantity' }).waitFor();
    await expect(promptQty().inputValue()).resolves.toBe('2');
    await s.page.keyboard.press('Escape');
    await s.page.getByRole('heading', { name: 'Update Quantity' }).waitFor({ state: 'detached' });
    await expect(biscuitQty().inputValue()).resolves.toBe('1');

    await scan(s, '12345');
    await expect.poll(() => s.page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('New quantity');
    await scan(s, '12345');
    // The burst's first key reached the focused field; the detector put its value back before the scan counted.
    await expect.poll(() => promptQty().inputValue()).toBe('3');
    await s.page.keyboard.press('Enter');
    await expect.poll(() => biscuitQty().inputValue()).toBe('3');
  });

  test('a scan leaves the bill discount as it was, and a code with "-" typed outside a field changes no quantity', async () => {
    await shop();
    await openTerminal(s);
    await scan(s, '12345');
    await expect.poll(() => cartRows().count()).toBe(1);
    await s.page.keyboard.press('F6');
    const discount = s.page.locator('#pos-bill-discount');
    await expect.poll(() => s.page.evaluate(() => document.activeElement?.id)).toBe('pos-bill-discount');
    await s.page.keyboard.type('5', { delay: 120 });
    await scan(s, '880011');
    await expect.poll(() => cartRows().count()).toBe(2);
    await expect(discount.inputValue()).resolves.toBe('5');

    await s.page.locator('.pos-brand').click();
    await scan(s, 'GLD-264821');
    await notice(s, 'Product "GLD-264821" not found in catalog.');
    await expect(s.page.getByLabel('Quantity of Gift Wrapping').inputValue()).resolves.toBe('1');
    await expect(biscuitQty().inputValue()).resolves.toBe('1');
  });

  test('a code no product has, scanned into a field, stays in that field as typed', async () => {
    await shop();
    await openTerminal(s);
    await expect.poll(() => s.page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Product search');
    await s.page.keyboard.type('Bis', { delay: 120 });
    await scan(s, '8901999');
    await notice(s, 'Product "8901999" not found in catalog.');
    await expect(search().inputValue()).resolves.toBe('Bis8901999');
    await expect(cartRows().count()).resolves.toBe(0);
  });
});

describe('saving', () => {
  test('F5 saves a walk-in cash GST bill without reloading the page', async () => {
    await shop();
    await openTerminal(s);
    await s.page.evaluate(() => ((window as unknown as { __stay: boolean }).__stay = true));
    await scan(s, '12345');
    await expect.poll(() => cartRows().count()).toBe(1);
    await s.page.keyboard.press('F5');
    const number = `INV-${await pageMonth(s)}0001`;
    await notice(s, `TAX INVOICE ${number} saved successfully!`);
    await expect(s.page.evaluate(() => (window as unknown as { __stay?: boolean }).__stay)).resolves.toBe(true);

    const [invoice] = await sql(s, 'SELECT * FROM invoices');
    expect(invoice).toMatchObject({
      invoice_number: number,
      customer_id: 0,
      status: 'Paid',
      payment_method: 'Cash',
      place_of_supply: '27',
      is_interstate: 0,
      total: 59,
      paid_amount: 59,
    });
    expect(invoice.created_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    await expect(count(s, 'invoice_items')).resolves.toBe(1);
    await expect(sql(s, "SELECT stock FROM products WHERE barcode = '12345'")).resolves.toEqual([{ stock: 2 }]);
    await expect(sql(s, 'SELECT movement_type, quantity, previous_stock, new_stock, reference_id FROM stock_movements')).resolves.toEqual([
      { movement_type: 'SALE', quantity: -1, previous_stock: 3, new_stock: 2, reference_id: number },
    ]);
    await expect(sql(s, 'SELECT action, details FROM activity_logs')).resolves.toEqual([{ action: 'Invoice Created', details: `${number} — ₹59.00` }]);
    // Saved: the number stays, the cart is fixed and a second F5 writes nothing.
    await expect(s.page.getByTestId('pos-number').textContent()).resolves.toBe(number);
    await s.page.keyboard.press('F5');
    await expect(count(s, 'invoices')).resolves.toBe(1);
  });

  test('a credit bill needs a customer; after quick add it is saved as owed on the ledger', async () => {
    await shop();
    await openTerminal(s);
    await scan(s, '12345');
    await expect.poll(() => cartRows().count()).toBe(1);
    await s.page.keyboard.press('Alt+4');
    await s.page.keyboard.press('F5');
    await notice(s, 'Please select or add a customer to issue a Credit (Udhar) bill.');
    await s.page.getByRole('heading', { name: 'Customer Required for Credit Billing' }).waitFor();
    await s.page.getByRole('button', { name: 'OK' }).click();
    await s.page.getByRole('heading', { name: 'Customer Required for Credit Billing' }).waitFor({ state: 'detached' });

    await s.page.keyboard.press('F3');
    await s.page.getByLabel('Customer search').fill('Suresh Patil');
    await s.page.getByLabel('Customer search').press('Enter');
    await s.page.getByRole('heading', { name: 'Quick Add Customer' }).waitFor();
    await expect(s.page.getByLabel(/Customer Name/).inputValue()).resolves.toBe('Suresh Patil');
    await expect.poll(() => s.page.getByLabel(/Customer Name/).evaluate((field) => field === document.activeElement)).toBe(true);
    await s.page.getByPlaceholder('Optional (prevents duplicate data)').fill('98220 55555');
    await s.page.getByRole('button', { name: 'Save & Select' }).click();
    await notice(s, 'Customer "Suresh Patil" created & selected');

    await s.page.keyboard.press('F5');
    await notice(s, /saved successfully!/);
    const [invoice] = await sql(s, 'SELECT status, paid_amount, payment_method, total, customer_name FROM invoices');
    expect(invoice).toEqual({ status: 'Unpaid', paid_amount: 0, payment_method: 'Credit', total: 59, customer_name: 'Suresh Patil' });
    await expect(sql(s, "SELECT balance FROM customers WHERE name = 'Suresh Patil'")).resolves.toEqual([{ balance: 59 }]);
    await expect(sql(s, 'SELECT type, amount, notes FROM udhar_ledger')).resolves.toEqual([
      { type: 'CREDIT', amount: 59, notes: `Bill #INV-${await pageMonth(s)}0001` },
    ]);
  });

  test('a credit bill for a customer another counter deleted after it was picked is refused, saying so, and writes nothing', async () => {
    await shop();
    await openTerminal(s);
    await scan(s, '12345');
    await expect.poll(() => cartRows().count()).toBe(1);
    await s.page.keyboard.press('Alt+4');
    await s.page.keyboard.press('F3');
    await s.page.getByLabel('Customer search').fill('Meera');
    await s.page.getByLabel('Customer search').press('Enter');
    await s.page.locator('.pos-customer-name', { hasText: 'Meera Joshi' }).waitFor();
    await write(s, "DELETE FROM customers WHERE name = 'Meera Joshi'"); // another counter
    await s.page.keyboard.press('F5');
    await notice(s, 'The customer "Meera Joshi" no longer exists (deleted on another counter). Pick or add the customer again to save this credit bill.');
    expect([await count(s, 'invoices'), await count(s, 'udhar_ledger')]).toEqual([0, 0]);
    await expect.poll(() => cartRows().count()).toBe(1);
  });

  test('a number another kind already holds is skipped; five taken numbers fail and write nothing', async () => {
    await shop();
    const month = await pageMonth(s);
    const seedDocument = (number: string) =>
      write(s, "INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, total, status, created_at) VALUES (?, 0, 'ESTIMATE', 10, 0, 10, 'Paid', ?)", [
        number,
        new Date().toISOString(),
      ]);
    await seedDocument(`INV-${month}0001`);
    await openTerminal(s);
    await scan(s, 'SRV-WRAP');
    await expect.poll(() => cartRows().count()).toBe(1);
    await s.page.keyboard.press('F5');
    await notice(s, `TAX INVOICE INV-${month}0002 saved successfully!`);

    await s.page.keyboard.press('F2');
    await notice(s, 'Invoice cleared. Ready for new bill.');
    await write(s, 'DELETE FROM invoices');
    for (const n of ['0001', '0002', '0003', '0004', '0005']) await seedDocument(`INV-${month}${n}`);
    const before = { items: await count(s, 'invoice_items'), activity: await count(s, 'activity_logs') };
    await scan(s, '12345');
    await expect.poll(() => cartRows().count()).toBe(1);
    await s.page.keyboard.press('F5');
    await notice(s, 'Failed to save invoice. Please try again.');
    await expect(count(s, "invoices WHERE type = 'GST'")).resolves.toBe(0);
    await expect(count(s, 'invoice_items')).resolves.toBe(before.items);
    await expect(count(s, 'activity_logs')).resolves.toBe(before.activity);
    await expect(count(s, 'stock_movements')).resolves.toBe(0);
    await expect(sql(s, "SELECT stock FROM products WHERE barcode = '12345'")).resolves.toEqual([{ stock: 3 }]);
  });
});

describe('stock', () => {
  test('7 of 3 is cut to the stock; stock sold elsewhere before saving stops the save', async () => {
    await shop();
    await openTerminal(s);
    await scan(s, '12345');
    await expect.poll(() => cartRows().count()).toBe(1);
    await biscuitQty().dblclick();
    await promptQty().fill('7');
    await promptQty().press('Enter');
    await notice(s, 'Only 3 PCS available. Adjusted to max stock.');
    await expect.poll(() => biscuitQty().inputValue()).toBe('3');

    await write(s, "UPDATE products SET stock = 0 WHERE barcode = '12345'");
    await s.page.keyboard.press('F5');
    await notice(s, 'Cannot complete bill: "Parle-G Biscuit" only has 0 PCS available in stock!');
    await expect(count(s, 'invoices')).resolves.toBe(0);
    await expect(count(s, 'stock_movements')).resolves.toBe(0);
    await expect(count(s, 'activity_logs')).resolves.toBe(0);
  });
});

describe('a sale on another counter while this bill is saved', () => {
  // 3 in stock; the other counter sells 1 the moment this page sends its bill.
  test.each([
    ['with enforcement on, 2 of the 3', 'true', '2', { quantity: -2, previous_stock: 2, new_stock: 0 }],
    ['with enforcement off, 5 of the 3: the stock ends at 0', 'false', '5', { quantity: -2, previous_stock: 2, new_stock: 0 }],
  ])('%s: the journal chains through the other sale', async (_, enforce, quantity, sale) => {
    await shop();
    await write(s, "INSERT OR REPLACE INTO settings ([key], value) VALUES ('enforceStockOnPOS', ?)", [enforce]);
    const [{ id }] = await sql(s, "SELECT id FROM products WHERE barcode = '12345'");
    await write(s, "INSERT INTO stock_movements (product_id, movement_type, quantity, previous_stock, new_stock, created_at) VALUES (?, 'OPENING', 3, 0, 3, '2026-12-01T05:00:00.000Z')", [id]);
    await openTerminal(s);
    await scan(s, '12345');
    await expect.poll(() => cartRows().count()).toBe(1);
    await biscuitQty().click();
    await s.page.keyboard.type(quantity);
    await sellElsewhereOnNextTransaction(s, Number(id), 1);
    await s.page.keyboard.press('F5');
    await notice(s, /saved successfully!$/);
    await expect(journalChain(s, Number(id))).resolves.toEqual({
      rows: [
        { movement_type: 'OPENING', quantity: 3, previous_stock: 0, new_stock: 3 },
        { movement_type: 'SALE', quantity: -1, previous_stock: 3, new_stock: 2 },
        { movement_type: 'SALE', ...sale },
      ],
      stock: 0,
    });
  });
});

describe('parking and access', () => {
  test('F8 parks the bill and F9 brings it back; a recall onto a filled cart is refused', async () => {
    await shop();
    await openTerminal(s);
    await s.page.keyboard.press('F9');
    await notice(s, 'No held bills to recall.');
    await scan(s, '12345');
    await expect.poll(() => cartRows().count()).toBe(1);
    await s.page.keyboard.press('F8');
    await notice(s, 'Bill parked (#1). Serve next customer!');
    await expect.poll(() => cartRows().count()).toBe(0);

    await scan(s, 'SRV-WRAP');
    await expect.poll(() => cartRows().count()).toBe(1);
    await s.page.keyboard.press('F9');
    await notice(s, 'Clear current bill first (F2) before recalling a held bill.');
    await s.page.locator('.pos-brand').click();
    await s.page.keyboard.press('Delete');
    await expect.poll(() => cartRows().count()).toBe(0);
    await s.page.keyboard.press('F9');
    await notice(s, 'Bill #1 recalled!');
    await expect(biscuitQty().inputValue()).resolves.toBe('1');
  });

  test('the navigation state createNew opens the terminal, and leaving with a bill asks first', async () => {
    await shop();
    await openInvoices(s);
    await s.page.evaluate(() => {
      window.history.pushState({ usr: { createNew: true }, key: 'pos-new', idx: 1 }, '', '/invoices');
      window.dispatchEvent(new PopStateEvent('popstate', { state: window.history.state }));
    });
    await terminalReady(s);
    await scan(s, '12345');
    await expect.poll(() => cartRows().count()).toBe(1);
    await s.page.keyboard.press('Escape');
    await s.page.getByRole('heading', { name: 'Unsaved Bill' }).waitFor();
    await s.page.getByRole('button', { name: 'Yes' }).click();
    await s.page.getByRole('button', { name: 'Create Invoice' }).waitFor();
  });
});

test('an Accountant never reaches the terminal', async () => {
  await seedShop(s, { name: 'Lata Rao', role: 'Accountant' });
  await openInvoices(s);
  await s.page.getByText('Accounting & Audit View (Read-Only)').waitFor();
  await expect(s.page.getByRole('button', { name: 'Create Invoice' }).count()).resolves.toBe(0);
  await s.page.evaluate(() => {
    window.history.pushState({ usr: { createNew: true }, key: 'pos-new', idx: 1 }, '', '/invoices');
    window.dispatchEvent(new PopStateEvent('popstate', { state: window.history.state }));
  });
  await s.page.getByText('Accounting & Audit View (Read-Only)').waitFor();
  await expect(s.page.getByLabel('Product search').count()).resolves.toBe(0);
});
