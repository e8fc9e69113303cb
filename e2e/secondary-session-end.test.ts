// A Cashier signed in on a secondary counter whose session the main counter
// ends: his account switched off, given another role or removed, the shop's
// data restored from a backup or emptied by a factory reset. The secondary
// counter goes back to its sign-in and says why, at its next request, when
// its window comes back or at its check every half minute, instead of going
// on over data that is gone.
import { join } from 'node:path';
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { accessCode, openCounters, seedMainCounter, startAsSecondary } from './counters';
import type { Session } from './harness';
import { patient } from './patience';
import { openTerminal } from './posShop';
import { login, path, seedUsers, sql, typePin, write } from './workspace';

let browser: Browser;
let main: Session;
let second: Session;

const KABIR = { name: 'Kabir', role: 'Cashier', pin: '2468' };

beforeAll(async () => {
  ({ browser, main, second } = await openCounters());
  await seedMainCounter(main, [{ name: 'Meera', role: 'Owner', pin: '4321' }, KABIR], { confirmBeforePrint: 'false' });
  await write(main, "INSERT INTO products (name, barcode, purchase_price, selling_price, stock, gst_rate) VALUES ('Parle-G Biscuit', '12345', 35, 50, 9, 18)");
});

afterAll(async () => {
  await second?.close();
  await main?.close();
  await browser?.close();
});

/**
 * Kabir signs in on the secondary counter with his PIN alone (the account
 * list shows the accounts as they were when the sign-in opened): its
 * invoices screen, read from the main counter.
 */
async function kabirSignsIn(): Promise<void> {
  await typePin(second, KABIR.pin);
  await second.page.getByRole('heading', { name: 'Invoices' }).waitFor({ timeout: patient(20_000) });
}

/** The secondary counter is back at its sign-in, saying why. */
async function signedOut(because: string): Promise<void> {
  const card = second.page.locator('.main-counter-card.signed-out');
  await card.waitFor({ timeout: patient(20_000) });
  expect(await card.locator('p').textContent()).toBe(because);
  expect(path(second)).toBe('/login');
  expect(await second.page.evaluate(() => sessionStorage.getItem('tarvenix_host_session'))).toBeNull();
}

/** The window of the secondary counter comes back to the front. */
const windowBack = () => second.page.evaluate(() => window.dispatchEvent(new Event('focus')));

/** Clicks what the selector finds, if the page still shows it: the counter's own account check may have signed out first. */
const clickIfShown = (selector: string) => second.page.evaluate((found) => document.querySelector<HTMLElement>(found)?.click(), selector);

describe("a secondary counter's session ends with its user and with the shop's data", () => {
  test('an account switched off on the main counter: at the next request', async () => {
    await startAsSecondary(second, await accessCode(main));
    await second.page.getByText('Secondary Billing Counter Active').waitFor({ timeout: patient(20_000) });
    await kabirSignsIn();
    await write(main, "UPDATE users SET is_active = 0 WHERE name = 'Kabir'");
    await clickIfShown('a[href="/barcode-generator"]');
    await signedOut('Your account was deactivated on the main counter. Contact your admin.');
    await write(main, "UPDATE users SET is_active = 1 WHERE name = 'Kabir'");
  });

  test('an account given another role: when the window comes back', async () => {
    await kabirSignsIn();
    await write(main, "UPDATE users SET role = 'Staff' WHERE name = 'Kabir'");
    await windowBack();
    await signedOut('Your role was changed on the main counter (now Staff). Sign in again.');
    await write(main, "UPDATE users SET role = 'Cashier' WHERE name = 'Kabir'");
  });

  test('the shop restored from a backup on the main counter', async () => {
    const file = join(main.harness.home, 'Mehta_Kirana.qzbackup');
    const made = await main.harness.ipc<{ ok: boolean; message: string }>('create_safe_backup', { backupType: 'manual', customExportPath: file });
    expect(made.value?.ok, made.value?.message).toBe(true);
    await kabirSignsIn();
    // The restored file holds Kabir's account just as it is: only the restore ends the session.
    const restored = await main.harness.ipc<{ ok: boolean; message: string }>('restore_safe_backup', { filePath: file, rawContent: null });
    expect(restored.value?.ok, restored.value?.message).toBe(true);
    await windowBack();
    await signedOut("The shop's data was restored from a backup on the main counter. Sign in again.");
  });

  test('an account removed on the main counter', async () => {
    await kabirSignsIn();
    await write(main, "DELETE FROM users WHERE name = 'Kabir'");
    await windowBack();
    await signedOut('Your account was removed on the main counter.');
    await seedUsers(main, [KABIR]);
  });

  test('a factory reset on the main counter: the next bill says the data is gone', async () => {
    await kabirSignsIn();
    await openTerminal(second);

    await main.page.goto(main.harness.url + '/');
    await login(main, '4321', 'Meera');
    await main.page.goto(`${main.harness.url}/settings`);
    await main.page.locator('#security-protection').getByRole('button', { name: 'Factory Reset' }).click();
    await main.page.locator('.qz-dialog-card', { hasText: 'Factory Reset' }).getByRole('button', { name: 'Yes' }).click();
    const dialog = main.page.getByRole('dialog', { name: 'Confirm Factory Reset' });
    await dialog.getByLabel('Current PIN (4 Digits) digit 1', { exact: true }).click();
    await main.page.keyboard.type('4321');
    await dialog.getByRole('button', { name: 'Confirm Reset' }).click();
    await main.page.getByText('Setup Your Workspace').waitFor({ timeout: patient(30_000) });
    expect(await sql(main, 'SELECT COUNT(*) AS n FROM products')).toEqual([{ n: 0 }]);
    // The new Owner is set up before the secondary counter asks anything.
    await seedUsers(main, [{ name: 'Nisha', role: 'Owner', pin: '1357' }]);

    // A new bill reads the catalogue and the coming number again.
    await second.page.keyboard.press('F2');
    await signedOut("The shop's data was reset on the main counter (factory reset). Sign in again once the shop is set up there.");
  });
});
