// The benchmarks' large shop: a kirana store of 20,000 products and 5,000
// customers that has sold about 455 bills a day, 09:00 to 21:00 India time,
// every day up to yesterday's close, for as many days as the invoices take
// (100,000: about seven months; a million: six years). So a month holds the
// same bills at every size, and a benchmark at two sizes compares the same
// month's work. The rows are as the program writes them: a bill's two lines
// make its subtotal and tax, its total is rounded to the rupee with the rest
// as round-off, a paid bill carries its paid amount, a credit bill its ledger
// entry, and some credit bills were settled or part paid days later; a
// customer's balance is their ledger's. Building a million takes minutes, so
// the database is kept in a cache folder under the shape and the day its
// timeline ends, and a later run of the same day starts from a copy of it.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, readdirSync, renameSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import type { Session } from '../harness';
import { freshDatabase, keepSignedIn, seedShop } from '../posShop';
import { dbFilePath, write } from '../workspace';

export interface ShopShape {
  invoices: number;
  products: number;
  customers: number;
}

/** Seconds between two bills within the shop's hours: 43,200 s a day make about 455 bills. */
const BILL_SPACING_S = 95;
const OPEN_S = 9 * 3600;
const HOURS_S = 12 * 3600;
const IST_S = 19_800;
const DAY_S = 86_400;
const USER = { name: 'Asha Mehta', role: 'Owner' };

const numbers = (n: number) => `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${n})`;

/** Today in India, as YYYY-MM-DD: the shop's timeline ends at the close of the day before. */
export const indiaDay = (now: Date): string => new Date(now.getTime() + IST_S * 1000).toISOString().slice(0, 10);

// A product's price, cost and rate from its id: prices 20 to 510 in steps of 10, cost 70 % of the price,
// GST 5, 12, 18 or 0 %; one in a hundred a service (delivery, repair) with no cost and no stock.
const price = (p: string) => `(20 + (${p}) % 50 * 10)`;
const rate = (p: string) => `(CASE (${p}) % 4 WHEN 0 THEN 5 WHEN 1 THEN 12 WHEN 2 THEN 18 ELSE 0 END)`;
const service = (p: string) => `((${p}) % 100 = 99)`;

// Bill i's customer and kind: two in five bills name a customer, one in three of those on credit (never a
// cancelled one); one in five is a bill without GST (a walk-in's, one in ten of those with ₹10 off); one in
// 97 is cancelled. A customer whose GSTIN is of Karnataka buys across the state line.
const named = (i: string) => `(${i}) % 5 < 2`;
const nonGst = (i: string) => `(${i}) % 10 IN (3, 8)`;
const cancelled = (i: string) => `(${i}) % 97 = 0`;
const credit = (i: string) => `(${named(i)} AND (${i}) % 3 = 0 AND NOT ${cancelled(i)})`;
const customerOf = (i: string, customers: number) => `(1 + (${i}) * 7919 % ${customers})`;
const gstinOf = (c: string) => `CASE WHEN ${c} % 50 = 0 THEN '29AAGCB7383J1Z4' WHEN ${c} % 10 = 0 THEN '27AAPFU0939F1ZV' ELSE '' END`;
const stateOf = (c: string) => `CASE WHEN ${c} % 50 = 0 THEN 'Karnataka' ELSE 'Maharashtra' END`;
// Its two lines: which products, how many of each.
const lineProducts = (i: string, products: number) => [`(1 + (${i}) * 31 % ${products})`, `(1 + ((${i}) * 17 + 5) % ${products})`];
const lineQuantities = (i: string) => [`(1 + (${i}) % 3)`, `(1 + (${i}) / 3 % 2)`];
const lineTax = (i: string, p: string, q: string) => `(CASE WHEN ${nonGst(i)} THEN 0 ELSE ${price(p)} * ${q} * ${rate(p)} / 100.0 END)`;

