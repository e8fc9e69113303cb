// The reports screen and the start screen against the real engine on a seeded
// shop: the GST tab's counts and its GSTR-1 file through the save dialog, each
// tab over all time and a long custom range, the sales cards over part-paid
// bills, the dashboard for an Owner and for an Accountant, and screenshots of each.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { openSession, type Session } from './harness';
import { patient } from './patience';
import { notice, pageMonth, seedShop } from './posShop';
import { write } from './workspace';

const SHOTS = process.env.TARVENIX_SCREENSHOTS ?? join(import.meta.dirname, '..', 'build', 'screenshots', 'reports');
const B2B_GSTIN = '27AAPFU0939F1ZV';

let s: Session;
beforeEach(async () => {
  s = await openSession();
  await s.page.setViewportSize({ width: 1366, height: 768 });
});
afterEach(async () => {
  await s.close();
});

/** GST bills this month (two B2C, one B2B), one older B2C, one cancelled, one plain bill and an estimate. */
async function shop(role = 'Owner'): Promise<void> {
  await seedShop(s, { name: role === 'Owner' ? 'Asha Mehta' : 'Ravi Kumar', role });
  const now = new Date().toISOString();
  const bills: [string, string, number, string, string, string, string][] = [
    ['GST-1', 'GST', 1180, 'Paid', '', now, 'Cash'],
    ['GST-2', 'GST', 590, 'Unpaid', B2B_GSTIN, now, 'Credit'],
    ['GST-3', 'GST', 236, 'Paid', '27ABCDE1234F1Z9', now, 'UPI'],
    ['GST-OLD', 'GST', 118, 'Paid', '', '2024-01-10T06:00:00.000Z', 'Cash'],
    ['GST-X', 'GST', 500, 'Cancelled', B2B_GSTIN, now, 'Cash'],
    ['BILL-1', 'NON_GST', 300, 'Paid', '', now, 'Cash'],
    ['EST-1', 'ESTIMATE', 999, 'Unpaid', '', now, ''],
  ];
  for (const [number, type, total, status, gstin, created, method] of bills) {
    const subtotal = type === 'GST' ? Math.round((total / 1.18) * 100) / 100 : total;
    await write(
      s,
      `INSERT INTO invoices (invoice_number, type, subtotal, tax_total, total, status, customer_gstin, customer_name, created_at, payment_method)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      [number, type, subtotal, Math.round((total - subtotal) * 100) / 100, total, status, gstin, gstin ? 'Ravi Traders' : '', created, method],
    );
  }
  await write(s, "INSERT INTO customers (name, phone, balance) VALUES ('Ravi Traders', '9800000000', 590)");
  await write(s, "INSERT INTO products (name, unit, purchase_price, selling_price, stock, gst_rate, created_at) VALUES ('Sugar 1kg', 'PCS', 40, 48, 2, 5, ?)", [now]);
}

async function openReports(): Promise<void> {
  await s.page.goto(s.harness.url + '/reports');
  await s.page.getByRole('heading', { name: 'Reports & Financial Analytics' }).waitFor({ timeout: patient(20_000) });
  await s.page.locator('.rpt-main tbody tr').first().waitFor();
}

const filterButton = (name: RegExp) => s.page.locator('.rp-filter-group button', { hasText: name });

describe('reports screen', () => {
  test('opens on GST this month; the tax-type counts cover every non-cancelled GST bill, whatever its date', async () => {
    await shop();
    await openReports();
    await expect(s.page.locator('.rp-tab.active').textContent()).resolves.toBe('GST Collection');
    await expect(s.page.locator('.rp-period-bar .rp-chip.active').textContent()).resolves.toBe('This Month');
    await expect.poll(() => s.page.locator('.rp-filter-group button').allTextContents()).toEqual(['All (4)', 'B2B Registered (1)', 'B2C Retail (3)']);
    await expect.poll(() => s.page.locator('.rp-count').textContent()).toBe('3 of 4 records');

    await filterButton(/^B2B Registered/).click();
    await expect.poll(() => s.page.locator('.rp-count').textContent()).toBe('1 of 4 records');
    await s.page.getByRole('button', { name: 'Reset' }).click();
    await expect.poll(() => s.page.locator('.rp-count').textContent()).toBe('3 of 4 records');

    // A new report clears the search and the filters but keeps the period.
    await s.page.getByRole('button', { name: 'All Time' }).click();
    await s.page.getByLabel('Search report').fill('GST-OLD');
    await expect.poll(() => s.page.locator('.rp-count').textContent()).toBe('1 of 4 records');
    await s.page.locator('.rp-tab', { hasText: 'Sales Report' }).click();
    await expect.poll(() => s.page.locator('.rp-count').textContent()).toBe('5 of 5 records');
    await expect(s.page.getByLabel('Search report').inputValue()).resolves.toBe('');
    await expect(s.page.locator('.rp-period-bar .rp-chip.active').textContent()).resolves.toBe('All Time');
    expect(await s.violations()).toEqual([]);
  });

  test('"GST Portal JSON" saves the period\'s return, UNREGISTERED for a store without a GSTIN', async () => {
    await shop();
    // A line of the bill: its HSN row, unit, quantity and value reach the return.
    await write(
      s,
      "INSERT INTO invoice_items (invoice_id, name, quantity, price, hsn, unit, tax_rate, tax_amount, total) SELECT id, 'Sugar', 2, 500, '1701', 'KG', 18, 180, 1180 FROM invoices WHERE invoice_number = 'GST-1'",
    );
    await openReports();
    const month = await pageMonth(s); // YYYYMM
    const fp = month.slice(4) + month.slice(0, 4);
    const file = join(s.harness.home, 'return.json');
    await s.harness.queueDialog(file);
    await s.page.getByRole('button', { name: 'GST Portal JSON' }).click();
    await notice(s, 'Official GSTR-1 JSON "return.json" saved for GST Portal upload!');
    const payload = JSON.parse(readFileSync(file, 'utf8'));
    expect(payload.gstin).toBe('UNREGISTERED');
    expect(payload.fp).toBe(fp);
    expect(payload.cur_gt).toBe(2006);
    expect(payload.hsn.hsn_b2c).toContainEqual(expect.objectContaining({ hsn_sc: '1701', desc: 'Sugar', uqc: 'KGS', qty: 2, txval: 1000 }));
  });

  test('with a search typed the bypass notice comes first and the file still holds every bill of the period', async () => {
    await shop();
    await openReports();
    await filterButton(/^B2B Registered/).click();
    await s.page.getByLabel('Search report').fill('GST-2');
    await expect.poll(() => s.page.locator('.rp-count').textContent()).toBe('1 of 4 records');
    const file = join(s.harness.home, 'filtered.json');
    await s.harness.queueDialog(file);
    await s.page.getByRole('button', { name: 'GST Portal JSON' }).click();
    await notice(s, /^Official GSTR-1 JSON/);
    const seen = await s.page.evaluate(() => (window as unknown as { __notices: string[] }).__notices);
    expect(seen.indexOf('Table search and B2B/B2C filters were bypassed so the GSTR-1 JSON contains the complete period return.')).toBe(0);
    const payload = JSON.parse(readFileSync(file, 'utf8'));
    expect(payload.b2b.flatMap((p: { inv: { inum: string }[] }) => p.inv.map((i) => i.inum))).toEqual(['GST-2']);
    expect(payload.cur_gt).toBe(2006);
    expect(payload.doc_issue.doc_det[0].docs.reduce((n: number, d: { cancel: number }) => n + d.cancel, 0)).toBe(1);
  });

  test('a tab opened again shows what was written meanwhile, on the page\'s own connection or by a transaction of the host', async () => {
    await shop();
    await openReports();
    await expect.poll(() => s.page.locator('.rp-count').textContent()).toBe('3 of 4 records');
    const insert = "INSERT INTO invoices (invoice_number, type, subtotal, tax_total, total, status, created_at) VALUES (?, 'GST', 100, 18, 118, 'Paid', ?)";
    const again = async (count: string) => {
      await s.page.locator('.rp-tab', { hasText: 'Sales Report' }).click();
      await expect.poll(() => s.page.locator('.rp-tab.active').textContent()).toBe('Sales Report');
      await expect.poll(() => s.page.locator('.rp-loading').count()).toBe(0);
      await s.page.locator('.rp-tab', { hasText: 'GST Collection' }).click();
      await expect.poll(() => s.page.locator('.rp-count').textContent()).toBe(count);
    };
    await again('3 of 4 records'); // nothing written: shown again as read
    await write(s, insert, ['GST-4', new Date().toISOString()]);
    await again('4 of 5 records');
    const saved = await s.harness.ipc('execute_db_transaction', { steps: [{ query: insert, values: ['GST-5', new Date().toISOString()] }] });
    expect(saved.ok).toBe(true);
    await again('5 of 6 records');
  });

  test('each tab, screenshotted', async () => {
    await shop();
    await openReports();
    for (const tab of ['Sales Report', 'GST Collection', 'Profit & Loss', 'Expenses', 'Customer Balances', 'Stock / Inventory', 'Day Book', 'Cash Flow']) {
      await s.page.locator('.rp-tab', { hasText: tab }).click();
      await expect.poll(() => s.page.locator('.rp-loading').count()).toBe(0);
      await s.page.screenshot({ path: join(SHOTS, `report-${tab.replace(/[^A-Za-z]+/g, '-').toLowerCase()}.png`), fullPage: true });
      // Customers and stock show every record: only "All Time" can be chosen.
      const choosable = await s.page.locator('.rp-period-bar .rp-chip:not([disabled])').count();
      expect(choosable).toBe(tab === 'Customer Balances' || tab === 'Stock / Inventory' ? 1 : 8);
    }
    expect(await s.violations()).toEqual([]);
  });
});

/**
 * The figures a tab shows once it is read whole (it counts records, and
 * nothing on it is loading): its cards, its GST panels and its table,
 * without the period's name.
 */
async function shownFigures(): Promise<Record<string, string[]>> {
  const settled = () =>
    s.page.evaluate(
      () => !document.querySelector('.rp-loading, [aria-busy="true"]') && /^[1-9][0-9]* of /.test(document.querySelector('.rp-count')?.textContent ?? ''),
    );
  await expect.poll(settled).toBe(true);
  const texts = (selector: string) => s.page.locator(selector).allTextContents();
  return {
    cards: await texts('.rpt-card'),
    slabs: await texts('.rpt-slabs tr'),
    split: await texts('.rpt-split-card'),
    rows: await texts('.rpt-main tr'),
  };
}

const CARD = (label: string) => s.page.locator('.rpt-card', { hasText: label }).locator('.rpt-card-value');

describe('all time and a range that starts before the first bill', () => {
  test('show, on every tab, what this month shows when every bill is of this month; the GST rate slabs on screen and in the workbook', async () => {
    await seedShop(s);
    const now = new Date().toISOString();
    await write(
      s,
      `INSERT INTO invoices (invoice_number, type, subtotal, tax_total, total, paid_amount, status, created_at, payment_method)
       VALUES ('GST-1', 'GST', 100, 18, 118, 118, 'Paid', ?, 'Cash')`,
      [now],
    );
    await write(
      s,
      "INSERT INTO invoice_items (invoice_id, name, hsn, unit, quantity, price, tax_rate, tax_amount, total) SELECT id, 'Sugar', '1701', 'KG', 1, 100, 18, 18, 118 FROM invoices",
    );
    await write(s, "INSERT INTO expenses (category, description, amount, payment_mode, expense_date, created_at) VALUES ('Tea', 'Staff tea', 40, 'Cash', '', ?)", [now]);
    await openReports();
    const periods = async (): Promise<Record<string, string[]>[]> => {
      const seen = [await shownFigures()];
      await s.page.getByRole('button', { name: 'All Time', exact: true }).click();
      seen.push(await shownFigures());
      await s.page.getByRole('button', { name: 'Custom Range', exact: true }).click();
      await s.page.getByLabel('From:').fill('2020-01-01');
      seen.push(await shownFigures());
      await s.page.getByRole('button', { name: 'This Month', exact: true }).click();
      return seen;
    };
    for (const tab of ['GST Collection', 'Sales Report', 'Profit & Loss', 'Expenses', 'Day Book', 'Cash Flow']) {
      await s.page.locator('.rp-tab', { hasText: tab }).click();
      await expect.poll(() => s.page.locator('.rp-tab.active').textContent()).toBe(tab);
      const [month, allTime, custom] = await periods();
      expect(allTime, `${tab}, All Time`).toEqual(month);
      expect(custom, `${tab}, from 2020`).toEqual(month);
    }

    await s.page.locator('.rp-tab', { hasText: 'GST Collection' }).click();
    await s.page.getByRole('button', { name: 'All Time', exact: true }).click();
    await shownFigures();
    const slab = s.page.locator('.rpt-slabs tbody tr', { hasText: '18%' }).locator('td');
    expect(await slab.allTextContents()).toEqual([expect.stringContaining('18%'), '₹100.00', '₹9.00', '₹9.00', '—', '₹18.00', '1']);
    const xls = join(s.harness.home, 'gst-all-time.xls');
    await s.harness.queueDialog(xls);
    await s.page.getByRole('button', { name: 'Excel', exact: true }).click();
    await notice(s, 'Excel workbook "gst-all-time.xls" saved successfully!');
    const cells = (row: string) => [...row.matchAll(/<td[^>]*>([^<]*)<\/td>/g)].map((m) => m[1]);
    const workbook = readFileSync(xls, 'utf8');
    const total = workbook.split('<tr>').find((row) => row.includes('TOTAL RECONCILED SLABS')) ?? '';
    expect(cells(total)).toEqual(['TOTAL RECONCILED SLABS', '100.00', '9.00', '9.00', '0.00', '18.00', '1']);
    const row18 = workbook.split('<tr>').find((row) => /^<td class="caption">18%/.test(row)) ?? '';
    expect(cells(row18).slice(1)).toEqual(['100.00', '9.00', '9.00', '0.00', '18.00', '1']);
  });
});

describe('the sales cards over part-paid bills', () => {
  test('Amount Received counts what was paid on open bills, so Total Invoiced is Received plus Pending / Due; the day book and cash flow take in the same', async () => {
    await seedShop(s);
    const now = new Date().toISOString();
    await write(s, "INSERT INTO customers (name, phone, balance) VALUES ('Sunita Rao', '9800000001', 756)");
    // A cash bill, a credit bill of which a payment on the ledger paid 427, and a credit bill nothing was paid on.
    for (const [number, total, paid, status, method] of [
      ['INV-1', 1000, 1000, 'Paid', 'Cash'],
      ['INV-2', 683, 427, 'Unpaid', 'Credit'],
      ['INV-3', 500, 0, 'Unpaid', 'Credit'],
    ] as const) {
      await write(
        s,
        `INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, total, paid_amount, status, created_at, payment_method, customer_name)
         VALUES (?, (SELECT id FROM customers), 'NON_GST', ?, 0, ?, ?, ?, ?, ?, 'Sunita Rao')`,
        [number, total, total, paid, status, now, method],
      );
    }
    await write(
      s,
      `INSERT INTO udhar_ledger (customer_id, type, amount, notes, date) VALUES
       ((SELECT id FROM customers), 'CREDIT', 683, 'Bill #INV-2', ?), ((SELECT id FROM customers), 'CREDIT', 500, 'Bill #INV-3', ?),
       ((SELECT id FROM customers), 'PAYMENT', 427, 'Payment received', ?)`,
      [now, now, now],
    );
    await openReports();
    await s.page.locator('.rp-tab', { hasText: 'Sales Report' }).click();
    await expect.poll(() => CARD('Total Invoiced').textContent()).toBe('₹2,183.00');
    expect(await CARD('Amount Received').textContent()).toBe('₹1,427.00');
    expect(await CARD('Pending / Due').textContent()).toBe('₹756.00');
    for (const tab of ['Day Book', 'Cash Flow']) {
      await s.page.locator('.rp-tab', { hasText: tab }).click();
      await expect.poll(() => CARD('Total Cash Inflow').textContent()).toBe('₹1,427.00');
    }
    await s.page.goto(s.harness.url + '/');
    const outstanding = s.page.locator('.db-card', { hasText: 'Outstanding' }).locator('.db-card-value');
    await expect.poll(() => outstanding.textContent(), { timeout: patient(20_000) }).toBe('₹756.00');
  });
});

describe('the stock tab on a long list', () => {
  test('shows the figures it opens with again once every product is read, and pages, filters and saves only then', async () => {
    await shop();
    // Whole stock counts, prices in paise (a few of them negative), services and missing alerts among 12,000 products.
    await write(
      s,
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000)
       INSERT INTO products (name, unit, purchase_price, selling_price, stock, low_stock_alert, is_service, gst_rate)
       SELECT 'Item ' || i, 'PCS', ((i % 500) * 37) / 100.0, ((i % 730) * 41 - 900) / 100.0, (i % 9) - 2,
              CASE WHEN i % 4 = 0 THEN NULL ELSE 3 END, CASE WHEN i % 50 = 0 THEN 1 ELSE 0 END, 5 FROM n`,
    );
    await openReports();
    // The whole list's read is held back a little, so the opening is surely drawn before it on a busy machine.
    await s.page.route('**/__ipc', async (route) => {
      const body = route.request().postData() ?? '';
      if (body.includes('FROM products ORDER BY is_service') && !body.includes('CROSS JOIN')) await new Promise((r) => setTimeout(r, 300));
      await route.continue();
    });
    // Every drawing of the tab once it counts its records: its cards, and what waits for the whole list.
    const seen = s.page.evaluate(
      () =>
        new Promise<{ busy: boolean; cards: string[]; saveOff: boolean; searchBusy: boolean; footer: boolean; rows: string[] }[]>((resolve) => {
          const drawings: { busy: boolean; cards: string[]; saveOff: boolean; searchBusy: boolean; footer: boolean; rows: string[] }[] = [];
          const look = () => {
            if (!/^[0-9,]+ of [1-9][0-9,]* records$/.test(document.querySelector('.rp-count')?.textContent ?? '')) return;
            if (document.querySelector('.rp-loading') || !document.querySelector('.rp-tab.active')?.textContent?.includes('Stock')) return;
            const busy = document.querySelector('[aria-busy="true"]') !== null;
            drawings.push({
              busy,
              cards: [...document.querySelectorAll('.rpt-card')].map((card) => card.textContent ?? ''),
              saveOff: (document.querySelector<HTMLButtonElement>('button[title^="Save report"]')?.disabled ?? false),
              searchBusy: document.querySelector('input[aria-label="Search report"]')?.getAttribute('aria-busy') === 'true',
              footer: document.querySelector('.rpt-main tfoot') !== null,
              rows: [...document.querySelectorAll('.rpt-main tbody tr')].map((row) => row.textContent ?? ''),
            });
            if (!busy) {
              observer.disconnect();
              resolve(drawings);
            }
          };
          const observer = new MutationObserver(look);
          observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
        }),
    );
    await s.page.locator('.rp-tab', { hasText: 'Stock / Inventory' }).click();
    const drawings = await seen;
    const opening = drawings.filter((d) => d.busy);
    const whole = drawings[drawings.length - 1];
    expect(opening.length).toBeGreaterThan(0);
    expect(whole.cards).toHaveLength(5);
    for (const drawn of opening) {
      expect(drawn).toMatchObject({ cards: whole.cards, saveOff: true, searchBusy: true, footer: false, rows: whole.rows });
    }
    expect(whole).toMatchObject({ saveOff: false, searchBusy: false, footer: true });
    expect(await s.page.locator('.rp-count').textContent()).toBe('12,001 of 12,001 records');
  });
});

