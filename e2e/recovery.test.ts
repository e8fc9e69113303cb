// A database file that is not a database: the page shows the recovery screen
// with the host's reason instead of any other screen, a restore asks before
// going on without a safety copy of the damaged file, and "Retry Database"
// runs the whole start again.
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { openSession, type Session } from './harness';
import { patient } from './patience';
import { dbFilePath } from './workspace';

let s: Session;
beforeEach(async () => {
  s = await openSession();
});
afterEach(async () => {
  await s.close();
});

const dbFile = () => dbFilePath(s);

async function openOnDamagedFile(): Promise<string> {
  mkdirSync(join(dbFile(), '..'), { recursive: true });
  writeFileSync(dbFile(), 'These are my shop notes, not a database.\n'.repeat(200));
  const report = await s.harness.ipc<{ ok: boolean; message: string }>('check_db_integrity');
  expect(report.value?.ok).toBe(false);
  await s.page.goto(s.harness.url + '/');
  await s.page.getByText('Database Recovery Required').waitFor({ timeout: patient(20_000) });
  return report.value!.message;
}

describe('recovery screen', () => {
  test('shows the host’s integrity message, and Retry Database starts again', async () => {
    const reason = await openOnDamagedFile();
    await expect(s.page.locator('.recovery-details').textContent()).resolves.toBe(`Details: ${reason}`);
    // Nothing behind the screen runs: no login, but the window keeps its title bar.
    await expect(s.page.getByText('Welcome Back').count()).resolves.toBe(0);
    await expect(s.page.locator('.title-bar').isVisible()).resolves.toBe(true);

    // The user moved the damaged file away; the next try creates a new database.
    rmSync(dbFile());
    await s.page.getByRole('button', { name: 'Retry Database' }).click();
    await s.page.getByText('Setup Your Workspace').waitFor({ timeout: patient(20_000) });
    await expect(s.page.getByText('Database Recovery Required').count()).resolves.toBe(0);
  });

  test('a chosen backup file goes to the host restore, and Support opens the support page', async () => {
    await openOnDamagedFile();
    // A file that is not there is refused before anything else, so nothing asks about a safety copy.
    await s.harness.queueDialog('/media/usb/Mehta_Kirana.qzbackup');
    await s.page.getByRole('button', { name: 'Browse Backup File' }).click();
    await expect
      .poll(() => s.page.locator('.recovery-status').textContent())
      .toBe('Restore failed: Selected backup file does not exist.');
    const question = s.page.locator('.qz-dialog-card', { hasText: 'Restore Without Safety Copy?' });
    await expect(question.count()).resolves.toBe(0);

    // A file that is there: a damaged file cannot be backed up, so the restore asks before going on without
    // a safety copy.
    const chosen = join(s.harness.dataDir, '..', 'Mehta_Kirana.json');
    writeFileSync(chosen, '[1, 2, 3]');
    await s.harness.queueDialog(chosen);
    await s.page.getByRole('button', { name: 'Browse Backup File' }).click();
    await question.waitFor({ timeout: patient(30_000) });
    await expect(question.textContent()).resolves.toContain('Nothing was restored, because the safety copy of your current data could not be saved: ');
    await question.getByRole('button', { name: 'Restore Without Safety Copy' }).click();
    // The outcome line is the host's answer: a refusal or a failed call.
    await expect.poll(() => s.page.locator('.recovery-status').textContent()).toMatch(/^(Restore failed|Recovery error): ./);
    await expect(s.page.getByRole('button', { name: 'Retry Database' }).isEnabled()).resolves.toBe(true);

    await s.page.getByRole('button', { name: 'Support' }).click();
    await expect
      .poll(async () => (await s.harness.calls()).map(({ kind, cmd, args }) => ({ kind, cmd, args })))
      .toEqual([
        ...[1, 2].map(() => ({
          kind: 'dialog',
          cmd: 'open',
          args: { multiple: false, filters: [{ name: 'Tarvenix Backups', extensions: ['qzbackup', 'db', 'json'] }] },
        })),
        { kind: 'url', cmd: 'open', args: { path: 'https://www.vantorelli.example/support' } },
      ]);
  });
});
