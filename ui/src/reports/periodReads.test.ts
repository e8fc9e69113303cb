// The reads of a period against the whole tables they replace: on randomly
// filled small shops and periods, every report built from the period's reads
// shows what the same report built from every row shows (each figure, each
// record, the counts, the chart and insights, every export and the GSTR-1
// file byte for byte). Both run on the business database in memory.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openMemoryDb, type MemoryDb } from '../shell/testing/memoryDb';
import type { BusinessProfile } from './businessProfile';
import { buildChartPoints } from './chartPoints';
import { buildReportCsv, buildReportJson, buildReportXls } from './exportFiles';
import { buildGstr1ForPeriod, gstr1WarningNotices, hasGstr1Invoices } from './gstr1Export';
import { buildReportInsights } from './insights';
import type { ReportView } from './panelView';
import { getReportPeriodLabel, getReportPeriodRange, periodTextBounds, REPORT_PERIODS, type CustomRange } from './periods';
import { buildPrintDocument } from './printDocument';
import { loadReportRows, type LoadedReport } from './reportData';
import { buildReportFigures, type ScreenFilters } from './reportView';
import { getReportGrandTotal } from './summaries';

const REPORTS = ['SALES', 'GST', 'EXPENSES', 'P&L', 'DAYBOOK', 'CASHFLOW', 'CUSTOMERS', 'STOCK'];
const SHOPS = 4;
const PROFILE: BusinessProfile = {
  businessName: 'Ravi & Sons', gstin: '27ABCDE1234F1Z0', phone: '98200 11111', email: '', address: 'Shop 4, MG Road', state: 'Maharashtra',
  logo_url: '', fssai: '', cin: '', pan: 'ABCDE1234F', pincode: '411001',
};
const STORE = { gstin: PROFILE.gstin, state: PROFILE.state };

/** A small seeded generator (mulberry32): the same seed fills the same shop. */
function random(seed: number) {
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
type Random = ReturnType<typeof random>;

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

async function fillShop(db: MemoryDb, r: Random, base: Date): Promise<void> {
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
  for (let id = 1; id <= 40; id++) {
    const bill = `INV-202603${pad(1 + r.int(invoices), 4)}`;
    await db.execute('INSERT INTO udhar_ledger (customer_id, type, amount, notes, date) VALUES (?, ?, ?, ?, ?)', [
      1 + r.int(8), r.pick(['PAYMENT', 'PAYMENT', 'CREDIT', 'PAYMENT_REVERSAL', 'REFUND']), r.pick([100, -50, 236.5, 0]),
      r.pick([`Payment for Bill #${bill}`, `Marked Unpaid: Bill #${bill}`, `Cash refund for Cancelled Bill #${bill}`, 'Opening balance', '']),
      storedDate(r, base) ?? '2026-03-01',
    ]);
  }
}

function randomFilters(r: Random): ScreenFilters {
  return {
    search: r.pick(['', '', 'inv-2026030', 'buyer', 'rent']),
    statusFilter: r.pick(['ALL', 'ALL', 'Paid', 'Unpaid']),
    taxTypeFilter: r.pick(['ALL', 'ALL', 'B2B', 'B2C']),
    stockFilter: r.pick(['ALL', 'LOW', 'OUT', 'IN_STOCK']),
    balanceFilter: r.pick(['ALL', 'DEBTORS', 'CREDITORS']),
  };
}

/** Everything the screen shows and saves of a report built from `loaded`. */
function screenOutput(report: string, period: string, custom: CustomRange, now: Date, loaded: LoadedReport, filters: ScreenFilters) {
  const range = getReportPeriodRange(period, custom, now);
  const isAllTime = period === 'ALL';
  const figures = buildReportFigures(report, loaded, range, isAllTime, STORE, filters);
  const view: ReportView = {
    report,
    periodLabel: getReportPeriodLabel(period, range),
    records: figures.records,
    summary: figures.summary,
    grandTotal: getReportGrandTotal(report, figures.records),
    filtersActive: false,
    profile: PROFILE,
    gst: figures.gst ?? undefined,
  };
  const output: Record<string, unknown> = {
    ...figures,
    chart: buildChartPoints(report, figures.records, figures.summary),
    insights: buildReportInsights(report, figures.records, figures.summary),
    csv: buildReportCsv(view),
    xls: buildReportXls(view, now),
    json: buildReportJson(view, now, 'Asha'),
    print: buildPrintDocument(view, { now, operator: 'Asha', logoSrc: '' }).html,
  };
  if (report === 'GST') {
    const source = { range, isAllTime, bills: loaded.rows, cancelledBills: loaded.cancelledGst, items: loaded.gstItems, storeGstin: STORE.gstin, storeState: STORE.state };
    output.hasReturn = hasGstr1Invoices(loaded.rows, source);
    const built = buildGstr1ForPeriod(source);
    output.gstr1 = JSON.stringify(built.payload, null, 2);
    output.gstr1Notices = gstr1WarningNotices(built);
  }
  return output;
}

describe('reports read over a period show what they show read whole', () => {
  let db: MemoryDb;
  beforeAll(async () => {
    db = await openMemoryDb();
  });
  afterAll(() => db.close());

  it.each(Array.from({ length: SHOPS }, (_, i) => 1000 + i))('shop %i: every report, every period', async (seed) => {
    db.run('DELETE FROM invoice_items; DELETE FROM invoices; DELETE FROM expenses; DELETE FROM udhar_ledger; DELETE FROM customers; DELETE FROM products;');
    const r = random(seed);
    // Mornings and late evenings in India, across a month's and a financial year's turn.
    const now = new Date(r.pick(['2026-04-01T00:10:00+05:30', '2026-03-31T23:50:00+05:30', '2026-03-16T18:45:00Z', '2026-05-02T06:00:00+05:30']));
    await fillShop(db, r, now);
    const read = (query: string, values?: unknown[]) => db.select<Record<string, unknown>>(query, values);
    for (const report of REPORTS) {
      const whole = await loadReportRows(report, read);
      for (const { code } of REPORT_PERIODS) {
        const custom = { from: r.pick(['', '2026-02-27', '2026-03-31', '2026-04-02']), to: r.pick(['', '2026-03-01', '2026-03-31', '2026-04-01']) };
        const range = getReportPeriodRange(code, custom, now);
        const part = await loadReportRows(report, read, periodTextBounds(range, code === 'ALL'));
        for (const filters of [randomFilters(r), randomFilters(r)]) {
          const expected = screenOutput(report, code, custom, now, whole, filters);
          const actual = screenOutput(report, code, custom, now, part, filters);
          expect(actual, `${report} ${code} ${JSON.stringify(custom)} ${JSON.stringify(filters)}`).toEqual(expected);
        }
      }
    }
  });

  it('read fewer rows over a period than whole', async () => {
    const now = new Date('2026-04-01T00:10:00+05:30');
    const range = getReportPeriodRange('TODAY', { from: '', to: '' }, now);
    const whole = await loadReportRows('GST', (q, v) => db.select(q, v));
    const part = await loadReportRows('GST', (q, v) => db.select(q, v), periodTextBounds(range, false));
    expect(whole.rows.length).toBeGreaterThan(0);
    expect(part.rows.length).toBeLessThan(whole.rows.length / 2);
  });
});
