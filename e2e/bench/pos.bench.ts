// How fast the counter answers with 20,000 products loaded: from a scanned
// code's Enter to its line in the cart, and from F5 to the saved notice,
// measured inside the page. Prints the figures; asserts nothing.
import { test } from 'vitest';
import { openSession } from '../harness';
import { openTerminal, seedShop, type PageHelpers } from '../posShop';
import { sql, write } from '../workspace';
import { SELECT_PRODUCTS } from '../../ui/src/billing/counter/terminalData';

const PRODUCTS = 20_000;
const SCANS = 40;
const SAVES = 16;

interface Figures {
  median: number;
  p95: number;
  max: number;
}

function figures(samples: number[]): Figures {
  const sorted = samples.filter((t) => !Number.isNaN(t)).sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: at(0.5), p95: at(0.95), max: sorted[sorted.length - 1] };
}

/** Put into the page once the terminal is open. */
interface BenchHelpers extends PageHelpers {
  __cartRows(): number;
  __savedCount(): number;
  /** The moment `read` answers something else, after a change of the page; NaN after 5 s. */
  __whenChanged(read: () => number): Promise<number>;
  __missed: string[];
}

const ms = (f: Figures) => `median ${f.median.toFixed(1)} ms, p95 ${f.p95.toFixed(1)} ms, max ${f.max.toFixed(1)} ms`;

