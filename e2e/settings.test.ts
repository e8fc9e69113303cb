// The Settings page against the real database: the profile save and its
// GSTIN rules, deep links, the printer, scanner and shortcut sections, the
// user accounts with the Owner's account out of reach, and the factory reset.
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { openSession, type Session } from './harness';
import { patient } from './patience';
import { count, notice, openTerminal, pageTimersPast, scan, seedProducts, seedShop } from './posShop';
import { pinHash, seedUsers, settings, sql, write } from './workspace';

let s: Session;
beforeEach(async () => {
  s = await openSession();
  await s.page.setViewportSize({ width: 1366, height: 768 });
});
afterEach(async () => {
  await s.close();
});

const SHOTS = process.env.SETTINGS_SHOTS;

async function openSettings(query = ''): Promise<void> {
  await s.page.goto(`${s.harness.url}/settings${query}`);
  await s.page.getByRole('heading', { name: 'Settings', exact: true }).waitFor({ timeout: patient(20_000) });
  // The sections fill their forms once the settings are read: the page is busy until then.
  await s.page.locator('.set-page[aria-busy="false"]').waitFor();
  await pageTimersPast(s, 0);
}

const section = (id: string) => s.page.locator(`#${id}`);
const field = (id: string, label: string) => section(id).getByLabel(label, { exact: true });

async function shot(name: string, id: string): Promise<void> {
  if (!SHOTS) return;
  await section(id).scrollIntoViewIfNeeded();
  await section(id).screenshot({ path: `${SHOTS}/${name}.png` });
}

async function typePinInto(label: string, pin: string, scope = s.page.locator('body')): Promise<void> {
  await scope.getByLabel(`${label} digit 1`, { exact: true }).click();
  await s.page.keyboard.type(pin);
}

