// The invoice register against the real database: the actions write their
// credit-ledger, stock and activity rows in one transaction, refuse a
// document that another counter changed meanwhile, and "Save as PDF" writes
// a receipt-wide PDF through the save dialog.
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { openSession, type Session } from './harness';
import { journalChain, sellElsewhereOnNextTransaction } from './posShop';
import { login, shopWithUsers, sql, write, type SeedUser } from './workspace';

let s: Session;
beforeEach(async () => {
  s = await openSession();
});
afterEach(async () => {
  await s.close();
});

const OWNER: SeedUser = { name: 'Asha Mehta', role: 'Owner', pin: '1234' };
const CREATED = '2026-09-05T05:30:00.000Z';

interface Bill {
  number: string;
  type?: string;
  status: string;
  customerId?: number;
  total: number;
  paid: number;
  /** [product id, quantity] */
  lines?: [number, number][];
}

/** A shop with one credit customer, two goods and the given bills, and the Owner on the register. */
async function registerWith(bills: Bill[], settings: Record<string, string> = {}): Promise<void> {
  await shopWithUsers(s, [OWNER]);
  for (const [key, value] of Object.entries({ gstin: '27AAPFU0939F1ZV', state: 'Maharashtra', confirmBeforePrint: 'false', ...settings })) {
    await write(s, 'INSERT OR REPLACE INTO settings ([key], value) VALUES (?, ?)', [key, value]);
  }
  await write(s, "INSERT INTO customers (id, name, phone, state, balance) VALUES (1, 'Ravi Traders', '9820098200', 'Maharashtra', 600)");
  await write(s, "INSERT INTO products (id, name, purchase_price, selling_price, mrp, stock, gst_rate, unit) VALUES (1, 'Basmati Rice 5kg', 400, 500, 550, 5, 0, 'PCS'), (2, 'Toor Dal 1kg', 120, 150, 160, 8, 0, 'PCS')");
  for (const [i, bill] of bills.entries()) {
    const id = i + 1;
    const customer = bill.customerId ?? 1;
    await write(
      s,
      `INSERT INTO invoices (id, invoice_number, customer_id, type, subtotal, tax_total, discount, round_off, total, paid_amount, status, created_by, created_at, customer_name, customer_state, place_of_supply, is_interstate, payment_method)
       VALUES (?, ?, ?, ?, ?, 0, 0, 0, ?, ?, ?, 'Asha Mehta', ?, ?, 'Maharashtra', '27', 0, ?)`,
      [id, bill.number, customer, bill.type ?? 'NON_GST', bill.total, bill.total, bill.paid, bill.status, CREATED, customer ? 'Ravi Traders' : '', customer ? 'Credit' : 'Cash'],
    );
    for (const [product, quantity] of bill.lines ?? [[1, 2]]) {
      const price = product === 1 ? 500 : 150;
      await write(
        s,
        "INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, mrp, hsn, discount, unit, tax_rate, tax_amount, total, cost_price) VALUES (?, ?, ?, ?, ?, ?, '1006', 0, 'PCS', 0, 0, ?, ?)",
        [id, product, product === 1 ? 'Basmati Rice 5kg' : 'Toor Dal 1kg', quantity, price, price + 50, price * quantity, price - 100],
      );
    }
  }
  await login(s, OWNER.pin);
  await s.page.getByRole('link', { name: 'Invoices' }).click();
  await (bills.length > 0 ? s.page.locator('.register-table tbody tr').first() : s.page.getByText('No invoices found')).waitFor();
}

const row = (number: string) => s.page.locator('.register-table tbody tr', { hasText: number });
const notice = (text: string) => s.page.locator('.toast-message', { hasText: text }).waitFor();
const yes = () => s.page.locator('.qz-dialog-btn', { hasText: 'Yes' }).click();
const one = async (query: string, values: unknown[] = []) => (await sql(s, query, values))[0];
const ledger = () => sql(s, 'SELECT type, amount, notes FROM udhar_ledger ORDER BY id');
const balance = async () => (await one('SELECT balance FROM customers WHERE id = 1')).balance;
const stock = async (id = 1) => (await one('SELECT stock FROM products WHERE id = ?', [id])).stock;