test('the counter with 20,000 products', async () => {
  const s = await openSession();
  try {
    await seedShop(s);
    await write(
      s,
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${PRODUCTS})
       INSERT INTO products (name, sku, barcode, category, unit, purchase_price, selling_price, mrp, stock, gst_rate, created_at)
       SELECT 'Product ' || printf('%05d', i), 'SKU-' || i, printf('89%011d', i), 'Category ' || (i % 40), 'PCS', 70, 100, 110, 1000, 18, datetime('now') FROM n`,
    );
    const loaded = Number((await sql(s, 'SELECT COUNT(*) AS n FROM products'))[0].n);
    await openTerminal(s);
    await s.page.evaluate(() => {
      const bench = window as unknown as BenchHelpers;
      bench.__missed = [];
      bench.__cartRows = () => document.querySelector('.pos-cart tbody')?.children.length ?? 0;
      bench.__savedCount = () => [...document.querySelectorAll('.toast-message')].filter((m) => m.textContent?.endsWith('saved successfully!')).length;
      bench.__whenChanged = (read) => {
        const before = read();
        return new Promise<number>((resolve) => {
          const observer = new MutationObserver(() => {
            if (read() === before) return;
            observer.disconnect();
            clearTimeout(timer);
            resolve(performance.now());
          });
          // A scan the page did not take (a key lost on a starved machine) counts as missed.
          const timer = setTimeout(() => {
            observer.disconnect();
            bench.__missed.push(bench.__notices.at(-1) ?? '');
            resolve(Number.NaN);
          }, 5_000);
          observer.observe(document.body, { childList: true, subtree: true });
        });
      };
    });

    // Codes spread over the whole catalogue, the look-up's worst case included.
    const codes = Array.from({ length: SCANS }, (_, k) => `89${String(Math.round(((k + 1) * PRODUCTS) / SCANS)).padStart(11, '0')}`);
    const scan = await s.page.evaluate(async (list) => {
      const helpers = window as unknown as BenchHelpers;
      const enterToLine: number[] = [];
      for (const code of list) {
        const line = helpers.__whenChanged(helpers.__cartRows);
        const enter = await helpers.__scanKeys(code);
        enterToLine.push((await line) - enter);
        await new Promise((resolve) => setTimeout(resolve, 150));
      }
      return enterToLine;
    }, codes);
    // The detector waits 35 ms after the Enter for a further line of a QR code.
    const afterHandOver = scan.map((t) => t - 35);

    // The first bill holds the scanned lines; each later one a single line.
    const save = await s.page.evaluate(async (count) => {
      const sleep = (t: number) => new Promise((resolve) => setTimeout(resolve, t));
      const press = (key: string) => window.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
      const helpers = window as unknown as BenchHelpers;
      const times: number[] = [];
      for (let k = 0; k < count; k++) {
        if (k > 0) {
          press('F2');
          await sleep(1500); // the new bill reloads the catalogue
          document.querySelector<HTMLInputElement>('[aria-label="Product search"]')?.focus();
          await helpers.__scanKeys(`89${String(k * 997 + 1).padStart(11, '0')}`);
          await sleep(300);
        }
        const saved = helpers.__whenChanged(helpers.__savedCount);
        const start = performance.now();
        press('F5');
        const done = await saved;
        times.push(done - start);
        await sleep(1500); // the save reloads the catalogue
      }
      return times;
    }, SAVES);

    // The next customer: save, F2 at once, and the first scan this long after the save.
    const afterSave = await s.page.evaluate(
      async ({ delays, rounds }) => {
        const helpers = window as unknown as BenchHelpers;
        const sleep = (t: number) => new Promise((resolve) => setTimeout(resolve, t));
        const press = (key: string) => window.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
        const lineAfterScan = async (code: string) => {
          const line = helpers.__whenChanged(helpers.__cartRows);
          const enter = await helpers.__scanKeys(code);
          return (await line) - enter;
        };
        const out: Record<number, number[]> = {};
        let k = 0;
        // Each round's bill is the line scanned after the last save.
        press('F2');
        await sleep(2000);
        document.querySelector<HTMLInputElement>('[aria-label="Product search"]')?.focus();
        await lineAfterScan('8900000000007');
        for (let round = 0; round < rounds; round++) {
          for (const delay of delays) {
            k += 1;
            await sleep(2000);
            const done = helpers.__whenChanged(helpers.__savedCount);
            press('F5');
            const savedAt = await done;
            press('F2');
            await sleep(Math.max(0, delay - (performance.now() - savedAt)));
            document.querySelector<HTMLInputElement>('[aria-label="Product search"]')?.focus();
            (out[delay] ??= []).push(await lineAfterScan(`89${String(k * 131 + 11).padStart(11, '0')}`));
            await sleep(300);
          }
        }
        return out;
      },
      { delays: [0, 300, 700, 1500], rounds: 4 },
    );

    const longest = await s.page.evaluate(async () => {
      let worst = 0;
      const observer = new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) worst = Math.max(worst, entry.duration);
      });
      observer.observe({ type: 'longtask', buffered: false });
      window.dispatchEvent(new Event('focus')); // the terminal reloads its catalogue
      await new Promise((resolve) => setTimeout(resolve, 4000));
      observer.disconnect();
      return worst;
    });
    // The read the counter itself sends for its catalogue.
    const reload = await s.page.evaluate(async (query) => {
      const bridge = (window as unknown as { __TARVENIX__: { invoke(cmd: string, args: unknown): Promise<unknown> } }).__TARVENIX__;
      const start = performance.now();
      await bridge.invoke('plugin:sql|select', { db: 'sqlite:tarvenix.db', query, values: [] });
      return performance.now() - start;
    }, SELECT_PRODUCTS);
    console.log(`\n${loaded} products; reading them all takes ${reload.toFixed(0)} ms, the longest task of the page while the terminal reloads them ${longest.toFixed(0)} ms`);
    console.log(`scanned code's Enter → line in the cart (${SCANS} scans): ${ms(figures(scan))}`);
    console.log(`  of which after the detector's 35 ms hand-over wait: ${ms(figures(afterHandOver))}`);
    console.log(`F5 → saved notice, the bill of the ${SCANS} scanned lines: ${save[0].toFixed(1)} ms`);
    console.log(`F5 → saved notice, ${save.length - 1} one-line bills: ${ms(figures(save.slice(1)))}`);
    for (const [delay, times] of Object.entries(afterSave)) {
      console.log(`save, F2 at once, scan ${delay} ms after the save → line in the cart: ${ms(figures(times))}`);
    }
    console.log(`  all of them: ${ms(figures(Object.values(afterSave).flat()))}`);
    const missed = await s.page.evaluate(() => (window as unknown as BenchHelpers).__missed);
    if (missed.length > 0) console.log(`${missed.length} scan(s) or save(s) not taken, left out: ${missed.join(' | ')}`);
  } finally {
    await s.close();
  }
});
