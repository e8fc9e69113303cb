// The counter's keys as a cashier meets them: scans while a dialog is open or
// while the bill is being saved, quick typing in the quantity prompt, and PIN
// boxes typed over.
import { describe, expect, test } from 'vitest';
import type { Session } from './harness';
import { BISCUIT, count, counterRows, lineQuantity, notice, openTerminal, pageTimersPast, promptQuantity, scan, seedCounterShop, sessionPerTest } from './posShop';
import { firstStart, sql, write } from './workspace';

let s: Session;
sessionPerTest((session) => (s = session));

const shop = () =>
  seedCounterShop(s, [
    { ...BISCUIT, stock: 30 },
    { name: 'Cotton Kurta', barcode: '880011', sku: 'KRT-M', price: 450, mrp: 499, gst: 5, stock: 30 },
  ]);

const cartRows = () => counterRows(s);
const biscuitQty = () => lineQuantity(s, BISCUIT.name);
const promptQty = () => promptQuantity(s);
const BEHIND_DIALOG = 'Scan not added: close the open dialog first.';

describe('scans the bill must not take', () => {
  test('a scan behind "End Invoice" changes nothing, and its Enter does not answer the dialog', async () => {
    await shop();
    await openTerminal(s);
    await scan(s, '12345');
    await expect.poll(() => cartRows().count()).toBe(1);
    await s.page.keyboard.press('F2');
    const question = s.page.getByText('End this invoice and clear all cart items?');
    await question.waitFor();
    await expect.poll(() => s.page.evaluate(() => document.activeElement?.classList.contains('qz-dialog-btn'))).toBe(true);
    await scan(s, '880011');
    await notice(s, BEHIND_DIALOG);
    await expect(question.isVisible()).resolves.toBe(true);
    await s.page.keyboard.press('Escape');
    await question.waitFor({ state: 'detached' });
    await expect.poll(() => cartRows().count()).toBe(1);
    await expect(biscuitQty().inputValue()).resolves.toBe('1');
  });

  test('a scan while the bill is being saved is refused, and the stored bill is the one on screen', async () => {
    await shop();
    await openTerminal(s);
    await scan(s, '12345');
    await expect.poll(() => cartRows().count()).toBe(1);
    let release: () => void = () => undefined;
    const held = new Promise<void>((resolve) => (release = resolve));
    let saving = false;
    await s.page.route('**/__ipc', async (route) => {
      if (route.request().postDataJSON()?.cmd === 'execute_db_transaction') {
        saving = true;
        await held;
      }
      await route.continue();
    });
    await s.page.keyboard.press('F5');
    await expect.poll(() => saving).toBe(true);
    await scan(s, '880011');
    await scan(s, '12345');
    await notice(s, 'The bill is being saved. Scan the next item once it is saved.');
    release();
    await notice(s, /saved successfully!$/);
    await expect.poll(() => cartRows().count()).toBe(1);
    await expect(biscuitQty().inputValue()).resolves.toBe('1');
    expect(await sql(s, 'SELECT name, quantity FROM invoice_items')).toEqual([{ name: 'Parle-G Biscuit', quantity: 1 }]);
    expect(await count(s, 'invoices')).toBe(1);
  });
});

