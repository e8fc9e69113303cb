// A second PC of the shop working against the main counter: two harnesses,
// each with its own data folder, the secondary's page reaching the main
// counter's network server the way a shop PC does (plain HTTP on port 8765,
// here mapped by the browser onto the main harness's private port). The
// tests run in order: connect, log in, work on every screen, log out, a
// renewed code, and back to standalone.
import type { Browser, ConsoleMessage, Request, Response } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { accessCode, MAIN_NAME, MAIN_URL, openCounters, seedMainCounter } from './counters';
import type { Session } from './harness';
import { patient } from './patience';
import { count, creditToNewCustomer, freshDatabase, notice, openTerminal, pageMonth, pageTimersPast, scan } from './posShop';
import { chooseAccount, sql, typePin, write } from './workspace';

const BAD_CODE = 'Invalid or missing Host Access Code. Copy the Access Code from Settings → LAN Multi-Counter on your Main Counter PC.';

let browser: Browser;
let main: Session;
let second: Session;
let code = '';
let month = '';
/** Every request the secondary's page sent to the main counter, in order. */
const sent: Array<{ path: string; headers: Record<string, string> }> = [];

const mainOne = async (query: string, values: unknown[] = []) => (await sql(main, query, values))[0];
const button = (name: string) => second.page.getByRole('button', { name, exact: true });

beforeAll(async () => {
  ({ browser, main, second } = await openCounters());
  await seedMainCounter(main, [
    { name: 'Meera', role: 'Owner', pin: '4321' },
    { name: 'Kabir', role: 'Cashier', pin: '2468' },
    { name: 'Old Hand', role: 'Staff', pin: '1357', active: 0 },
  ]);
  await write(main, "INSERT INTO products (id, name, barcode, purchase_price, selling_price, stock, gst_rate) VALUES (1, 'Parle-G Biscuit', '12345', 35, 50, 5, 18)");
  await write(main, "INSERT INTO vendors (id, name, state, balance) VALUES (1, 'Shree Traders', 'Maharashtra', 0)");
  month = await pageMonth(main);
  // The main counter's own first bill of the month.
  await write(
    main,
    "INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, total, paid_amount, status, created_by, created_at) VALUES (?, 0, 'GST', 50, 9, 59, 59, 'Paid', 'Meera', ?)",
    [`INV-${month}0001`, new Date().toISOString()],
  );
  code = await accessCode(main);
  second.page.on('request', (r: Request) => {
    if (r.url().startsWith(MAIN_URL) && r.method() !== 'OPTIONS') sent.push({ path: new URL(r.url()).pathname, headers: r.headers() });
  });
});

afterAll(async () => {
  await second?.close();
  await main?.close();
  await browser?.close();
});

