// The first start of a new shop: the Owner is created on the login screen,
// the guard sends the Owner to the profile wizard, and the wizard stores the
// business profile in the settings.
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { openSession, type Session } from './harness';
import { firstStart, keysInOneTask, path, settings as allSettings, sql } from './workspace';

let s: Session;
beforeEach(async () => {
  s = await openSession();
});
afterEach(async () => {
  await s.close();
});

async function fillOwner(name: string, pin: string, confirm: string): Promise<void> {
  await s.page.getByPlaceholder('Your full name').fill(name);
  await s.page.getByPlaceholder('owner@yourshop.in').fill('asha@mehtastores.in');
  await s.page.getByLabel('PIN digit 1', { exact: true }).click();
  await s.page.keyboard.type(pin);
  await s.page.getByLabel('Confirm PIN digit 1').click();
  await s.page.keyboard.type(confirm);
  await s.page.getByRole('button', { name: 'Create Workspace' }).click();
}

async function createOwner(): Promise<void> {
  await firstStart(s);
  await fillOwner('  Asha Mehta ', '1234', '1234');
  await s.page.getByText('Complete Your Business Profile').waitFor();
}

// The daily backup that starts beside the setup keeps its own bookkeeping
// rows; everything else in the settings belongs to the wizard.
const settings = async (session: Session) =>
  Object.fromEntries(Object.entries(await allSettings(session)).filter(([key]) => !key.startsWith('lastAutoBackup')));

const logoInput = () => s.page.locator('input[type="file"]');
const logoOfSize = (bytes: number) => ({ name: 'logo.png', mimeType: 'image/png', buffer: Buffer.alloc(bytes, 7) });

/** The hash of 1234, as a first setup with 1234 stores it. */
const PIN_1234 = '503bec287870ebdef506d7bf68e2893325d9b9e7ce68646742d083b05ac344b6';

describe('owner setup', () => {
  test('creates the Owner with the PIN hash and sends the Owner to the profile wizard', async () => {
    await createOwner();
    expect(path(s)).toBe('/setup-profile');
    expect(await sql(s, 'SELECT id, email, name, business_name, phone, pin_hash, role, is_active, created_at FROM users')).toEqual([
      {
        id: 1,
        email: 'asha@mehtastores.in',
        name: 'Asha Mehta',
        business_name: '',
        phone: '',
        pin_hash: PIN_1234,
        role: 'Owner',
        is_active: 1,
        created_at: expect.stringMatching(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/),
      },
    ]);
    // The guard keeps the Owner at the wizard until the profile is saved.
    await s.page.goto(s.harness.url + '/invoices');
    await s.page.getByText('Complete Your Business Profile').waitFor();
    expect(path(s)).toBe('/setup-profile');
  });

  test('by keyboard alone: the name has the focus, a full PIN moves on to its confirmation, Enter creates the workspace', async () => {
    await firstStart(s);
    const focused = () => s.page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.getAttribute('placeholder'));
    await expect.poll(focused).toBe('Your full name');
    await s.page.keyboard.type('Asha Mehta');
    await s.page.keyboard.press('Tab');
    await s.page.keyboard.type('asha@mehtastores.in');
    await s.page.keyboard.press('Tab');
    await expect.poll(focused).toBe('Show PIN');
    await s.page.keyboard.press('Tab');
    await s.page.keyboard.type('1234');
    await expect.poll(focused).toBe('Confirm PIN digit 1');
    await s.page.keyboard.type('1234');
    await s.page.keyboard.press('Enter');
    await s.page.getByText('Complete Your Business Profile').waitFor();
    expect(await sql(s, 'SELECT name, pin_hash FROM users')).toEqual([{ name: 'Asha Mehta', pin_hash: PIN_1234 }]);
  });

  test('a PIN and its confirmation whose keys all reach the first box before the page draws again are both kept', async () => {
    await firstStart(s);
    await s.page.getByPlaceholder('Your full name').fill('Asha Mehta');
    await s.page.getByPlaceholder('owner@yourshop.in').fill('asha@mehtastores.in');
    await s.page.getByLabel('PIN digit 1', { exact: true }).focus();
    await keysInOneTask(s, '12341234');
    await s.page.keyboard.press('Enter');
    await s.page.getByText('Complete Your Business Profile').waitFor();
    expect(await sql(s, 'SELECT pin_hash FROM users')).toEqual([{ pin_hash: PIN_1234 }]);
  });

  test.each([
    ['a confirmation one digit off', 'Asha Mehta', '1234', '1235', 'PINs do not match'],
    ['a name of blanks', '   ', '1234', '1234', 'Name and Email are required'],
    ['a short PIN', 'Asha Mehta', '12', '12', 'Please enter a 4-digit PIN'],
  ])('%s is refused and nothing is written', async (_, name, pin, confirm, text) => {
    await firstStart(s);
    await fillOwner(name, pin, confirm);
    await expect(s.page.getByRole('alert').textContent()).resolves.toBe(text);
    expect(await sql(s, 'SELECT * FROM users')).toEqual([]);
    expect(path(s)).toBe('/login');
  });
});

