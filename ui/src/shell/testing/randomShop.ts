// Test support: small shops filled at random from a seed, for the tests that
// compare a screen's reads over a period with the whole tables.
import type { MemoryDb } from './memoryDb';

/** A small seeded generator (mulberry32): the same seed fills the same shop. */
export function random(seed: number) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n: number) => Math.floor(next() * n);
  return { next, int, pick: <T>(list: readonly T[]): T => list[int(list.length)] };
}
export type Random = ReturnType<typeof random>;

const pad = (n: number, width = 2) => String(n).padStart(width, '0');

/**
 * A stored date in one of the shapes found in shop files: the counter's UTC
 * time, a time with India's offset, a local time without offset (with T or a
 * space), a bare date, and the odd empty, missing or unreadable value. Times
 * gather near midnight, where a UTC date and the local day differ.
 */
function storedDate(r: Random, base: Date): string | null {
  const minutes = r.int(80) * 24 * 60 + (r.next() < 0.4 ? 18 * 60 + 20 + r.int(20) : r.int(24 * 60));
  const at = new Date(base.getTime() - 40 * 86_400_000 + minutes * 60_000);
  const utc = at.toISOString();
  const local = new Date(at.getTime() + 330 * 60_000).toISOString().slice(0, 19);
  const shape = r.int(20);
  if (shape < 8) return utc;
  if (shape < 10) return `${local}+05:30`;
  if (shape < 12) return local;
  if (shape < 14) return local.replace('T', ' ');
  if (shape < 16) return local.slice(0, 10);
  if (shape < 17) return utc.slice(0, 10);
  if (shape === 17) return '';
  if (shape === 18) return null;
  return r.pick(['n/a', ' 2026-03-05', '05/03/2026', '2026-3-5']);
}

const GSTINS = ['27AAPFU0939F1ZV', '29AAGCB7383J1Z4', '27AAPFU0939F1ZX', 'BADGSTIN', '', null];
const STATUSES = ['Paid', 'Paid', 'Paid', 'Unpaid', 'Cancelled', 'Partial', null];
const TYPES = ['GST', 'GST', 'GST', 'NON_GST', 'ESTIMATE'];

/** A small shop filled at random about `base`: customers, products, bills with their lines, expenses and credit-ledger entries. */
export async function fillRandomShop(db: MemoryDb, r: Random, base: Date): Promise<void> {
  for (let id = 1; id <= 8; id++) {
    await db.execute('INSERT INTO customers (id, name, phone, gstin, state, balance) VALUES (?, ?, ?, ?, ?, ?)', [
      id, `Customer ${id}`, `98${id}`, r.pick(GSTINS), r.pick(['Maharashtra', 'Karnataka', '']), r.pick([0, 250.5, -40, 0.001]),
    ]);
  }
  for (let id = 1; id <= 10; id++) {
    await db.execute(
      'INSERT INTO products (id, name, hsn, category, purchase_price, selling_price, stock, gst_rate, is_service, low_stock_alert) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)',
      [id, `Product ${id}`, r.pick(['1701', '', '9983', null]), r.pick(['Grains', 'Services']), 10 + r.int(90), 20 + r.int(200), r.int(30) - 3, r.pick([0, 5, 12, 18]), r.int(5) === 0 ? 1 : 0, r.pick([5, null])],
    );
  }
  const invoices = 60 + r.int(60);
  for (let id = 1; id <= invoices; id++) {
    const type = r.pick(TYPES);
    const subtotal = Math.round(r.next() * 3_000_000) / 100;
    const discount = r.int(4) === 0 ? Math.round(r.next() * 5000) / 100 : 0;
    const tax = type === 'GST' ? Math.round((subtotal - discount) * r.pick([5, 12, 18])) / 100 : 0;
    const total = Math.round((subtotal - discount + tax) * 100) / 100;
    const status = r.pick(STATUSES);
    // Equal times now and then, so the order of equal dates is compared too.
    const createdAt = id > 1 && r.int(8) === 0 ? db.rows<{ c: string | null }>('SELECT created_at AS c FROM invoices WHERE id = ?', [id - 1])[0].c : storedDate(r, base);
    await db.execute(
      'INSERT INTO invoices (id, invoice_number, customer_id, type, subtotal, tax_total, discount, total, paid_amount, status, created_by, created_at, customer_name, customer_gstin, customer_state, place_of_supply, is_interstate, payment_method) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)',
      [
        id, `INV-202603${pad(id, 4)}`, r.int(9), type, subtotal, tax, discount, total, status === 'Paid' ? total : Math.round(r.next() * total) / 100, status,
        'Asha', createdAt, r.pick(['', null, `Buyer ${id}`]), r.pick(GSTINS), r.pick(['Maharashtra', 'Karnataka', null]), r.pick(['27', '29', '', null]),
        r.int(2), r.pick(['Cash', 'Credit', 'UPI', '', null]),
      ],
    );
    for (let line = 0; line < 1 + r.int(3); line++) {
      await db.execute(
        'INSERT INTO invoice_items (invoice_id, product_id, name, hsn, unit, quantity, price, cost_price, discount, tax_rate, tax_amount, total) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)',
        [id, 1 + r.int(12), `Line ${line}`, r.pick(['1701', '', '9983', '999799']), r.pick(['PCS', 'KGS']), 1 + r.int(4), 10 + r.int(500), r.pick([0, 7.5, 33.33]), 0, r.pick([0, 5, 12, 18]), Math.round(r.next() * 5000) / 100, 10 + r.int(600)],
      );
    }
  }
  for (let id = 1; id <= 30; id++) {
    await db.execute('INSERT INTO expenses (category, description, amount, payment_mode, reference, expense_date, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)', [
      r.pick(['Rent', 'Vendor Payment', 'Salary', '']), `Expense ${id}`, Math.round(r.next() * 500_000) / 100, r.pick(['Cash', 'UPI']), r.pick(['', `R-${id}`]),
      r.int(3) === 0 ? '' : storedDate(r, base), storedDate(r, base),
    ]);
  }
  await fillRandomLedger(db, r, base, 60 + r.int(60), invoices);
}