describe('a field still being typed into when the bill is read', () => {
  type Field = (page: Session['page']) => Promise<void>;
  const quantity = (text: string): Field => async (page) => {
    await page.getByLabel(`Quantity of ${BISCUIT.name}`).click();
    await page.keyboard.type(text);
  };
  const lineDiscount: Field = async (page) => {
    await page.getByLabel(`Discount on ${BISCUIT.name}`).click();
    await page.keyboard.type('10');
  };
  const billDiscount: Field = async (page) => {
    await page.keyboard.press('F6');
    await page.keyboard.type('5');
  };

  // The biscuit at ₹50 with 18 % GST; 30 in stock.
  test.each([
    ['a quantity', quantity('3'), { quantity: 3, discount: 0 }, { total: 177, discount: 0 }, null],
    ['a quantity above the stock', quantity('50'), { quantity: 30, discount: 0 }, { total: 1770, discount: 0 }, `Only 30 PCS available in inventory for "${BISCUIT.name}".`],
    ['a line discount', lineDiscount, { quantity: 1, discount: 10 }, { total: 47, discount: 10 }, null],
    ['the bill discount', billDiscount, { quantity: 1, discount: 5 }, { total: 53, discount: 5 }, null],
  ])('F5 right after typing %s saves what the field shows', async (_, typeInto, item, invoice, warning) => {
    await shop();
    await openTerminal(s);
    await scan(s, '12345');
    await expect.poll(() => cartRows().count()).toBe(1);
    await typeInto(s.page);
    await s.page.keyboard.press('F5');
    await notice(s, /saved successfully!$/);
    if (warning) await notice(s, warning);
    expect(await sql(s, 'SELECT quantity, discount FROM invoice_items')).toEqual([item]);
    expect(await sql(s, 'SELECT total, discount FROM invoices')).toEqual([invoice]);
  });

  test.each([
    ['F12', (page: Session['page']) => page.keyboard.press('F12')],
    ['"Save & Print"', (page: Session['page']) => page.getByRole('button', { name: /^Save & Print/ }).click()],
  ])('%s right after typing a quantity saves it', async (_, act) => {
    await shop();
    await openTerminal(s);
    await scan(s, '12345');
    await expect.poll(() => cartRows().count()).toBe(1);
    await quantity('3')(s.page);
    await act(s.page);
    await notice(s, /saved successfully!$/);
    expect(await sql(s, 'SELECT quantity FROM invoice_items')).toEqual([{ quantity: 3 }]);
  });

  test('F8 right after typing a quantity parks it, and F9 brings it back', async () => {
    await shop();
    await openTerminal(s);
    await scan(s, '12345');
    await expect.poll(() => cartRows().count()).toBe(1);
    await quantity('3')(s.page);
    await s.page.keyboard.press('F8');
    await notice(s, 'Bill parked (#1). Serve next customer!');
    await expect.poll(() => cartRows().count()).toBe(0);
    await s.page.keyboard.press('F9');
    await notice(s, 'Bill #1 recalled!');
    await expect.poll(() => biscuitQty().inputValue()).toBe('3');
  });
});

