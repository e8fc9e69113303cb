// A seeded shop for the counter tests: the page creates the database, the
// test adds the shop's settings, one user and the catalogue through the
// harness's own SQL, and logs the user in for the window (the login screen
// has tests of its own).
import { afterEach, beforeEach, expect } from 'vitest';
import { openSession, type Session } from './harness';
import { patient } from './patience';
import { seedUsers, sql, write, type Row } from './workspace';

/** A fresh session for each test of the file, handed to `use`; each page must end without a policy violation. */
export function sessionPerTest(use: (s: Session) => void): void {
  let current: Session;
  beforeEach(async () => {
    current = await openSession();
    use(current);
  });
  afterEach(async () => {
    expect(await current.violations()).toEqual([]);
    await current.close();
  });
}

export const count = async (s: Session, from: string): Promise<number> => Number((await sql(s, `SELECT COUNT(*) AS n FROM ${from}`))[0].n);

/** Opens the page and waits until its start-up has created the schema. */
export async function freshDatabase(s: Session): Promise<void> {
  await pageHelpers(s);
  await s.page.goto(s.harness.url + '/');
  await expect
    .poll(async () => (await sql(s, 'SELECT version FROM schema_version').catch(() => [])).length, { timeout: patient(20_000) })
    .toBe(1);
}

export interface ShopUser {
  name: string;
  role: string;
}

/** The shop in Maharashtra (state 27) with its profile and one user, logged in for this window. */
export async function seedShop(s: Session, user: ShopUser = { name: 'Asha Mehta', role: 'Owner' }): Promise<void> {
  await freshDatabase(s);
  for (const [key, value] of [
    ['businessName', 'Mehta Kirana Stores'],
    ['state', 'Maharashtra'],
    ['address', 'Shop 4, FC Road, Pune'],
  ]) {
    await write(s, 'INSERT OR REPLACE INTO settings ([key], value) VALUES (?, ?)', [key, value]);
  }
  await seedUsers(s, [{ ...user, pin: '1234' }]);
  await keepSignedIn(s, user);
}

/** Signs `user`, a user of the shop's database, in for this window. */
export async function keepSignedIn(s: Session, user: ShopUser): Promise<void> {
  const id = (await sql(s, 'SELECT id FROM users WHERE name = ?', [user.name]))[0].id;
  const session = { isAuthenticated: true, currentUser: { id, email: '', name: user.name, business_name: 'Mehta Kirana Stores', phone: '', role: user.role } };
  await s.page.evaluate((record) => sessionStorage.setItem('tarvenix-auth-session', JSON.stringify(record)), session);
}

export interface SeedProduct {
  name: string;
  barcode?: string;
  sku?: string;
  price: number;
  mrp?: number;
  gst?: number;
  stock?: number;
  service?: boolean;
  category?: string;
}

/** The biscuit both counter test files sell; each gives it the stock its cases need. */
export const BISCUIT: SeedProduct = { name: 'Parle-G Biscuit', barcode: '12345', sku: 'PG-100', price: 50, mrp: 60, gst: 18, stock: 3 };

/** The shop and its catalogue, the Owner logged in. */
export async function seedCounterShop(s: Session, products: readonly SeedProduct[]): Promise<void> {
  await seedShop(s);
  await seedProducts(s, products);
}

export async function seedProducts(s: Session, products: readonly SeedProduct[]): Promise<void> {
  for (const p of products) {
    await write(
      s,
      'INSERT INTO products (name, sku, barcode, category, unit, purchase_price, selling_price, mrp, stock, gst_rate, is_service, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)',
      [p.name, p.sku ?? '', p.barcode ?? '', p.category ?? 'General', p.service ? 'JOB' : 'PCS', Math.round(p.price * 0.7), p.price, p.mrp ?? p.price, p.stock ?? 0, p.gst ?? 0, p.service ? 1 : 0, new Date().toISOString()],
    );
  }
}

/**
 * Another counter's sale of `quantity`, with its journal row from the stock
 * as it is, written by the harness the moment this page sends its next
 * transaction (once): it lands between the page's read and its write.
 */
