// How long the start screen and the SALES, GST and DAYBOOK reports take from
// being opened to showing their figures, on a shop of 100,000 invoices (two
// lines each), 20,000 products and 5,000 customers, and how much of it is the
// reads, and the host's resident memory over the rounds of openings (the
// first round its baseline). Prints the figures; asserts nothing.
import { readFileSync } from 'node:fs';
import { test } from 'vitest';
import { openSession, type Session } from '../harness';
import { seedShop } from '../posShop';
import { write } from '../workspace';
import { DASHBOARD_STATEMENTS } from '../../ui/src/dashboard/dashboardData';
import { CASH_EXPENSES_SQL, DAYBOOK_BILLS_SQL, DAYBOOK_LEDGER_SQL, GST_BILLS_SQL, GST_CANCELLED_SQL, GST_ITEMS_SQL, SALES_SQL } from '../../ui/src/reports/reportData';

const INVOICES = 100_000;
const PRODUCTS = 20_000;
const CUSTOMERS = 5_000;
const RUNS = 8;

const numbers = (n: number) => `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${n})`;

async function seedLargeShop(s: Session): Promise<void> {
  await seedShop(s);
  await write(
    s,
    `${numbers(CUSTOMERS)} INSERT INTO customers (name, phone, gstin, state, balance, created_at)
     SELECT 'Customer ' || i, printf('98%08d', i), CASE WHEN i % 10 = 0 THEN '27AAPFU0939F1ZV' ELSE '' END, 'Maharashtra',
            CASE WHEN i % 7 = 0 THEN i % 900 ELSE 0 END, datetime('now') FROM n`,
  );
  await write(
    s,
    `${numbers(PRODUCTS)} INSERT INTO products (name, sku, barcode, category, unit, purchase_price, selling_price, mrp, stock, gst_rate, created_at)
     SELECT 'Product ' || printf('%05d', i), 'SKU-' || i, printf('89%011d', i), 'Category ' || (i % 40), 'PCS', 70, 100, 110, i % 60, 18, datetime('now') FROM n`,
  );
  // Spread over the past year, newest last by id; one in five a plain bill, one in six on credit. Each
  // carries its customer and place of supply, as the counter writes them, so the start-up repair of old
  // bills finds nothing to do.
  await write(
    s,
    `${numbers(INVOICES)} INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, total, status, customer_name,
       created_by, created_at, payment_method, place_of_supply, is_interstate)
     SELECT printf('INV-%06d', i), 1 + i % ${CUSTOMERS}, CASE WHEN i % 5 = 0 THEN 'NON_GST' ELSE 'GST' END, 200,
       CASE WHEN i % 5 = 0 THEN 0 ELSE 36 END, CASE WHEN i % 5 = 0 THEN 200 ELSE 236 END,
       CASE WHEN i % 6 = 0 THEN 'Unpaid' WHEN i % 97 = 0 THEN 'Cancelled' ELSE 'Paid' END, 'Customer ' || (1 + i % ${CUSTOMERS}), 'Asha Mehta',
       strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-' || ((${INVOICES} - i) * 315 / 100) || ' minutes'),
       CASE WHEN i % 6 = 0 THEN 'Credit' ELSE 'Cash' END, '27', 0 FROM n`,
  );
  await write(
    s,
    `INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, cost_price, hsn, tax_rate, tax_amount, total)
     SELECT id, 1 + id % ${PRODUCTS}, 'Product', 1, 100, 70, '1701', 18, CASE WHEN type = 'GST' THEN 18 ELSE 0 END, 118 FROM invoices
     UNION ALL
     SELECT id, 1 + (id * 7) % ${PRODUCTS}, 'Product', 1, 100, 0, '', 18, CASE WHEN type = 'GST' THEN 18 ELSE 0 END, 118 FROM invoices`,
  );
  await write(
    s,
    `INSERT INTO udhar_ledger (customer_id, type, amount, notes, date, created_by, created_at)
     SELECT customer_id, 'PAYMENT', total, 'Payment for Bill #' || invoice_number, created_at, 'Asha Mehta', created_at
     FROM invoices WHERE payment_method = 'Credit' AND id % 12 = 0`,
  );
  await write(
    s,
    `${numbers(3000)} INSERT INTO expenses (category, description, amount, payment_mode, reference, expense_date, created_at)
     SELECT CASE WHEN i % 4 = 0 THEN 'Vendor Payment' ELSE 'Rent' END, 'Expense ' || i, 500, 'Cash', '', date('now', '-' || (i % 365) || ' days'), datetime('now') FROM n`,
  );
}