describe('invoice actions', () => {
  test('cancelling while another counter sells: the stock keeps the sale and the journal chains through it', async () => {
    await registerWith([{ number: 'BILL-2026090001', status: 'Paid', customerId: 0, total: 1000, paid: 1000 }]);
    await sellElsewhereOnNextTransaction(s, 1, 1);
    await row('BILL-2026090001').getByRole('button', { name: 'Cancel / Void Bill (Restore Stock)' }).click();
    await yes();
    await notice('Invoice BILL-2026090001 cancelled and inventory restored.');
    expect(await journalChain(s, 1)).toEqual({
      rows: [
        { movement_type: 'SALE', quantity: -1, previous_stock: 5, new_stock: 4 },
        { movement_type: 'SALE_CANCEL', quantity: 2, previous_stock: 4, new_stock: 6 },
      ],
      stock: 6,
    });
  });

  test('cancelling a part-paid credit bill clears the due, refunds the part payment and restores the stock', async () => {
    await registerWith([{ number: 'BILL-2026090001', status: 'Unpaid', total: 1000, paid: 400 }]);
    await row('BILL-2026090001').getByRole('button', { name: 'Cancel / Void Bill (Restore Stock)' }).click();
    await s.page.getByText('Unpaid balance ₹600.00 will be cleared and ₹400.00 partial payment recorded as cash refund.').waitFor();
    await yes();
    await notice('Invoice BILL-2026090001 cancelled and inventory restored.');

    expect(await one('SELECT status, paid_amount FROM invoices WHERE id = 1')).toEqual({ status: 'Cancelled', paid_amount: 0 });
    expect(await balance()).toBe(0);
    expect(await ledger()).toEqual([
      { type: 'SALE_CANCEL', amount: 600, notes: 'Cancelled/Voided Bill #BILL-2026090001' },
      { type: 'PAYMENT_REVERSAL', amount: 400, notes: 'Cash refund for Cancelled Bill #BILL-2026090001' },
    ]);
    expect(await stock()).toBe(7);
    expect(await sql(s, 'SELECT movement_type, quantity, previous_stock, new_stock, reason FROM stock_movements')).toEqual([
      { movement_type: 'SALE_CANCEL', quantity: 2, previous_stock: 5, new_stock: 7, reason: 'Bill #BILL-2026090001 Cancelled' },
    ]);
    expect(await one("SELECT details FROM activity_logs WHERE action = 'Invoice Cancelled'")).toEqual({
      details: 'BILL-2026090001 marked cancelled & inventory restored',
    });
    await expect.poll(() => row('BILL-2026090001').locator('.status-badge').textContent()).toBe('Cancelled');
  });

  test('marking paid takes the due off the balance; marking unpaid again puts the whole bill back', async () => {
    await registerWith([{ number: 'BILL-2026090002', status: 'Unpaid', total: 1000, paid: 400 }]);
    await expect(row('BILL-2026090002').textContent()).resolves.toContain('Paid ₹400.00 • Due ₹600.00');
    await row('BILL-2026090002').getByRole('button', { name: 'Mark as Paid' }).click();
    await notice('Invoice BILL-2026090002 marked as Paid');
    expect(await one('SELECT status, paid_amount FROM invoices WHERE id = 1')).toEqual({ status: 'Paid', paid_amount: 1000 });
    expect(await balance()).toBe(0);

    await row('BILL-2026090002').getByRole('button', { name: 'Mark as Unpaid' }).click();
    await notice('Invoice BILL-2026090002 marked as Unpaid');
    expect(await one('SELECT status, paid_amount FROM invoices WHERE id = 1')).toEqual({ status: 'Unpaid', paid_amount: 0 });
    expect(await balance()).toBe(1000);
    expect(await ledger()).toEqual([
      { type: 'PAYMENT', amount: 600, notes: 'Remaining balance payment for Bill #BILL-2026090002' },
      { type: 'CREDIT', amount: 1000, notes: 'Marked Unpaid: Bill #BILL-2026090002' },
    ]);
  });

  test('a bill whose customer was deleted is marked paid without a payment row for a missing customer', async () => {
    await registerWith([{ number: 'BILL-2026090009', status: 'Unpaid', total: 1000, paid: 400 }]);
    await write(s, 'DELETE FROM customers WHERE id = 1'); // on another counter, or by an older release
    await row('BILL-2026090009').getByRole('button', { name: 'Mark as Paid' }).click();
    await notice('Invoice BILL-2026090009 marked as Paid');
    expect(await one('SELECT status, paid_amount FROM invoices WHERE id = 1')).toEqual({ status: 'Paid', paid_amount: 1000 });
    expect(await ledger()).toEqual([]);
  });

  test('a walk-in bill cannot be marked unpaid', async () => {
    await registerWith([{ number: 'BILL-2026090003', status: 'Paid', customerId: 0, total: 300, paid: 300 }]);
    await row('BILL-2026090003').getByRole('button', { name: 'Mark as Unpaid' }).click();
    await s.page.getByText('Customer Required for Credit').waitFor();
    expect(await one('SELECT status FROM invoices WHERE id = 1')).toEqual({ status: 'Paid' });
  });

  test('deleting a cancelled bill removes it and its items and leaves the stock alone', async () => {
    await registerWith([{ number: 'BILL-2026090004', status: 'Cancelled', total: 1000, paid: 0, lines: [[1, 2], [2, 1]] }]);
    await row('BILL-2026090004').getByRole('button', { name: 'Delete Invoice' }).click();
    await s.page.getByText('Permanently delete invoice BILL-2026090004? This cannot be undone.', { exact: true }).waitFor();
    await yes();
    await notice('Invoice BILL-2026090004 deleted.');
    expect(await sql(s, 'SELECT id FROM invoices')).toEqual([]);
    expect(await sql(s, 'SELECT id FROM invoice_items')).toEqual([]);
    expect([await stock(1), await stock(2)]).toEqual([5, 8]);
    expect(await sql(s, 'SELECT id FROM stock_movements')).toEqual([]);
    expect(await one("SELECT details FROM activity_logs WHERE action = 'Invoice Deleted'")).toEqual({
      details: 'BILL-2026090004 deleted (Cancelled) by Asha Mehta',
    });
    await s.page.getByText('No invoices found').waitFor();
  });
});

