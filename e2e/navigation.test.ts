// The frame behind the login: the route guard by role, the sidebar that
// mirrors it, the idle logout, the header search and the title bar.
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { openSession, type Session } from './harness';
import { pageTimersPast } from './posShop';
import { login, path, shopWithUsers, write, type SeedUser } from './workspace';

let s: Session;
beforeEach(async () => {
  s = await openSession();
});
afterEach(async () => {
  await s.close();
});

const USERS: Record<string, SeedUser> = {
  Owner: { name: 'Asha Mehta', role: 'Owner', pin: '1234' },
  Admin: { name: 'Dev Admin', role: 'Admin', pin: '2345' },
  Staff: { name: 'Ravi Kumar', role: 'Staff', pin: '3456' },
  Accountant: { name: 'Lata Rao', role: 'Accountant', pin: '4567' },
  Cashier: { name: 'Meena Iyer', role: 'Cashier', pin: '5678' },
};

async function loggedInAs(role: string): Promise<void> {
  await shopWithUsers(s, [USERS[role]]);
  await login(s, USERS[role].pin);
}

/** A full navigation to the address, as when it is typed in; the login lasts for the window. */
async function open(address: string): Promise<void> {
  await s.page.goto(s.harness.url + address);
  await s.page.locator('.app-layout, .login-screen').first().waitFor();
  await s.page.waitForLoadState('networkidle');
}

const sidebarLabels = () => s.page.locator('.sidebar-nav .nav-label').allTextContents();

describe('route guard', () => {
  test('a Staff user opening /reports lands on the start page', async () => {
    await loggedInAs('Staff');
    await open('/reports');
    expect(path(s)).toBe('/');
    await expect(s.page.locator('.nav-item.active').textContent()).resolves.toBe('Dashboard');
  });

  test('a Cashier opening / lands on /invoices', async () => {
    await loggedInAs('Cashier');
    expect(path(s)).toBe('/invoices');
    await open('/');
    expect(path(s)).toBe('/invoices');
    await expect(s.page.locator('.nav-item.active').textContent()).resolves.toBe('Invoices');
  });

  test('an unknown path lands on /, and on the login when nobody is logged in', async () => {
    await loggedInAs('Owner');
    await open('/no/such/screen');
    expect(path(s)).toBe('/');
    await s.page.getByRole('button', { name: 'Logout' }).click();
    await s.page.getByText('Welcome Back').waitFor();
    await open('/no/such/screen');
    expect(path(s)).toBe('/login');
  });

  test('an Admin is not sent to the profile wizard while the profile is incomplete', async () => {
    await shopWithUsers(s, [USERS.Owner, USERS.Admin]);
    await write(s, "DELETE FROM settings WHERE [key] = 'businessName'");
    await s.page.evaluate(() => localStorage.clear());
    await s.page.reload();
    await login(s, USERS.Admin.pin);
    expect(path(s)).toBe('/');
  });
});

describe('sidebar', () => {
  test.each([
    ['Owner', ['Dashboard', 'Customers', 'Vendors', 'Products', 'Invoices', 'Barcode & Labels', 'Android Scanner', 'Expenses', 'Udhar (Ledger)', 'Reports', 'Settings']],
    ['Accountant', ['Dashboard', 'Customers', 'Vendors', 'Products', 'Invoices', 'Barcode & Labels', 'Android Scanner', 'Expenses', 'Udhar (Ledger)', 'Reports']],
    ['Staff', ['Dashboard', 'Products', 'Invoices', 'Barcode & Labels', 'Android Scanner']],
    ['Cashier', ['Invoices', 'Barcode & Labels', 'Android Scanner']],
  ])('shows a %s only what the role may open', async (role, labels) => {
    await loggedInAs(role);
    await expect(sidebarLabels()).resolves.toEqual(labels);
    await expect(s.page.locator('.sidebar-user-role').textContent()).resolves.toBe(role);
  });

  test('hides and shows with the header toggle', async () => {
    await loggedInAs('Owner');
    await s.page.getByRole('button', { name: 'Toggle Navigation' }).click();
    await expect.poll(() => s.page.locator('.app-sidebar').count()).toBe(0);
    await s.page.getByRole('button', { name: 'Toggle Navigation' }).click();
    await s.page.locator('.app-sidebar').waitFor();
  });
});

