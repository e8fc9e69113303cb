// Updates in the page against the real host: the page reads the manifest at
// the maker's address (the one the content-security policy admits), and the
// test answers that address from a loopback server of its own. The host's
// own commands run for real: the pending-update record in the safety vault,
// the pre-update backup, the download and the hand-over to the launcher.
// Without a release service of the test's (see releaseService.ts) the host
// cannot reach the maker's service from the test machine.
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { createServer, type Server } from 'node:http';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import type { Locator, Route } from 'playwright-core';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { openSession, sandboxFolders, type Session } from './harness';
import { patient } from './patience';
import { CHECK_DELAY_MS } from '../ui/src/updates/startup';
import { notice, pageTimersPast, seedShop } from './posShop';
import { startReleaseService, type ReleaseService } from './releaseService';

const MANIFEST_ROUTE = 'https://api.vantorelli.example/api/check_update.php';
const SHOTS = process.env.TARVENIX_SCREENSHOTS ?? join(import.meta.dirname, '..', 'build', 'screenshots', 'updates');

let s: Session | undefined;
let server: Server;
let loopback: string;
let manifest: { status: number; body: string };
let manifestRequests = 0;
// While set, the page's manifest requests wait for it.
let manifestHold: Promise<void> | null = null;
let vaultBase: string;
let service: ReleaseService | undefined;
let scratch: string;

function listen(): Promise<string> {
  server = createServer(async (_req, res) => {
    manifestRequests += 1;
    if (manifestHold) await manifestHold;
    res.writeHead(manifest.status, { 'Content-Type': 'application/json' });
    res.end(manifest.body);
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(`http://127.0.0.1:${(server.address() as { port: number }).port}`)));
}

beforeEach(async () => {
  manifestRequests = 0;
  manifestHold = null;
  manifest = { status: 500, body: '' };
  loopback = await listen();
  // The vault goes into the test's folder, not the machine's shared one.
  vaultBase = mkdtempSync(join(tmpdir(), 'tarvenix-vault-'));
  scratch = mkdtempSync(join(tmpdir(), 'tarvenix-update-run-'));
  mkdirSync(SHOTS, { recursive: true });
});
afterEach(async () => {
  await s?.close();
  s = undefined;
  await service?.close();
  service = undefined;
  server.closeAllConnections();
  await new Promise((done) => server.close(done));
  rmSync(vaultBase, { recursive: true, force: true });
  rmSync(scratch, { recursive: true, force: true });
});

