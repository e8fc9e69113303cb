// How long the start screen and each report tab (over this month, as they
// open) take from being opened to showing their figures, on a shop of 100,000
// invoices (two lines each), 20,000 products and 5,000 customers, beside one
// SQL aggregate of the same figures on the same file sent through the same
// bridge, as a ratio; and the host's resident memory over the rounds of
// openings (the first round its baseline), and the page's heap once the
// start screen shows its figures. BENCH_SCREENS=dashboard,GST,… times only
// those screens; BENCH_LARGE=1 fills a million invoices. Prints the figures;
// asserts nothing.
import { readFileSync } from 'node:fs';
import type { Request } from 'playwright-core';
import { test } from 'vitest';
import { openSession, type Session } from '../harness';
import { seedShop } from '../posShop';
import { write } from '../workspace';
import { getReportPeriodRange } from '../../ui/src/reports/periods';

const INVOICES = Number(process.env.BENCH_INVOICES ?? (process.env.BENCH_LARGE ? 1_000_000 : 100_000));
const SCREENS = process.env.BENCH_SCREENS?.split(',').map((name) => name.trim());
const timed = (name: string) => !SCREENS || SCREENS.includes(name);
const PRODUCTS = 20_000;
const CUSTOMERS = 5_000;
const RUNS = Number(process.env.BENCH_RUNS ?? 8);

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
// A statement (P&L, cash flow) has its rows before its reads are back: it is ready when its first figure is.
const STATEMENT_READY = () =>
  !document.querySelector('.rp-loading') && !/^₹?0(\.00)?$/.test(document.querySelector('.rpt-card-value')?.textContent?.trim() ?? '0');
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

/**
 * Marks, in the page, the next click and the change that shows the start
 * screen's figures (DASHBOARD_READY), so that an opening can be timed
 * without the browser driver's own delays around the click and the polling.
 */
async function watchDashboard(s: Session): Promise<void> {
  await s.page.evaluate((products) => {
    const marks = window as unknown as { __clickAt: number; __shownAt: number };
    performance.clearResourceTimings();
    document.addEventListener('click', () => (marks.__clickAt = performance.now()), { capture: true, once: true });
    const seen = new MutationObserver(() => {
      if (document.querySelector('.db-card:nth-child(4) .db-card-value')?.textContent !== String(products) || !document.querySelector('.db-chart svg')) return;
      marks.__shownAt = performance.now();
      seen.disconnect();
    });
    seen.observe(document.body, { subtree: true, childList: true, characterData: true });
  }, PRODUCTS);
}

/** From the marked click: the first read sent, the last read back and the figures shown, in ms. */
const watchedOpening = (s: Session) =>
  s.page.evaluate(() => {
    const calls = performance.getEntriesByType('resource').filter((e) => e.name.endsWith('/__ipc'));
    const { __clickAt: clickAt, __shownAt: shownAt } = window as unknown as { __clickAt: number; __shownAt: number };
    return { first: Math.min(...calls.map((e) => e.startTime)) - clickAt, last: Math.max(...calls.map((e) => e.responseEnd)) - clickAt, shown: shownAt - clickAt };
  });

