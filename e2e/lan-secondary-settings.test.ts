// The settings page of a secondary counter, working against a main counter
// (two harnesses, each with its own data folder; the secondary's browser
// maps the main counter's port 8765 onto the main harness's private port):
// its multi-counter section names the main counter and tests the link, the
// account writes land on the main counter while PINs are left to it, and
// Disconnect returns the PC to its own database.
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { accessCode, MAIN_URL, openCounters, seedMainCounter, startAsSecondary } from './counters';
import type { Session } from './harness';
import { patient } from './patience';
import { notice } from './posShop';
import { login, sql } from './workspace';

const SHOTS = process.env.SETTINGS_SHOTS;

let browser: Browser;
let main: Session;
let second: Session;
let code = '';

beforeAll(async () => {
  ({ browser, main, second } = await openCounters());
  await second.page.setViewportSize({ width: 1366, height: 768 });

  await seedMainCounter(main, [
    { name: 'Meera', role: 'Owner', pin: '4321' },
    { name: 'Kabir', role: 'Cashier', pin: '2468' },
  ]);
  code = await accessCode(main);
});

afterAll(async () => {
  await second?.close();
  await main?.close();
  await browser?.close();
});

const section = () => second.page.locator('#lan-configuration');

describe('settings on a secondary counter', () => {
  test('the section names the main counter and tests the link with the remembered code', async () => {
    await startAsSecondary(second, code);
    await login(second, '4321', 'Meera');
    await second.page.goto(`${second.harness.url}/settings?section=lan-configuration`);
    await second.page.getByText('Secondary Counter Connected').waitFor({ timeout: patient(20_000) });
    expect(await section().getByTestId('lan-main-counter').textContent()).toBe(MAIN_URL);
    await section().getByRole('button', { name: 'Test Link' }).click();
    await notice(second, 'Connection Active: "Mehta Kirana Stores" (2 staff accounts)');
    if (SHOTS) await section().screenshot({ path: `${SHOTS}/lan-secondary-counter.png` });
  });

  test('account changes land on the main counter; a new account is left to it', async () => {
    const accounts = second.page.locator('#user-accounts');
    await accounts.getByLabel('Full Name *', { exact: true }).fill('Priya');
    await accounts.getByLabel('Access PIN (Exact 4 Digits) * digit 1', { exact: true }).click();
    await second.page.keyboard.type('5555');
    await accounts.getByRole('button', { name: 'Create Account' }).click();
    await notice(second, 'PINs can only be set on the Main Counter PC, where each new PIN is checked against every account.');
    expect(await sql(main, "SELECT COUNT(*) AS n FROM users WHERE name = 'Priya'")).toEqual([{ n: 0 }]);

    await accounts.locator('.set-user', { hasText: 'Kabir' }).getByTitle('Deactivate User').click();
    await notice(second, 'User Kabir deactivated');
    expect(await sql(main, "SELECT is_active FROM users WHERE name = 'Kabir'")).toEqual([{ is_active: 0 }]);
    expect(await sql(second, 'SELECT COUNT(*) AS n FROM users')).toEqual([{ n: 0 }]);
  });

  test('Disconnect forgets the main counter and starts again on this PC\'s own database', async () => {
    await section().getByRole('button', { name: 'Disconnect' }).click();
    await second.page.getByRole('button', { name: 'Yes', exact: true }).click();
    await second.page.getByText('Setup Your Workspace').waitFor({ timeout: patient(20_000) });
    const remembered = await second.page.evaluate(() => [localStorage.getItem('tarvenix_host_server'), localStorage.getItem('tarvenix_host_token')]);
    expect(remembered).toEqual([null, null]);
  });
});