async function start(env: Record<string, string> = {}): Promise<Session> {
  s = await openSession({ ProgramData: vaultBase, ...env });
  await s.page.setViewportSize({ width: 1366, height: 768 });
  await s.page.route(MANIFEST_ROUTE, async (route) => {
    const answer = await fetch(`${loopback}/api/check_update.php`);
    await route.fulfill({ status: answer.status, body: await answer.text(), headers: { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': '*' } });
  });
  return s;
}

/**
 * Past the start-up check's delay on the page's own clock, and a host round
 * trip after it: a check due by then has asked for the manifest.
 */
async function pastStartupCheck(s: Session): Promise<void> {
  await pageTimersPast(s, CHECK_DELAY_MS + 1_000);
  await s.page.evaluate(() => (window as unknown as { __TARVENIX__: { invoke(cmd: string): Promise<unknown> } }).__TARVENIX__.invoke('plugin:app|version'));
  await pageTimersPast(s, 0);
}

/** A session whose host asks the test's release service, trusting only its certificate. */
async function startWithService(env: Record<string, string> = {}, installer?: { name: string; body: Buffer }): Promise<Session> {
  service = await startReleaseService(() => manifest, installer);
  return start({ TARVENIX_HARNESS_UPDATE_SERVICE: service.origin, TARVENIX_HARNESS_UPDATE_CA: service.caFile, ...env });
}

/** Holds the page's next call of a host command until `release`; `reached` once it was sent. */
async function holdCommand(session: Session, cmd: string) {
  let release!: () => void;
  let reached!: () => void;
  const released = new Promise<void>((done) => (release = done));
  const reachedP = new Promise<void>((done) => (reached = done));
  const handler = async (route: Route) => {
    if ((route.request().postDataJSON() as { cmd?: string } | null)?.cmd !== cmd) return route.fallback();
    reached();
    await released;
    await route.fallback();
  };
  // It stays in place and passes every other call on; a later call of the
  // same command goes through at once.
  await session.page.route('**/__ipc', handler);
  return { reached: reachedP, release };
}

/** A shell script in the run's folder, in place of a program. */
function stubProgram(name: string, body: string): string {
  const file = join(scratch, name);
  writeFileSync(file, `#!/bin/sh\n${body}\n`, { mode: 0o755 });
  return file;
}

const vaultDir = () => join(vaultBase, 'Tarvenix Pro', 'ZidoviVuzav');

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
    const s = await start();
    manifest = { status: 200, body: release({ mandatory: true }) };
    await s.page.goto(s.harness.url + '/');
    const dialog = s.page.getByRole('dialog');
    await dialog.getByText('Tarvenix Pro Update Available').waitFor({ timeout: patient(20_000) });
    expect(manifestRequests).toBe(1);
    await expect(dialog.getByRole('button', { name: 'Close' }).count()).resolves.toBe(0);
    await expect(dialog.getByRole('button', { name: 'Remind Me Later' }).count()).resolves.toBe(0);
    // Network text stays text.
    await expect(dialog.getByText('<b>Stock</b> journal totals').count()).resolves.toBe(1);
    await s.page.screenshot({ path: join(SHOTS, 'dialog-ready-mandatory.png') });

    await dialog.getByRole('button', { name: 'Install v1.2.0 & Restart' }).click();
    await dialog.getByText('Update Interrupted (Shop Data Safe)').waitFor({ timeout: patient(40_000) });
    const reason = await s.page.locator('.update-error p').textContent();
    expect(reason).not.toBe('');
    await s.page.screenshot({ path: join(SHOTS, 'dialog-error.png') });
    await expect(dialog.getByRole('button', { name: 'Close' }).count()).resolves.toBe(0);
    await expect(dialog.getByRole('button', { name: 'Retry Update' }).count()).resolves.toBe(1);
    // The safety backup ran before the download was tried.
    const vault = vaultDir();
    const overview = await s.harness.ipc<{ backups: Array<{ file_path: string }> }>('get_backup_overview');
    expect(overview.value?.backups.some((b) => b.file_path.includes('pre_update'))).toBe(true);
    expect(vault).toBeTruthy();
  });

  test('a page manifest that is not usable falls back to the host, which cannot reach its service: nothing shows', async () => {
    const s = await start();
    manifest = { status: 200, body: release({ update_url: 'http://downloads.vantorelli.example/Setup.exe' }) };
    const hostCheck = s.page.waitForResponse((r) => r.url().endsWith('/__ipc') && (r.request().postData() ?? '').includes('"check_update_manifest"'));
    await s.page.goto(s.harness.url + '/');
    await s.page.getByText('Setup Your Workspace').waitFor({ timeout: patient(20_000) });
    await expect.poll(() => manifestRequests, { timeout: patient(10_000) }).toBe(1);
    await (await hostCheck).finished();
    await pageTimersPast(s, 0);
    await expect(s.page.getByRole('dialog').count()).resolves.toBe(0);
  });
});

describe('the host check in place of the page check', () => {
  test('an http address the page refuses is offered from the host reading, and the host will not download it', async () => {
    const s = await startWithService();
    manifest = { status: 200, body: release({ update_url: 'http://127.0.0.1:9/Setup.exe' }) };
    await s.page.goto(s.harness.url + '/');
    const dialog = s.page.getByRole('dialog');
    await dialog.getByText('Tarvenix Pro Update Available').waitFor({ timeout: patient(20_000) });
    expect(manifestRequests).toBe(1);
    expect(service!.manifestRequests()).toBe(1);
    await dialog.getByRole('button', { name: 'Install v1.2.0 & Restart' }).click();
    await dialog.getByText('Update Interrupted (Shop Data Safe)').waitFor({ timeout: patient(20_000) });
    await expect(s.page.locator('.update-error p').textContent()).resolves.toBe('Update URL must use secure HTTPS.');
    expect(service!.downloads()).toBe(0);
  });
});

