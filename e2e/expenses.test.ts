// The expense register against the real engine: saving and deleting write
// their activity rows; supplier payments are not edited here and deleting one
// warns that the payment stays; a failed delete says why.
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { openSession, type Session } from './harness';
import { patient } from './patience';
import { notice, seedShop } from './posShop';
import { sql, write } from './workspace';

let s: Session;
beforeEach(async () => {
  s = await openSession();
});
afterEach(async () => {
  await s.close();
});

const dialog = () => s.page.locator('.qz-dialog-card');
const row = (text: string) => s.page.locator('.ls-table tbody tr', { hasText: text });

async function register(): Promise<void> {
  await seedShop(s);
  await write(
    s,
    `INSERT INTO expenses (id, category, description, amount, payment_mode, reference, expense_date, created_at) VALUES
     (1, 'Rent', 'Shop rent June', 12000, 'Bank Transfer', '', '2026-06-01', '2026-06-01T05:30:00.000Z'),
     (2, 'Vendor Payment', 'Initial Payment for Purchase #PUR-2026060001 (Ravi Traders)', 1050, 'Bank Transfer', 'PUR-2026060001', '2025-03-30', '2025-03-30T05:30:00.000Z')`,
  );
  await s.page.goto(s.harness.url + '/expenses');
  await s.page.getByRole('heading', { name: 'Expense Manager' }).waitFor({ timeout: patient(20_000) });
}

describe('expense register', () => {
  test('records an expense and counts every row in the total and cards', async () => {
    await register();
    await expect.poll(() => s.page.locator('.screen-head p').textContent()).toBe('Track and manage business expenses. ₹13,050.00 total');
    await s.page.getByRole('button', { name: 'Add Expense' }).click();
    await s.page.getByLabel('Category *').selectOption('Utilities');
    await s.page.getByLabel('Amount (₹) *').fill('1499.5');
    await s.page.getByLabel('Description').fill('  Electricity bill for June  ');
    await s.page.getByRole('button', { name: 'Save Expense' }).click();
    await notice(s, 'Expense recorded');
    expect(await sql(s, "SELECT category, description, amount, payment_mode FROM expenses WHERE category = 'Utilities'")).toEqual([
      { category: 'Utilities', description: 'Electricity bill for June', amount: 1499.5, payment_mode: 'Cash' },
    ]);
    expect(await sql(s, "SELECT details FROM activity_logs WHERE action = 'Expense Added'")).toEqual([{ details: 'Utilities — ₹1499.50' }]);
    await expect.poll(() => s.page.locator('.ls-card', { hasText: 'Utilities' }).textContent()).toBe('Utilities₹1,499.50');
  });

  test('a supplier payment has no edit button and its delete warns that the payment stays', async () => {
    await register();
    const payment = row('PUR-2026060001');
    await expect(payment.getByRole('button', { name: 'Edit Expense' }).count()).resolves.toBe(0);
    await expect(row('Shop rent June').getByRole('button', { name: 'Edit Expense' }).count()).resolves.toBe(1);
    await payment.getByRole('button', { name: 'Delete Expense' }).click();
    await dialog().getByText('Linked Vendor Payment Expense').waitFor();
    await dialog()
      .getByText('This expense logs a Vendor Payment (PUR-2026060001). Deleting it here will NOT reverse vendor purchase settlement status or vendor balance. Delete expense log anyway?')
      .waitFor();
    await s.page.locator('.qz-dialog-btn', { hasText: 'Yes' }).click();
    await notice(s, 'Expense deleted');
    expect(await sql(s, 'SELECT id FROM expenses')).toEqual([{ id: 1 }]);
    expect(await sql(s, "SELECT details FROM activity_logs WHERE action = 'Expense Deleted'")).toEqual([{ details: 'Vendor Payment — ₹1050.00' }]);
  });

  test('a row already deleted by another counter shows why, no success notice, and the list is read again', async () => {
    await register();
    await write(s, 'DELETE FROM expenses WHERE id = 1');
    await row('Shop rent June').getByRole('button', { name: 'Delete Expense' }).click();
    await s.page.locator('.qz-dialog-btn', { hasText: 'Yes' }).click();
    await dialog().getByText('Expense record was already deleted.').waitFor();
    await s.page.locator('.qz-dialog-btn', { hasText: 'OK' }).click();
    await expect.poll(() => row('Shop rent June').count()).toBe(0);
    const seen = await s.page.evaluate(() => (window as unknown as { __notices: string[] }).__notices);
    expect(seen).not.toContain('Expense deleted');
    expect(await sql(s, "SELECT id FROM activity_logs WHERE action = 'Expense Deleted'")).toEqual([]);
  });
});