/** One statement sent alone through the page's host bridge: its time and the size of its rows. */
async function timeRead(s: Session, query: string, values: unknown[] = []) {
  return s.page.evaluate(
    async ({ query, values }) => {
      const bridge = (window as unknown as { __TARVENIX__: { invoke(cmd: string, args: unknown): Promise<unknown> } }).__TARVENIX__;
      const start = performance.now();
      const rows = (await bridge.invoke('plugin:sql|select', { db: 'sqlite:tarvenix.db', query, values })) as unknown[];
      return { ms: performance.now() - start, rows: rows.length, mb: JSON.stringify(rows).length / 1e6 };
    },
    { query, values },
  );
}

const REPORT_READY = () =>
  !document.querySelector('.rp-loading') && /^[0-9]+ of [1-9][0-9]* records$/.test(document.querySelector('.rp-count')?.textContent ?? '');
const DASHBOARD_READY = (products: number) =>
  document.querySelector('.db-card:nth-child(4) .db-card-value')?.textContent === String(products) && !!document.querySelector('.db-chart svg');

/** Milliseconds from the action to the screen showing its figures. */
async function timeOpen(s: Session, act: () => Promise<unknown>, ready: () => Promise<unknown>): Promise<number> {
  const start = Date.now();
  await act();
  await ready();
  return Date.now() - start;
}

/** Resident memory of a process, in MB. */
const residentMb = (pid: number) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0) / 1024;

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

test('the dashboard and the reports at 100,000 invoices', async () => {
  const s = await openSession();
  try {
    await seedLargeShop(s);
    await s.page.goto(s.harness.url + '/expenses');
    await s.page.getByRole('heading', { name: 'Expense Manager' }).waitFor({ timeout: 60_000 });
    await s.page.waitForLoadState('networkidle'); // the start's own reads, the repair of old bills among them

    const reads: [string, string[]][] = [
      ['dashboard', [...DASHBOARD_STATEMENTS]],
      ['SALES', [SALES_SQL]],
      ['GST', [GST_BILLS_SQL, GST_CANCELLED_SQL, GST_ITEMS_SQL]],
      ['DAYBOOK', [DAYBOOK_BILLS_SQL, CASH_EXPENSES_SQL, DAYBOOK_LEDGER_SQL]],
    ];
    const readTimes: Record<string, string> = {};
    for (const [name, statements] of reads) {
      let ms = 0;
      let mb = 0;
      for (const query of statements) {
        const t = await timeRead(s, query, query.includes('?') ? ['businessName'] : []);
        ms += t.ms;
        mb += t.mb;
      }
      readTimes[name] = `its reads alone ${ms.toFixed(0)} ms for ${mb.toFixed(1)} MB of rows`;
    }

    const wait = { timeout: 180_000, polling: 50 };
    // Screens are opened from the sidebar, as a user does: the page's own start-up is not counted.
    const link = (label: string) => () => s.page.getByRole('link', { name: label, exact: true }).click();
    const tab = (label: string) => () => s.page.locator('.rp-tab', { hasText: label }).click();
    const results: Record<string, number[]> = { dashboard: [], GST: [], SALES: [], DAYBOOK: [] };
    const hostMb: number[] = [];
    for (let run = 0; run < RUNS; run++) {
      results.dashboard.push(
        await timeOpen(s, link('Dashboard'), () => s.page.waitForFunction(DASHBOARD_READY, PRODUCTS, wait)),
      );
      results.GST.push(await timeOpen(s, link('Reports'), () => s.page.waitForFunction(REPORT_READY, undefined, wait)));
      results.SALES.push(await timeOpen(s, tab('Sales Report'), () => s.page.waitForFunction(REPORT_READY, undefined, wait)));
      results.DAYBOOK.push(await timeOpen(s, tab('Day Book'), () => s.page.waitForFunction(REPORT_READY, undefined, wait)));
      hostMb.push(residentMb(s.harness.pid));
      console.log(
        `run ${run + 1}: ${Object.entries(results).map(([name, list]) => `${name} ${list[run]} ms`).join(', ')}; host ${hostMb[run].toFixed(0)} MB resident`,
      );
    }
    console.log(`\n${INVOICES} invoices (${INVOICES * 2} lines), ${PRODUCTS} products, ${CUSTOMERS} customers; median of ${RUNS}:`);
    for (const [name, list] of Object.entries(results)) console.log(`${name}: open to figures ${median(list)} ms; ${readTimes[name]}`);
    const [first, last, most] = [hostMb[0], hostMb[RUNS - 1], Math.max(...hostMb)];
    console.log(
      `host resident over ${RUNS} rounds: ${hostMb.map((mb) => mb.toFixed(0)).join(' → ')} MB; ` +
        `last ${(last / first).toFixed(2)}× and highest ${(most / first).toFixed(2)}× the first round`,
    );
  } finally {
    await s.close();
  }
}, 1_800_000); // eight rounds on a loaded machine outlast the configured ten minutes
