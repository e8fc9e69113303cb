// The customer register and the credit ledger against the real database: a
// balance set in the dialog writes its ledger row in the same transaction, a
// payment settles bills oldest first and fails as a whole when another
// counter changed a bill meanwhile, its deletion gives back only what it
// settled (never a bill paid at the counter), and the statements leave
// through the save dialog and the A4 print.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { openSession, type Session } from './harness';
import { login, shopWithUsers, sql, write, type SeedUser } from './workspace';

let s: Session;
beforeEach(async () => {
  s = await openSession();
});
afterEach(async () => {
  await s.close();
});

const OWNER: SeedUser = { name: 'Asha Mehta', role: 'Owner', pin: '1234' };

/** A bill of Ravi Traders: number, total, paid amount, status, how the counter took it. */
type Bill = readonly [string, number, number, string, string];
// Bill A: 1,000 unpaid (older); bill B: 800 with 300 paid.
const TWO_OPEN_BILLS: readonly Bill[] = [['INV-A', 1000, 0, 'Unpaid', 'Credit'], ['INV-B', 800, 300, 'Unpaid', 'Credit']];

async function shop(balance = 1500, bills: readonly Bill[] = TWO_OPEN_BILLS): Promise<void> {
  await shopWithUsers(s, [OWNER]);
  await write(s, "INSERT INTO customers (id, name, phone, state, balance) VALUES (1, 'Ravi Traders', '9820098200', 'Maharashtra', ?)", [balance]);
  for (const [number, total, paid, status, method] of bills) {
    await write(
      s,
      "INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, discount, round_off, total, paid_amount, status, created_by, created_at, customer_name, payment_method) VALUES (?, 1, 'NON_GST', ?, 0, 0, 0, ?, ?, ?, 'Asha Mehta', '2026-06-01T05:30:00.000Z', 'Ravi Traders', ?)",
      [number, total, total, paid, status, method],
    );
  }
  await login(s, OWNER.pin);
}

const notice = (text: string) => s.page.locator('.toast-message', { hasText: text }).waitFor();
const dialogButton = (name: string) => s.page.locator('.qz-dialog-btn', { hasText: name }).click();
const one = async (query: string, values: unknown[] = []) => (await sql(s, query, values))[0];
const ledger = () => sql(s, 'SELECT type, amount, notes FROM udhar_ledger ORDER BY id');
const bills = () => sql(s, 'SELECT status, paid_amount FROM invoices ORDER BY id');
const balance = async (id = 1) => (await one('SELECT balance FROM customers WHERE id = ?', [id])).balance;
const row = (name: string) => s.page.locator('.cust-table tbody tr', { hasText: name });

async function openCustomers(): Promise<void> {
  await s.page.getByRole('link', { name: 'Customers' }).click();
  await row('Ravi Traders').waitFor();
}

async function openLedger(): Promise<void> {
  await s.page.getByRole('link', { name: 'Udhar (Ledger)' }).click();
  await s.page.locator('.udhar-customer', { hasText: 'Ravi Traders' }).click();
  await s.page.getByText('Transaction History').waitFor();
}

/** Deletes the top entry once the history lists every stored row: the notice of an entry just added comes before the list is read again. */
async function deleteNewestEntry(): Promise<void> {
  const [{ rows }] = await sql(s, 'SELECT COUNT(*) AS rows FROM udhar_ledger');
  await expect.poll(() => s.page.locator('.udhar-entry').count()).toBe(rows);
  const newest = s.page.locator('.udhar-entry').first();
  await newest.hover();
  await newest.getByRole('button', { name: 'Delete entry' }).click();
  await dialogButton('Yes');
}

/** What "Print / PDF" hands the window's print: the statement, its page rule and the title. */
async function printStatement(): Promise<{ html: string; rule: string; title: string }> {
  await s.page.evaluate(() => {
    const w = window as unknown as { printed: { html: string; rule: string; title: string }[] };
    w.printed = [];
    window.print = () => {
      w.printed.push({
        html: document.getElementById('udhar-print-container')?.innerHTML ?? '',
        rule: document.getElementById('udhar-fallback-print-style')?.textContent ?? '',
        title: document.title,
      });
    };
  });
  await s.page.getByRole('button', { name: 'Print / PDF' }).click();
  return (await (await s.page.waitForFunction(() => (window as unknown as { printed: unknown[] }).printed[0])).jsonValue()) as {
    html: string;
    rule: string;
    title: string;
  };
}