/** The statements that fill the shop whose last bill is just before `closeS` (Unix seconds of yesterday's 21:00 in India). */
function seedStatements(shape: ShopShape, closeS: number): string[] {
  const { invoices: n, products: np, customers: nc } = shape;
  // Bill i (1 to n, newest last) on the shop's clock of 43,200 seconds a day, counted back from the close.
  const shopS = `(${Math.floor((closeS + IST_S) / DAY_S + 1) * HOURS_S} - (${n} - i) * ${BILL_SPACING_S} - 1)`;
  const unixS = `((${shopS}) / ${HOURS_S} * ${DAY_S} + (${shopS}) % ${HOURS_S} + ${OPEN_S - IST_S})`;
  const c = customerOf('i', nc);
  const [a, b] = lineProducts('i', np);
  const [qa, qb] = lineQuantities('i');
  const days = Math.ceil((n * BILL_SPACING_S) / HOURS_S) + 1;
  const closeDay = new Date(closeS * 1000 + IST_S * 1000).toISOString().slice(0, 10);
  const instant = (text: string) => `strftime('%Y-%m-%dT%H:%M:%fZ', ${text})`;
  const expenses = (where: string, category: string, description: string, amount: string, mode: string) =>
    `${numbers(days)}, d AS (SELECT i, date('${closeDay}', '-' || (i - 1) || ' days') AS day FROM n)
     INSERT INTO expenses (category, description, amount, payment_mode, reference, expense_date, created_at)
     SELECT '${category}', ${description}, ${amount}, '${mode}', '', day, day || 'T07:30:00.000Z' FROM d WHERE ${where}`;
  // A payment `days` after the sale on the credit bills of `which` whose payment falls before the close, and the
  // bills updated as the payment writes them: paid in full (Paid), or in part.
  const settle = (which: string, days: number, amount: string, note: string, full = true) => {
    const bills = `payment_method = 'Credit' AND status = 'Unpaid' AND ${which} AND created_at < ${instant(`${closeS - days * DAY_S}, 'unixepoch'`)}`;
    const at = instant(`created_at, '+${days} days'`);
    return [
      `INSERT INTO udhar_ledger (customer_id, type, amount, notes, date, created_by, created_at)
       SELECT customer_id, 'PAYMENT', ${amount}, ${note}, ${at}, created_by, ${at} FROM invoices WHERE ${bills} ORDER BY id`,
      full ? `UPDATE invoices SET status = 'Paid', paid_amount = total WHERE ${bills}` : `UPDATE invoices SET paid_amount = ${amount} WHERE ${bills}`,
    ];
  };
  return [
    `${numbers(nc)} INSERT INTO customers (name, phone, gstin, state, balance, created_at)
     SELECT 'Customer ' || i, printf('98%08d', i), ${gstinOf('i')}, ${stateOf('i')}, 0, datetime('now') FROM n`,
    `${numbers(np)} INSERT INTO products (name, sku, barcode, hsn, category, unit, purchase_price, selling_price, mrp, stock, gst_rate, is_service, created_at)
     SELECT 'Product ' || printf('%05d', i), 'SKU-' || i, printf('89%011d', i), CASE WHEN ${service('i')} THEN '9983' ELSE '1701' END,
       'Category ' || (i % 40), 'PCS', CASE WHEN ${service('i')} THEN 0 ELSE ${price('i')} * 7 / 10.0 END, ${price('i')}, ${price('i')} + 10,
       CASE WHEN ${service('i')} THEN 0 ELSE i % 60 END, ${rate('i')}, ${service('i')}, datetime('now') FROM n`,
    // Each bill's amounts first; its total to the rupee and the round-off, paid as the counter writes it.
    `${numbers(n)}, bill AS (SELECT i, strftime('%Y-%m-%dT%H:%M:%S', ${unixS}, 'unixepoch') || printf('.%03dZ', i * 37 % 1000) AS created_at,
       ${price(a)} * ${qa} + ${price(b)} * ${qb} AS subtotal, CASE WHEN i % 20 = 3 THEN 10 ELSE 0 END AS discount,
       ROUND(${lineTax('i', a, qa)} + ${lineTax('i', b, qb)}, 2) AS tax FROM n)
     INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, discount, round_off, total, paid_amount, status,
       customer_name, customer_phone, customer_gstin, customer_state, created_by, created_at, payment_method, place_of_supply, is_interstate)
     SELECT printf('%s-%s-%07d', CASE WHEN ${nonGst('i')} THEN 'BIL' ELSE 'INV' END, strftime('%Y%m', created_at), i),
       CASE WHEN ${named('i')} THEN ${c} ELSE 0 END, CASE WHEN ${nonGst('i')} THEN 'NON_GST' ELSE 'GST' END, subtotal, tax, discount,
       ROUND(ROUND(subtotal - discount + tax) - (subtotal - discount + tax), 2), ROUND(subtotal - discount + tax),
       CASE WHEN ${credit('i')} THEN 0 ELSE ROUND(subtotal - discount + tax) END,
       CASE WHEN ${cancelled('i')} THEN 'Cancelled' WHEN ${credit('i')} THEN 'Unpaid' ELSE 'Paid' END,
       CASE WHEN ${named('i')} THEN 'Customer ' || ${c} ELSE '' END, CASE WHEN ${named('i')} THEN printf('98%08d', ${c}) ELSE '' END,
       CASE WHEN ${named('i')} THEN ${gstinOf(c)} ELSE '' END, CASE WHEN ${named('i')} THEN ${stateOf(c)} ELSE '' END, '${USER.name}', created_at,
       CASE WHEN ${credit('i')} THEN 'Credit' WHEN i % 3 = 0 THEN 'Cash' WHEN i % 3 = 1 THEN 'UPI' ELSE 'Card' END,
       CASE WHEN ${named('i')} AND ${c} % 50 = 0 THEN '29' ELSE '27' END, CASE WHEN ${named('i')} AND ${c} % 50 = 0 THEN 1 ELSE 0 END
     FROM bill`,
    // The two lines of each bill from the same formulas; one line in twenty was sold before its product's cost was entered (0).
    ...[0, 1].map(
      (second) => `INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, mrp, hsn, unit, tax_rate, tax_amount, total, cost_price)
     SELECT id, p, 'Product ' || printf('%05d', p), q, ${price('p')}, ${price('p')} + 10, CASE WHEN ${service('p')} THEN '9983' ELSE '1701' END, 'PCS',
       ${rate('p')}, ${lineTax('id', 'p', 'q')}, ${price('p')} * q + ${lineTax('id', 'p', 'q')},
       CASE WHEN ${service('p')} OR (${second} AND id % 10 = 7) THEN 0 ELSE ${price('p')} * 7 / 10.0 END
     FROM (SELECT id, ${lineProducts('id', np)[second]} AS p, ${lineQuantities('id')[second]} AS q FROM invoices) ORDER BY id`,
    ),
    // Credit given at the sale. Half the credit bills were settled three days later from the bill register
    // ("Mark as Paid"), most of the rest after a month; one in seven of those part paid at the customer's account
    // the day after and the rest paid two months on; one credit bill in fifty never paid.
    `INSERT INTO udhar_ledger (customer_id, type, amount, notes, date, created_by, created_at)
     SELECT customer_id, 'CREDIT', total, 'Bill #' || invoice_number, created_at, created_by, created_at FROM invoices WHERE payment_method = 'Credit' ORDER BY id`,
    ...settle('id % 2 = 0', 3, 'total', "'Payment for Bill #' || invoice_number"),
    ...settle('id % 2 = 1 AND id % 7 = 1', 1, 'ROUND(total / 2)', "'Cash received'", false),
    ...settle('id % 2 = 1 AND id % 7 = 1 AND id % 50 != 1', 60, 'total - paid_amount', "'Remaining balance payment for Bill #' || invoice_number"),
    ...settle('id % 2 = 1 AND id % 7 != 1 AND id % 50 != 1', 30, 'total', "'Payment for Bill #' || invoice_number"),
    `UPDATE customers SET balance = b.balance FROM (SELECT customer_id, ROUND(SUM(CASE type WHEN 'CREDIT' THEN amount ELSE -amount END), 2) AS balance
     FROM udhar_ledger GROUP BY customer_id) b WHERE b.customer_id = customers.id`,
    // Tea and snacks every day, a supplier paid every week, rent and salaries on the first, electricity on the tenth.
    expenses('1', 'Tea & Snacks', "'Staff tea'", '150 + i % 5 * 10', 'Cash'),
    expenses('i % 7 = 2', 'Vendor Payment', "'Payment to Sharma Traders'", '5000 + i % 3 * 1000', 'Bank Transfer'),
    expenses("strftime('%d', day) = '01'", 'Rent', "'Shop rent'", '25000', 'Bank Transfer'),
    expenses("strftime('%d', day) = '01'", 'Salary', "'Staff salaries'", '40000', 'Bank Transfer'),
    expenses("strftime('%d', day) = '10'", 'Electricity', "'MSEB bill'", '3000 + i % 4 * 200', 'UPI'),
  ];
}