describe('business profile wizard', () => {
  test('writes name, trades, GSTIN in capitals and its state, and no empty phone or address', async () => {
    await createOwner();
    const before = await settings(s);
    await s.page.getByPlaceholder('Your Business Name').fill('  Mehta Kirana Stores ');
    await s.page.getByRole('button', { name: /Kirana & FMCG Supermarket/ }).click();
    await s.page.getByPlaceholder('GSTIN (Optional)').fill('27aapfu0939f1zv');
    await s.page.getByRole('button', { name: 'Complete Setup' }).click();
    await s.page.getByText('Business profile saved! Welcome to Tarvenix Pro.').waitFor();
    expect(path(s)).toBe('/');
    await s.page.locator('.app-layout').waitFor();

    const after = await settings(s);
    const changed = Object.fromEntries(Object.entries(after).filter(([k, v]) => before[k] !== v));
    expect(changed).toEqual({
      businessName: 'Mehta Kirana Stores',
      businessType: 'kirana',
      gstin: '27AAPFU0939F1ZV',
      state: 'Maharashtra',
    });
    expect(Object.keys(after).sort()).toEqual([...Object.keys(before), 'businessName', 'gstin', 'state'].sort());
    expect(await sql(s, 'SELECT business_name FROM users')).toEqual([{ business_name: 'Mehta Kirana Stores' }]);
  });

  test('refuses a blank business name', async () => {
    await createOwner();
    await s.page.getByPlaceholder('Your Business Name').fill('   ');
    await s.page.getByRole('button', { name: 'Complete Setup' }).click();
    await expect(s.page.getByRole('alert').textContent()).resolves.toBe('Business Name is required');
    expect((await settings(s)).businessName).toBeUndefined();
  });

  test('takes a logo of exactly 2 MiB, refuses one byte more, and stores phone and address', async () => {
    await createOwner();
    await logoInput().setInputFiles(logoOfSize(2 * 1024 * 1024 + 1));
    await expect(s.page.getByRole('alert').textContent()).resolves.toBe('Logo file is too large. Maximum 2MB allowed.');
    await expect(s.page.getByRole('button', { name: 'Remove logo' }).count()).resolves.toBe(0);

    await logoInput().setInputFiles(logoOfSize(2 * 1024 * 1024));
    await s.page.getByRole('button', { name: 'Remove logo' }).waitFor();
    await expect(s.page.getByRole('alert').count()).resolves.toBe(0);

    await s.page.getByPlaceholder('Your Business Name').fill('Mehta Kirana Stores');
    await s.page.getByPlaceholder('Phone number').fill(' 98200 12345 ');
    await s.page.getByPlaceholder('Your business address').fill('Shop 4, Station Road, Pune');
    await s.page.getByRole('button', { name: 'Complete Setup' }).click();
    await s.page.locator('.app-layout').waitFor();

    const stored = await settings(s);
    expect(stored).toMatchObject({ phone: '98200 12345', address: 'Shop 4, Station Road, Pune', businessType: 'general' });
    expect(stored.logo_url).toBe(`data:image/png;base64,${logoOfSize(2 * 1024 * 1024).buffer.toString('base64')}`);
    expect(stored.gstin).toBeUndefined();
  });
});