export async function sellElsewhereOnNextTransaction(s: Session, productId: number, quantity: number): Promise<void> {
  let sold = false;
  await s.page.route('**/__ipc', async (route) => {
    if (!sold && route.request().postDataJSON()?.cmd === 'execute_db_transaction') {
      sold = true;
      await write(
        s,
        "INSERT INTO stock_movements (product_id, movement_type, quantity, previous_stock, new_stock, reference_type, reference_id, created_at) SELECT id, 'SALE', ?, stock, stock - ?, 'INVOICE', 'OTHER-COUNTER', '2026-12-16T05:00:00.000Z' FROM products WHERE id = ?",
        [-quantity, quantity, productId],
      );
      await write(s, 'UPDATE products SET stock = stock - ? WHERE id = ?', [quantity, productId]);
    }
    await route.continue();
  });
}

/** A product's journal rows in order, and its stock: the rows must chain up to the stock. */
export async function journalChain(s: Session, productId: number): Promise<{ rows: Row[]; stock: unknown }> {
  const rows = await sql(s, 'SELECT movement_type, quantity, previous_stock, new_stock FROM stock_movements WHERE product_id = ? ORDER BY id', [productId]);
  const [{ stock }] = await sql(s, 'SELECT stock FROM products WHERE id = ?', [productId]);
  return { rows, stock };
}

/** The invoices screen with the user logged in. */
export async function openInvoices(s: Session): Promise<void> {
  await s.page.goto(s.harness.url + '/invoices');
  await s.page.getByRole('heading', { name: 'Invoices' }).or(s.page.getByText('Billing Access Restricted')).first().waitFor({ timeout: patient(20_000) });
}

/** The terminal opened from the invoices screen, its catalogue and coming number loaded. */
export async function openTerminal(s: Session): Promise<void> {
  await openInvoices(s);
  await s.page.getByRole('button', { name: 'Create Invoice' }).click();
  await terminalReady(s);
}

