// The factory reset against the real host and its backup folders: the
// verified pre-reset copy it saves before deleting anything, which the
// first-run setup then offers and restores whole, and a copy that cannot be
// saved, which stops the reset with nothing deleted.
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { openSession, type Session } from './harness';
import { patient } from './patience';
import { count, notice, seedShop } from './posShop';
import { settings, sql, write } from './workspace';

let s: Session;
let folders: string;
beforeEach(async () => {
  // Every backup folder lies in a folder of this test alone.
  folders = mkdtempSync(join(tmpdir(), 'tarvenix-reset-'));
  s = await openSession({
    ProgramData: join(folders, 'ProgramData'),
    PUBLIC: join(folders, 'Public'),
    LOCALAPPDATA: join(folders, 'LocalAppData'),
    USERPROFILE: join(folders, 'profile'),
    SystemDrive: join(folders, 'C'),
  });
  await s.page.setViewportSize({ width: 1366, height: 768 });
});
afterEach(async () => {
  await s.close();
  rmSync(folders, { recursive: true, force: true });
});

const TABLES = [
  'users', 'settings', 'customers', 'vendors', 'products', 'invoices', 'invoice_items', 'expenses',
  'activity_logs', 'udhar_ledger', 'stock_movements', 'stock_adjustments', 'purchases', 'purchase_items',
];
const vault = () => join(folders, 'ProgramData', 'Tarvenix Pro', 'ZidoviVuzav');

/** Bills numbered from `first` on, each with one line. */
async function seedBills(first: number, how: number): Promise<void> {
  for (let n = first; n < first + how; n += 1) {
    const number = `INV-202605-${String(n).padStart(4, '0')}`;
    await write(
      s,
      "INSERT INTO invoices (invoice_number, type, subtotal, tax_total, total, paid_amount, status, created_at) VALUES (?, 'GST', 100, 18, 118, 118, 'Paid', ?)",
      [number, `2026-05-0${1 + (n % 7)}T05:00:00.000Z`],
    );
    await write(s, "INSERT INTO invoice_items (invoice_id, name, quantity, price, total) VALUES (last_insert_rowid(), 'Rice 5kg', 1, 100, 118)");
  }
}

const billNumbers = async () => (await sql(s, 'SELECT invoice_number FROM invoices ORDER BY invoice_number')).map((r) => r.invoice_number);

/**
 * The shop with four bills on the settings page, once the daily backup of
 * those four has run; three more bills follow it, as in a day's trade.
 */
async function shopAfterDailyBackup(): Promise<void> {
  await seedShop(s);
  await seedBills(1, 4);
  await s.page.goto(`${s.harness.url}/settings`);
  await s.page.getByRole('heading', { name: 'Settings', exact: true }).waitFor({ timeout: patient(20_000) });
  await expect.poll(async () => (await settings(s)).lastAutoBackupStatus, { timeout: patient(30_000) }).toBe('ok');
  await s.page.locator('#backup-recovery').getByText('Protected').waitFor({ timeout: patient(30_000) });
  await seedBills(5, 3);
}

/** From the Danger Zone through the question and the Owner's PIN to "Confirm Reset". */
async function confirmReset(): Promise<void> {
  await s.page.locator('#security-protection').getByRole('button', { name: 'Factory Reset' }).click();
  const question = s.page.locator('.qz-dialog-card', { hasText: 'Factory Reset' });
  await expect(question.textContent()).resolves.toMatch(/a verified pre-reset safety backup of all of it is saved .* \(now it would be Tarvenix_pre_reset_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}\.qzbackup\)/);
  await question.getByRole('button', { name: 'Yes' }).click();
  const dialog = s.page.getByRole('dialog', { name: 'Confirm Factory Reset' });
  await dialog.getByLabel('Current PIN (4 Digits) digit 1', { exact: true }).click();
  await s.page.keyboard.type('1234');
  await dialog.getByRole('button', { name: 'Confirm Reset' }).click();
}

describe('factory reset', () => {
  test('saves a pre-reset archive to the vault first, which the first-run setup restores with every bill', async () => {
    await shopAfterDailyBackup();
    const bills = await billNumbers();
    expect(bills).toHaveLength(7);

    await confirmReset();
    await notice(s, /^Pre-reset safety backup saved: Tarvenix_pre_reset_[\d-]+_[\d-]+\.qzbackup$/);
    await notice(s, 'Factory Reset Complete. Application will now restart.');
    await s.page.getByText('Setup Your Workspace').waitFor({ timeout: patient(20_000) });
    expect(await count(s, 'invoices')).toBe(0);
    expect(readdirSync(vault()).filter((name) => /^Tarvenix_pre_reset_.+\.qzbackup$/.test(name))).toHaveLength(1);

    // The setup screen offers the newest backup: the copy of all seven bills, not the daily one of four.
    const card = s.page.locator('.previous-backup-card');
    await card.waitFor({ timeout: patient(20_000) });
    await expect(card.textContent()).resolves.toMatch(/Mehta Kirana Stores • 7 Invoices • .+Saved in: System ZidoviVuzav/);
    await card.getByRole('button', { name: 'Restore Latest Shop Backup' }).click();
    const done = s.page.locator('.qz-dialog-card', { hasText: 'Restore Complete' });
    await done.waitFor({ timeout: patient(30_000) });
    await done.getByRole('button', { name: 'OK' }).click();
    await s.page.getByText('Welcome Back').waitFor({ timeout: patient(20_000) });
    expect(await billNumbers()).toEqual(bills);
    expect(await count(s, 'invoice_items')).toBe(7);
  });

  test('a safety backup that cannot be written stops the reset: the error shows and nothing is deleted', async () => {
    await shopAfterDailyBackup();
    const before = Object.fromEntries(await Promise.all(TABLES.map(async (t) => [t, await count(s, t)] as const)));
    // No backup folder can be made: a file stands where they all would go
    // (read-only modes would not stop a test run as root).
    rmSync(folders, { recursive: true, force: true });
    writeFileSync(folders, '');

    await confirmReset();
    await notice(s, /^Safety backup failed before factory reset, nothing was deleted: Backup failed: System ZidoviVuzav failed: .+; Documents Folder failed: .+/);
    await expect(s.page.getByRole('dialog', { name: 'Confirm Factory Reset' }).isVisible()).resolves.toBe(true);
    const after = Object.fromEntries(await Promise.all(TABLES.map(async (t) => [t, await count(s, t)] as const)));
    expect(after).toEqual(before);
    expect(await billNumbers()).toHaveLength(7);
    expect((await settings(s)).lastAutoBackupStatus).toBe('failed');
  });
});
