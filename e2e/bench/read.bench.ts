// How fast the page reads a whole table through the SQL plug-in, against the
// command-line tool reading the same rows from the same file in the same run,
// and the longest task the read puts on the page's main thread. Prints the
// figures; asserts nothing.
import { execFileSync } from 'node:child_process';
import { test } from 'vitest';
import { openSession } from '../harness';
import { seedShop } from '../posShop';
import { dbFilePath, write } from '../workspace';

const SIZES = (process.env.TARVENIX_BENCH_SIZES ?? '2000,20000,100000').split(',').map(Number);
const RUNS = 5;
const QUERY = 'SELECT * FROM products ORDER BY name';

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function cliMs(file: string): number {
  const times: number[] = [];
  for (let k = 0; k < RUNS; k++) {
    const start = performance.now();
    execFileSync('sqlite3', ['-json', file, QUERY], { maxBuffer: 1 << 30 });
    times.push(performance.now() - start);
  }
  return median(times);
}

test('reading all products through the SQL plug-in', async () => {
  const s = await openSession();
  try {
    await seedShop(s);
    await s.page.goto(s.harness.url + '/');
    let have = 0;
    for (const size of SIZES) {
      await write(
        s,
        `WITH RECURSIVE n(i) AS (SELECT ${have + 1} UNION ALL SELECT i + 1 FROM n WHERE i < ${size})
         INSERT INTO products (name, sku, barcode, category, unit, purchase_price, selling_price, mrp, stock, gst_rate, created_at)
         SELECT 'Product ' || printf('%06d', i), 'SKU-' || i, printf('89%011d', i), 'Category ' || (i % 40), 'PCS', 70.5, 100, 110, 1000, 18, datetime('now') FROM n`,
      );
      have = size;
      const page = await s.page.evaluate(
        async ({ query, runs }) => {
          const bridge = (window as unknown as { __TARVENIX__: { invoke(cmd: string, args: unknown): Promise<unknown[]> } }).__TARVENIX__;
          // The longest time the page could not run a 5 ms timer.
          let longest = 0;
          let tick = performance.now();
          const beat = setInterval(() => {
            const at = performance.now();
            longest = Math.max(longest, at - tick - 5);
            tick = at;
          }, 5);
          const times: number[] = [];
          let rows = 0;
          for (let k = 0; k < runs; k++) {
            const start = performance.now();
            rows = (await bridge.invoke('plugin:sql|select', { db: 'sqlite:tarvenix.db', query, values: [] })).length;
            times.push(performance.now() - start);
            await new Promise((resolve) => setTimeout(resolve, 100));
          }
          clearInterval(beat);
          times.sort((a, b) => a - b);
          return { ms: times[Math.floor(times.length / 2)], rows, longest };
        },
        { query: QUERY, runs: RUNS },
      );
      const cli = cliMs(dbFilePath(s));
      console.log(
        `${String(page.rows).padStart(7)} rows: plug-in ${page.ms.toFixed(0)} ms, sqlite3 -json ${cli.toFixed(0)} ms ` +
          `(${(page.ms / cli).toFixed(2)}×), longest the page was held ${page.longest.toFixed(0)} ms`,
      );
    }
  } finally {
    await s.close();
  }
});
