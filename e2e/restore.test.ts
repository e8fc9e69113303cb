// Restores from the login screen against the real host: the card of a backup
// this PC already holds, and a portable JSON export chosen in the file
// dialog. Each ends in "Restore Complete", a reload and the restored rows.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { buildExportFile } from '../ui/src/backup/backupData';
import { openSession, type Session } from './harness';
import { patient } from './patience';
import { firstStart, pinHash, sql, write, type Row } from './workspace';

let s: Session;
let folders: string;
beforeEach(async () => {
  // Backups go to folders of this test alone, not to the machine's shared vault.
  folders = mkdtempSync(join(tmpdir(), 'tarvenix-restore-'));
  s = await openSession({
    ProgramData: join(folders, 'ProgramData'),
    PUBLIC: join(folders, 'Public'),
    LOCALAPPDATA: join(folders, 'LocalAppData'),
    USERPROFILE: join(folders, 'profile'),
    SystemDrive: join(folders, 'C'),
  });
});
afterEach(async () => {
  await s.close();
  rmSync(folders, { recursive: true, force: true });
});

const TABLES = [
  'users', 'settings', 'customers', 'vendors', 'products', 'invoices', 'invoice_items', 'expenses',
  'activity_logs', 'udhar_ledger', 'stock_movements', 'stock_adjustments', 'purchases', 'purchase_items',
];
// Rows the backup engine keeps about its own runs change with every backup.
const RUN_RECORDS = "[key] NOT LIKE 'lastAutoBackup%'";

/** Every row of the fourteen tables, apart from the backup engine's run records. */
async function shopRows(): Promise<Record<string, Row[]>> {
  const out: Record<string, Row[]> = {};
  for (const table of TABLES) {
    out[table] = await sql(s, `SELECT * FROM ${table}${table === 'settings' ? ` WHERE ${RUN_RECORDS}` : ''} ORDER BY 1`);
  }
  return out;
}

/** A shop with an Owner, a bill and texts that must survive the trip unchanged. */
async function seedShop(): Promise<void> {
  await write(s, "INSERT OR REPLACE INTO settings ([key], value) VALUES ('businessName', 'Mehta \"Kirana\" Stores')");
  await write(s, 'INSERT INTO users (name, email, pin_hash, role, is_active) VALUES (?, ?, ?, ?, ?)', ['Asha', 'asha@shop.in', pinHash('4321'), 'Owner', 1]);
  await write(s, 'INSERT INTO customers (name, phone, notes, balance) VALUES (?, ?, ?, ?)', ['Meena "Didi"', '9800000001', 'pays\non Fridays ₹', 120.5]);
  await write(s, 'INSERT INTO products (name, purchase_price, selling_price, stock, gst_rate) VALUES (?, ?, ?, ?, ?)', ['Rice 5kg', 200, 250, 12, 5]);
  await write(
    s,
    "INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, total, paid_amount, status, created_at) VALUES ('INV-202605-0001', 1, 'GST', 250, 12.5, 262.5, 100, 'Partial', '2026-05-04T05:00:00.000Z')",
  );
  await write(s, "INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, total) VALUES (1, 1, 'Rice 5kg', 1, 250, 262.5)");
  await write(s, "INSERT INTO udhar_ledger (customer_id, type, amount, date) VALUES (1, 'CREDIT', 162.5, '2026-05-04')");
}

async function finishRestore(): Promise<void> {
  const dialog = s.page.locator('.qz-dialog-card', { hasText: 'Restore Complete' });
  await dialog.waitFor({ timeout: patient(30_000) });
  await expect(dialog.textContent()).resolves.toContain('All shop data restored cleanly! Please sign in with a restored user PIN.');
  await dialog.getByRole('button', { name: 'OK' }).click();
  // The reloaded page opens the PIN pad of the restored shop.
  await s.page.getByText('Welcome Back').waitFor({ timeout: patient(20_000) });
  await expect(s.page.locator('.store-badge').textContent()).resolves.toContain('Mehta "Kirana" Stores');
}

describe('restore at the login screen', () => {
  test('the card of a backup found on this PC restores it without a question', async () => {
    await firstStart(s);
    await seedShop();
    // The page's start fills the bills' customer snapshot; the backup is of the settled shop.
    await s.page.reload();
    await s.page.getByText('Welcome Back').waitFor();
    const made = await s.harness.ipc<{ ok: boolean; message: string }>('create_safe_backup', { backupType: 'manual', customExportPath: null });
    expect(made.value?.ok, made.value?.message).toBe(true);
    const backedUp = await shopRows();
    // The shop's data are gone; the backup is still on this PC.
    for (const table of TABLES) await write(s, `DELETE FROM ${table}`);
    await s.page.reload();

    const card = s.page.locator('.previous-backup-card');
    await card.waitFor({ timeout: patient(20_000) });
    await expect(card.textContent()).resolves.toMatch(/Mehta "Kirana" Stores • 1 Invoices • .+Saved in: /);
    await card.getByRole('button', { name: 'Restore Latest Shop Backup' }).click();
    await finishRestore();
    expect(await shopRows()).toEqual(backedUp);
  });

  test('the page’s JSON export, chosen from the PIN pad’s restore link, brings back the same rows', async () => {
    await firstStart(s);
    await seedShop();
    await s.page.reload();
    await s.page.getByText('Welcome Back').waitFor();
    const exported = await buildExportFile({ select: (query: string) => sql(s, query) as never });
    expect(exported.fileName).toMatch(/^Mehta_Kirana_Stores_Backup_\d{4}-\d\d-\d\d\.json$/);
    const file = join(s.harness.home, exported.fileName);
    writeFileSync(file, exported.text);
    const before = await shopRows();

    // Later changes that the restore must undo.
    await write(s, 'DELETE FROM customers');
    await write(s, "UPDATE invoices SET paid_amount = 262.5, status = 'Paid'");
    await write(s, "INSERT INTO products (name, purchase_price, selling_price) VALUES ('Sugar', 40, 45)");

    await s.harness.queueDialog(file);
    await s.page.getByRole('button', { name: 'Restore Account with Backup (.qzbackup / .json)' }).click();
    await finishRestore();
    expect(await shopRows()).toEqual(before);
  });

  test('a refused file shows Restore Failed and changes nothing', async () => {
    await firstStart(s);
    await seedShop();
    await s.page.reload();
    await s.page.getByText('Welcome Back').waitFor();
    const before = await shopRows();
    const file = join(s.harness.home, 'not-a-backup.json');
    writeFileSync(file, '{"data": {"users": []}}');

    await s.harness.queueDialog(file);
    await s.page.getByRole('button', { name: 'Restore Account with Backup (.qzbackup / .json)' }).click();
    const dialog = s.page.locator('.qz-dialog-card', { hasText: 'Restore Failed' });
    await dialog.waitFor({ timeout: patient(30_000) });
    await expect(dialog.textContent()).resolves.toContain('Backup contains no active user accounts with PIN credentials. Restore aborted.');
    expect(await shopRows()).toEqual(before);
  });
});