describe('dashboard', () => {
  test("an Owner sees the six figures and the week's sales chart", async () => {
    await shop();
    // Two old bills alike in total and paid amount: each still owes its ₹500.
    for (const number of ['BILL-OLD-1', 'BILL-OLD-2']) {
      await write(
        s,
        "INSERT INTO invoices (invoice_number, type, subtotal, tax_total, total, paid_amount, status, created_at, payment_method) VALUES (?, 'NON_GST', 500, 0, 500, 0, 'Unpaid', '2024-02-01T06:00:00.000Z', 'Credit')",
        [number],
      );
    }
    await s.page.goto(s.harness.url + '/');
    await s.page.getByText('Welcome to Mehta Kirana Stores').waitFor({ timeout: patient(20_000) });
    await expect.poll(() => s.page.locator('.db-card', { hasText: "Today's Sales" }).locator('.db-card-value').textContent()).toBe('₹2,306.00');
    // GST-2's ₹590 and the two ₹500 bills.
    await expect.poll(() => s.page.locator('.db-card', { hasText: 'Outstanding' }).locator('.db-card-value').textContent()).toBe('₹1,590.00');
    expect(await s.page.locator('.db-card-label').allTextContents()).toEqual(["Today's Sales", 'Monthly Sales', 'Customers', 'Products', 'Outstanding', 'Low Stock']);
    await s.page.locator('.db-chart svg.recharts-surface path.recharts-area-area').waitFor();
    await expect(s.page.getByRole('button', { name: 'POS Billing' }).count()).resolves.toBe(2);
    await s.page.screenshot({ path: join(SHOTS, 'dashboard-owner.png'), fullPage: true });
    expect(await s.violations()).toEqual([]);
  });

  test("an Accountant gets the reports' layout; a recent document opens in the register", async () => {
    await shop('Accountant');
    await s.page.goto(s.harness.url + '/');
    await s.page.getByText('Welcome to Mehta Kirana Stores').waitFor({ timeout: patient(20_000) });
    expect(await s.page.locator('.db-action strong').allTextContents()).toEqual(['Financial Reports', 'View Products', 'Udhar Ledger', 'Add Expense']);
    await expect(s.page.getByRole('button', { name: 'POS Billing' }).count()).resolves.toBe(0);
    await s.page.screenshot({ path: join(SHOTS, 'dashboard-accountant.png'), fullPage: true });
    // By keyboard: Tab from "View All" reaches the newest bill, Enter opens it.
    const recent = s.page.locator('.db-panel', { hasText: 'Recent Invoices' });
    const newest = (await recent.locator('tbody tr td').first().textContent()) ?? '';
    await recent.getByRole('button', { name: 'View All' }).focus();
    await s.page.keyboard.press('Tab');
    await expect.poll(() => s.page.evaluate(() => document.activeElement?.textContent)).toBe(newest);
    await s.page.keyboard.press('Enter');
    await s.page.locator('#preview-title', { hasText: newest }).waitFor();
    await s.page.goBack();
    await s.page.locator('.db-table tbody tr', { hasText: 'GST-3' }).click();
    await s.page.locator('#preview-title', { hasText: 'GST-3' }).waitFor();
    expect(new URL(s.page.url()).pathname).toBe('/invoices');
  });
});