// Entries of each kind with the note that kind is written with. Now and then the words are spaced or
// cased otherwise, or carry a tab or a non-breaking space.
const ENTRIES = [
  ['PAYMENT', 'Payment for Bill #'], ['PAYMENT', 'Invoice '], ['CREDIT', 'Marked Unpaid: Bill #'], ['CREDIT', 'Marked Unpaid (Reversal): Bill #'],
  ['REFUND', 'Cash refund for Cancelled Bill #'], ['PAYMENT_REVERSAL', 'Payment for Bill #'], ['PAYMENT', ''], ['SALE_CANCEL', 'Opening balance'],
  ['VOID', 'Payment for Bill #'], ['CREDIT', 'marked unpaid:bill '], ['PAYMENT', 'PAYMENT  for BILL ##'], ['CREDIT', 'Credit for Bill #'],
  ['CREDIT', 'Marked Unpaid: Bill ##'],
] as const;
const SPACES = [' ', ' ', ' ', '  ', '\t', '\u00a0'];

/**
 * `count` credit-ledger entries about the bills numbered 1 to `bills`, of any
 * date: a third of them about the first six, so one bill gathers payments,
 * reversals and re-marks before and in a period.
 */
export async function fillRandomLedger(db: MemoryDb, r: Random, base: Date, count: number, bills: number): Promise<void> {
  for (let id = 1; id <= count; id++) {
    const bill = `INV-202603${pad(1 + (r.int(3) === 0 ? r.int(Math.min(6, bills)) : r.int(bills)), 4)}`;
    const [type, note] = r.pick(ENTRIES);
    const written = note === 'Invoice ' ? `Invoice ${bill} marked Paid` : note.endsWith('#') || note.endsWith(' ') ? `${note}${bill}` : note;
    const notes = r.int(8) === 0 ? written.replace(' ', r.pick(SPACES)) : written;
    await db.execute('INSERT INTO udhar_ledger (customer_id, type, amount, notes, date) VALUES (?, ?, ?, ?, ?)', [
      1 + r.int(8), type, r.pick([100, 236.5, 75, -50, 0]), r.int(10) === 0 ? `${r.pick(SPACES)} ${notes}` : notes, storedDate(r, base) ?? '2026-03-01',
    ]);
  }
}

export function clearShop(db: MemoryDb): void {
  db.run('DELETE FROM invoice_items; DELETE FROM invoices; DELETE FROM expenses; DELETE FROM udhar_ledger; DELETE FROM customers; DELETE FROM products;');
}

/**
 * A counter's UTC instant in milliseconds about `base`, within 40 days
 * either side; times gather near India's midnight, where the UTC date and the
 * local day differ, and at the turn of a month.
 */
function counterTime(r: Random, base: Date): string {
  const day = new Date(base.getTime() + (r.int(80) - 40) * 86_400_000);
  if (r.int(6) === 0) day.setUTCDate(1);
  const midnight = Date.UTC(day.getUTCFullYear(), day.getUTCMonth(), day.getUTCDate()) - 330 * 60_000;
  const ms = r.next() < 0.5 ? r.int(40) * 60_000 - 20 * 60_000 + r.int(1000) : r.int(86_400_000);
  return new Date(midnight + ms).toISOString();
}

/** An amount in whole paise, now and then 0 or below it. */
const paiseAmount = (r: Random, most: number): number => (r.int(12) === 0 ? r.pick([0, -25.5]) : Math.round(r.next() * most * 100) / 100);

/**
 * A shop as the program writes it, filled at random about `base`: bills at
 * the counter's UTC instants with amounts in whole paise (part paid, overpaid,
 * cancelled, estimates, within and across the state by code, by name or only
 * by the stored flag), their lines with and without a cost of their own,
 * expenses dated YYYY-MM-DD (vendor payments, categories that share a sum or
 * a name), credit given on the credit bills and the ledger's payments, part
 * of them taken back or moving no cash. Every figure of a period of it can be summed by the engine (a
 * line's cost times a loose quantity stays in whole paise, so no cost sum
 * lies on a half paisa).
 */