async function pay(amount: string): Promise<void> {
  await s.page.getByLabel('Entry type').selectOption('PAYMENT');
  await s.page.getByPlaceholder('Amount').fill(amount);
  await s.page.getByRole('button', { name: 'Add', exact: true }).click();
}

test('by keyboard: Enter on a customer puts the focus in the entry form; Tab reaches an entry\'s delete, shown, and Enter deletes it', async () => {
  await shop(0, []);
  await write(s, "INSERT INTO udhar_ledger (customer_id, type, amount, notes, date, created_by) VALUES (1, 'PAYMENT', 400, 'advance', '2026-06-02T05:30:00.000Z', 'Asha Mehta')");
  await write(s, 'UPDATE customers SET balance = -400 WHERE id = 1');
  await s.page.getByRole('link', { name: 'Udhar (Ledger)' }).click();
  await s.page.locator('.udhar-customer', { hasText: 'Ravi Traders' }).focus();
  await s.page.keyboard.press('Enter');
  const focused = () => s.page.evaluate(() => document.activeElement?.getAttribute('aria-label'));
  await expect.poll(focused).toBe('Entry type');
  await expect.poll(() => s.page.locator('.udhar-entry').count()).toBe(1);
  for (let i = 0; i < 12 && (await focused()) !== 'Delete entry'; i++) await s.page.keyboard.press('Tab');
  expect(await focused()).toBe('Delete entry');
  await expect(s.page.getByRole('button', { name: 'Delete entry' }).evaluate((b) => getComputedStyle(b).opacity)).resolves.toBe('1');
  await s.page.keyboard.press('Enter');
  await dialogButton('Yes');
  await expect.poll(ledger).toEqual([]);
  expect(await balance()).toBe(0);
});

describe('customer register', () => {
  test('a new customer with opening balance -250 gets one PAYMENT row and shows ₹250.00 Cr', async () => {
    await shop();
    await openCustomers();
    await s.page.getByRole('button', { name: 'Add Customer' }).click();
    await s.page.getByPlaceholder('Enter customer name').fill('Meena Stores');
    await s.page.getByPlaceholder('Enter 10-digit mobile number').fill('+91 91234 56789');
    await s.page.getByPlaceholder('Use negative for Credit (Advance)').fill('-250');
    await s.page.getByRole('button', { name: 'Save Customer' }).click();
    await expect.poll(() => row('Meena Stores').locator('.cust-owed').textContent()).toBe('₹250.00 Cr');
    const customer = await one("SELECT id, balance, phone FROM customers WHERE name = 'Meena Stores'");
    expect(customer).toMatchObject({ balance: -250, phone: '+91 91234 56789' });
    expect(await sql(s, 'SELECT customer_id, type, amount, notes FROM udhar_ledger')).toEqual([
      { customer_id: customer.id, type: 'PAYMENT', amount: 250, notes: 'Opening Balance' },
    ]);
    expect(await s.violations()).toEqual([]);
  });

  test('a balance changed behind the form is refused, and nothing is written', async () => {
    await shop();
    await openCustomers();
    await row('Ravi Traders').getByRole('button', { name: 'Edit Ravi Traders' }).click();
    await write(s, 'UPDATE customers SET balance = balance + 400 WHERE id = 1'); // a credit bill on another counter
    await s.page.getByPlaceholder('Use negative for Credit (Advance)').fill('1000');
    await s.page.getByRole('button', { name: 'Save Customer' }).click();
    await s.page.getByText('The balance of "Ravi Traders" was changed elsewhere').waitFor();
    expect(await balance()).toBe(1900);
    expect(await ledger()).toEqual([]);
  });

  test('a customer with a balance cannot be deleted; one deleted meanwhile is reported', async () => {
    await shop();
    await write(s, "INSERT INTO customers (id, name, phone, balance) VALUES (2, 'Walk Away', '', 0)");
    await openCustomers();
    await row('Ravi Traders').getByRole('button', { name: 'Delete Ravi Traders' }).click();
    await s.page.getByText('Customer Has Active Balance').waitFor();
    await s.page.getByText('Cannot delete "Ravi Traders": outstanding Udhar balance is ₹1,500.00. Settle or adjust balance to ₹0.00 first.').waitFor();
    await dialogButton('OK');

    await row('Walk Away').getByRole('button', { name: 'Delete Walk Away' }).click();
    await s.page.getByText('Are you sure you want to delete "Walk Away"?').waitFor();
    await write(s, 'DELETE FROM customers WHERE id = 2'); // another counter was quicker
    await dialogButton('Yes');
    await s.page.getByText('Customer "Walk Away" was already deleted.').waitFor();
    expect(await sql(s, "SELECT action FROM activity_logs WHERE action = 'Customer Deleted'")).toEqual([]);
  });

  test('a customer billed on credit on another counter while the delete was being confirmed is kept', async () => {
    await shop(0, []);
    await openCustomers();
    await row('Ravi Traders').getByRole('button', { name: 'Delete Ravi Traders' }).click();
    await s.page.getByText('Are you sure you want to delete "Ravi Traders"?').waitFor();
    await write(
      s,
      "INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, total, paid_amount, status, created_at, payment_method) VALUES ('INV-9', 1, 'NON_GST', 250, 0, 250, 0, 'Unpaid', '2026-06-03T05:30:00.000Z', 'Credit')",
    );
    await write(s, 'UPDATE customers SET balance = 250 WHERE id = 1');
    await dialogButton('Yes');
    await s.page.getByText('Customer "Ravi Traders" was not deleted: a bill, a ledger entry or a balance was added on another counter meanwhile.').waitFor();
    expect(await balance()).toBe(250);
    expect(await sql(s, "SELECT action FROM activity_logs WHERE action = 'Customer Deleted'")).toEqual([]);
  });
});

