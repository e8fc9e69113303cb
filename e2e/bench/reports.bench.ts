// How long the start screen and each report tab (over this month, as they
// open) take from being opened to showing their figures, on a shop of 100,000
// invoices (two lines each), 20,000 products and 5,000 customers, beside one
// SQL aggregate of the same figures on the same file sent through the same
// bridge in the same round, as a ratio (GST also shown again from its kept
// load, after the other tabs, which reads nothing); and the host's resident memory over the rounds of
// openings (the first round its baseline) and the page's heap. BENCH_LARGE=1
// (or BENCH_INVOICES) for a million invoices. Prints the figures; asserts nothing.
import { readFileSync } from 'node:fs';
import { test } from 'vitest';
import { openSession, type Session } from '../harness';
import { seedShop } from '../posShop';
import { write } from '../workspace';
import { getReportPeriodRange } from '../../ui/src/reports/periods';

const INVOICES = Number(process.env.BENCH_INVOICES ?? (process.env.BENCH_LARGE ? 1_000_000 : 100_000));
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
  // carries its customer's name, phone, GSTIN and state and its place of supply, as the counter writes
  // them, so the start-up repair of old bills finds nothing to do.
  await write(
    s,
    `${numbers(INVOICES)} INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, total, status, customer_name,
       customer_phone, customer_gstin, customer_state, created_by, created_at, payment_method, place_of_supply, is_interstate)
     SELECT printf('INV-%06d', i), 1 + i % ${CUSTOMERS}, CASE WHEN i % 5 = 0 THEN 'NON_GST' ELSE 'GST' END, 200,
       CASE WHEN i % 5 = 0 THEN 0 ELSE 36 END, CASE WHEN i % 5 = 0 THEN 200 ELSE 236 END,
       CASE WHEN i % 6 = 0 THEN 'Unpaid' WHEN i % 97 = 0 THEN 'Cancelled' ELSE 'Paid' END, 'Customer ' || (1 + i % ${CUSTOMERS}),
       printf('98%08d', 1 + i % ${CUSTOMERS}), CASE WHEN (1 + i % ${CUSTOMERS}) % 10 = 0 THEN '27AAPFU0939F1ZV' ELSE '' END, 'Maharashtra', 'Asha Mehta',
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

type Ready = 'report' | 'statement' | 'dashboard';

/**
 * Milliseconds from a click on the element to the screen showing its figures,
 * both in the page, as the aggregates are timed: the driver's own round trips
 * (finding the element, the polling for the figures) are not the screen's
 * time. A tab is ready only once it is the one pressed (the screen may keep
 * the tab before it until the new one's reads are back). A list report is
 * ready when its count reads "n of m records" with m above 0 and nothing is
 * loading; a statement (P&L, cash flow), whose rows
 * exist before its reads are back, when its first figure is; the start
 * screen when its products figure and its chart are drawn. A list that opens
 * with its figures and first page before it is read whole (the stock list) is
 * ready then; `whole` is when, ready, it has nothing busy left: the whole
 * list is in. For the others the two moments are one.
 */
async function timeOpen(s: Session, target: { link: string } | { tab: string }, ready: Ready): Promise<{ shown: number; whole: number }> {
  return s.page.evaluate(
    async ({ target, ready, products }) => {
      const element =
        'link' in target
          ? [...document.querySelectorAll('a')].find((a) => a.textContent?.trim() === target.link)
          : [...document.querySelectorAll('.rp-tab')].find((t) => t.textContent?.includes(target.tab));
      if (!(element instanceof HTMLElement)) throw new Error(`nothing to click for ${JSON.stringify(target)}`);
      const isReady = (): boolean => {
        if (element.getAttribute('aria-pressed') === 'false') return false;
        const loading = !!document.querySelector('.rp-loading');
        if (ready === 'dashboard') {
          return document.querySelector('.db-card:nth-child(4) .db-card-value')?.textContent === String(products) && !!document.querySelector('.db-chart svg');
        }
        if (ready === 'statement') return !loading && !/^₹?0(\.00)?$/.test(document.querySelector('.rpt-card-value')?.textContent?.trim() ?? '0');
        return !loading && /^[0-9]+ of [1-9][0-9]* records$/.test(document.querySelector('.rp-count')?.textContent ?? '');
      };
      // Clicked on a quiet page, as the aggregates are timed: what the screen before it still draws
      // (a chart laid out after its figures show) is that screen's work, not this one's.
      await new Promise<void>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => requestIdleCallback(() => resolve(), { timeout: 2_000 }))));
      const start = performance.now();
      let shown = 0;
      element.click();
      await new Promise<void>((resolve, reject) => {
        const check = () => {
          if (!isReady()) return;
          if (shown === 0) shown = performance.now() - start;
          if (document.querySelector('.rp-screen [aria-busy="true"]')) return;
          observer.disconnect();
          clearInterval(timer);
          clearTimeout(limit);
          resolve();
        };
        const observer = new MutationObserver(check);
        observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
        const timer = setInterval(check, 4);
        const limit = setTimeout(() => reject(new Error(`not ready after 180 s: ${JSON.stringify(target)}`)), 180_000);
      });
      return { shown, whole: performance.now() - start };
    },
    { target, ready, products: PRODUCTS },
  );
}

/** Resident memory of a process, in MB. */
const residentMb = (pid: number) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0) / 1024;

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
      // The stock tab's five cards: every product counted, and the goods' values at cost and at price, low and out of stock.
      STOCK:
        'SELECT COUNT(*), SUM(CASE WHEN is_service THEN NULL ELSE stock * purchase_price END), SUM(CASE WHEN is_service THEN NULL ELSE stock * selling_price END), ' +
        'COUNT(CASE WHEN is_service THEN NULL WHEN stock > 0 AND stock <= COALESCE(low_stock_alert, reorder_level, 10) THEN 1 END), ' +
        'COUNT(CASE WHEN is_service THEN NULL WHEN stock IS NULL OR stock <= 0 THEN 1 END) FROM products',
      DAYBOOK: `SELECT (SELECT SUM(total) FROM invoices WHERE status = 'Paid' AND type IN ('GST', 'NON_GST') AND ${day('created_at')}), (SELECT SUM(amount) FROM udhar_ledger WHERE ${day('date')}), (SELECT SUM(amount) FROM expenses WHERE ${expenseDay})`,
    };
    aggregates.CASHFLOW = aggregates.DAYBOOK;
    // Timed in every round, just after its openings, so that each ratio is of two times the machine
    // took in the same few seconds: a machine whose speed drifts over the run moves both alike.
    const aggregateMs: Record<string, number[]> = Object.fromEntries(Object.keys(aggregates).map((name) => [name, []]));
    const timeAggregates = async () => {
      for (const [name, query] of Object.entries(aggregates)) {
        const times: number[] = [];
        for (let i = 0; i < 3; i++) times.push((await timeRead(s, query)).ms);
        aggregateMs[name].push(median(times));
      }
    };
    const aggregateOf = (name: string) => aggregateMs[name === 'GST kept' ? 'GST' : name];

    // Screens are opened from the sidebar, as a user does: the page's own start-up is not counted.
    const tabs: [string, string][] = [
      ['SALES', 'Sales Report'], ['P&L', 'Profit & Loss'], ['EXPENSES', 'Expenses'], ['CUSTOMERS', 'Customer Balances'],
      ['STOCK', 'Stock / Inventory'], ['DAYBOOK', 'Day Book'], ['CASHFLOW', 'Cash Flow'],
    ];
    const names = ['dashboard', 'GST', ...tabs.map(([code]) => code), 'GST kept'];
    const results: Record<string, number[]> = Object.fromEntries(names.map((name) => [name, []]));
    const wholeResults: Record<string, number[]> = Object.fromEntries(names.map((name) => [name, []]));
    const record = (name: string, times: { shown: number; whole: number }) => {
      results[name].push(times.shown);
      wholeResults[name].push(times.whole);
    };
    const hostMb: number[] = [];
    const pageMb: number[] = [];
    const cdp = await s.page.context().newCDPSession(s.page);
    for (let run = 0; run < RUNS; run++) {
      record('dashboard', await timeOpen(s, { link: 'Dashboard' }, 'dashboard'));
      record('GST', await timeOpen(s, { link: 'Reports' }, 'report'));
      for (const [code, label] of tabs) {
        record(code, await timeOpen(s, { tab: label }, code === 'P&L' || code === 'CASHFLOW' ? 'statement' : 'report'));
      }
      // Back to the first tab: its load of this round is kept, so the tab is shown again without a read.
      record('GST kept', await timeOpen(s, { tab: 'GST Collection' }, 'report'));
      await timeAggregates();
      hostMb.push(residentMb(s.harness.pid));
      // The page's live heap after its round: what its objects still hold once the garbage is collected.
      await cdp.send('HeapProfiler.collectGarbage');
      pageMb.push(((await cdp.send('Runtime.getHeapUsage')) as { usedSize: number }).usedSize / 1e6);
      console.log(
        `run ${run + 1}: ${names.map((name) => `${name} ${results[name][run].toFixed(0)}${wholeResults[name][run] - results[name][run] >= 1 ? `/${wholeResults[name][run].toFixed(0)}` : ''} ms`).join(', ')}; host ${hostMb[run].toFixed(0)} MB resident, page heap ${pageMb[run].toFixed(0)} MB`,
      );
    }
    console.log(`\n${INVOICES} invoices (${INVOICES * 2} lines), ${PRODUCTS} products, ${CUSTOMERS} customers; median of ${RUNS}:`);
    for (const [name, list] of Object.entries(results)) {
      const ms = median(list);
      const whole = median(wholeResults[name]);
      const aggregate = aggregateOf(name);
      // Each round's time over the same round's aggregate, the median of those ratios.
      const ratio = (times: number[]) => median(times.map((t, run) => t / aggregate[run])).toFixed(1);
      const later = whole - ms >= 1 ? ` (whole list in at ${whole.toFixed(0)} ms, ${ratio(wholeResults[name])}×)` : '';
      console.log(`${name}: open to figures ${ms.toFixed(0)} ms; one SQL aggregate of its figures ${median(aggregate).toFixed(1)} ms; ${ratio(list)}× the aggregate${later}`);
    }
    const [first, last, most] = [hostMb[0], hostMb[RUNS - 1], Math.max(...hostMb)];
    console.log(
      `host resident over ${RUNS} rounds: ${hostMb.map((mb) => mb.toFixed(0)).join(' → ')} MB; ` +
        `last ${(last / first).toFixed(2)}× and highest ${(most / first).toFixed(2)}× the first round`,
    );
    console.log(`page heap after each round: ${pageMb.map((mb) => mb.toFixed(0)).join(' → ')} MB; highest ${Math.max(...pageMb).toFixed(0)} MB`);
  } finally {
    await s.close();
  }
}, 1_800_000); // eight rounds on a loaded machine outlast the configured ten minutes