export async function fillPlainShop(db: MemoryDb, r: Random, base: Date): Promise<void> {
  for (let id = 1; id <= 8; id++) {
    await db.execute('INSERT INTO customers (id, name, phone, gstin, state, balance) VALUES (?, ?, ?, ?, ?, ?)', [
      id, `Customer ${id}`, `98${id}`, r.pick(GSTINS), r.pick(['Maharashtra', 'Karnataka', '']), r.pick([0, 250.5, -40]),
    ]);
  }
  for (let id = 1; id <= 10; id++) {
    await db.execute('INSERT INTO products (id, name, purchase_price, selling_price, stock, gst_rate) VALUES (?, ?, ?, ?, ?, ?)', [
      id, `Product ${id}`, r.pick([0, 12.5, 70, 33.34]), 100, r.int(30), r.pick([0, 5, 18]),
    ]);
  }
  const invoices = 80 + r.int(60);
  const named: string[] = [];
  for (let id = 1; id <= invoices; id++) {
    const type = r.pick(TYPES);
    const subtotal = paiseAmount(r, 30_000);
    const discount = r.int(4) === 0 ? paiseAmount(r, 50) : r.pick([0, null]);
    const tax = type === 'GST' ? r.pick([Math.round(subtotal * 18) / 100, 0.01, 0.05, 0]) : 0;
    const total = Math.round((subtotal - (discount ?? 0) + tax) * 100) / 100;
    const status = r.pick(['Paid', 'Paid', 'Unpaid', 'Unpaid', 'Cancelled']);
    const paid = status === 'Paid' ? r.pick([total, 0]) : r.pick([0, Math.round(total * 50) / 100, total + 10, -5, null]);
    const method = r.pick(['Cash', 'Credit', 'UPI', 'Card']);
    await db.execute(
      'INSERT INTO invoices (id, invoice_number, customer_id, type, subtotal, tax_total, discount, total, paid_amount, status, created_by, created_at, customer_name, customer_gstin, customer_state, place_of_supply, is_interstate, payment_method) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)',
      [
        id, `INV-202603${pad(id, 4)}`, r.int(9), type, subtotal, tax, discount, total, paid, status, 'Asha', counterTime(r, base),
        r.pick(['', `Buyer ${id}`]), r.pick(GSTINS), r.pick(['Maharashtra', 'Karnataka']), r.pick(['27', '27', '29', 'Karnataka', '07']), r.int(2),
        method,
      ],
    );
    if (status !== 'Cancelled') named.push(`INV-202603${pad(id, 4)}`);
    if (method === 'Credit') await plainEntry(db, 'CREDIT', total, `Bill #INV-202603${pad(id, 4)}`, counterTime(r, base));
    for (let line = 0; line < r.int(4); line++) {
      await db.execute(
        'INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, cost_price, tax_rate, tax_amount, total) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)',
        [id, 1 + r.int(12), `Line ${line}`, r.pick([1, 2, 0.5, 0]), 50, r.pick([0, 0, 7.5, 33.34, -2, null]), 18, 9, 59],
      );
    }
  }
  for (let id = 1; id <= 40; id++) {
    const day = new Date(base.getTime() + (r.int(80) - 40) * 86_400_000 + 330 * 60_000).toISOString().slice(0, 10);
    await db.execute('INSERT INTO expenses (category, description, amount, payment_mode, reference, expense_date, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)', [
      r.pick(['Rent', 'Vendor Payment', 'Salary', '', 'Miscellaneous']), `Expense ${id}`, r.pick([500, 250.75, 1000, 0.05]), 'Cash', '', day,
      counterTime(r, base),
    ]);
  }
  // The ledger's payments as the customer and bill screens write them, naming bills that stand, and what moves no cash.
  for (let id = 1; id <= 60; id++) {
    const bill = r.pick(named);
    const [type, note] = r.pick([
      ['PAYMENT', `Payment for Bill #${bill}`], ['PAYMENT', `Invoice ${bill} marked Paid`], ['PAYMENT', 'Cash received'],
      ['PAYMENT', `Remaining balance payment for Bill #${bill}`], ['PAYMENT', 'Opening balance'], ['PAYMENT', 'Balance adjustment'],
      ['SALE_CANCEL', `Cancelled/Voided Bill #${bill}`], ['CREDIT', `Credit for Bill #${bill}`], ['PAYMENT', null],
    ] as const);
    await plainEntry(db, type, r.pick([100, 236.5, 0.01, -50, 0]), note, counterTime(r, base));
  }
}

const plainEntry = (db: MemoryDb, type: string, amount: number, notes: string | null, date: string) =>
  db.execute('INSERT INTO udhar_ledger (customer_id, type, amount, notes, date) VALUES (?, ?, ?, ?, ?)', [1, type, amount, notes, date]);
