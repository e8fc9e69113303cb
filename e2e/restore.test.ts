// Restores from the login screen against the real host: the card of a backup
// this PC already holds, and a portable JSON export chosen in the file
// dialog. Each ends in "Restore Complete", a reload and the restored rows.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { buildExportFile } from '../ui/src/backup/backupData';
import { openSession, type Session } from './harness';
import { patient } from './patience';
import { dbFilePath, firstStart, pinHash, sql, write, type Row } from './workspace';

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
    await expect(card.textContent()).resolves.toMatch(/Mehta "Kirana" Stores • 1 Invoice • .+Saved in: /);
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

  test('a refused file shows Restore Failed and changes nothing: no row, no backup file, no backup record', async () => {
    await firstStart(s);
    await seedShop();
    await s.page.reload();
    await s.page.getByText('Welcome Back').waitFor();
    // The day's automatic backup of the shop, which the start made beside the page, is in.
    await expect.poll(async () => (await sql(s, "SELECT value FROM settings WHERE [key] = 'lastAutoBackup'")).length, { timeout: patient(30_000) }).toBe(1);
    const before = { rows: await shopRows(), records: await sql(s, `SELECT * FROM settings WHERE NOT (${RUN_RECORDS})`), files: backupFiles() };
    const refusals = [
      ['{"data": {"users": []}}', 'Backup contains no active user accounts with PIN credentials. Restore aborted.'],
      ['{"data": {"users": [{"name": "Asha", "pin_hash": "x"}], "customers": {"name": "Meena"}}}', 'Invalid Tarvenix backup file: customers is not a list of rows'],
    ];
    for (const [text, message] of refusals) {
      const file = join(s.harness.home, 'not-a-backup.json');
      writeFileSync(file, text);
      await s.harness.queueDialog(file);
      await s.page.getByRole('button', { name: 'Restore Account with Backup (.qzbackup / .json)' }).click();
      const dialog = s.page.locator('.qz-dialog-card', { hasText: 'Restore Failed' });
      await dialog.waitFor({ timeout: patient(30_000) });
      await expect(dialog.textContent()).resolves.toContain(message);
      await dialog.getByRole('button', { name: 'OK' }).click();
      expect({ rows: await shopRows(), records: await sql(s, `SELECT * FROM settings WHERE NOT (${RUN_RECORDS})`), files: backupFiles() }).toEqual(before);
    }
  });
});

/** Every file of the backup folders with its bytes' length, and the vault's status record. */
function backupFiles(): Record<string, string> {
  const out: Record<string, string> = {};
  for (const folder of [join(folders, 'ProgramData', 'Tarvenix Pro', 'ZidoviVuzav'), join(folders, 'profile', 'Documents', 'Tarvenix Pro Backups')]) {
    for (const name of readdirSync(folder)) out[join(folder, name)] = name.endsWith('.json') ? readFileSync(join(folder, name), 'utf8') : String(readFileSync(join(folder, name)).length);
  }
  return out;
}

describe('a restored backup of older rows', () => {
  // What older releases and an older secondary counter wrote: a bill's month twice, a paid bill and a
  // paid purchase without their paid amounts, a customer's bill without its snapshot and a bill without
  // its place of supply or interstate flag.
  const FAULTS = [
    `INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, total, paid_amount, status, created_at, customer_name,
      place_of_supply, is_interstate) VALUES ('INV-202610202610-0002', 1, 'GST', 500, 24, 524, 0, 'Paid', '2026-10-03T05:10:00.000Z', NULL, NULL, NULL)`,
    "INSERT INTO activity_logs (action, details) VALUES ('INVOICE_CREATED', 'Created INV-202610202610-0002')",
    "INSERT INTO purchases (purchase_number, subtotal, tax_total, total, paid_amount, payment_status, created_at) VALUES ('PUR-1', 800, 0, 800, 0, 'Paid', '2026-10-01')",
  ];
  const repaired = async () => ({
    bill: await sql(s, "SELECT invoice_number, paid_amount, customer_name, customer_phone, place_of_supply, is_interstate FROM invoices WHERE id = 2"),
    log: await sql(s, "SELECT details FROM activity_logs WHERE action = 'INVOICE_CREATED'"),
    purchase: await sql(s, 'SELECT paid_amount FROM purchases'),
  });

  test('is repaired at the next start as a first start on that file would, from an archive, a database file or a JSON export', async () => {
    await firstStart(s);
    await seedShop();
    await write(s, "INSERT OR REPLACE INTO settings ([key], value) VALUES ('state', 'Maharashtra')");
    await s.page.reload();
    await s.page.getByText('Welcome Back').waitFor();
    // This shop has had its starts; the faults come after them, and go into each kind of backup.
    for (const fault of FAULTS) await write(s, fault);
    const made = await s.harness.ipc<{ ok: boolean; message: string; file_name: string }>('create_safe_backup', { backupType: 'manual', customExportPath: null });
    expect(made.value?.ok, made.value?.message).toBe(true);
    const archive = join(folders, 'ProgramData', 'Tarvenix Pro', 'ZidoviVuzav', made.value!.file_name);
    const databaseFile = join(s.harness.home, 'older-shop.db');
    execFileSync('sqlite3', [dbFilePath(s), `VACUUM INTO '${databaseFile}'`]);
    const exported = await buildExportFile({ select: (query: string) => sql(s, query) as never });
    const json = join(s.harness.home, exported.fileName);
    writeFileSync(json, exported.text);

    for (const file of [archive, databaseFile, json]) {
      await s.harness.queueDialog(file);
      await s.page.getByRole('button', { name: 'Restore Account with Backup (.qzbackup / .json)' }).click();
      // The reloaded page's start, whose repairs run before its PIN pad shows.
      const reloaded = s.page.waitForEvent('load', { timeout: patient(30_000) });
      await finishRestore();
      await reloaded;
      await s.page.getByText('Welcome Back').waitFor({ timeout: patient(20_000) });
      expect(await repaired(), file).toEqual({
        bill: [{ invoice_number: 'INV-202610-0002', paid_amount: 524, customer_name: 'Meena "Didi"', customer_phone: '9800000001', place_of_supply: '27', is_interstate: 0 }],
        log: [{ details: 'Created INV-202610-0002' }],
        purchase: [{ paid_amount: 800 }],
      });
    }
  });
});
