// The stock tab's opening against its whole list: the engine's figures are
// the page's own figures of the whole list (or are left to it), and the
// opening's rows are the whole list's first rows. Awkward shops are run on
// the engine in memory and on Debian's, which the program uses.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { PAGE_SIZES } from '../shell/Pagination';
import { SCHEMA_SQL } from '../shell/schema';
import { openMemoryDb, type MemoryDb } from '../shell/testing/memoryDb';
import { random, type Random } from '../shell/testing/randomShop';
import type { ReportRow } from './recordFilters';
import { OPENING_ROWS, STOCK_FIGURES_SQL, STOCK_OPENING_SQL, loadReportOpening, loadReportRows } from './reportData';
import { stockSummaryOf, summarizeStock } from './summaries';

const dir = mkdtempSync(join(tmpdir(), 'stock-opening-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

/** The rows of `sql` on Debian's engine over the products `inserts` write. */
function debianRows(inserts: string, sql: string): ReportRow[] {
  const file = join(dir, `shop-${Math.random().toString(36).slice(2)}.db`);
  execFileSync('sqlite3', [file], { input: `${SCHEMA_SQL}\n${inserts}` });
  const rows = JSON.parse(execFileSync('sqlite3', ['-json', file, sql], { encoding: 'utf8' }) || '[]') as ReportRow[];
  rmSync(file);
  return rows;
}

const SUMS = ['purchase', 'purchase_size', 'selling', 'selling_size'];

/** The figures row as Debian's engine sums them: its sums as quote() writes them, which reads back exactly. */
function debianFigures(inserts: string): ReportRow {
  const [row] = debianRows(inserts, `SELECT *, ${SUMS.map((sum) => `quote(${sum}) AS ${sum}_text`).join(', ')} FROM (${STOCK_FIGURES_SQL})`);
  for (const sum of SUMS) row[sum] = Number(row[`${sum}_text`]);
  return row;
}

// Text is quoted, but for a blob's literal (x'…').
const sqlValue = (v: unknown): string => (v === null ? 'NULL' : typeof v === 'string' && !/^x'/.test(v) ? `'${v}'` : String(v));

function productInserts(products: readonly ReportRow[]): string {
  const columns = ['id', 'name', 'stock', 'purchase_price', 'selling_price', 'is_service', 'low_stock_alert', 'reorder_level'];
  const values = products.map((p) => `(${columns.map((c) => sqlValue(p[c] ?? (c === 'name' ? `Item ${String(p.id)}` : null))).join(', ')})`);
  return `INSERT INTO products (${columns.join(', ')}) VALUES ${values.join(', ')};`;
}

// Fractional, negative, empty and repeated values: many products share a kind and a stock.
const STOCKS = [0, 0, 3, 3, 12, -2, -0.5, 0.125, 2.5, 0.333, 1.001, 7.75, null, 1000, 10, 11];
const PRICES = [0, 0.01, 0.05, 0.1, 0.2, 0.3, 19.99, 33.33, 999.99, -5, -0.01, 12.5, 250];

function awkwardProduct(r: Random, id: number): ReportRow {
  return {
    id,
    name: `Item ${id}`,
    stock: r.pick(STOCKS),
    purchase_price: r.pick(PRICES),
    selling_price: r.pick(PRICES),
    is_service: r.pick([0, 0, 0, 1, null]),
    low_stock_alert: r.pick([null, 5, 0, 2.5, 12]),
    reorder_level: r.pick([null, 3, 20]),
  };
}

/** A shop of `count` products in an order of ids other than their own, so the engine's order is not the insert order. */
function awkwardShop(r: Random, count: number): ReportRow[] {
  const ids = Array.from({ length: count }, (_, i) => i + 1).sort(() => r.next() - 0.5);
  return ids.map((id) => awkwardProduct(r, id));
}

let db: MemoryDb;
const read = (query: string, values?: unknown[]) => db.select<ReportRow>(query, values);
beforeAll(async () => {
  db = await openMemoryDb();
});
afterEach(() => db.run('DELETE FROM products;'));

async function fill(products: readonly ReportRow[]): Promise<string> {
  const inserts = products.length > 0 ? productInserts(products) : '';
  db.run(inserts);
  return inserts;
}

describe('the stock opening on awkward shops', () => {
  it('holds the first rows of the whole list, at least a page of every size, and counts all of it', async () => {
    expect(OPENING_ROWS).toBeGreaterThanOrEqual(Math.max(...PAGE_SIZES, 20));
    const r = random(11);
    for (const count of [0, 7, 350]) {
      const inserts = await fill(awkwardShop(r, count));
      const opening = await loadReportOpening('STOCK', read);
      const whole = await loadReportRows('STOCK', read);
      if (count === 0) {
        expect(opening).toBeNull();
        expect(debianRows(inserts, STOCK_OPENING_SQL)).toEqual([]);
        continue;
      }
      expect(opening!.rows).toEqual(whole.rows.slice(0, OPENING_ROWS));
      expect(opening!.listedCount).toBe(whole.rows.length);
      const ids = (rows: readonly ReportRow[]) => rows.map((row) => row.id);
      expect(ids(debianRows(inserts, STOCK_OPENING_SQL))).toEqual(ids(whole.rows.slice(0, OPENING_ROWS)));
      db.run('DELETE FROM products;');
    }
  });

  it("gives the figures the page sums from the whole list, or none, on both engines", async () => {
    const r = random(42);
    let given = 0;
    const shops = 24;
    for (let shop = 0; shop < shops; shop++) {
      // Some shops keep to whole stock counts and prices in paise, as most do.
      const plain = shop % 3 === 0;
      const products = awkwardShop(r, plain ? 2500 : 40 + r.int(400)).map((p) =>
        plain ? { ...p, stock: Math.trunc(Number(p.stock ?? 0)), purchase_price: Math.round(Number(p.purchase_price ?? 0) * 100) / 100 } : p,
      );
      const inserts = await fill(products);
      const opening = (await loadReportOpening('STOCK', read))!;
      const whole = await loadReportRows('STOCK', read);
      const page = summarizeStock(whole.rows);
      for (const figures of [opening.opening!, debianFigures(inserts)]) {
        const summary = stockSummaryOf(figures);
        if (plain) expect(summary).not.toBeNull();
        if (summary) {
          given++;
          expect(summary).toEqual(page);
        }
      }
      db.run('DELETE FROM products;');
    }
    expect(given).toBeGreaterThan(shops);
  });
});

describe('the stock figures the engine leaves to the page', () => {
  const plainShop: ReportRow[] = [
    { id: 1, stock: 3, purchase_price: 19.99, selling_price: 25 },
    { id: 2, stock: 2.5, purchase_price: 0.1, selling_price: 0.3 },
    { id: 3, stock: -1, purchase_price: 12.5, selling_price: 15, low_stock_alert: 0 },
    { id: 4, stock: 4, purchase_price: 100, selling_price: 150, is_service: 1 },
  ];

  it('gives a plain shop its figures', async () => {
    await fill(plainShop);
    const opening = (await loadReportOpening('STOCK', read))!;
    expect(stockSummaryOf(opening.opening!)).toEqual({ inventoryValue: 47.72, sellingValue: 60.75, lowStockItems: 2, outOfStock: 1, totalProducts: 4 });
  });

  it.each<[string, ReportRow]>([
    ['a stock that is text', { stock: '12abc' }],
    ['a price that is text', { purchase_price: 'n/a' }],
    ['a service mark that is text', { is_service: 'yes' }],
    ['an alert that is text', { low_stock_alert: 'few' }],
    ['a reorder level that is a blob', { reorder_level: "x'00'" }],
    ['a stock no double holds exactly', { stock: '9007199254740993' }],
    ['a purchase value of a half paisa', { stock: 0.5, purchase_price: 0.01 }],
    ['a selling value of a half paisa below zero', { stock: -0.5, selling_price: 0.03 }],
  ])('leaves them to the page for %s', async (_, odd) => {
    await fill([...plainShop, { id: 9, stock: 1, purchase_price: 1, selling_price: 1, ...odd }]);
    const opening = (await loadReportOpening('STOCK', read))!;
    expect(stockSummaryOf(opening.opening!)).toBeNull();
  });
});

describe('stockSummaryOf', () => {
  const figures = (purchase: unknown, size = Math.abs(Number(purchase)), goods = 1): ReportRow => ({
    n: goods, odd: 0, goods, purchase, purchase_size: size, selling: 0, selling_size: 0, low: 0, out_of_stock: 0,
  });
  it.each([
    [0.01499, 0.01],
    [0.01501, 0.02],
    [-0.01501, -0.02],
    [-0.01499, -0.01],
    [0.004, 0],
    [-0.004, 0],
    [12345678.91, 12345678.91],
    [652172.4500000001, 652172.45],
  ])('rounds the sum %d to %d', (sum, rupees) => {
    expect(stockSummaryOf(figures(sum))?.inventoryValue).toBe(rupees);
  });

  it.each([
    ['a half paisa', figures(0.015)],
    ['a sum near a half paisa over many large values', figures(10000.01499, 3e9, 20_000)],
    ['a sum the host could not send', figures(null, 0)],
    ['a sum of no number', figures(Infinity)],
  ])('gives none for %s', (_, row) => {
    expect(stockSummaryOf(row)).toBeNull();
  });
});