describe('after an installed update', () => {
  test('the next start shows the notice with the fixes as plain text and runs no check', async () => {
    const s = await start();
    const vault = vaultDir();
    mkdirSync(vault, { recursive: true });
    writeFileSync(
      join(vault, 'pending_update.json'),
      JSON.stringify({ from_version: '1.0.0', to_version: '1.0.1', notes: 'Faster search\nSafer backups', fixes: ['<img src=x onerror=alert(1)> shows as text', 'Receipt width'] }, null, 2),
    );
    manifest = { status: 200, body: release() };
    await s.page.goto(s.harness.url + '/');
    const notice = s.page.getByRole('dialog');
    await notice.getByText('Updated to Tarvenix Pro v1.0.1').waitFor({ timeout: patient(20_000) });
    await expect(notice.getByText('Upgraded from v1.0.0 • Store database verified').count()).resolves.toBe(1);
    await expect(notice.getByText('<img src=x onerror=alert(1)> shows as text').count()).resolves.toBe(1);
    await expect(notice.locator('img').count()).resolves.toBe(0);
    await s.page.screenshot({ path: join(SHOTS, 'updated-notice.png') });
    await notice.getByRole('button', { name: 'Continue to Tarvenix Pro' }).click();
    await pastStartupCheck(s);
    expect(manifestRequests).toBe(0);
    await expect(s.page.getByRole('dialog').count()).resolves.toBe(0);
    await expect(s.violations()).resolves.toEqual([]);
  });
});