describe('credit ledger', () => {
  test('a payment of 1,500 settles both bills oldest first; deleting it gives back what it settled on each', async () => {
    await shop();
    await openLedger();
    await pay('1500');
    await notice('Payment Received: ₹1,500.00');
    expect(await bills()).toEqual([{ status: 'Paid', paid_amount: 1000 }, { status: 'Paid', paid_amount: 800 }]);
    expect(await balance()).toBe(0);
    expect(await ledger()).toEqual([{ type: 'PAYMENT', amount: 1500, notes: '' }]);

    await deleteNewestEntry();
    await notice('Entry deleted & balance reversed');
    expect(await bills()).toEqual([{ status: 'Unpaid', paid_amount: 0 }, { status: 'Unpaid', paid_amount: 300 }]);
    expect(await balance()).toBe(1500);
    expect(await ledger()).toEqual([]);
  });

  test('of ₹300 then ₹700, deleting the ₹700 leaves the ₹300 on its bills and the cash bill paid at the counter alone', async () => {
    // ₹300 pays INV-A and ₹100 of INV-B; ₹700 clears INV-B and leaves ₹200 as an advance.
    await shop(800, [['INV-A', 200, 0, 'Unpaid', 'Credit'], ['INV-B', 600, 0, 'Unpaid', 'Credit'], ['INV-C', 500, 500, 'Paid', 'Cash']]);
    await openLedger();
    await pay('300');
    await notice('Payment Received: ₹300.00');
    await pay('700');
    await notice('Payment Received: ₹700.00');
    expect(await balance()).toBe(-200);

    await deleteNewestEntry();
    await notice('Entry deleted & balance reversed');
    expect(await bills()).toEqual([
      { status: 'Paid', paid_amount: 200 },
      { status: 'Unpaid', paid_amount: 100 },
      { status: 'Paid', paid_amount: 500 },
    ]);
    expect(await balance()).toBe(500);
    expect(await ledger()).toEqual([{ type: 'PAYMENT', amount: 300, notes: '' }]);
  });

  test('a payment from before settlements were recorded reopens a credit bill, never the cash bill paid at the counter', async () => {
    await shop(0, [['INV-A', 400, 400, 'Paid', 'Credit'], ['INV-C', 500, 500, 'Paid', 'Cash']]);
    await write(s, "INSERT INTO udhar_ledger (customer_id, type, amount, notes, date, created_by) VALUES (1, 'PAYMENT', 400, '', '2026-06-02T05:30:00.000Z', 'Asha Mehta')");
    await openLedger();
    await deleteNewestEntry();
    await notice('Entry deleted & balance reversed');
    expect(await bills()).toEqual([{ status: 'Unpaid', paid_amount: 0 }, { status: 'Paid', paid_amount: 500 }]);
    expect(await balance()).toBe(400);
  });

  test('a settlement record naming the cash bill paid at the counter reopens the credit bill instead: the balance equals the open bills', async () => {
    // A payment row another counter wrote with a record naming INV-C, which the counter took in full.
    await shop(0, [['INV-A', 400, 400, 'Paid', 'Credit'], ['INV-C', 500, 500, 'Paid', 'Cash']]);
    await write(
      s,
      "INSERT INTO udhar_ledger (customer_id, type, amount, notes, date, created_by, settled_bills) VALUES (1, 'PAYMENT', 400, '', '2026-06-02T05:30:00.000Z', 'Asha Mehta', '[{\"invoice_id\":2,\"amount\":400}]')",
    );
    await openLedger();
    await deleteNewestEntry();
    await notice('Entry deleted & balance reversed');
    expect(await bills()).toEqual([{ status: 'Unpaid', paid_amount: 0 }, { status: 'Paid', paid_amount: 500 }]);
    expect(await balance()).toBe(400);
  });

  test('an entry deleted on another counter meanwhile is refused and moves no balance', async () => {
    await shop();
    await write(s, "INSERT INTO udhar_ledger (customer_id, type, amount, notes, date, created_by) VALUES (1, 'CREDIT', 1500, '', '2026-06-02T05:30:00.000Z', 'Asha Mehta')");
    await openLedger();
    await s.page.route('**/__ipc', async (route) => {
      if (route.request().postDataJSON()?.cmd === 'execute_db_transaction') await write(s, 'DELETE FROM udhar_ledger');
      await route.continue();
    });
    await deleteNewestEntry();
    await notice('Ledger entry was already deleted.');
    expect(await balance()).toBe(1500);
    expect(await sql(s, "SELECT action FROM activity_logs WHERE action = 'Udhar Entry Deleted'")).toEqual([]);
  });

  test('a payment whose customer another counter deleted meanwhile is refused whole: the entry stays and no bill reopens', async () => {
    await shop();
    await openLedger();
    await pay('600');
    await notice('Payment Received: ₹600.00');
    await s.page.route('**/__ipc', async (route) => {
      if (route.request().postDataJSON()?.cmd === 'execute_db_transaction') await write(s, 'DELETE FROM customers WHERE id = 1');
      await route.continue();
    });
    await deleteNewestEntry();
    await notice('Customer account not found.');
    expect(await ledger()).toEqual([{ type: 'PAYMENT', amount: 600, notes: '' }]);
    expect(await bills()).toEqual([{ status: 'Unpaid', paid_amount: 600 }, { status: 'Unpaid', paid_amount: 300 }]);
    expect(await sql(s, "SELECT action FROM activity_logs WHERE action = 'Udhar Entry Deleted'")).toEqual([]);
  });

  test('a bill whose stored paid amount is not whole paise (33.333) takes a payment: it is compared in paise', async () => {
    await shop(466.667, [['INV-A', 500, 33.333, 'Unpaid', 'Credit']]);
    await openLedger();
    await pay('466.67');
    await notice('Payment Received: ₹466.67');
    expect(await bills()).toEqual([{ status: 'Paid', paid_amount: 500 }]);
  });

  test('a bill paid on another counter between the read and the save fails the whole entry', async () => {
    await shop();
    await openLedger();
    await s.page.route('**/__ipc', async (route) => {
      if (route.request().postDataJSON()?.cmd === 'execute_db_transaction') {
        await write(s, 'UPDATE invoices SET paid_amount = 400 WHERE id = 2');
      }
      await route.continue();
    });
    await pay('1500');
    await notice('Invoice INV-B changed concurrently. Please refresh and retry.');
    expect(await bills()).toEqual([{ status: 'Unpaid', paid_amount: 0 }, { status: 'Unpaid', paid_amount: 400 }]);
    expect(await balance()).toBe(1500);
    expect(await ledger()).toEqual([]);
  });

  test('a part-paid bill cancelled in the register is a cancellation and a cash refund in the history and the statement, never a payment', async () => {
    // ₹683 on credit with ₹427 paid on it through the ledger, and an older bill of ₹839 still owed.
    await shop(1095, [['INV-OLD', 839, 0, 'Unpaid', 'Credit'], ['INV-7', 683, 427, 'Unpaid', 'Credit']]);
    await write(
      s,
      "INSERT INTO udhar_ledger (customer_id, type, amount, notes, date, created_by) VALUES (1, 'CREDIT', 839, 'Bill #INV-OLD', '2026-06-01T05:30:00.000Z', 'Asha Mehta'), (1, 'CREDIT', 683, 'Bill #INV-7', '2026-06-01T06:30:00.000Z', 'Asha Mehta'), (1, 'PAYMENT', 427, '', '2026-06-02T05:30:00.000Z', 'Asha Mehta')",
    );
    await s.page.getByRole('link', { name: 'Invoices' }).click();
    await s.page.locator('.register-table tbody tr', { hasText: 'INV-7' }).getByRole('button', { name: 'Cancel / Void Bill (Restore Stock)' }).click();
    await dialogButton('Yes');
    await notice('Invoice INV-7 cancelled');
    expect(await balance()).toBe(839);

    await openLedger();
    const history = s.page.locator('.udhar-entry');
    await expect.poll(() => history.count()).toBe(5);
    expect(await history.locator('.udhar-entry-type').allTextContents()).toEqual(['Cash Refund', 'Bill Cancelled', 'Payment Received', 'Udhar Given', 'Udhar Given']);
    const [refund, cancel] = await history.locator('.udhar-entry-amount').allTextContents();
    expect([refund, cancel]).toEqual(['₹427.00 paid back', '- ₹256.00']);
    // Only the real payment counts as one.
    await expect.poll(() => s.page.locator('.udhar-card', { hasText: 'Payments Received' }).locator('strong').textContent()).toBe('₹427.00');

    const { html } = await printStatement();
    expect(html).toContain('Bill Cancelled</span>');
    expect(html).toContain('Cash Refund</span>');
    expect(html).toContain('₹427.00 paid back in cash; balance unchanged. Cash refund for Cancelled Bill #INV-7');
    expect(html.match(/Payment Received<\/span>/g)).toHaveLength(1);
    expect(html).toContain('₹839.00 Dr');
  });

  test('the CSV statement leaves through the save dialog with a byte-order mark', async () => {
    await shop();
    await write(s, "INSERT INTO udhar_ledger (customer_id, type, amount, notes, date, created_by) VALUES (1, 'CREDIT', 1500, '=cmd', '2026-06-02T05:30:00.000Z', 'Asha Mehta')");
    await openLedger();
    const file = join(s.harness.home, 'statement.csv');
    await s.harness.queueDialog(file);
    await s.page.getByRole('button', { name: 'CSV' }).click();
    await notice('Saved "statement.csv" successfully!');
    const bytes = readFileSync(file);
    expect([...bytes.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    const text = bytes.toString('utf8');
    expect(text).toContain('\r\n');
    expect(text).toContain(",'=cmd,Asha Mehta");
    expect(text).toContain('CLOSING TOTAL,1 Entry,1500.00,0.00,1500.00,Dr (Receivable),All Time (Till Date),');
  });

  test('"Print / PDF" prints the statement alone on A4 under the page policy', async () => {
    await shop();
    await openLedger();
    const printed = await printStatement();
    expect(printed.title).toBe('Mehta_Kirana_Stores_Ravi_Traders_Udhar');
    expect(printed.rule).toContain('@page { size: A4 portrait; margin: 10mm 12mm 10mm 12mm; }');
    expect(printed.html).toContain('UDHAR LEDGER STATEMENT');
    expect(printed.html).toContain('Ravi Traders');
    // The container's own style rules apply: the statement is laid out, not dropped by the policy.
    expect(await s.violations()).toEqual([]);
  });
});
