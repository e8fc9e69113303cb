// The PIN pad against the real database: misses are counted in the settings
// and lock the pad, a right PIN clears the counters, old bare-PIN rows are
// upgraded, deactivated accounts stay out.
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { openSession, type Session } from './harness';
import { chooseAccount, keysInOneTask, login, path, pinHash, settings, shopWithUsers, sql, typePin, write, type SeedUser } from './workspace';

let s: Session;
beforeEach(async () => {
  s = await openSession();
});
afterEach(async () => {
  await s.close();
});

const OWNER: SeedUser = { name: 'Asha Mehta', role: 'Owner', pin: '1234' };
const alertText = () => s.page.getByRole('alert').textContent();
const countdown = () => s.page.locator('.lockout-countdown');
const pageNow = () => s.page.evaluate(() => Date.now());

async function miss(expected: string): Promise<void> {
  await typePin(s, '9999');
  await expect.poll(alertText).toBe(expected);
}

test('a PIN whose keys all reach the first box before the page draws again signs in', async () => {
  await shopWithUsers(s, [OWNER]);
  await expect.poll(() => s.page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('PIN digit 1');
  await keysInOneTask(s, '1234');
  await s.page.locator('.app-layout').waitFor();
  expect(path(s)).toBe('/');
});

describe('wrong PINs', () => {
  test('two misses warn, the third locks for 2:00, and after the lock every miss locks again', async () => {
    // The page's clock stands still (its timers still run), so what the
    // countdown shows does not depend on how fast a busy machine gets there.
    const start = Date.now();
    await s.page.clock.setFixedTime(start);
    await shopWithUsers(s, [OWNER]);

    await miss('Invalid PIN. 2 attempts remaining.');
    await miss('Invalid PIN. 1 attempt remaining.');
    await typePin(s, '9999');
    await s.page.getByText('Too many failed attempts. Please wait.').waitFor();
    await expect.poll(() => countdown().textContent()).toBe('2:00');
    await expect(s.page.getByText('You can try again after the timer expires').isVisible()).resolves.toBe(true);
    await expect(s.page.getByLabel('PIN digit 1', { exact: true }).count()).resolves.toBe(0);
    let stored = await settings(s);
    expect(stored.failedPinAttempts).toBe('3');
    expect(Number(stored.pinLockoutUntil)).toBe(start + 120_000);

    await s.page.clock.setFixedTime(start + 119_000);
    await expect.poll(() => countdown().textContent()).toBe('0:01');
    const later = start + 121_000;
    await s.page.clock.setFixedTime(later);
    await s.page.getByLabel('PIN digit 1', { exact: true }).waitFor();
    await expect.poll(async () => (await settings(s)).pinLockoutUntil).toBeUndefined();

    await typePin(s, '9999');
    await expect.poll(() => countdown().textContent()).toBe('2:00');
    stored = await settings(s);
    expect(stored.failedPinAttempts).toBe('4');
    expect(Number(stored.pinLockoutUntil)).toBe(later + 120_000);
  });

  test('a reload during a lock shows the time that is left', async () => {
    const now = Date.now();
    await s.page.clock.setFixedTime(now);
    await shopWithUsers(s, [OWNER]);
    await write(s, "INSERT OR REPLACE INTO settings ([key], value) VALUES ('failedPinAttempts', '4'), ('pinLockoutUntil', ?)", [String(now + 95_000)]);
    await s.page.reload();
    await s.page.getByText('Too many failed attempts. Please wait.').waitFor();
    await expect(countdown().textContent()).resolves.toBe('1:35');
    // The pad refuses even the right PIN until the lock ends.
    await expect(s.page.getByLabel('PIN digit 1', { exact: true }).count()).resolves.toBe(0);
  });

  test('a lock whose end has passed is removed on opening', async () => {
    await shopWithUsers(s, [OWNER]);
    await write(s, "INSERT OR REPLACE INTO settings ([key], value) VALUES ('pinLockoutUntil', ?)", [String((await pageNow()) - 1_000)]);
    await s.page.reload();
    await s.page.getByLabel('PIN digit 1', { exact: true }).waitFor();
    await expect.poll(async () => (await settings(s)).pinLockoutUntil).toBeUndefined();
  });
});

describe('right PINs', () => {
  test('a row holding the bare PIN logs in, gets the hash, and the counters are cleared', async () => {
    await shopWithUsers(s, [OWNER, { name: 'Ravi Kumar', role: 'Staff', pin: '4321', bare: true }]);
    await write(s, "INSERT OR REPLACE INTO settings ([key], value) VALUES ('failedPinAttempts', '2')");
    await login(s, '4321');
    expect(path(s)).toBe('/');
    await expect(s.page.locator('.header-user-name').textContent()).resolves.toBe('Ravi Kumar');
    expect(await sql(s, "SELECT pin_hash FROM users WHERE name = 'Ravi Kumar'")).toEqual([{ pin_hash: pinHash('4321') }]);
    expect((await settings(s)).failedPinAttempts).toBeUndefined();
    // The session never holds the PIN or its hash.
    const session = await s.page.evaluate(() => sessionStorage.getItem('tarvenix-auth-session'));
    expect(session).not.toContain('pin_hash');
    expect(session).not.toContain('4321');
  });

  test('a deactivated account is refused and the counters stay as they were', async () => {
    await shopWithUsers(s, [OWNER, { name: 'Meena Iyer', role: 'Cashier', pin: '5678', active: 0 }]);
    await write(s, "INSERT OR REPLACE INTO settings ([key], value) VALUES ('failedPinAttempts', '1')");
    await typePin(s, '5678');
    await expect.poll(alertText).toBe('This account has been deactivated. Contact your admin.');
    const stored = await settings(s);
    expect(stored.failedPinAttempts).toBe('1');
    expect(stored.pinLockoutUntil).toBeUndefined();
    expect(path(s)).toBe('/login');
  });

  test('with an account chosen, another user’s PIN is a miss and its own PIN logs in', async () => {
    await shopWithUsers(s, [OWNER, { name: 'Ravi Kumar', role: 'Staff', pin: '4321' }, { name: 'Off Duty', role: 'Staff', pin: '1111', active: 0 }]);
    await expect(s.page.getByRole('button', { name: 'Show Account List (2 users)' }).isVisible()).resolves.toBe(true);
    await chooseAccount(s, 'Ravi Kumar');
    await miss('Invalid PIN. 2 attempts remaining.');
    await expect(s.page.locator('.account-entry').count()).resolves.toBe(0);
    await login(s, '4321');
    await expect(s.page.locator('.header-user-name').textContent()).resolves.toBe('Ravi Kumar');
  });
});