describe('installing a release from the test release service', () => {
  test('a slow download shows its progress; the hand-over ends the program, the launcher installs and restarts, and the next start tells what changed', { timeout: patient(120_000) }, async () => {
    const ran = join(scratch, 'installer-ran');
    const restarted = join(scratch, 'restarted');
    const runner = stubProgram('install-runner', `printf '%s\\n' "$@" > '${ran}'`);
    // A name of its own: the launcher stops every process running a file of that name.
    const program = stubProgram(`tarvenix-stand-in-${randomBytes(6).toString('hex')}`, `touch '${restarted}'`);
    const s = await startWithService({ TARVENIX_TEST_INSTALLER_RUNNER: runner, TARVENIX_HARNESS_RESTART_PROGRAM: program });
    manifest = { status: 200, body: release({ update_url: service!.installerUrl, sha256: service!.installer.sha256 }) };
    await s.page.goto(s.harness.url + '/');
    const dialog = s.page.getByRole('dialog');
    await dialog.getByText('Tarvenix Pro Update Available').waitFor({ timeout: patient(20_000) });
    await expect(dialog.getByRole('button', { name: 'Remind Me Later' }).count()).resolves.toBe(1);

    const backup = await holdCommand(s, 'create_safe_backup');
    const download = service!.holdAt(1_572_864);
    await dialog.getByRole('button', { name: 'Install v1.2.0 & Restart' }).click();
    await backup.reached;
    await dialog.getByText('Step 1 of 3: Creating Pre-Update Backup...').waitFor();
    await expect(dialog.getByRole('button').count()).resolves.toBe(0);
    await s.page.screenshot({ path: join(SHOTS, 'dialog-backing-up.png') });
    backup.release();

    await download.reached;
    await dialog.getByText('Step 2 of 3: Downloading Update Package...').waitFor({ timeout: patient(20_000) });
    await expect.poll(() => s.page.locator('.update-sizes').textContent(), { timeout: patient(10_000) }).toBe('1.5 MB / 10.0 MB');
    // The host reports the size of the file written so far; the transfer
    // program may still hold the last few kilobytes it received.
    await expect(s.page.locator('.update-percent').textContent()).resolves.toMatch(/^1[45]%$/);
    await expect(s.page.locator('.update-source').textContent()).resolves.toBe('Source: 127.0.0.1');
    await expect(dialog.getByRole('button').count()).resolves.toBe(0);
    await s.page.screenshot({ path: join(SHOTS, 'dialog-downloading.png') });

    const handOver = await holdCommand(s, 'apply_update_and_restart');
    download.release();
    await handOver.reached;
    await dialog.getByText('Step 3 of 3: Installing Update & Restarting...').waitFor();
    await s.page.screenshot({ path: join(SHOTS, 'dialog-installing.png') });
    handOver.release();

    // The host asks the program to end; the launcher then runs the installer
    // and starts the program again.
    await expect(s.harness.exited).resolves.toBe(0);
    await expect.poll(() => existsSync(restarted), { timeout: patient(20_000) }).toBe(true);
    const [installer, silent] = readFileSync(ran, 'utf8').trim().split('\n');
    expect(installer).toMatch(/\/Tarvenix_Updates\/Tarvenix_Pro_1\.2\.0_setup\.exe$/);
    expect(silent).toBe('/S');
    expect(service!.downloads()).toBe(1);
    expect(existsSync(join(vaultDir(), 'pending_update.json'))).toBe(true);
    await s.close();

    // The next start is the installed release.
    const next = await start({ TARVENIX_HARNESS_VERSION: '1.2.0' });
    manifestRequests = 0;
    await next.page.goto(next.harness.url + '/');
    const shown = next.page.getByRole('dialog');
    await shown.getByText('Updated to Tarvenix Pro v1.2.0').waitFor({ timeout: patient(20_000) });
    await expect(shown.getByText('Upgraded from v1.0.1 • Store database verified').count()).resolves.toBe(1);
    await expect(shown.getByText('Faster product search. GSTR-1 export fixes.').count()).resolves.toBe(1);
    await expect(shown.getByText('<b>Stock</b> journal totals').count()).resolves.toBe(1);
    await expect(shown.locator('b').count()).resolves.toBe(0);
    await next.page.screenshot({ path: join(SHOTS, 'updated-notice-after-install.png') });
    expect(manifestRequests).toBe(0);
    expect(existsSync(join(vaultDir(), 'pending_update.json'))).toBe(false);
  });

  test('a safety backup that cannot be written stops the update before anything is downloaded', async () => {
    // Every backup folder is in the test's reach: the vault and its fallbacks
    // share one base, and Documents lies in the session's own profile folder.
    const s = await startWithService({ PUBLIC: vaultBase, LOCALAPPDATA: vaultBase, SystemDrive: vaultBase });
    manifest = { status: 200, body: release({ update_url: service!.installerUrl, sha256: service!.installer.sha256 }) };
    await s.page.goto(s.harness.url + '/');
    const dialog = s.page.getByRole('dialog');
    await dialog.getByText('Tarvenix Pro Update Available').waitFor({ timeout: patient(20_000) });
    for (const folder of [vaultDir(), join(sandboxFolders(s.harness.home).USERPROFILE, 'Documents')]) {
      if (existsSync(folder)) renameSync(folder, `${folder}.away`);
      mkdirSync(dirname(folder), { recursive: true });
      writeFileSync(folder, 'not a folder');
    }

    await dialog.getByRole('button', { name: 'Install v1.2.0 & Restart' }).click();
    await dialog.getByText('Update Interrupted (Shop Data Safe)').waitFor({ timeout: patient(20_000) });
    await expect(s.page.locator('.update-error p').textContent()).resolves.toMatch(/^Safety backup failed before update: Backup failed: .+/);
    await s.page.screenshot({ path: join(SHOTS, 'dialog-backup-failed.png') });
    for (const name of ['Retry Update', 'Remind Me Later', 'Close']) {
      await expect(dialog.getByRole('button', { name }).count()).resolves.toBe(1);
    }
    expect(service!.downloads()).toBe(0);
    expect(existsSync(join(s.harness.home, 'Tarvenix_Updates'))).toBe(false);
  });
});