export async function terminalReady(s: Session): Promise<void> {
  await expect.poll(() => s.page.getByTestId('pos-number').textContent(), { timeout: patient(20_000) }).toMatch(/^[A-Z]+-\d{10}$/);
  await expect.poll(() => s.page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Product search');
}

/** The terminal's bill lines, a line's quantity field, and the quantity prompt's field. */
export const counterRows = (s: Session) => s.page.locator('.pos-cart tbody tr');
export const lineQuantity = (s: Session, product: string) => s.page.getByLabel(`Quantity of ${product}`);
export const promptQuantity = (s: Session) => s.page.getByLabel('New quantity');

/** Scans a code with the page's scanner (see `pageHelpers`). */
export async function scan(s: Session, code: string): Promise<void> {
  await s.page.evaluate((text) => (window as unknown as PageHelpers).__scanKeys(text), code);
  // The detector hands the code over 35 ms after the Enter, and a key within
  // 75 ms of that Enter would continue the code on a new line: the next scan
  // starts after both.
  await pageTimersPast(s, 100);
}

/**
 * Resolves once the page's own timers due within `ms` from now have run and
 * a frame has been drawn after them. The wait is a timer of the page, queued
 * behind those timers: a starved machine delays it with them, where a wait
 * of the test's own could end before the page has acted.
 */
export async function pageTimersPast(s: Session, ms: number): Promise<void> {
  await s.page.evaluate(
    (wait) => new Promise<void>((done) => setTimeout(() => requestAnimationFrame(() => requestAnimationFrame(() => done())), wait)),
    ms,
  );
}

/** Puts the terminal's bill on credit for a customer added there through the quick-add form. */
export async function creditToNewCustomer(s: Session, name: string, phone: string): Promise<void> {
  await s.page.keyboard.press('Alt+4');
  await s.page.keyboard.press('F3');
  await s.page.getByLabel('Customer search').fill(name);
  await s.page.getByLabel('Customer search').press('Enter');
  await s.page.getByRole('heading', { name: 'Quick Add Customer' }).waitFor();
  // The form puts the cursor in the name a moment after it opens; typing the phone before that would land in the name.
  await expect.poll(() => s.page.getByLabel(/Customer Name/).evaluate((field) => field === document.activeElement)).toBe(true);
  await s.page.getByPlaceholder('Optional (prevents duplicate data)').fill(phone);
  await s.page.getByRole('button', { name: 'Save & Select' }).click();
  await notice(s, `Customer "${name}" created & selected`);
}

/** The local year and month of the page, as document numbers carry it. */
export const pageMonth = (s: Session): Promise<string> =>
  s.page.evaluate(() => {
    const d = new Date();
    return `${d.getFullYear()}${String(d.getMonth() + 1).padStart(2, '0')}`;
  });

export interface PageHelpers {
  __notices: string[];
  /** Types the code and Enter as a scanner does; answers the moment of the Enter. */
  __scanKeys(text: string): Promise<number>;
}

/**
 * Helpers put into every page of the session:
 * - the text of every notice shown: a notice lasts 3.5 s, and a busy test
 *   machine may look for it later than that;
 * - a keyboard-mode scanner: the code's keys 10 ms apart, then Enter, sent to
 *   the focused element. Keys sent one by one over the browser's debugging
 *   protocol arrive tens of milliseconds apart on a busy machine, slower than
 *   any scanner. As with real keys, each event carries the time it was typed
 *   (the events are made 10 ms apart first, each stamped with its moment,
 *   then delivered), and a key nobody prevented types its character into the
 *   focused field.
 */
async function pageHelpers(s: Session): Promise<void> {
  await s.context.addInitScript(() => {
    const helpers = window as unknown as PageHelpers;
    const seen: string[] = [];
    helpers.__notices = seen;
    new MutationObserver((changes) => {
      for (const change of changes) {
        for (const node of change.addedNodes) {
          if (!(node instanceof HTMLElement)) continue;
          if (node.classList.contains('toast-message')) seen.push(node.textContent ?? '');
          node.querySelectorAll('.toast-message').forEach((m) => seen.push(m.textContent ?? ''));
        }
      }
    }).observe(document, { childList: true, subtree: true });

    helpers.__scanKeys = async (text) => {
      // A scanner types the line break of a code of several lines as Enter.
      const start = performance.now();
      const events = [...[...text].map((ch) => (ch === '\n' ? 'Enter' : ch)), 'Enter'].map((key, i) => {
        const due = start + i * 10;
        while (performance.now() < due) {
          // the scanner's pace
        }
        const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, composed: true });
        // The time the scanner typed it, as the system stamps a real key: a
        // loaded machine that stops this loop for a while must not make the
        // keys look typed by a slow hand.
        Object.defineProperty(event, 'timeStamp', { value: due });
        return event;
      });
      let enter = 0;
      for (const event of events) {
        const target = document.activeElement ?? document.body;
        if (event.key === 'Enter') enter = performance.now();
        const typed = target.dispatchEvent(event);
        if (typed && event.key.length === 1 && (target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement)) {
          const start = target.selectionStart ?? target.value.length;
          const end = target.selectionEnd ?? start;
          const setValue = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(target), 'value')!.set!;
          setValue.call(target, target.value.slice(0, start) + event.key + target.value.slice(end));
          target.setSelectionRange(start + 1, start + 1);
          target.dispatchEvent(new InputEvent('input', { bubbles: true, data: event.key, inputType: 'insertText' }));
        }
        target.dispatchEvent(new KeyboardEvent('keyup', { key: event.key, bubbles: true, composed: true }));
        // The events already carry the scanner's pace; handing them over
        // without a timer between keeps a starved test machine from
        // stretching a burst past the detector's idle time.
        await Promise.resolve();
      }
      return enter;
    };
  });
}

/** Waits until the page has shown a notice with this text; each shown notice answers one wait. */
export async function notice(s: Session, text: string | RegExp): Promise<void> {
  const pattern = typeof text === 'string' ? { exact: text } : { source: text.source, flags: text.flags };
  await expect
    .poll(
      () =>
        s.page.evaluate((p) => {
          const seen = (window as unknown as Partial<PageHelpers>).__notices ?? [];
          const at = seen.findIndex((m) => ('exact' in p ? m === p.exact : new RegExp(p.source, p.flags).test(m)));
          if (at >= 0) seen.splice(at, 1);
          return at >= 0;
        }, pattern),
      { timeout: patient(20_000) },
    )
    .toBe(true);
}
