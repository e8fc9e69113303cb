// Backups on a secondary counter (two harnesses, each with its own data and
// backup folders; the secondary's browser maps the main counter's port 8765
// onto the main harness's private port). The shop's data lie on the main
// counter, so this PC's own database file, although it holds an old user,
// is never backed up or restored: the panel says so with its actions off,
// and the login screen offers no restore.
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { SECONDARY_COUNTER_EXPORT_REFUSAL } from '../ui/src/backup/portableExport';
import { SECONDARY_COUNTER_BACKUP_TEXT } from '../ui/src/backup/backupRules';
import { freePort, launchBrowser, openSession, type Session } from './harness';
import { patient } from './patience';
import { freshDatabase, notice } from './posShop';
import { firstStart, login, seedUsers, write } from './workspace';

const MAIN_NAME = 'pc1.shop';
const MAIN_URL = `http://${MAIN_NAME}:8765`;

let browser: Browser;
let main: Session;
let second: Session;
let folders = '';
let code = '';

/** Every folder a backup of that PC could go to, inside this test's own folder. */
const backupFolders = (pc: string) => ({
  ProgramData: join(folders, pc, 'ProgramData'),
  PUBLIC: join(folders, pc, 'Public'),
  LOCALAPPDATA: join(folders, pc, 'LocalAppData'),
  USERPROFILE: join(folders, pc, 'profile'),
  SystemDrive: join(folders, pc, 'C'),
});

/** Every archive below the folder. */
function archivesIn(folder: string): string[] {
  try {
    return readdirSync(folder, { recursive: true, encoding: 'utf8' }).filter((name) => name.endsWith('.qzbackup'));
  } catch {
    return [];
  }
}

beforeAll(async () => {
  const mainPort = await freePort();
  browser = await launchBrowser([`--host-resolver-rules=MAP ${MAIN_NAME}:8765 127.0.0.1:${mainPort}`]);
  folders = mkdtempSync(join(tmpdir(), 'tarvenix-secondary-backup-'));
  main = await openSession({ TARVENIX_LAN_PORT: String(mainPort), ...backupFolders('main') }, browser);
  second = await openSession({ TARVENIX_LAN_PORT: String(await freePort()), ...backupFolders('second') }, browser);

  await firstStart(main);
  await write(main, "INSERT OR REPLACE INTO settings ([key], value) VALUES ('businessName', 'Mehta Kirana Stores')");
  await seedUsers(main, [{ name: 'Meera', role: 'Owner', pin: '4321' }]);
  code = (await main.harness.ipc<{ token: string }>('get_lan_connection_info')).value!.token;
});

afterAll(async () => {
  await second?.close();
  await main?.close();
  await browser?.close();
  rmSync(folders, { recursive: true, force: true });
});

describe('backups on a secondary counter', () => {
  test('the login screen offers no restore', async () => {
    // A secondary counter from its first start; its own unused file still
    // gets the schema, and it holds a user from the days this PC worked alone.
    await second.context.addInitScript(
      ([url, token]) => {
        localStorage.setItem('tarvenix_host_server', url);
        localStorage.setItem('tarvenix_host_token', token);
      },
      [MAIN_URL, code],
    );
    await freshDatabase(second);
    await seedUsers(second, [{ name: 'Old Owner', role: 'Owner', pin: '1111' }]);
    await second.page.reload();
    await second.page.getByText('Secondary Billing Counter Active').waitFor({ timeout: patient(20_000) });
    await second.page.getByText('Welcome Back').waitFor();
    await expect(second.page.getByRole('button', { name: /Restore Account with Backup/ }).count()).resolves.toBe(0);
  });

  test('the panel says the shop’s backups are made on the Main Counter PC, with create and restore off', async () => {
    await login(second, '4321');
    await second.page.goto(`${second.harness.url}/settings?section=backup-recovery`);
    const panel = second.page.locator('section.backup-panel');
    await panel.waitFor({ timeout: patient(20_000) });
    await expect(panel.getByRole('note').textContent()).resolves.toContain(SECONDARY_COUNTER_BACKUP_TEXT);
    await expect(panel.getByText('Protected').count()).resolves.toBe(0);
    for (const name of ['Create Safe Backup', 'Restore Backup']) {
      const button = panel.getByRole('button', { name, exact: true });
      await expect(button.isDisabled()).resolves.toBe(true);
      await expect(button.getAttribute('title')).resolves.toBe(SECONDARY_COUNTER_BACKUP_TEXT);
    }
    await expect(panel.getByText(/Auto Backup History/).count()).resolves.toBe(0);

    // The JSON export's own refusal stays.
    await panel.getByRole('button', { name: 'Export Backup (JSON)' }).click();
    await notice(second, SECONDARY_COUNTER_EXPORT_REFUSAL);
  });

  test('no automatic backup of this PC’s own file was made', async () => {
    // The page's start and the panel both would have made one on a PC of its own.
    expect(archivesIn(join(folders, 'second'))).toEqual([]);
    expect(archivesIn(second.harness.home)).toEqual([]);
  });
});