describe('the Settings card', () => {
  test('checks by hand and shows each state: checking, up to date, error, and an offer that reopens', { timeout: patient(90_000) }, async () => {
    const s = await startWithService();
    manifest = { status: 200, body: release({ latest_version: '1.0.1' }) };
    await seedShop(s);
    manifestRequests = 0;
    await s.page.goto(`${s.harness.url}/settings`);
    await s.page.getByRole('heading', { name: 'Settings', exact: true }).waitFor({ timeout: patient(20_000) });
    const card = s.page.locator('.release-card');
    const button = card.getByRole('button');
    const label = async () => (await button.textContent())?.trim();
    const shot = (name: string) => card.screenshot({ path: join(SHOTS, `release-card-${name}.png`) });
    await expect(card.locator('.release-label').textContent()).resolves.toBe('Software Release');
    await expect(card.locator('.release-version').textContent()).resolves.toBe('Tarvenix Pro v1.0.1');
    await expect(label()).resolves.toBe('Check Update');
    // The start-up check finds nothing to offer; the card's checks follow it.
    await expect.poll(() => manifestRequests, { timeout: patient(15_000) }).toBeGreaterThanOrEqual(1);
    await expect(card.getAttribute('data-state')).resolves.toBe('idle');
    await shot('idle');
    await s.page.screenshot({ path: join(SHOTS, 'settings-title-row.png') });

    let answer!: () => void;
    manifestHold = new Promise((done) => (answer = done));
    await button.click();
    await expect.poll(label).toBe('Checking...');
    await expect(button.isDisabled()).resolves.toBe(true);
    await expect(card.getAttribute('data-state')).resolves.toBe('checking');
    await shot('checking');
    manifestHold = null;
    answer();
    await notice(s, 'Tarvenix Pro v1.0.1 is up to date.');
    await expect(card.getAttribute('data-state')).resolves.toBe('up_to_date');
    await expect(label()).resolves.toBe('Check Update');
    await shot('up-to-date');

    // The page's request fails and the host's service answers 500 as well.
    manifest = { status: 500, body: '' };
    const hostAsked = service!.manifestRequests();
    await button.click();
    await expect.poll(() => card.getAttribute('data-state'), { timeout: patient(20_000) }).toBe('error');
    expect(service!.manifestRequests()).toBe(hostAsked + 1);
    const reason = card.locator('.release-error');
    const text = (await reason.textContent()) ?? '';
    // the reason in the transfer program's own words, the HTTP status among them
    expect(text).toMatch(/^Unable to reach update server: (Network check failed: )?curl: \(22\) The requested URL returned error: 500\b/);
    await expect(reason.getAttribute('title')).resolves.toBe(text);
    await notice(s, text);
    await expect(label()).resolves.toBe('Retry Check');
    await shot('error');
    await s.page.screenshot({ path: join(SHOTS, 'settings-release-error.png') });

    manifest = { status: 200, body: release({ update_url: service!.installerUrl }) };
    await button.click();
    const dialog = s.page.getByRole('dialog');
    await dialog.getByText('Tarvenix Pro Update Available').waitFor();
    await notice(s, 'Update v1.2.0 is ready to install!');
    await dialog.getByRole('button', { name: 'Close' }).click();
    await expect.poll(() => dialog.count()).toBe(0);
    // Closing the card's dialog is no dismissal.
    await expect(s.page.evaluate(() => sessionStorage.getItem('qz_dismissed_update_ver'))).resolves.toBeNull();
    await expect(label()).resolves.toBe('Update v1.2.0');
    await expect(card.getAttribute('data-state')).resolves.toBe('available');
    await shot('available');
    const asked = manifestRequests;
    await button.click();
    await dialog.getByText('Tarvenix Pro Update Available').waitFor();
    expect(manifestRequests).toBe(asked);
  });
});