describe('typing', () => {
  test.each([40, 70])('"12" typed %i ms apart into the quantity prompt stays 12', async (delay) => {
    await shop();
    await openTerminal(s);
    await scan(s, '12345');
    await scan(s, '12345');
    await expect.poll(() => s.page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('New quantity');
    await s.page.keyboard.press('Control+A');
    await s.page.keyboard.type('12', { delay });
    await pageTimersPast(s, 400); // past the detector's idle time
    await expect(promptQty().inputValue()).resolves.toBe('12');
    await s.page.keyboard.press('Enter');
    await expect.poll(() => biscuitQty().inputValue()).toBe('12');
  });

  // A quick cashier types 40 to 80 ms a key: every key stays in the field it
  // was typed into (a scanner types a few ms a key).
  describe('a quick cashier at the counter', () => {
    const roomyShop = async () => {
      await seedCounterShop(s, [
        { ...BISCUIT, stock: 500 },
        { name: 'Cotton Kurta', barcode: '880011', sku: 'KRT-M', price: 450, mrp: 499, gst: 5, stock: 30 },
      ]);
      await write(s, "INSERT INTO customers (name, phone, state, balance) VALUES ('Meera Joshi', '+91 98220 12345', 'Maharashtra', 0)");
      await openTerminal(s);
    };
    const focusedLabel = () => s.page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.id);

    test.each([40, 50])('the bill discount typed %i ms a key after F6 is the one saved', async (delay) => {
      await roomyShop();
      await scan(s, '880011');
      await expect.poll(() => cartRows().count()).toBe(1);
      await s.page.keyboard.press('F6');
      await expect.poll(focusedLabel).toBe('pos-bill-discount');
      await s.page.keyboard.type('100', { delay });
      await pageTimersPast(s, 400); // past the scanner detector's pause
      await expect(s.page.locator('#pos-bill-discount').inputValue()).resolves.toBe('100');
      await s.page.keyboard.press('F5');
      await notice(s, /saved successfully!$/);
      expect(await sql(s, 'SELECT discount FROM invoices')).toEqual([{ discount: 100 }]);
    });

    test('a line quantity typed 50 ms a key is the one saved', async () => {
      await roomyShop();
      await scan(s, '12345');
      await expect.poll(() => cartRows().count()).toBe(1);
      await biscuitQty().click();
      await s.page.keyboard.type('125', { delay: 50 });
      await pageTimersPast(s, 400);
      await expect(biscuitQty().inputValue()).resolves.toBe('125');
      await s.page.keyboard.press('F5');
      await notice(s, /saved successfully!$/);
      expect(await sql(s, 'SELECT quantity FROM invoice_items')).toEqual([{ quantity: 125 }]);
    });

    test('a customer searched for at 50 ms a key is found and picked', async () => {
      await roomyShop();
      await s.page.keyboard.press('F3');
      await expect.poll(focusedLabel).toBe('Customer search');
      await s.page.keyboard.type('Meera', { delay: 50 });
      await pageTimersPast(s, 400);
      await expect(s.page.getByLabel('Customer search').inputValue()).resolves.toBe('Meera');
      await s.page.keyboard.press('ArrowDown');
      await s.page.keyboard.press('Enter');
      await notice(s, 'Selected customer: Meera Joshi (+91 98220 12345)');
    });

    test('a new customer\'s name typed 50 ms a key in quick add is the one stored', async () => {
      await roomyShop();
      await s.page.keyboard.press('F3');
      await s.page.getByLabel('Customer search').fill('Ravi');
      await s.page.getByLabel('Customer search').press('Enter');
      await s.page.getByRole('heading', { name: 'Quick Add Customer' }).waitFor();
      const name = s.page.getByLabel(/Customer Name/);
      await expect.poll(() => name.evaluate((field) => field === document.activeElement)).toBe(true);
      await s.page.keyboard.type(' Kumar Sharma', { delay: 50 });
      await pageTimersPast(s, 400);
      await expect(name.inputValue()).resolves.toBe('Ravi Kumar Sharma');
      await s.page.getByRole('button', { name: 'Save & Select' }).click();
      await notice(s, 'Customer "Ravi Kumar Sharma" created & selected');
      expect(await sql(s, "SELECT name FROM customers WHERE name LIKE 'Ravi%'")).toEqual([{ name: 'Ravi Kumar Sharma' }]);
    });
  });

  test('a PIN typed again over filled boxes is stored as typed', async () => {
    await firstStart(s);
    await s.page.getByPlaceholder('Your full name').fill('Asha Mehta');
    await s.page.getByPlaceholder('owner@yourshop.in').fill('asha@mehtastores.in');
    await s.page.getByLabel('PIN digit 1', { exact: true }).click();
    await s.page.keyboard.type('1234');
    await s.page.getByLabel('PIN digit 1', { exact: true }).click();
    await s.page.keyboard.type('1234');
    await s.page.getByLabel('Confirm PIN digit 1').click();
    await s.page.keyboard.type('1234');
    await s.page.getByRole('button', { name: 'Create Workspace' }).click();
    await s.page.getByText('Complete Your Business Profile').waitFor();
    // The hash of 1234, as a first setup with 1234 stores it.
    expect(await sql(s, 'SELECT pin_hash FROM users')).toEqual([{ pin_hash: '503bec287870ebdef506d7bf68e2893325d9b9e7ce68646742d083b05ac344b6' }]);
  });
});