describe('business profile', () => {
  test('an invalid GSTIN is refused; GSTIN 27 with another state saves synced, the ten keys in one transaction', async () => {
    await seedShop(s);
    await openSettings();
    await shot('business-profile', 'business-profile');
    await field('business-profile', 'GSTIN').fill('27AAPFU0939F1ZA');
    await s.page.getByRole('button', { name: 'Save Profile' }).click();
    await notice(s, 'Invalid GSTIN "27AAPFU0939F1ZA": please verify all 15 characters and check digit before saving.');
    expect((await settings(s)).gstin).toBeUndefined();

    await field('business-profile', 'GSTIN').fill('27AAPFU0939F1ZV');
    // Typing a known code moves the state at once; choose another to see the save put it back.
    await section('business-profile').locator('label', { hasText: 'State / UT' }).locator('select').selectOption({ label: '29: Karnataka' });
    // The ten rows go in one transaction: the last one refused, none is written.
    await write(s, "CREATE TRIGGER refuse_cin BEFORE INSERT ON settings WHEN NEW.key = 'cin' BEGIN SELECT RAISE(ABORT, 'cin refused'); END");
    await s.page.getByRole('button', { name: 'Save Profile' }).click();
    await notice(s, 'Business State synced to Maharashtra (27) to match GSTIN.');
    await notice(s, /cin refused/);
    expect((await settings(s)).gstin).toBeUndefined();
    await write(s, 'DROP TRIGGER refuse_cin');
    await s.page.getByRole('button', { name: 'Save Profile' }).click();
    await notice(s, 'Business Profile saved successfully!');
    const stored = await settings(s);
    expect(stored).toMatchObject({ gstin: '27AAPFU0939F1ZV', state: 'Maharashtra', businessName: 'Mehta Kirana Stores', businessType: 'general' });
    expect(stored.address).toBe('Shop 4, FC Road, Pune');
    for (const key of ['phone', 'email', 'logo_url', 'fssai', 'cin']) expect(stored[key]).toBe('');
  });

  test('"/settings?section=users" scrolls to the user accounts and rings them; no id is used twice', async () => {
    await seedShop(s);
    // The ring lasts a few seconds: its comings and goings are noted as they
    // happen, so a busy machine that looks late still sees both.
    await s.page.addInitScript(() => {
      const rings: string[] = [];
      (window as unknown as { rings: string[] }).rings = rings;
      new MutationObserver(() => {
        const el = document.getElementById('user-accounts');
        const state = el?.classList.contains('ringed') ? 'on' : 'off';
        if (el && rings[rings.length - 1] !== state) rings.push(state);
      }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
    });
    const rings = () => s.page.evaluate(() => (window as unknown as { rings: string[] }).rings.join(' '));
    await openSettings('?section=users');
    await s.page.getByText('Backup & Disaster Recovery').waitFor();
    const ids = await s.page.evaluate(() => [...document.querySelectorAll('[id]')].map((el) => el.id));
    expect(ids.filter((id, i) => ids.indexOf(id) !== i)).toEqual([]);
    await expect.poll(rings).toMatch(/on/);
    // Scrolled to just below the sticky section bar, not hidden under it.
    const belowBar = () =>
      section('user-accounts').evaluate((el) => {
        const bar = document.querySelector('.set-bar')!.getBoundingClientRect().bottom;
        return Math.round(el.getBoundingClientRect().top - bar);
      });
    await expect.poll(belowBar).toBeGreaterThanOrEqual(0);
    await expect.poll(belowBar).toBeLessThan(40);
    await expect.poll(rings, { timeout: patient(6_000) }).toMatch(/on off$/);
    await expect(section('user-accounts').getAttribute('class')).resolves.not.toContain('ringed');
  });
});

describe('printers', () => {
  test('the receipt keys are saved; preset t_75x50 then width 60 is custom 60 × 50', async () => {
    await seedShop(s);
    await openSettings();
    await shot('receipt-printer', 'printer-configuration');
    await s.page.getByRole('button', { name: 'Save Printer Config' }).click();
    await notice(s, 'Printer configuration saved!');
    expect(await settings(s)).toMatchObject({
      printerWidth: '80mm', autoPrintOnSave: 'false', confirmBeforePrint: 'true', silentPrinting: 'true', showLogoOnReceipt: 'true',
      showTermsOnReceipt: 'true', showCustomTermsOnReceipt: 'true', receiptFooterText: '', receiptTermsText: 'GOODS ONCE SOLD WILL NOT BE RETURNED\nONLY EXCHANGE AFTER 12 PM TO 5 PM',
    });

    const label = section('label-printer-configuration');
    await label.locator('.set-preset-current').click();
    await label.getByRole('option', { name: /75 × 50 mm.*Shipping & Carton Box Label/ }).click();
    await label.getByLabel('Label Width (mm)').fill('60');
    await expect.poll(() => label.locator('.set-preset-current').textContent()).toContain('Custom Dimensions60×50mm');
    await shot('label-printer', 'label-printer-configuration');
    await s.page.getByRole('button', { name: 'Save Label Printer Setup' }).click();
    await notice(s, 'Label printer configuration saved successfully!');
    expect(await settings(s)).toMatchObject({ labelPresetId: 'custom', labelCustomWidth: '60', labelCustomHeight: '50', labelPageSize: '60mm 50mm' });
  });
});

describe('scanner, sound and shortcuts', () => {
  test('a stored volume of 40 sets the tones to 0.4', async () => {
    await seedShop(s);
    await write(s, "INSERT OR REPLACE INTO settings ([key], value) VALUES ('scannerVolume', '40')");
    await s.page.evaluate(() => localStorage.setItem('tarvenix_audio_volume', '0.9'));
    await openSettings();
    await expect.poll(() => s.page.evaluate(() => localStorage.getItem('tarvenix_audio_volume'))).toBe('0.4');
    await shot('scanner-sound', 'scanner-configuration');
  });

  test('a shortcut remapped to F10 saves the bill at the counter; Reset Defaults removes the shortcut rows', async () => {
    await seedShop(s);
    await seedProducts(s, [{ name: 'Parle-G Biscuit', barcode: '12345', sku: 'PG-100', price: 50, mrp: 60, gst: 18, stock: 3 }]);
    await openSettings();
    await field('shortcuts-configuration', 'Save Invoice Only').selectOption('F10');
    await field('shortcuts-configuration', 'New Bill / Clear').selectOption('F11');
    await shot('shortcuts', 'shortcuts-configuration');
    await s.page.getByRole('button', { name: 'Save Keyboard Shortcuts' }).click();
    await notice(s, 'POS Keyboard shortcuts saved successfully!');
    expect(await settings(s)).toMatchObject({ shortcut_saveOnly: 'F10', shortcut_newBill: 'F11' });

    await openTerminal(s);
    await expect(s.page.locator('.pos-actions').textContent()).resolves.toContain('F11');
    await scan(s, '12345');
    await s.page.keyboard.press('F10');
    await expect.poll(() => count(s, 'invoices')).toBe(1);

    await openSettings();
    await s.page.getByRole('button', { name: 'Reset Defaults' }).click();
    await notice(s, 'Shortcuts reset to standard defaults (F1-F12)');
    await expect.poll(async () => (await sql(s, "SELECT COUNT(*) AS n FROM settings WHERE [key] LIKE 'shortcut_%'"))[0].n).toBe(0);
    await expect(field('shortcuts-configuration', 'Save Invoice Only').inputValue()).resolves.toBe('F5');
  });
});

describe('user accounts', () => {
  test('a name in other capitals and a switched-off user\'s PIN are refused; an Admin cannot reach the Owner', async () => {
    await seedShop(s, { name: 'Vikram Rao', role: 'Admin' });
    await seedUsers(s, [
      { name: 'Asha Mehta', role: 'Owner', pin: '1111' },
      { name: 'Meena Shah', role: 'Cashier', pin: '3333', active: 0 },
    ]);
    await openSettings('?section=user-accounts');
    const users = section('user-accounts');
    await shot('user-accounts', 'user-accounts');

    await users.getByLabel('Full Name *').fill('ASHA mehta');
    await typePinInto('Access PIN (Exact 4 Digits) *', '5555', users);
    await users.getByRole('button', { name: 'Create Account' }).click();
    await notice(s, 'A user named "ASHA mehta" already exists. Please use a different name.');

    await users.getByLabel('Full Name *').fill('Ravi Kumar');
    await typePinInto('Access PIN (Exact 4 Digits) *', '3333', users);
    await users.getByRole('button', { name: 'Create Account' }).click();
    await notice(s, 'This PIN is already in use by another user. Each user must have a unique PIN.');

    await typePinInto('Access PIN (Exact 4 Digits) *', '4444', users);
    await users.getByRole('button', { name: 'Create Account' }).click();
    await notice(s, 'User "Ravi Kumar" created successfully with Staff role!');
    expect(await sql(s, "SELECT role, is_active FROM users WHERE name = 'Ravi Kumar'")).toEqual([{ role: 'Staff', is_active: 1 }]);

    // The Owner's card has no actions, and a direct call made up in the page is refused by the write itself.
    const ownerCard = users.locator('.set-user', { hasText: 'Asha Mehta' });
    await expect(ownerCard.textContent()).resolves.toContain('Protected');
    await expect(ownerCard.getByRole('button').count()).resolves.toBe(0);
    const ownerId = (await sql(s, "SELECT id FROM users WHERE role = 'Owner'"))[0].id;
    for (const [query, values] of [
      ["UPDATE users SET name = ?, email = ?, role = ? WHERE id = ? AND role != 'Owner'", ['X', '', 'Staff', ownerId]],
      ["UPDATE users SET pin_hash = ? WHERE id = ? AND role != 'Owner'", [pinHash('5555'), ownerId]],
      ["UPDATE users SET is_active = ? WHERE id = ? AND role != 'Owner'", [0, ownerId]],
      ["DELETE FROM users WHERE id = ? AND role != 'Owner'", [ownerId]],
    ] as const) {
      const reply = await s.harness.ipc<{ rowsAffected: number }>('plugin:sql|execute', { db: 'sqlite:tarvenix.db', query, values });
      expect(reply.value?.rowsAffected, query).toBe(0);
    }
    expect(await sql(s, 'SELECT name, role, is_active, pin_hash FROM users WHERE id = ?', [ownerId])).toEqual([
      { name: 'Asha Mehta', role: 'Owner', is_active: 1, pin_hash: pinHash('1111') },
    ]);
  });
});

describe('security and factory reset', () => {
  test('an Admin sees the non-owner text and a disabled button', async () => {
    await seedShop(s, { name: 'Vikram Rao', role: 'Admin' });
    await openSettings();
    const zone = section('security-protection');
    await expect(zone.textContent()).resolves.toContain('Only the Store Owner can perform a factory reset.');
    await expect(zone.getByRole('button', { name: 'Factory Reset' }).isDisabled()).resolves.toBe(true);
  });

  test('the Owner\'s PIN empties the fourteen tables and the next start shows the first-run setup', async () => {
    await seedShop(s);
    await seedProducts(s, [{ name: 'Parle-G Biscuit', barcode: '12345', sku: 'PG-100', price: 50, mrp: 60, gst: 18, stock: 3 }]);
    await openSettings();
    await shot('security', 'security-protection');
    await section('security-protection').getByRole('button', { name: 'Factory Reset' }).click();
    await s.page.getByRole('button', { name: 'Yes' }).click();
    const dialog = s.page.getByRole('dialog', { name: 'Confirm Factory Reset' });
    await typePinInto('Current PIN (4 Digits)', '9999', dialog);
    await dialog.getByRole('button', { name: 'Confirm Reset' }).click();
    await notice(s, 'Invalid Owner PIN. Reset aborted.');
    expect(await count(s, 'products')).toBe(1);

    await section('security-protection').getByRole('button', { name: 'Factory Reset' }).click();
    await s.page.getByRole('button', { name: 'Yes' }).click();
    await typePinInto('Current PIN (4 Digits)', '1234', dialog);
    await dialog.getByRole('button', { name: 'Confirm Reset' }).click();
    await notice(s, 'Factory Reset Complete. Application will now restart.');
    await s.page.getByText('Setup Your Workspace').waitFor({ timeout: patient(20_000) });
    for (const table of ['purchase_items', 'purchases', 'stock_adjustments', 'stock_movements', 'udhar_ledger', 'activity_logs', 'expenses', 'invoice_items', 'invoices', 'products', 'vendors', 'customers', 'users']) {
      expect(await count(s, table), table).toBe(0);
    }
  });
});