describe('a Debian package from the test release service', () => {
  // The release: a package the test builds, whose program (under a name of
  // its own: the launcher stops every process of that name) leaves the
  // version it is in a marker file when it starts. The system's installer
  // is a stand-in pkexec on the PATH that unpacks the package into an
  // install root of the test's, as apt-get would install it; the old
  // version's program is already there.
  const standIn = `tarvenix-stand-in-${randomBytes(6).toString('hex')}`;
  const programIn = (root: string) => join(root, 'usr', 'lib', 'tarvenix-pro', standIn);

  function buildPackage(marker: string): { name: string; body: Buffer } {
    const tree = join(scratch, 'package-tree');
    mkdirSync(join(tree, 'DEBIAN'), { recursive: true });
    writeFileSync(join(tree, 'DEBIAN', 'control'),
      'Package: tarvenix-pro\nVersion: 1.2.0\nArchitecture: all\nMaintainer: Tests <tests@vantorelli.example>\n' +
      'Description: the release an update test installs\n');
    mkdirSync(dirname(programIn(tree)), { recursive: true });
    writeFileSync(programIn(tree), `#!/bin/sh\necho 1.2.0 >> '${marker}'\n`, { mode: 0o755 });
    // Past the smallest installer's size, compressed or not.
    mkdirSync(join(tree, 'usr', 'share', 'doc', 'tarvenix-pro'), { recursive: true });
    writeFileSync(join(tree, 'usr', 'share', 'doc', 'tarvenix-pro', 'filler'), randomBytes(150_000));
    const deb = join(scratch, 'tarvenix-pro_1.2.0_all.deb');
    execFileSync('dpkg-deb', ['--root-owner-group', '--build', tree, deb], { stdio: 'ignore' });
    return { name: 'tarvenix-pro_1.2.0_all.deb', body: readFileSync(deb) };
  }

  /** The old version in place, the package built, the stand-in pkexec given its last words. */
  async function startWithPackage(pkexecEnd: string) {
    const root = join(scratch, 'root');
    const marker = join(scratch, 'started');
    const ran = join(scratch, 'pkexec-ran');
    mkdirSync(dirname(programIn(root)), { recursive: true });
    writeFileSync(programIn(root), `#!/bin/sh\necho 1.0.1 >> '${marker}'\n`, { mode: 0o755 });
    mkdirSync(join(scratch, 'bin'));
    writeFileSync(join(scratch, 'bin', 'pkexec'), `#!/bin/sh\nprintf '%s\\n' "$@" > '${ran}'\n${pkexecEnd}\n`, { mode: 0o755 });
    const s = await startWithService({
      PATH: `${join(scratch, 'bin')}:${process.env.PATH ?? '/usr/bin:/bin'}`,
      TARVENIX_HARNESS_RESTART_PROGRAM: programIn(root),
      // The launcher reports in its log and on its output only: no window to close.
      DISPLAY: '',
      WAYLAND_DISPLAY: '',
    }, buildPackage(marker));
    manifest = { status: 200, body: release({ update_url: service!.installerUrl, sha256: service!.installer.sha256 }) };
    await s.page.goto(s.harness.url + '/');
    const dialog = s.page.getByRole('dialog');
    await dialog.getByText('Tarvenix Pro Update Available').waitFor({ timeout: patient(20_000) });
    const updates = join(s.harness.home, 'Tarvenix_Updates');
    return { s, dialog, root, marker, ran, updates, downloaded: join(updates, 'Tarvenix_Pro_1.2.0.deb') };
  }

  const started = (marker: string) => (existsSync(marker) ? readFileSync(marker, 'utf8') : '');

  /** The host handed over and ended; a dialog that reports a failure instead ends the wait with its reason. */
  async function handedOver(s: Session, dialog: Locator): Promise<void> {
    const failed = dialog.getByText('Update Interrupted (Shop Data Safe)').waitFor({ timeout: patient(60_000) })
      .then(async () => { throw new Error(`the update stopped: ${await s.page.locator('.update-error p').textContent()}`); });
    await expect(Promise.race([s.harness.exited, failed])).resolves.toBe(0);
  }

  test('installs through pkexec and apt-get, and the new version starts', { timeout: patient(120_000) }, async () => {
    const { s, dialog, root, marker, ran, updates, downloaded } =
      await startWithPackage(`[ "$1 $2 $3" = "/usr/bin/apt-get install -y" ] || exit 2\nexec dpkg-deb -x "$4" '${join(scratch, 'root')}'`);
    await dialog.getByRole('button', { name: 'Install v1.2.0 & Restart' }).click();
    await handedOver(s, dialog);
    await expect.poll(() => started(marker), { timeout: patient(20_000) }).toBe('1.2.0\n');
    expect(readFileSync(ran, 'utf8')).toBe(`/usr/bin/apt-get\ninstall\n-y\n${downloaded}\n`);
    expect(existsSync(join(root, 'usr', 'share', 'doc', 'tarvenix-pro', 'filler'))).toBe(true);
    expect(readFileSync(join(updates, 'apply_update.log'), 'utf8')).toContain('Update installed! Restarting Tarvenix Pro...\n');
    // Installed, the package's download goes; the update's record waits for the new version.
    expect(existsSync(downloaded)).toBe(false);
    expect(existsSync(join(vaultDir(), 'pending_update.json'))).toBe(true);
  });

  test('a refused install says why, keeps the package and starts the old version again', { timeout: patient(120_000) }, async () => {
    const { s, dialog, marker, updates, downloaded } = await startWithPackage(
      "printf 'Error executing command as another user: Not authorized\\n\\nThis incident has been reported.\\n' >&2\nexit 126");
    await dialog.getByRole('button', { name: 'Install v1.2.0 & Restart' }).click();
    await handedOver(s, dialog);
    await expect.poll(() => started(marker), { timeout: patient(20_000) }).toBe('1.0.1\n');
    expect(readFileSync(join(updates, 'apply_update.log'), 'utf8')).toContain(
      'Update not installed: permission to install it was refused. Reopening Tarvenix Pro...\n');
    expect(existsSync(downloaded)).toBe(true);
    await s.close();
    // The old version, started again, reports no update and drops the record.
    const next = await start();
    await expect(next.harness.ipc('consume_pending_update')).resolves.toMatchObject({ ok: true, value: { updated: false } });
    expect(existsSync(join(vaultDir(), 'pending_update.json'))).toBe(false);
  });

  test('a download that fails says why: a missing file, a server that closes early', { timeout: patient(90_000) }, async () => {
    const s = await startWithService();
    manifest = { status: 200, body: release({ update_url: service!.installerUrl, sha256: service!.installer.sha256 }) };
    await s.page.goto(s.harness.url + '/');
    const dialog = s.page.getByRole('dialog');
    await dialog.getByText('Tarvenix Pro Update Available').waitFor({ timeout: patient(20_000) });
    const reasons: Array<[string, RegExp]> = [
      ['missing', /^Update download failed: curl: \(22\) The requested URL returned error: 404$/],
      ['closed early', /^Update download failed: curl: \(18\) /],
    ];
    for (const [how, reason] of reasons) {
      service!.failNext(how as 'missing' | 'closed early');
      const start = dialog.getByRole('button', { name: how === 'missing' ? 'Install v1.2.0 & Restart' : 'Retry Update' });
      await start.click();
      await dialog.getByText('Update Interrupted (Shop Data Safe)').waitFor({ timeout: patient(40_000) });
      await expect(s.page.locator('.update-error p').textContent()).resolves.toMatch(reason);
    }
    await s.page.screenshot({ path: join(SHOTS, 'dialog-download-failed.png') });
    expect(service!.downloads()).toBe(2);
  });
});
