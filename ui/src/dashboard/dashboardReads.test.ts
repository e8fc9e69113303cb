// The start screen's reads against the whole tables they replace: on randomly
// filled small shops and moments, the cards, the insights, the newest
// documents and each chart period built from the screen's own reads equal
// those built from every row. Both run on the business database in memory.
// Beside the shop's own products stand a few with the values old files hold
// (texts, empty values, fractions, equal stock, blobs, and numbers the page
// cannot read as stored: infinities and integers beyond 2^53), which the
// page's rule decides. The month's card figures are summed by the database for
// the bills the counter writes and added by the page for the others; in some
// shops every bill is the counter's, and the others are not read at all.
// Every statement sent is one the dashboard lists for the network guard.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openMemoryDb, type MemoryDb } from '../shell/testing/memoryDb';
import { clearShop, fillRandomShop, random, type Random } from '../shell/testing/randomShop';
import { DASHBOARD_STATEMENTS, loadDashboard, loadDashboardRows, loadTrend, OTHER_SALES_SQL } from './dashboardData';
import { buildSalesTrend, computeDashboard, computeDashboardFromReads, OPENING_TREND, TREND_PERIODS } from './dashboardStats';

const STOCKS = [0, 3, 3, 12, 4.5, null, '', 'x', '7', -2, 1e300, -1e300, new Uint8Array([55])];
const ALERTS = [null, 5, '', 'many', 2.5, 0, 3, Infinity, 1e300];
const REORDER_LEVELS = [null, 10, 3, 'lots', 0.5];
const SERVICE_MARKS = [0, 0, 1, null, '', 'yes', 0.5];

async function addOddProducts(db: MemoryDb, r: Random): Promise<void> {
  for (let id = 101; id <= 100 + 4 + r.int(8); id++) {
    await db.execute(
      'INSERT INTO products (id, name, purchase_price, selling_price, stock, low_stock_alert, reorder_level, is_service) VALUES (?, ?, 10, 20, ?, ?, ?, ?)',
      [id, `Old product ${id}`, r.pick(STOCKS), r.pick(ALERTS), r.pick(REORDER_LEVELS), r.pick(SERVICE_MARKS)],
    );
  }
  // Compared exactly here, the first is above its line; as the page reads them, both are at it.
  db.run(`INSERT INTO products (id, name, purchase_price, selling_price, stock, low_stock_alert) VALUES
    (98, 'Huge', 1, 1, 9007199254740993, 9007199254740992), (99, 'Huger', 1, 1, 9007199254740992, 9007199254740993);`);
}

// Every sale as the counter writes it: a UTC instant in milliseconds and whole paise.
const AS_THE_COUNTER = "UPDATE invoices SET created_at = COALESCE(strftime('%Y-%m-%dT%H:%M:%fZ', created_at), ?), total = ROUND(total, 2)";

describe('the dashboard read by its ranges shows what it shows read whole', () => {
  let db: MemoryDb;
  beforeAll(async () => {
    db = await openMemoryDb();
  });
  afterAll(() => db.close());
  const sent = new Set<string>();
  const read = (query: string, values?: unknown[]) => {
    sent.add(query);
    return db.select<Record<string, unknown>>(query, values);
  };

  it.each([2000, 2001, 2002, 2003, 2004, 2005])('shop %i', async (seed) => {
    clearShop(db);
    const r = random(seed);
    const base = new Date(r.pick(['2026-04-01T00:10:00+05:30', '2026-03-31T23:50:00+05:30', '2026-03-16T18:45:00Z', '2026-05-02T06:00:00+05:30']));
    await fillRandomShop(db, r, base);
    await addOddProducts(db, r);
    // Now and then a bill of a fraction of a paisa, as an import may write: the page then adds up the month itself.
    if (seed % 3 === 0) {
      await db.execute("INSERT INTO invoices (invoice_number, type, subtotal, tax_total, total, status, created_at) VALUES ('IMP-1', 'GST', 1, 0, 33.335, 'Unpaid', ?)", [base.toISOString()]);
    }
    const counterOnly = seed % 3 === 1;
    if (counterOnly) await db.execute(AS_THE_COUNTER, [base.toISOString()]);
    const whole = await loadDashboardRows(read);
    sent.clear();
    for (const now of [base, new Date(base.getTime() + 86_400_000 * (r.int(20) - 10) + r.int(86_400_000))]) {
      const { storeName, reads, trend } = await loadDashboard(now, read);
      expect(storeName).toBe(whole.storeName);
      expect(computeDashboardFromReads(reads, now)).toEqual(computeDashboard(whole.rows, now));
      expect(trend).toEqual(buildSalesTrend(whole.rows.invoices, OPENING_TREND, now));
      for (const { code } of TREND_PERIODS) {
        expect(await loadTrend(code, now, read), code).toEqual(buildSalesTrend(whole.rows.invoices, code, now));
      }
    }
    expect([...sent].filter((sql) => !DASHBOARD_STATEMENTS.includes(sql))).toEqual([]);
    expect(sent.has(OTHER_SALES_SQL)).toBe(!counterOnly);
    // The month's rows, not the history's.
    const { reads } = await loadDashboard(base, read);
    expect(reads.sales.rows.length).toBeLessThan(whole.rows.invoices.length);
    // Of the catalogue, five rows and the odd ones.
    expect(reads.lowestPlain.length + reads.oddProducts.length).toBeLessThan(whole.rows.products.length);
  });
});