describe('idle logout', () => {
  test('ten minutes without input log out; input within them restarts the count', async () => {
    await s.page.clock.install();
    await loggedInAs('Owner');
    await s.page.clock.fastForward('09:00');
    await s.page.mouse.move(400, 300);
    await s.page.mouse.move(420, 320);
    await s.page.clock.fastForward('02:00');
    expect(path(s)).toBe('/');
    await s.page.clock.fastForward('08:30');
    await s.page.getByText('Welcome Back').waitFor();
    expect(path(s)).toBe('/login');
    await expect(s.page.evaluate(() => sessionStorage.getItem('tarvenix-auth-session'))).resolves.toBeNull();
  });
});

describe('header search', () => {
  const search = () => s.page.getByPlaceholder('Search customers, products, invoices...');
  const results = () => s.page.locator('.search-result');

  test('needs two characters and lists at most twelve results, customers first', async () => {
    await loggedInAs('Owner');
    for (let i = 1; i <= 3; i++) await write(s, 'INSERT INTO customers (name, phone) VALUES (?, ?)', [`Shah Traders ${i}`, `98000000${i}`]);
    for (let i = 1; i <= 40; i++) {
      await write(s, 'INSERT INTO products (name, sku, purchase_price, selling_price) VALUES (?, ?, 10, 12.5)', [`Shampoo ${i}`, i % 2 ? `SH-${i}` : null]);
    }

    await search().fill('S');
    // Past the search's delay on the page's clock: a search would have opened its list by then.
    await pageTimersPast(s, 600);
    await expect(s.page.locator('.search-results').count()).resolves.toBe(0);

    await search().fill('Sh');
    await expect.poll(() => results().count()).toBe(12);
    const titles = await s.page.locator('.result-title').allTextContents();
    expect(titles.slice(0, 4)).toEqual(['Shah Traders 3', 'Shah Traders 2', 'Shah Traders 1', 'Shampoo 40']);
    await expect(results().nth(3).locator('.result-subtitle').textContent()).resolves.toBe('₹12.50 • No SKU');

    await search().fill('zz');
    await s.page.getByText('No results for "zz"').waitFor();
    await search().press('Escape');
    await expect(search().inputValue()).resolves.toBe('');
  });
});

describe('notification list', () => {
  const FEED = {
    status: 'success',
    data: [
      { id: 11, title: 'GST rate update', message: 'Review your product tax rates.', url: 'https://www.vantorelli.example/gst', created_at: '2026-04-01T10:00:00Z' },
      { id: 12, title: 'Billing tip', message: 'Scan a barcode to add it to the bill.', created_at: '2026-03-20T10:00:00Z' },
    ],
  };

  test('counts the unread notices; closing the list marks them read for good', async () => {
    let reads = 0;
    await s.page.route('https://api.vantorelli.example/api/get_notifications.php?*', (route) => {
      reads++;
      return route.fulfill({ json: FEED });
    });
    await loggedInAs('Owner');
    const bell = s.page.getByRole('button', { name: 'Notifications' });
    await expect.poll(() => bell.textContent()).toBe('2');
    await bell.click();
    await s.page.getByText('2 New').waitFor();
    await s.page.getByRole('button', { name: /GST rate update/ }).click();
    await bell.click();
    await expect.poll(() => bell.textContent()).toBe('');
    await expect
      .poll(async () => (await s.harness.calls()).filter((c) => c.kind === 'url').map((c) => c.args))
      .toEqual([{ path: 'https://www.vantorelli.example/gst' }]);

    const before = reads;
    await s.page.reload();
    await s.page.locator('.app-layout').waitFor();
    await expect.poll(() => reads).toBeGreaterThan(before);
    await expect(bell.textContent()).resolves.toBe('');
    await bell.click();
    await expect(s.page.locator('.notification.unread').count()).resolves.toBe(0);
  });
});

describe('title bar', () => {
  test('its buttons reach the window commands', async () => {
    await loggedInAs('Owner');
    const bar = s.page.locator('.title-bar');
    await expect(bar.getAttribute('data-drag-region')).resolves.toBe('');
    await bar.getByRole('button', { name: 'Minimize' }).click();
    await bar.getByRole('button', { name: 'Maximize' }).click();
    await bar.getByRole('button', { name: 'Restore' }).click();
    await bar.getByRole('button', { name: 'Maximize' }).waitFor();
    await bar.getByRole('button', { name: 'Close' }).click();
    await expect
      .poll(async () => (await s.harness.calls()).filter((c) => c.kind === 'window').map((c) => c.cmd))
      .toEqual(['minimize', 'maximize', 'unmaximize', 'close']);
  });
});