/** The Unix second of yesterday's 21:00 in India, at `now`. */
function closeOfYesterday(now: Date): number {
  const today = Date.parse(`${indiaDay(now)}T00:00:00Z`) / 1000 - IST_S;
  return today - DAY_S + OPEN_S + HOURS_S;
}

/** The key of a shop's cached database: its shape, the day its timeline ends, and the statements that build it. */
function cacheKey(shape: ShopShape, day: string): string {
  const text = JSON.stringify({ shape, statements: seedStatements(shape, 0) });
  return `shop-${shape.invoices}-${day}-${createHash('sha256').update(text).digest('hex').slice(0, 12)}.db`;
}

const cacheFolder = () => process.env.TARVENIX_BENCH_CACHE ?? join(tmpdir(), 'tarvenix-bench-cache');

/**
 * Opens the page on the large shop of `shape`, signed in as its owner: a copy
 * of the cached database when there is one for today, else filled anew and
 * then kept in the cache (older days' copies of the same size are removed).
 * Says which it did.
 */
export async function openBenchShop(s: Session, shape: ShopShape, now = new Date()): Promise<'cached' | 'seeded'> {
  const day = indiaDay(now);
  const folder = cacheFolder();
  const cached = join(folder, cacheKey(shape, day));
  const live = dbFilePath(s);
  if (existsSync(cached)) {
    mkdirSync(dirname(live), { recursive: true });
    copyFileSync(cached, live);
    await freshDatabase(s);
    await keepSignedIn(s, USER);
    return 'cached';
  }
  await seedShop(s, USER);
  for (const statement of seedStatements(shape, closeOfYesterday(now))) await write(s, statement);
  mkdirSync(folder, { recursive: true });
  for (const old of readdirSync(folder)) if (old.startsWith(`shop-${shape.invoices}-`)) rmSync(join(folder, old), { force: true });
  const partial = `${cached}.partial`;
  rmSync(partial, { force: true });
  execFileSync('sqlite3', [live, `VACUUM INTO '${partial.replaceAll("'", "''")}'`]);
  renameSync(partial, cached);
  return 'seeded';
}
