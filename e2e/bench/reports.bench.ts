// How long the start screen and the SALES, GST and DAYBOOK reports take from
// being opened to showing their figures, on a shop of 100,000 invoices (two
// lines each), 20,000 products and 5,000 customers, and how much of it is the
// reads. Prints the figures; asserts nothing.
import { test } from 'vitest';
import { openSession, type Session } from '../harness';
import { seedShop } from '../posShop';
import { write } from '../workspace';

const INVOICES = 100_000;
const PRODUCTS = 20_000;
const CUSTOMERS = 5_000;
const RUNS = 3;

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

interface Timing {
  total: number;
  reads: number;
}

/** Clicks a link or tab and waits until the figures show; the time spent in the bridge's SQL reads is counted apart. */
async function timeOpen(s: Session, click: string, ready: 'dashboard' | 'report'): Promise<Timing> {
  return s.page.evaluate(
    async ({ click, ready, products }) => {
      const bridge = (window as unknown as { __TARVENIX__: { invoke(cmd: string, args: unknown): Promise<unknown> } }).__TARVENIX__;
      const invoke = bridge.invoke.bind(bridge);
      let reads = 0;
      bridge.invoke = async (cmd, args) => {
        const start = performance.now();
        try {
          return await invoke(cmd, args);
        } finally {
          if (cmd === 'plugin:sql|select') reads += performance.now() - start;
        }
      };
      const isReady =
        ready === 'dashboard'
          ? () => document.querySelector('.db-card:nth-child(4) .db-card-value')?.textContent === String(products) && !!document.querySelector('.db-chart svg')
          : () => !document.querySelector('.rp-loading') && /of [1-9][0-9]* records/.test(document.querySelector('.rp-count')?.textContent ?? '');
      const start = performance.now();
      (document.querySelector(click) as HTMLElement).click();
      const total = await new Promise<number>((resolve, reject) => {
        const check = () => {
          if (isReady()) resolve(performance.now() - start);
          else if (performance.now() - start > 120_000) reject(new Error(`not ready after 120 s: ${document.querySelector('main')?.textContent?.slice(0, 300)}`));
          else requestAnimationFrame(check);
        };
        requestAnimationFrame(check);
      });
      bridge.invoke = invoke;
      return { total, reads };
    },
    { click, ready, products: PRODUCTS },
  );
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

test('the dashboard and the reports at 100,000 invoices', async () => {
  const s = await openSession();
  try {
    const seeding = Date.now();
    await seedLargeShop(s);
    console.log(`seeded in ${((Date.now() - seeding) / 1000).toFixed(0)} s`);
    await s.page.goto(s.harness.url + '/reports');
    await s.page.getByRole('heading', { name: 'Reports & Financial Analytics' }).waitFor({ timeout: 60_000 });
    const tab = (name: string) => `[aria-label="Reports"] button:nth-child(${['SALES', 'GST', 'P&L', 'EXPENSES', 'CUSTOMERS', 'STOCK', 'DAYBOOK'].indexOf(name) + 1})`;
    const cases: [string, () => Promise<Timing>][] = [
      ['dashboard', async () => {
        const t = await timeOpen(s, 'a[href="/"]', 'dashboard');
        await s.page.goto(s.harness.url + '/reports');
        await s.page.getByRole('heading', { name: 'Reports & Financial Analytics' }).waitFor({ timeout: 60_000 });
        return t;
      }],
      ['SALES', () => timeOpen(s, tab('SALES'), 'report')],
      ['GST', () => timeOpen(s, tab('GST'), 'report')],
      ['DAYBOOK', () => timeOpen(s, tab('DAYBOOK'), 'report')],
    ];
    const results: Record<string, Timing[]> = {};
    for (let run = 0; run < RUNS; run++) {
      for (const [name, open] of cases) {
        if (name !== 'dashboard') await timeOpen(s, tab(name === 'SALES' ? 'EXPENSES' : 'SALES'), 'report');
        (results[name] ??= []).push(await open());
        console.log(`run ${run + 1}, ${name}: ${results[name][run].total.toFixed(0)} ms`);
      }
    }
    console.log(`\n${INVOICES} invoices (${INVOICES * 2} lines), ${PRODUCTS} products, ${CUSTOMERS} customers; median of ${RUNS}:`);
    for (const [name, list] of Object.entries(results)) {
      console.log(`${name}: open to figures ${median(list.map((t) => t.total)).toFixed(0)} ms, SQL reads (summed, some run side by side) ${median(list.map((t) => t.reads)).toFixed(0)} ms`);
    }
  } finally {
    await s.close();
  }
});
