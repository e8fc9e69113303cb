// The multi-counter section of the settings page and the phone pairing page
// against a real harness and its network server (on a private port of its
// own): the code shown is the one the server checks, Rotate retires the old
// one at once, and the pairing QR code carries this PC's address and code.
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { freePort, openSession, type Session } from './harness';
import { patient } from './patience';
import { notice, seedShop } from './posShop';

let s: Session;
let port: number;

beforeEach(async () => {
  port = await freePort();
  s = await openSession({ TARVENIX_LAN_PORT: String(port) });
  await s.page.setViewportSize({ width: 1366, height: 768 });
  await seedShop(s);
});
afterEach(async () => {
  await s.close();
});

const SHOTS = process.env.SETTINGS_SHOTS;

async function infoStatus(code: string): Promise<number> {
  const reply = await fetch(`http://127.0.0.1:${port}/api/info`, { headers: { 'X-Tarvenix-Token': code } });
  return reply.status;
}

describe('multi-counter section', () => {
  test('shows the code the server checks; Rotate makes the old code fail with 401', async () => {
    await s.page.goto(`${s.harness.url}/settings?section=lan-configuration`);
    const section = s.page.locator('#lan-configuration');
    const shown = section.getByTestId('lan-access-code');
    await shown.waitFor({ timeout: patient(20_000) });
    // the port the server really listens on: this harness's private one
    await expect.poll(() => section.getByText(`Main Counter Active (Port ${port})`).count()).toBe(1);
    expect(await section.getByTestId('lan-server-address').textContent()).toMatch(new RegExp(`^http://\\d+\\.\\d+\\.\\d+\\.\\d+:${port}$`));
    const oldCode = (await shown.textContent())!;
    expect(oldCode).toMatch(/^QZ-[A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{4}$/);
    expect(await infoStatus(oldCode)).toBe(200);
    if (SHOTS) await section.screenshot({ path: `${SHOTS}/lan-main-counter.png` });

    await section.getByTitle('Regenerate LAN Pairing Token').click();
    await s.page.getByRole('button', { name: 'No', exact: true }).click();
    expect(await shown.textContent()).toBe(oldCode);

    await section.getByTitle('Regenerate LAN Pairing Token').click();
    await s.page.getByRole('button', { name: 'Yes', exact: true }).click();
    await notice(s, 'New LAN Pairing Token generated!');
    await expect.poll(() => shown.textContent()).not.toBe(oldCode);
    const newCode = (await shown.textContent())!;
    expect(await infoStatus(oldCode)).toBe(401);
    expect(await infoStatus(newCode)).toBe(200);

    await section.getByRole('button', { name: 'Switch PC to Secondary Counter Mode' }).click();
    const dialog = s.page.getByRole('dialog', { name: 'Switch to Secondary Counter Mode' });
    await dialog.getByPlaceholder('Paste Host LAN Pairing Token').fill(newCode);
    if (SHOTS) await dialog.screenshot({ path: `${SHOTS}/lan-switch-dialog.png` });
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    expect(await s.page.evaluate(() => localStorage.getItem('tarvenix_host_server'))).toBeNull();
  });
});

describe('phone pairing page', () => {
  test('the QR code pairs with this PC’s address and current code', async () => {
    await s.page.goto(`${s.harness.url}/companion-app`);
    const qr = s.page.getByRole('img', { name: 'Pairing QR code' });
    await qr.locator('svg').waitFor({ timeout: patient(20_000) });
    await expect.poll(async () => JSON.parse((await qr.getAttribute('data-payload'))!).token).toMatch(/^QZ-/);
    const payload = JSON.parse((await qr.getAttribute('data-payload'))!);
    expect(Object.keys(payload)).toEqual(['app', 'ip', 'token', 'business']);
    expect(payload.app).toBe('Tarvenix Pro');
    expect(payload.ip).toMatch(new RegExp(`^\\d+\\.\\d+\\.\\d+\\.\\d+:${port}$`));
    expect(payload.business).toBe('Mehta Kirana Stores');
    expect(await infoStatus(payload.token)).toBe(200);
    expect(await s.page.getByText(`http://${payload.ip}`).count()).toBe(1);
    if (SHOTS) await s.page.screenshot({ path: `${SHOTS}/companion-app.png`, fullPage: true });
  });
});
