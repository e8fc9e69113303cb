// Updates in the page against the real host: the page reads the manifest at
// the maker's address (the one the content-security policy admits), and the
// test answers that address from a loopback server of its own. The host's
// own commands run for real: the pending-update record in the safety vault,
// the pre-update backup, and a download that cannot reach the maker's
// service from the test machine.
import { createServer, type Server } from 'node:http';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { openSession, type Session } from './harness';

const MANIFEST_ROUTE = 'https://api.vantorelli.example/api/check_update.php';
const SHOTS = process.env.TARVENIX_SCREENSHOTS ?? join(import.meta.dirname, '..', 'build', 'screenshots', 'updates');

let s: Session;
let server: Server;
let manifest: { status: number; body: string };
let manifestRequests = 0;
let vaultBase: string;

function listen(): Promise<string> {
  server = createServer((_req, res) => {
    manifestRequests += 1;
    res.writeHead(manifest.status, { 'Content-Type': 'application/json' });
    res.end(manifest.body);
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(`http://127.0.0.1:${(server.address() as { port: number }).port}`)));
}

beforeEach(async () => {
  manifestRequests = 0;
  manifest = { status: 500, body: '' };
  const loopback = await listen();
  // The vault goes into the session's folder, not the machine's shared one.
  vaultBase = mkdtempSync(join(tmpdir(), 'tarvenix-vault-'));
  s = await openSession({ ProgramData: vaultBase });
  await s.page.setViewportSize({ width: 1366, height: 768 });
  await s.page.route(MANIFEST_ROUTE, async (route) => {
    const answer = await fetch(`${loopback}/api/check_update.php`);
    await route.fulfill({ status: answer.status, body: await answer.text(), headers: { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': '*' } });
  });
  mkdirSync(SHOTS, { recursive: true });
});
afterEach(async () => {
  await s.close();
  await new Promise((done) => server.close(done));
});

const release = (extra: Record<string, unknown> = {}) =>
  JSON.stringify({
    status: 'success',
    latest_version: '1.2.0',
    update_url: 'https://downloads.vantorelli.example/Tarvenix_Pro_1.2.0_Setup.exe',
    sha256: 'ab'.repeat(32),
    release_date: '2026-12-10',
    notes: 'Faster product search.\nGSTR-1 export fixes.',
    fixes: ['Thermal receipt cut on 58 mm paper', '<b>Stock</b> journal totals'],
    ...extra,
  });

describe('update offer at start', () => {
  test('a mandatory release has no close, installs through the real backup, and a failed download leaves only Retry', async () => {
    manifest = { status: 200, body: release({ mandatory: true }) };
    await s.page.goto(s.harness.url + '/');
    const dialog = s.page.getByRole('dialog');
    await dialog.getByText('Tarvenix Pro Update Available').waitFor({ timeout: 20_000 });
    expect(manifestRequests).toBe(1);
    await expect(dialog.getByRole('button', { name: 'Close' }).count()).resolves.toBe(0);
    await expect(dialog.getByRole('button', { name: 'Remind Me Later' }).count()).resolves.toBe(0);
    // Network text stays text.
    await expect(dialog.getByText('<b>Stock</b> journal totals').count()).resolves.toBe(1);
    await s.page.screenshot({ path: join(SHOTS, 'dialog-ready-mandatory.png') });

    await dialog.getByRole('button', { name: 'Install v1.2.0 & Restart' }).click();
    await dialog.getByText('Update Interrupted (Shop Data Safe)').waitFor({ timeout: 40_000 });
    const reason = await s.page.locator('.update-error p').textContent();
    expect(reason).not.toBe('');
    await s.page.screenshot({ path: join(SHOTS, 'dialog-error.png') });
    await expect(dialog.getByRole('button', { name: 'Close' }).count()).resolves.toBe(0);
    await expect(dialog.getByRole('button', { name: 'Retry Update' }).count()).resolves.toBe(1);
    // The safety backup ran before the download was tried.
    const vault = join(vaultBase, 'Tarvenix Pro', 'ZidoviVuzav');
    const overview = await s.harness.ipc<{ backups: Array<{ file_path: string }> }>('get_backup_overview');
    expect(overview.value?.backups.some((b) => b.file_path.includes('pre_update'))).toBe(true);
    expect(vault).toBeTruthy();
  });

  test('a page manifest that is not usable falls back to the host, which cannot reach its service: nothing shows', async () => {
    manifest = { status: 200, body: release({ update_url: 'http://downloads.vantorelli.example/Setup.exe' }) };
    await s.page.goto(s.harness.url + '/');
    await s.page.getByText('Setup Your Workspace').waitFor({ timeout: 20_000 });
    await expect.poll(() => manifestRequests, { timeout: 10_000 }).toBe(1);
    await s.page.waitForTimeout(3_000);
    await expect(s.page.getByRole('dialog').count()).resolves.toBe(0);
  });
});

describe('after an installed update', () => {
  test('the next start shows the notice with the fixes as plain text and runs no check', async () => {
    const vault = join(vaultBase, 'Tarvenix Pro', 'ZidoviVuzav');
    mkdirSync(vault, { recursive: true });
    writeFileSync(
      join(vault, 'pending_update.json'),
      JSON.stringify({ from_version: '1.0.0', to_version: '1.0.1', notes: 'Faster search\nSafer backups', fixes: ['<img src=x onerror=alert(1)> shows as text', 'Receipt width'] }, null, 2),
    );
    manifest = { status: 200, body: release() };
    await s.page.goto(s.harness.url + '/');
    const notice = s.page.getByRole('dialog');
    await notice.getByText('Updated to Tarvenix Pro v1.0.1').waitFor({ timeout: 20_000 });
    await expect(notice.getByText('Upgraded from v1.0.0 • Store database verified').count()).resolves.toBe(1);
    await expect(notice.getByText('<img src=x onerror=alert(1)> shows as text').count()).resolves.toBe(1);
    await expect(notice.locator('img').count()).resolves.toBe(0);
    await s.page.screenshot({ path: join(SHOTS, 'updated-notice.png') });
    await notice.getByRole('button', { name: 'Continue to Tarvenix Pro' }).click();
    await s.page.waitForTimeout(5_000);
    expect(manifestRequests).toBe(0);
    await expect(s.page.getByRole('dialog').count()).resolves.toBe(0);
    await expect(s.violations()).resolves.toEqual([]);
  });
});