describe('another counter acting on the same bill', () => {
  test('a status changed since the list was loaded stops the action and reloads the list', async () => {
    await registerWith([{ number: 'BILL-2026090005', status: 'Unpaid', total: 1000, paid: 400 }]);
    await write(s, "UPDATE invoices SET status = 'Cancelled', paid_amount = 0 WHERE id = 1");
    await row('BILL-2026090005').getByRole('button', { name: 'Mark as Paid' }).click();
    await notice('Invoice BILL-2026090005 status changed concurrently. Refreshing list.');
    await expect.poll(() => row('BILL-2026090005').locator('.status-badge').textContent()).toBe('Cancelled');
    expect(await ledger()).toEqual([]);
  });

  test.each([
    ['Mark as Paid', 'Invoice BILL-2026090006 status changed concurrently. Refreshing list.'],
    ['Cancel / Void Bill (Restore Stock)', 'Invoice BILL-2026090006 is already cancelled or modified.'],
    ['Delete Invoice', 'Invoice BILL-2026090006 was already deleted.'],
  ])('a payment recorded between the re-read and the write makes "%s" fail as a whole', async (action, refusal) => {
    await registerWith([{ number: 'BILL-2026090006', status: 'Unpaid', total: 1000, paid: 400 }]);
    // The other counter's payment lands just before this counter's transaction runs.
    await s.page.route('**/__ipc', async (route) => {
      if (route.request().postDataJSON()?.cmd === 'execute_db_transaction') {
        await write(s, 'UPDATE invoices SET paid_amount = 500 WHERE id = 1');
      }
      await route.continue();
    });
    await row('BILL-2026090006').getByRole('button', { name: action }).click();
    if (action !== 'Mark as Paid') await yes();
    await s.page.getByText(refusal).first().waitFor();

    expect(await one('SELECT status, paid_amount FROM invoices WHERE id = 1')).toEqual({ status: 'Unpaid', paid_amount: 500 });
    expect(await balance()).toBe(600);
    expect(await ledger()).toEqual([]);
    expect(await stock()).toBe(5);
    expect(await sql(s, 'SELECT id FROM invoice_items')).toHaveLength(1);
  });
});

interface Printed {
  html: string;
  bodyClass: string;
  pageRule: string;
}

/** Replaces the web view's print with a recorder of what the print would have printed. */
const stubPrint = () =>
  s.page.evaluate(() => {
    const w = window as unknown as { printed: Printed[] };
    w.printed = [];
    window.print = () => {
      w.printed.push({
        html: document.getElementById('print-area-container')?.innerHTML ?? '',
        bodyClass: document.body.className,
        pageRule: document.getElementById('dynamic-thermal-page-size')?.textContent ?? '',
      });
    };
  });

const printed = async (): Promise<Printed> =>
  (await s.page.waitForFunction(() => (window as unknown as { printed: Printed[] }).printed[0])).jsonValue() as Promise<Printed>;