describe('a secondary counter', () => {
  test('connects with the access code typed in small letters and lists the main counter\'s users', async () => {
    await freshDatabase(second); // its own database, with no users yet
    await second.page.getByText('Setup Your Workspace').waitFor({ timeout: patient(20_000) });
    await second.page.getByText('Setting up Counter 2 / 3?').waitFor();
    await button('Connect').click();
    const address = second.page.getByLabel('Main Counter Server Address');
    const accessCode = second.page.getByLabel('Host Access Code');
    await expect(address.inputValue()).resolves.toBe('http://192.168.1.');

    await address.fill(MAIN_NAME);
    await accessCode.fill('qz-aaaa-bbbb-cccc');
    await button('Test Ping').click();
    await second.page.getByText('Connection Unsuccessful').waitFor();
    await second.page.getByText(BAD_CODE).waitFor();
    await expect(address.inputValue()).resolves.toBe(MAIN_URL);

    await accessCode.fill(code.toLowerCase());
    await expect(accessCode.inputValue()).resolves.toBe(code);
    await button('Connect & Start Billing').click();
    await second.page.getByText('Secondary Billing Counter Active').waitFor();
    await second.page.getByText(`Host Server: ${MAIN_URL}`).waitFor();
    await second.page.getByText('Counter Terminal').waitFor(); // the title bar follows without a reload
    expect(sent.at(-1)).toMatchObject({ path: '/api/query', headers: { 'x-tarvenix-token': code, authorization: `Bearer ${code}` } });

    await second.page.getByRole('button', { name: /Show Account List \(2 users\)/ }).click();
    await expect(second.page.locator('.account-entry .account-name').allTextContents()).resolves.toEqual(['Meera', 'Kabir']);
    expect(await sql(second, 'SELECT COUNT(*) AS n FROM users')).toEqual([{ n: 0 }]);
    await second.page.getByRole('button', { name: /Hide Account List/ }).click();
  });

  test('a PIN is checked by the main counter, which counts the miss; the right one logs in', async () => {
    await chooseAccount(second, 'Meera');
    await typePin(second, '9999');
    await second.page.getByText('Invalid PIN. 2 attempts remaining.').waitFor();
    expect(await mainOne("SELECT value FROM settings WHERE [key] = 'failedPinAttempts'")).toEqual({ value: '1' });
    expect(await sql(second, "SELECT value FROM settings WHERE [key] = 'failedPinAttempts'")).toEqual([]);

    await typePin(second, '4321');
    await second.page.locator('.app-layout').waitFor();
    expect(new URL(second.page.url()).pathname).toBe('/');
    expect(await sql(main, "SELECT value FROM settings WHERE [key] = 'failedPinAttempts'")).toEqual([]);
    expect(sent.at(-1)?.headers['x-tarvenix-session']).toMatch(/\./);
  });

  test('a credit bill saved here lands in the main counter with the next number, its stock and its ledger entry', async () => {
    await openTerminal(second);
    await expect(second.page.getByTestId('pos-number').textContent()).resolves.toBe(`INV-${month}0002`);
    await scan(second, '12345');
    await expect.poll(() => second.page.locator('.pos-cart tbody tr').count()).toBe(1);
    await creditToNewCustomer(second, 'Suresh Patil', '98220 55555');
    await second.page.keyboard.press('F5');
    await notice(second, `TAX INVOICE INV-${month}0002 saved successfully!`);

    expect(await mainOne(`SELECT status, payment_method, total, customer_name, created_by FROM invoices WHERE invoice_number = 'INV-${month}0002'`)).toEqual({
      status: 'Unpaid',
      payment_method: 'Credit',
      total: 59,
      customer_name: 'Suresh Patil',
      created_by: 'Meera',
    });
    expect(await mainOne('SELECT stock FROM products WHERE id = 1')).toEqual({ stock: 4 });
    expect(await mainOne("SELECT balance FROM customers WHERE name = 'Suresh Patil'")).toEqual({ balance: 59 });
    expect(await sql(main, 'SELECT type, amount FROM udhar_ledger')).toEqual([{ type: 'CREDIT', amount: 59 }]);
    expect(await count(second, 'invoices')).toBe(0);
  });

  test('a payment on the credit ledger settles the bill in the main counter', async () => {
    await second.page.goto(second.harness.url + '/udhar');
    await second.page.locator('.udhar-customer', { hasText: 'Suresh Patil' }).click({ timeout: patient(20_000) });
    await second.page.getByText('Transaction History').waitFor();
    await second.page.getByLabel('Entry type').selectOption('PAYMENT');
    await second.page.getByPlaceholder('Amount').fill('59');
    await button('Add').click();
    await notice(second, 'Payment Received: ₹59.00');
    expect(await sql(main, 'SELECT type, amount FROM udhar_ledger ORDER BY id')).toEqual([
      { type: 'CREDIT', amount: 59 },
      { type: 'PAYMENT', amount: 59 },
    ]);
    expect(await mainOne(`SELECT status FROM invoices WHERE invoice_number = 'INV-${month}0002'`)).toEqual({ status: 'Paid' });
    expect(await mainOne("SELECT balance FROM customers WHERE name = 'Suresh Patil'")).toEqual({ balance: 0 });
  });

  test('a product added in the catalogue is in the main counter with its opening stock journal', async () => {
    await second.page.goto(second.harness.url + '/products');
    await second.page.locator('.cat-table tbody tr').first().waitFor({ timeout: patient(20_000) });
    await button('Add Product').click();
    await second.page.getByLabel('Product Name / Title').fill('Toor Dal 1kg');
    await second.page.getByLabel('Purchase Price (₹)').fill('120');
    await second.page.getByLabel('Selling Price (₹)').fill('150');
    await second.page.getByLabel('Opening Stock').fill('5');
    await second.page.getByLabel('Barcode / EAN').fill('8906001234567');
    await button('Save Product').click();
    await notice(second, 'Product "Toor Dal 1kg" added.');
    const product = await mainOne("SELECT id, stock, selling_price FROM products WHERE name = 'Toor Dal 1kg'");
    expect(product).toMatchObject({ stock: 5, selling_price: 150 });
    expect(await sql(main, 'SELECT movement_type, quantity FROM stock_movements WHERE product_id = ?', [product.id])).toEqual([
      { movement_type: expect.any(String), quantity: 5 },
    ]);
  });

  test('a purchase receipt raises the stock and the vendor book in the main counter', async () => {
    await second.page.goto(second.harness.url + '/vendors');
    const vendor = second.page.locator('.vendor-table tbody tr', { hasText: 'Shree Traders' });
    await vendor.getByRole('button', { name: 'Stock-In' }).click({ timeout: patient(20_000) });
    await second.page.getByText('Record Inward Stock / Purchase Receipt').waitFor();
    const quickAdd = second.page.getByPlaceholder('Type product name, SKU, or scan barcode to add directly...');
    await quickAdd.fill('Parle-G');
    await quickAdd.press('Enter');
    await notice(second, 'Added "Parle-G Biscuit" to items.');
    // The quick-add field takes the cursor back 50 ms after adding, ready for the next scan; it has the
    // cursor already, so nothing shows the moment: typing into the line before it would land in the field.
    await pageTimersPast(second, 200);
    const line = second.page.locator('.receipt-table tbody tr').filter({ has: second.page.locator('input[value="Parle-G Biscuit"]') });
    await expect.poll(() => line.getByLabel('Qty').inputValue()).toBe('1');
    await line.getByLabel('Qty').fill('10');
    await line.getByLabel('Cost (₹)').fill('36');
    await button('Confirm Stock-In & Save').click();
    await notice(second, new RegExp(`^Purchase #PUR-${month}0001 recorded!`));
    expect(await mainOne('SELECT purchase_number, created_by FROM purchases')).toEqual({ purchase_number: `PUR-${month}0001`, created_by: 'Meera' });
    expect(await mainOne('SELECT stock, purchase_price FROM products WHERE id = 1')).toEqual({ stock: 14, purchase_price: 36 });
    expect(await second.violations()).toEqual([]);
  });

  test('a quantity typed and saved at once with F5 is the quantity the main counter stores', async () => {
    await openTerminal(second);
    await scan(second, '12345');
    await second.page.getByLabel('Quantity of Parle-G Biscuit').click();
    await second.page.keyboard.type('2');
    await second.page.keyboard.press('F5');
    await notice(second, `TAX INVOICE INV-${month}0003 saved successfully!`);
    expect(await sql(main, `SELECT quantity, total FROM invoice_items WHERE invoice_id = (SELECT id FROM invoices WHERE invoice_number = 'INV-${month}0003')`)).toEqual([
      { quantity: 2, total: 118 },
    ]);
    expect(await mainOne('SELECT stock FROM products WHERE id = 1')).toEqual({ stock: 12 });
    await second.page.keyboard.press('Escape'); // the bill is saved: straight back to the register
    await second.page.getByRole('heading', { name: 'Invoices' }).waitFor();
  });

  test("every report opens over this month and over all time, each of its reads let through by the main counter's guard", async () => {
    const refused: string[] = [];
    const failures: string[] = [];
    const onResponse = async (r: Response) => {
      if (r.url().startsWith(`${MAIN_URL}/api/query`) && r.status() !== 200) refused.push(`${r.status()} ${r.request().postData()} ${await r.text()}`);
    };
    const onConsole = (m: ConsoleMessage) => {
      if (m.type() === 'error') failures.push(m.text());
    };
    second.page.on('response', onResponse);
    second.page.on('console', onConsole);
    try {
      await second.page.goto(second.harness.url + '/reports');
      const tabs = ['GST Collection', 'Sales Report', 'Profit & Loss', 'Expenses', 'Customer Balances', 'Stock / Inventory', 'Day Book', 'Cash Flow'];
      // The screen opens on this month; a new tab keeps the period.
      for (const period of ['This Month', 'All Time']) {
        if (period !== 'This Month') await second.page.getByRole('button', { name: period, exact: true }).click();
        for (const tab of tabs) {
          await second.page.locator('.rp-tab', { hasText: tab }).click({ timeout: patient(20_000) });
          await expect(second.page.locator('.rp-period-bar .rp-chip.active').textContent()).resolves.toBe(period);
          await expect.poll(() => second.page.locator('.rp-tab.active').textContent()).toBe(tab);
          await second.page.locator('.rp-loading').waitFor({ state: 'detached', timeout: patient(20_000) });
          // The two bills of the month (the main counter's and the credit bill made here) are in the lists of bills.
          if (tab === 'GST Collection' || tab === 'Sales Report') {
            await expect.poll(() => second.page.locator('.rp-count').textContent(), { timeout: patient(10_000) }).toMatch(/^[2-9]\d* of [2-9]\d* records$/);
          }
        }
      }
    } finally {
      second.page.off('response', onResponse);
      second.page.off('console', onConsole);
    }
    expect(refused).toEqual([]);
    expect(failures.filter((text) => /report/i.test(text))).toEqual([]);
  });

  test('logging out drops the session: later requests carry the code only', async () => {
    await second.page.getByRole('button', { name: 'Logout' }).click();
    await second.page.getByText('Welcome Back').waitFor();
    expect(await second.page.evaluate(() => sessionStorage.getItem('tarvenix_host_session'))).toBeNull();
    const before = sent.length;
    await second.page.reload();
    await second.page.getByText('Secondary Billing Counter Active').waitFor();
    await expect.poll(() => sent.length).toBeGreaterThan(before);
    for (const request of sent.slice(before)) {
      expect(request.headers['x-tarvenix-session'], request.path).toBeUndefined();
      expect(request.headers['x-tarvenix-token'], request.path).toBe(code);
    }
  });

  test('a renewed access code makes the old one fail with 401; the counter shows it unreachable', async () => {
    const renewed = await main.harness.ipc<string>('regenerate_lan_token');
    expect(renewed.ok).toBe(true);
    const refused = second.page.waitForResponse((r) => r.url() === `${MAIN_URL}/api/info`);
    await second.page.reload();
    expect((await refused).status()).toBe(401);
    await second.page.getByText('Main Counter Unreachable').waitFor();
    await second.page.getByText(BAD_CODE).waitFor();
  });

  test('Run Standalone forgets the main counter and returns to this PC\'s own database', async () => {
    await button('Run Standalone').click();
    await second.page.getByText('Setup Your Workspace').waitFor({ timeout: patient(20_000) });
    const remembered = await second.page.evaluate(() => [
      localStorage.getItem('tarvenix_host_server'),
      localStorage.getItem('tarvenix_host_token'),
      sessionStorage.getItem('tarvenix_host_session'),
    ]);
    expect(remembered).toEqual([null, null, null]);
    const afterStandalone = sent.length;
    await second.page.getByText('Setting up Counter 2 / 3?').waitFor();
    expect(sent.length).toBe(afterStandalone);
  });
});
