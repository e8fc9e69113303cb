// A Cashier, and then a Staff member, on a secondary counter: the login
// screen before anyone has logged in, and every screen these roles open, with
// what they do there, all through the main counter's network server. Every
// statement the page sends must pass the main counter's SQL guard for the role
// that sends it: no request of these screens may be refused. (The harness
// also records these statements when TARVENIX_HARNESS_SQL_RECORD names a
// file; lan-statement-replay then checks the record of the whole suite.)
import type { Browser, Response } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { accessCode, MAIN_URL, openCounters, seedMainCounter, startAsSecondary } from './counters';
import type { Session } from './harness';
import { patient } from './patience';
import { creditToNewCustomer, notice, openInvoices, openTerminal, pageMonth, scan } from './posShop';
import { chooseAccount, path, sql, typePin, write } from './workspace';

const CREATED = new Date().toISOString();

let browser: Browser;
let main: Session;
let second: Session;
let month = '';
let code = '';
/** Data requests the main counter refused, with their reply. */
const refused: string[] = [];

const mainOne = async (query: string, values: unknown[] = []) => (await sql(main, query, values))[0];

beforeAll(async () => {
  ({ browser, main, second } = await openCounters());
  await seedMainCounter(
    main,
    [
      { name: 'Meera', role: 'Owner', pin: '4321' },
      { name: 'Kabir', role: 'Cashier', pin: '2468' },
      { name: 'Sunil', role: 'Staff', pin: '1357' },
    ],
    { confirmBeforePrint: 'false' },
  );
  await write(main, "INSERT INTO products (id, name, barcode, purchase_price, selling_price, stock, gst_rate) VALUES (1, 'Parle-G Biscuit', '12345', 35, 50, 9, 18)");
  await write(main, "INSERT INTO customers (id, name, phone, state, balance) VALUES (1, 'Ravi Traders', '9820098200', 'Maharashtra', 59)");
  month = await pageMonth(main);
  await write(
    main,
    `INSERT INTO invoices (id, invoice_number, customer_id, type, subtotal, tax_total, total, paid_amount, status, created_by, created_at, customer_name, customer_state, place_of_supply, is_interstate, payment_method)
     VALUES (1, ?, 1, 'GST', 50, 9, 59, 0, 'Unpaid', 'Meera', ?, 'Ravi Traders', 'Maharashtra', '27', 0, 'Credit')`,
    [`INV-${month}0001`, CREATED],
  );
  await write(
    main,
    "INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, hsn, unit, tax_rate, tax_amount, total) VALUES (1, 1, 'Parle-G Biscuit', 1, 50, '1905', 'PCS', 18, 9, 59)",
  );
  code = await accessCode(main);

  second.page.on('response', (r: Response) => {
    const url = new URL(r.url());
    if (r.url().startsWith(MAIN_URL) && url.pathname !== '/api/auth/login' && r.status() >= 400) {
      void r.text().then((body) => refused.push(`${path(second)} ${url.pathname} ${r.status()} ${body}`));
    }
  });
});

afterAll(async () => {
  await second?.close();
  await main?.close();
  await browser?.close();
});