describe('printing and PDF', () => {
  const pdfinfo = (file: string) => execFileSync('pdfinfo', [file], { encoding: 'utf8' });
  const pageSize = (file: string) => /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(pdfinfo(file))!.slice(1).map(Number);

  test.each([
    ['80mm', 226.8],
    ['110mm', 311.8],
    ['76mm', 215.4],
  ])('"Save as PDF" at printer width %s writes a page %d pt wide', async (printerWidth, points) => {
    await registerWith([{ number: 'BILL-2026090007', status: 'Paid', total: 1150, paid: 1150, lines: [[1, 2], [2, 1]] }], { printerWidth });
    const file = join(s.harness.home, 'bill.pdf');
    await s.harness.queueDialog(file);
    await row('BILL-2026090007').getByRole('button', { name: 'Save as PDF' }).click();
    await notice('Saved bill.pdf successfully!');
    expect(existsSync(file)).toBe(true);
    const [width, height] = pageSize(file);
    expect(width).toBeCloseTo(points, 1);
    expect(height).toBeGreaterThan(width);
    // The captured receipt is one image, no drawn text; the capture kept to the page policy.
    expect(execFileSync('pdfimages', ['-list', file], { encoding: 'utf8' }).trim().split('\n')).toHaveLength(3);
    expect(await s.violations()).toEqual([]);
  });

  test('a failed capture falls back to the drawn receipt with "Rs." amounts', async () => {
    await registerWith([{ number: 'BILL-2026090008', status: 'Paid', total: 1000, paid: 1000 }]);
    await s.page.route(/html2canvas-pro/, (route) => route.abort());
    const file = join(s.harness.home, 'drawn.pdf');
    await s.harness.queueDialog(file);
    await row('BILL-2026090008').getByRole('button', { name: 'Save as PDF' }).click();
    await notice('Saved drawn.pdf successfully!');
    const text = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
    expect(text).toContain('Rs. 1,000.00');
    expect(text).toContain('BASMATI RICE 5KG');
    expect(text).toContain('Inv No: BILL-2026090008');
    expect(pageSize(file)[0]).toBeCloseTo(226.8, 1);
  });

  test('a cancelled save dialog saves nothing and says nothing', async () => {
    await registerWith([{ number: 'BILL-2026090009', status: 'Paid', total: 1000, paid: 1000 }]);
    await s.harness.queueDialog(null);
    await row('BILL-2026090009').getByRole('button', { name: 'Save as PDF' }).click();
    await expect.poll(() => row('BILL-2026090009').getByRole('button', { name: 'Save as PDF' }).isEnabled()).toBe(true);
    expect(await s.page.locator('.toast-message', { hasText: 'Saved' }).count()).toBe(0);
  });

  test('a bill saved at the counter with auto-print asks "Confirm Print Receipt" and prints its receipt', async () => {
    await registerWith([], { autoPrintOnSave: 'true', confirmBeforePrint: 'true', printerWidth: '110mm' });
    await stubPrint();
    await write(s, "UPDATE products SET barcode = '8901001' WHERE id = 1");
    await s.page.getByRole('button', { name: 'Create Invoice' }).click();
    const search = s.page.getByLabel('Product search');
    await search.fill('8901001');
    await search.press('Enter');
    await s.page.getByLabel('Quantity of Basmati Rice 5kg').waitFor();
    await s.page.keyboard.press('F5');
    await s.page.getByText('Confirm Print Receipt').waitFor();
    await s.page.keyboard.press('Enter');
    await notice('Not printed: the test harness has no printer (the browser was asked to print instead).');
    const { html, bodyClass, pageRule } = await printed();
    const [{ invoice_number: number }] = await sql(s, 'SELECT invoice_number FROM invoices');
    expect(pageRule).toContain('size: 110mm auto');
    expect(bodyClass).toContain('print-110mm');
    expect(html).toContain(`Inv No: <span class="bold">${number}</span>`);
    expect(html).toContain('<div class="item-name">Basmati Rice 5kg</div>');
    expect(html).toContain('Bill To: <span class="bold">Walk-in</span>');
    expect(await s.violations()).toEqual([]);
  });

  test('a reprint asks first, then prints the receipt at the paper width without breaking the page policy', async () => {
    await registerWith([{ number: 'BILL-2026090010', status: 'Unpaid', total: 1000, paid: 400 }], { confirmBeforePrint: 'true', printerWidth: '58mm' });
    await stubPrint();
    await row('BILL-2026090010').getByRole('button', { name: 'Print Invoice' }).click();
    await s.page.getByText('Confirm Print Invoice').waitFor();
    await expect(s.page.locator('.print-facts').textContent()).resolves.toContain('1 (2 Qty)');
    await s.page.keyboard.press('Enter');
    await notice('Printing Invoice #BILL-2026090010...');
    const { html, bodyClass, pageRule } = await printed();
    expect(pageRule).toContain('size: 58mm auto');
    expect(bodyClass).toContain('print-58mm');
    expect(html).toContain('RETAIL BILL / CASH MEMO');
    expect(html).toContain('Bill To: <span class="bold">Ravi Traders</span>');
    expect(await s.violations()).toEqual([]);
  });
});