/** One more opening of the start screen with each read it sends timed on the wire, slowest first. */
async function logDashboardReads(s: Session, wait: { timeout: number; polling: number }): Promise<void> {
  await s.page.getByRole('link', { name: 'Expenses', exact: true }).click();
  await s.page.getByRole('heading', { name: 'Expense Manager' }).waitFor({ timeout: 60_000 });
  const reads: Promise<{ query: string; at: number; ms: number; kb: number }>[] = [];
  let start = 0;
  const record = (request: Request) => {
    const body = request.postDataJSON() as { cmd?: string; args?: { query?: string } } | null;
    if (body?.cmd !== 'plugin:sql|select') return;
    const sent = Date.now();
    reads.push(
      request.response().then(async (response) => {
        const kb = ((await response?.body())?.length ?? 0) / 1e3;
        return { query: String(body.args?.query), at: sent - start, ms: Date.now() - sent, kb };
      }),
    );
  };
  s.page.on('request', record);
  await watchDashboard(s);
  start = Date.now();
  await s.page.getByRole('link', { name: 'Dashboard', exact: true }).click();
  await s.page.waitForFunction(DASHBOARD_READY, PRODUCTS, wait);
  const total = Date.now() - start;
  const inPage = await watchedOpening(s);
  console.log(`in the page, from the click: first read sent at ${inPage.first.toFixed(0)} ms, last read back at ${inPage.last.toFixed(0)} ms, figures seen at ${inPage.shown.toFixed(0)} ms`);
  s.page.off('request', record);
  const done = await Promise.all(reads);
  console.log(`one opening of the dashboard: ${total} ms; its ${done.length} reads, sent after the click and request to last byte:`);
  for (const read of done.sort((a, b) => b.ms - a.ms)) console.log(`  at ${read.at} ms, ${read.ms} ms, ${read.kb.toFixed(1)} kB: ${read.query.slice(0, 100)}`);
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

test(`the dashboard and the reports at ${INVOICES} invoices`, async () => {
  const s = await openSession();
  try {
    await seedLargeShop(s);
    await s.page.goto(s.harness.url + '/expenses');
    await s.page.getByRole('heading', { name: 'Expense Manager' }).waitFor({ timeout: 60_000 });
    await s.page.waitForLoadState('networkidle'); // the start's own reads, the repair of old bills among them

    // One aggregate of each screen's figures over the same month, the local day as India reckons it.
    const { startYmd, endYmd } = getReportPeriodRange('MONTH', { from: '', to: '' }, new Date());
    const day = (column: string) => `date(${column}, '+330 minutes') BETWEEN '${startYmd}' AND '${endYmd}'`;
    const expenseDay = "date(COALESCE(NULLIF(expense_date, ''), created_at)) BETWEEN '" + startYmd + "' AND '" + endYmd + "'";
    const sales = "status != 'Cancelled' AND type IN ('GST', 'NON_GST')";
    const aggregates: Record<string, string> = {
      dashboard: `SELECT COUNT(*), SUM(CASE WHEN ${day('created_at')} THEN total END), SUM(CASE WHEN status != 'Paid' THEN total - paid_amount END), (SELECT COUNT(*) FROM customers), (SELECT COUNT(*) FROM products WHERE stock <= low_stock_alert), (SELECT SUM(amount) FROM expenses WHERE ${expenseDay}) FROM invoices WHERE ${sales}`,
      GST: `SELECT COUNT(*), SUM(subtotal - discount), SUM(tax_total), SUM(total), SUM(tax_total) FILTER (WHERE customer_gstin != '') FROM invoices WHERE type = 'GST' AND status != 'Cancelled' AND ${day('created_at')}`,
      SALES: `SELECT COUNT(*), SUM(subtotal), SUM(total), SUM(paid_amount), SUM(discount) FROM invoices WHERE ${sales} AND ${day('created_at')}`,
      'P&L': `SELECT SUM(subtotal - discount), SUM(tax_total), (SELECT SUM(ii.quantity * ii.cost_price) FROM invoice_items ii JOIN invoices i ON ii.invoice_id = i.id WHERE i.${sales.replace(' AND type', ' AND i.type')} AND ${day('i.created_at')}), (SELECT SUM(amount) FROM expenses WHERE ${expenseDay}) FROM invoices WHERE ${sales} AND ${day('created_at')}`,
      EXPENSES: `SELECT category, COUNT(*), SUM(amount) FROM expenses WHERE ${expenseDay} GROUP BY category`,
      CUSTOMERS: 'SELECT COUNT(*), SUM(balance) FROM customers WHERE ROUND(balance, 2) != 0',
      STOCK: 'SELECT COUNT(*), SUM(stock * purchase_price), SUM(stock <= low_stock_alert) FROM products',
      DAYBOOK: `SELECT (SELECT SUM(total) FROM invoices WHERE status = 'Paid' AND type IN ('GST', 'NON_GST') AND ${day('created_at')}), (SELECT SUM(amount) FROM udhar_ledger WHERE ${day('date')}), (SELECT SUM(amount) FROM expenses WHERE ${expenseDay})`,
    };
    aggregates.CASHFLOW = aggregates.DAYBOOK;
    const aggregateMs: Record<string, number> = {};
    for (const [name, query] of Object.entries(aggregates).filter(([name]) => timed(name))) {
      const times: number[] = [];
      for (let i = 0; i < 5; i++) times.push((await timeRead(s, query)).ms);
      aggregateMs[name] = median(times);
    }

    const wait = { timeout: 180_000, polling: 50 };
    // Screens are opened from the sidebar, as a user does: the page's own start-up is not counted.
    const link = (label: string) => () => s.page.getByRole('link', { name: label, exact: true }).click();
    const tab = (label: string) => () => s.page.locator('.rp-tab', { hasText: label }).click();
    const tabs: [string, string][] = [
      ['SALES', 'Sales Report'], ['P&L', 'Profit & Loss'], ['EXPENSES', 'Expenses'], ['CUSTOMERS', 'Customer Balances'],
      ['STOCK', 'Stock / Inventory'], ['DAYBOOK', 'Day Book'], ['CASHFLOW', 'Cash Flow'],
    ].filter(([code]) => timed(code));
    const reports = timed('GST') || tabs.length > 0;
    const results: Record<string, number[]> = Object.fromEntries(
      ['dashboard', 'GST', ...tabs.map(([code]) => code)].filter(timed).map((name) => [name, []]),
    );
    const hostMb: number[] = [];
    const heapMb: number[] = [];
    const shownMs: number[] = [];
    const cdp = await s.page.context().newCDPSession(s.page);
    for (let run = 0; run < RUNS; run++) {
      if (timed('dashboard')) {
        await watchDashboard(s);
        results.dashboard.push(
          await timeOpen(s, link('Dashboard'), () => s.page.waitForFunction(DASHBOARD_READY, PRODUCTS, wait)),
        );
        shownMs.push((await watchedOpening(s)).shown);
        // What the screen keeps once it shows its figures.
        await cdp.send('HeapProfiler.collectGarbage');
        heapMb.push((await cdp.send('Runtime.getHeapUsage')).usedSize / 1e6);
      }
      if (reports) {
        const time = await timeOpen(s, link('Reports'), () => s.page.waitForFunction(REPORT_READY, undefined, wait));
        if (timed('GST')) results.GST.push(time);
      } else {
        // Away from the start screen, so that the next round opens it anew.
        await link('Expenses')();
        await s.page.getByRole('heading', { name: 'Expense Manager' }).waitFor({ timeout: 60_000 });
      }
      for (const [code, label] of tabs) {
        const ready = code === 'P&L' || code === 'CASHFLOW' ? STATEMENT_READY : REPORT_READY;
        results[code].push(await timeOpen(s, tab(label), () => s.page.waitForFunction(ready, undefined, wait)));
      }
      hostMb.push(residentMb(s.harness.pid));
      console.log(
        `run ${run + 1}: ${Object.entries(results).map(([name, list]) => `${name} ${list[run]} ms`).join(', ')}; host ${hostMb[run].toFixed(0)} MB resident`,
      );
    }
    console.log(`\n${INVOICES} invoices (${INVOICES * 2} lines), ${PRODUCTS} products, ${CUSTOMERS} customers; median of ${RUNS}:`);
    for (const [name, list] of Object.entries(results)) {
      const ms = median(list);
      console.log(`${name}: open to figures ${ms} ms; one SQL aggregate of its figures ${aggregateMs[name].toFixed(1)} ms; ${(ms / aggregateMs[name]).toFixed(1)}× the aggregate`);
    }
    if (timed('dashboard')) {
      const ms = median(shownMs);
      console.log(`dashboard, in the page from the click to its figures: ${ms.toFixed(0)} ms; ${(ms / aggregateMs.dashboard).toFixed(1)}× the aggregate`);
      await logDashboardReads(s, wait);
    }
    if (heapMb.length > 0) console.log(`page heap with the dashboard open: ${heapMb.map((mb) => mb.toFixed(0)).join(' → ')} MB, highest ${Math.max(...heapMb).toFixed(0)} MB`);
    const [first, last, most] = [hostMb[0], hostMb[RUNS - 1], Math.max(...hostMb)];
    console.log(
      `host resident over ${RUNS} rounds: ${hostMb.map((mb) => mb.toFixed(0)).join(' → ')} MB; ` +
        `last ${(last / first).toFixed(2)}× and highest ${(most / first).toFixed(2)}× the first round`,
    );
  } finally {
    await s.close();
  }
}, 1_800_000); // eight rounds on a loaded machine outlast the configured ten minutes
