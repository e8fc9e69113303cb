// Restores from the settings page's backup panel against the real host: the
// safety copy of the data being replaced comes first and the notice names it;
// when no safety copy can be saved, nothing is restored unless the user says
// so to a second question that tells there will be no copy.
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, test } from 'vitest';
import { openSession, type Session } from './harness';
import { patient } from './patience';
import { count, seedShop } from './posShop';
import { write } from './workspace';

let s: Session | undefined;
let folders = '';
afterEach(async () => {
  await s?.close();
  s = undefined;
  rmSync(folders, { recursive: true, force: true });
});

const FOLDER_VARIABLES = ['ProgramData', 'PUBLIC', 'LOCALAPPDATA', 'USERPROFILE', 'SystemDrive'];

/**
 * A session whose backup folders lie in a folder of this test; with
 * `unusable`, below a plain file, where no folder can be made. Every notice
 * the page shows is kept, also across the reload after a restore.
 */
async function open(unusable: boolean): Promise<{ session: Session; notices: string[] }> {
  folders = mkdtempSync(join(tmpdir(), 'tarvenix-panel-restore-'));
  const root = unusable ? join(folders, 'a-file') : join(folders, 'folders');
  if (unusable) writeFileSync(root, 'not a folder');
  else mkdirSync(root);
  s = await openSession(Object.fromEntries(FOLDER_VARIABLES.map((name) => [name, join(root, name)])));
  const notices: string[] = [];
  s.page.on('console', (message) => {
    const text = message.text();
    if (text.startsWith('[Notice] ')) notices.push(text.slice('[Notice] '.length));
  });
  return { session: s, notices };
}

/** The shop with one product, its Owner logged in, on the settings page's backup panel. */
async function openPanel(session: Session): Promise<void> {
  await session.page.goto(`${session.harness.url}/settings?section=backup-recovery`);
  await session.page.locator('section.backup-panel').waitFor({ timeout: patient(20_000) });
}

async function seedWithProduct(session: Session): Promise<void> {
  await seedShop(session);
  await write(session, "INSERT INTO products (name, purchase_price, selling_price, stock) VALUES ('Rice 5kg', 200, 250, 12)");
}

/** Answers the dialog of that title with that button; its text. */
async function answer(session: Session, title: string, button: string): Promise<string> {
  const card = session.page.locator('.qz-dialog-card', { hasText: title });
  await card.waitFor({ timeout: patient(30_000) });
  const text = (await card.textContent()) ?? '';
  await card.getByRole('button', { name: button, exact: true }).click();
  await card.waitFor({ state: 'detached' });
  return text;
}

async function noticeMatching(notices: string[], pattern: RegExp): Promise<RegExpMatchArray> {
  await expect.poll(() => notices.find((n) => pattern.test(n)), { timeout: patient(30_000) }).toBeTruthy();
  return notices.find((n) => pattern.test(n))!.match(pattern)!;
}

describe('restore from the backup panel', () => {
  test('takes a safety copy of the replaced data first and names it in the notice', async () => {
    const { session, notices } = await open(false);
    await seedWithProduct(session);
    const made = await session.harness.ipc<{ ok: boolean; message: string }>('create_safe_backup', { backupType: 'manual', customExportPath: null });
    expect(made.value?.ok, made.value?.message).toBe(true);
    await write(session, 'DELETE FROM products');

    await openPanel(session);
    // The manual backup: the start's automatic one may end after it on a busy
    // machine and so be the newest, holding the shop as it was before the seed.
    const manual = session.page.locator('.backup-badge.type', { hasText: /^manual$/ });
    await session.page.locator('.backup-entry').filter({ has: manual }).getByRole('button', { name: 'Restore' }).click();
    await answer(session, 'Restore Backup', 'Yes');
    const [, copy] = await noticeMatching(
      notices,
      /^success: Successfully restored \d+ record\(s\) across 14 tables cleanly! Safety copy of your previous data: (.+\.qzbackup) Reloading Tarvenix Pro\.\.\.$/,
    );
    expect(copy).toMatch(/ZidoviVuzav\/Tarvenix_pre_restore_[\d_-]+\.qzbackup$/);
    expect(existsSync(copy)).toBe(true);
    // The page reloads on the restored data.
    await expect.poll(() => count(session, 'products'), { timeout: patient(20_000) }).toBe(1);
  });

  test('without a safety copy restores nothing, unless the second question is answered so', async () => {
    const { session, notices } = await open(true);
    await seedWithProduct(session);
    const file = join(session.harness.home, 'Mehta_Kirana.qzbackup');
    const made = await session.harness.ipc<{ ok: boolean; message: string }>('create_safe_backup', { backupType: 'manual', customExportPath: file });
    expect(made.value?.ok, made.value?.message).toBe(true);
    await write(session, 'DELETE FROM products');
    await openPanel(session);

    const refusal = /^error: Nothing was restored, because the safety copy of your current data could not be saved: Backup failed: System ZidoviVuzav failed: .+$/;
    const restoreChosenFile = async (button: string) => {
      await session.harness.queueDialog(file);
      await session.page.getByRole('button', { name: 'Restore Backup', exact: true }).click();
      await answer(session, 'Restore Backup', 'Yes');
      return answer(session, 'Restore Without Safety Copy?', button);
    };

    const question = await restoreChosenFile('Cancel');
    expect(question).toContain('Nothing was restored, because the safety copy of your current data could not be saved: Backup failed: ');
    expect(question).toContain('there will be NO safety copy to go back to.');
    await noticeMatching(notices, refusal);
    expect(await count(session, 'products')).toBe(0);
    await expect(session.page.getByRole('button', { name: 'Restore Backup', exact: true }).isEnabled()).resolves.toBe(true);

    await restoreChosenFile('Restore Without Safety Copy');
    await noticeMatching(
      notices,
      /^success: Successfully restored \d+ record\(s\) across 14 tables cleanly! No safety copy of your previous data was made\. Reloading Tarvenix Pro\.\.\.$/,
    );
    await expect.poll(() => count(session, 'products'), { timeout: patient(20_000) }).toBe(1);
  });
});