describe('a Cashier on a secondary counter', () => {
  test('logs in from the login screen, which reads without a session', async () => {
    await startAsSecondary(second, code);
    await second.page.getByText('Secondary Billing Counter Active').waitFor({ timeout: patient(20_000) });
    await chooseAccount(second, 'Kabir');
    await typePin(second, '9999');
    await second.page.getByText('Invalid PIN. 2 attempts remaining.').waitFor();
    await typePin(second, '2468');
    await second.page.locator('.app-layout').waitFor();
    expect(path(second)).toBe('/invoices');
    expect(refused).toEqual([]);
  });

  test('marks a credit bill paid on the register, views it and searches the shop', async () => {
    await openInvoices(second);
    const row = second.page.locator('.register-table tbody tr', { hasText: `INV-${month}0001` });
    await row.getByRole('button', { name: 'Mark as Paid' }).click({ timeout: patient(20_000) });
    await notice(second, `Invoice INV-${month}0001 marked as Paid`);
    expect(await mainOne('SELECT status, paid_amount FROM invoices WHERE id = 1')).toEqual({ status: 'Paid', paid_amount: 59 });
    expect(await mainOne('SELECT balance FROM customers WHERE id = 1')).toEqual({ balance: 0 });
    await row.getByRole('button', { name: 'View Invoice Receipt' }).click();
    await second.page.getByText('Parle-G Biscuit').first().waitFor();
    await second.page.keyboard.press('Escape');

    await second.page.getByPlaceholder('Search customers, products, invoices...').fill('Ra');
    await second.page.locator('.result-title', { hasText: 'Ravi Traders' }).waitFor();
    await second.page.getByPlaceholder('Search customers, products, invoices...').press('Escape');
    expect(refused).toEqual([]);
  });

  test('saves a credit bill for a customer added at the counter, then a cash bill', async () => {
    await openTerminal(second);
    await scan(second, '12345');
    await expect.poll(() => second.page.locator('.pos-cart tbody tr').count()).toBe(1);
    await creditToNewCustomer(second, 'Suresh Patil', '98220 55555');
    await second.page.keyboard.press('F5');
    await notice(second, `TAX INVOICE INV-${month}0002 saved successfully!`);

    await openTerminal(second);
    await scan(second, '12345');
    await expect.poll(() => second.page.locator('.pos-cart tbody tr').count()).toBe(1);
    await second.page.keyboard.press('F5');
    await notice(second, `TAX INVOICE INV-${month}0003 saved successfully!`);
    expect(await sql(main, "SELECT payment_method, status FROM invoices WHERE created_by = 'Kabir' ORDER BY id")).toEqual([
      { payment_method: 'Credit', status: 'Unpaid' },
      { payment_method: 'Cash', status: 'Paid' },
    ]);
    expect(await mainOne('SELECT stock FROM products WHERE id = 1')).toEqual({ stock: 7 });
    expect(await mainOne("SELECT balance FROM customers WHERE name = 'Suresh Patil'")).toEqual({ balance: 59 });

    // Sold meanwhile at the main counter: a new bill here shows the stock left.
    await write(main, 'UPDATE products SET stock = 4 WHERE id = 1');
    const search = second.page.getByPlaceholder(/^Scan barcode or search product/);
    const badge = second.page.locator('.pos-option', { hasText: 'Parle-G Biscuit' }).locator('.pos-stock');
    await expect
      .poll(
        async () => {
          await second.page.keyboard.press('F2');
          await search.fill('Parle');
          const shown = await badge.textContent({ timeout: patient(2_000) });
          await search.fill('');
          return shown;
        },
        { timeout: patient(15_000) },
      )
      .toBe('Low Stock (4)');
    expect(refused).toEqual([]);
  });

  test('opens the label studio, the jewellery tags and the phone scanner page', async () => {
    for (const screen of ['/barcode-generator', '/jewelry-tags']) {
      await second.page.goto(second.harness.url + screen);
      await second.page.getByRole('heading', { name: 'Barcode & Label Studio' }).waitFor({ timeout: patient(20_000) });
      await second.page.getByText('1 Item', { exact: true }).waitFor();
    }
    await second.page.goto(second.harness.url + '/companion-app');
    await second.page.getByRole('img', { name: 'Pairing QR code' }).locator('svg').waitFor({ timeout: patient(20_000) });
    expect(refused).toEqual([]);
  });
});

describe('Staff on a secondary counter', () => {
  test('opens the dashboard and the catalogue', async () => {
    await second.page.getByRole('button', { name: 'Logout' }).click();
    await second.page.getByText('Secondary Billing Counter Active').waitFor();
    await chooseAccount(second, 'Sunil');
    await typePin(second, '1357');
    await second.page.locator('.app-layout').waitFor();
    expect(path(second)).toBe('/');
    await second.page.getByRole('heading', { name: 'Recent Invoices' }).waitFor({ timeout: patient(20_000) });
    // The cards show once every read of them has come back through the main counter; then the chart's.
    await second.page.locator('.db-card', { hasText: 'Products' }).locator('.db-card-value', { hasText: /^1$/ }).waitFor({ timeout: patient(20_000) });
    await second.page.locator('.db-panel', { hasText: 'Inventory Status' }).getByText('Parle-G Biscuit').waitFor();
    await second.page.waitForLoadState('networkidle');
    await second.page.goto(second.harness.url + '/products');
    await second.page.locator('.cat-table tbody tr', { hasText: 'Parle-G Biscuit' }).waitFor({ timeout: patient(20_000) });
    expect(refused).toEqual([]);
    expect(await second.violations()).toEqual([]);
  });
});
