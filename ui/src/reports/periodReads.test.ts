// The reads of a period against the whole tables they replace: on randomly
// filled small shops and periods, every report built from the period's reads
// shows what the same report built from every row shows (each figure, each
// record, the counts, the chart and insights, every export and the GSTR-1
// file byte for byte). Both run on the business database in memory.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openMemoryDb, type MemoryDb } from '../shell/testing/memoryDb';
import { fillPlainShop, fillRandomLedger, fillRandomShop, random, type Random } from '../shell/testing/randomShop';
import type { GstInvoiceRow, GstItemRow, ShopProfile } from '../billing/index';
import { buildChartPoints } from './chartPoints';
import { buildReportCsv, buildReportJson, buildReportXls } from './exportFiles';
import { classifyGstBills, summarizeSlabs } from './gstBreakdown';
import { buildGstr1ForPeriod, gstr1WarningNotices, hasGstr1Invoices } from './gstr1Export';
import { buildReportInsights } from './insights';
import type { ReportView } from './panelView';
import { getRecordDateYmd, getReportPeriodLabel, getReportPeriodRange, periodTextBounds, REPORT_PERIODS, type CustomRange } from './periods';
import { buildPrintDocument } from './printDocument';
import { loadReportRows, loadReportSteps, type LoadedReport } from './reportData';
import { buildReportFigures, pendingFiguresOf, type ScreenFilters } from './reportView';
import { getReportGrandTotal, summarizeGst } from './summaries';
import { safeNumber } from '../shell/money';

const REPORTS = ['SALES', 'GST', 'EXPENSES', 'P&L', 'DAYBOOK', 'CASHFLOW', 'CUSTOMERS', 'STOCK'];
const SHOPS = 4;
const PROFILE: ShopProfile = {
  businessName: 'Ravi & Sons', gstin: '27ABCDE1234F1Z0', phone: '98200 11111', email: '', address: 'Shop 4, MG Road', state: 'Maharashtra',
  logo_url: '', fssai: '', cin: '', pan: 'ABCDE1234F', pincode: '411001',
};
const STORE = { gstin: PROFILE.gstin, state: PROFILE.state };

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
  if (report === 'GST') expectGstFiguresAsSummedBillByBill(figures, loaded);
  if (report === 'SALES') expectSalesCardsToAddUp(figures);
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

/**
 * The screen's GST figures, summed from each bill's parts worked out once per
 * load, are those of the plain sums over the records and their lines: each
 * number the same double, the summary's keys in the same order.
 */
function expectGstFiguresAsSummedBillByBill(figures: ReturnType<typeof buildReportFigures>, loaded: LoadedReport) {
  const bills = figures.records as GstInvoiceRow[];
  expect(JSON.stringify(figures.summary)).toBe(JSON.stringify(summarizeGst(figures.records, STORE.gstin, STORE.state)));
  expect(figures.gst?.classification).toEqual(classifyGstBills(bills, STORE, getRecordDateYmd));
  expect(JSON.stringify(figures.gst?.slabs)).toBe(JSON.stringify(summarizeSlabs(bills, loaded.gstItems as GstItemRow[], STORE)));
}

/**
 * The sales cards add up to the paisa: what was invoiced is what was received
 * (the whole total of a bill marked Paid, else what was paid on it, within 0
 * and its total) and what is still due.
 */
function expectSalesCardsToAddUp(figures: ReturnType<typeof buildReportFigures>) {
  const paise = (amount: unknown) => Math.round(safeNumber(amount) * 100);
  const received = figures.records.reduce((sum, bill) => {
    const total = paise(bill.total);
    return sum + (bill.status === 'Paid' ? total : Math.min(total, Math.max(0, paise(bill.paid_amount))));
  }, 0);
  const { totalRevenue, totalPaid, totalUnpaid } = figures.summary;
  expect(paise(totalPaid)).toBe(received);
  expect(paise(totalPaid) + paise(totalUnpaid)).toBe(paise(totalRevenue));
}

const NO_FILTERS: ScreenFilters = { search: '', statusFilter: 'ALL', taxTypeFilter: 'ALL', stockFilter: 'ALL', balanceFilter: 'ALL' };

/**
 * Each period of `report` read over the period shows what it shows read
 * whole: read as the screen reads it (in its steps) and as one load. The
 * figures of a step shown before the rows are those of the whole read too.
 * With `summedEveryPeriod`, every period but all time has such a step, or
 * P&L's statement made of the engine's figures alone. How many periods had
 * it is given back.
 */
async function everyPeriodAsWhole(report: string, read: Read, r: Random, now: Date, summedEveryPeriod = false): Promise<void> {
  const whole = await loadReportRows(report, read);
  for (const { code } of REPORT_PERIODS) {
    const custom = { from: r.pick(['', '2026-02-27', '2026-03-31', '2026-04-02']), to: r.pick(['', '2026-03-01', '2026-03-31', '2026-04-01']) };
    const range = getReportPeriodRange(code, custom, now);
    const bounds = periodTextBounds(range, code === 'ALL');
    const part = await loadReportRows(report, read, bounds);
    const filters = randomFilters(r);
    const expected = screenOutput(report, code, custom, now, whole, filters);
    const context = `${report} ${code} ${JSON.stringify(custom)} ${JSON.stringify(filters)}`;
    expect(screenOutput(report, code, custom, now, part, filters), context).toEqual(expected);
    const steps = loadReportSteps(report, read, bounds);
    const [first, stepped] = await Promise.all([steps.first, steps.whole]);
    expect(screenOutput(report, code, custom, now, stepped, filters), `${context}, in steps`).toEqual(expected);
    if (first?.figureRows) {
      const reference = buildReportFigures(report, whole, range, code === 'ALL', STORE, NO_FILTERS).summary;
      expect(JSON.stringify(pendingFiguresOf(report, first, STORE)), `${context}, the engine's figures`).toBe(JSON.stringify(reference));
    }
    const engineSummed = first?.figureRows !== undefined || stepped.figureRows !== undefined;
    if (summedEveryPeriod && code !== 'ALL' && ['SALES', 'GST', 'P&L', 'DAYBOOK', 'CASHFLOW'].includes(report)) expect(engineSummed, `${context}, summed by the engine`).toBe(true);
  }
}

// Mornings and late evenings in India, across a month's and a financial year's turn.
const MOMENTS = ['2026-04-01T00:10:00+05:30', '2026-03-31T23:50:00+05:30', '2026-03-16T18:45:00Z', '2026-05-02T06:00:00+05:30'];

type Read = (query: string, values?: unknown[]) => Promise<Record<string, unknown>[]>;

/** A random shop of `seed` in memory for the tests of one describe block, filled by `fill`. */
function randomShopOf(seed: number, fill: (db: MemoryDb, r: Random, now: Date) => Promise<void>) {
  let db: MemoryDb;
  const shop = { r: random(seed), now: new Date(MOMENTS[seed % MOMENTS.length]), read: ((query, values) => db.select(query, values)) as Read };
  beforeAll(async () => {
    db = await openMemoryDb();
    await fill(db, shop.r, shop.now);
  });
  afterAll(() => db.close());
  return shop;
}

describe.each(Array.from({ length: SHOPS }, (_, i) => 1000 + i))('shop %i: each report read over each period shows what it shows read whole', (seed) => {
  const { r, now, read } = randomShopOf(seed, fillRandomShop);

  it.each(REPORTS)('%s', (report) => everyPeriodAsWhole(report, read, r, now));

  it('reads fewer bills for a day than whole', async () => {
    const range = getReportPeriodRange('TODAY', { from: '', to: '' }, now);
    const whole = await loadReportRows('GST', read);
    const part = await loadReportRows('GST', read, periodTextBounds(range, false));
    expect(whole.rows.length).toBeGreaterThan(0);
    expect(part.rows.length).toBeLessThan(whole.rows.length / 2);
  });
});

// A ledger of hundreds of entries about a dozen bills: each bill's payments, re-marks as unpaid and
// reversals fall before, in and after a period, so what counts in the period turns on the entries
// outside it.
describe.each(Array.from({ length: SHOPS }, (_, i) => 2000 + i))('shop %i with a busy credit ledger: the day book and cash flow over each period', (seed) => {
  const { r, now, read } = randomShopOf(seed, async (db, r, now) => {
    await fillRandomShop(db, r, now);
    await fillRandomLedger(db, r, now, 400, 12);
  });

  it.each(['DAYBOOK', 'CASHFLOW'])('%s', (report) => everyPeriodAsWhole(report, read, r, now));
});

describe.each(Array.from({ length: SHOPS }, (_, i) => 4000 + i))('shop %i as the program writes it: each report over each period, its figures summed by the engine', (seed) => {
  const { r, now, read } = randomShopOf(seed, fillPlainShop);

  it.each(REPORTS)('%s', (report) => everyPeriodAsWhole(report, read, r, now, true));
});

/**
 * GST bills of every kind the GST figures tell apart: each rate, within the
 * state and across it (by code, name, the customer's GSTIN or state, or only
 * the stored flag), registered, misspelt and unregistered buyers, bill and
 * line discounts, amounts in fractions of a paisa, large bills on each side
 * of the B2C-large limit's change, numbers shared once trimmed or missing,
 * lines without a stored tax or a quantity, bills without lines, cancelled
 * bills and odd dates.
 */
async function fillRandomGstBills(db: MemoryDb, r: Random, now: Date): Promise<void> {
  await fillRandomShop(db, r, now);
  const first = 1000;
  for (let n = 0; n < 80; n++) {
    const id = first + n;
    const rate = r.pick([0, 0.25, 3, 5, 12, 18, 28, 7.5]);
    const subtotal = r.pick([Math.round(r.next() * 5_000_000) / 1000, 100.125, 0.005, 150_000, 99_999.995, 260_000]);
    const discount = r.pick([0, 0, 10.005, Math.round(r.next() * 2000) / 1000, -1]);
    const tax = r.int(6) === 0 ? r.pick([36.005, 0.015, -2, 0]) : Math.round((subtotal - discount) * rate * 10) / 1000;
    const total = r.pick([subtotal - discount + tax, 100_000, 250_000, Math.round((subtotal - discount + tax) * 100) / 100]);
    const daysBack = r.int(50);
    const createdAt = r.pick([
      new Date(now.getTime() - daysBack * 86_400_000).toISOString(),
      r.pick(['2024-09-30T20:00:00.000Z', '2024-09-30', '2024-10-01']),
      r.pick(['', 'n/a', ' 2026-03-05']),
    ]);
    // Another bill's number trimmed, no number at all, or a number that reads as another bill's id.
    const number = r.pick([`GST-${id}`, `GST-${id}`, `GST-${first + r.int(n + 1)} `, ' ', 'G2', 'G2 ', String(first + r.int(80))]);
    await db.execute(
      'INSERT OR IGNORE INTO invoices (id, invoice_number, customer_id, type, subtotal, tax_total, discount, round_off, total, status, created_at, customer_gstin, customer_state, place_of_supply, is_interstate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)',
      [
        id, number, r.int(9), 'GST', subtotal, tax, discount, r.pick([null, 0, 0.4]), total, r.pick(['Paid', 'Unpaid', 'Cancelled', null]), createdAt,
        r.pick(['27AAPFU0939F1ZV', ' 27aapfu0939f1zv ', '29AAGCB7383J1Z4', '27AAPFU0939F1ZX', 'BADGSTIN', '', null]),
        r.pick(['Maharashtra', 'Karnataka', 'delhi', null]), r.pick(['27', '29', 'Karnataka', '07-Delhi', '', null]), r.pick([0, 1]),
      ],
    );
    for (let line = 0; line < r.int(4); line++) {
      await db.execute(
        'INSERT INTO invoice_items (invoice_id, product_id, name, hsn, unit, quantity, price, discount, tax_rate, tax_amount, total) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)',
        [
          id, 1 + r.int(12), `Line ${line}`, r.pick(['1701', '9983', '']), 'PCS', r.pick([1, 3, 0]), r.pick([33.335, 100, 0.005, 49_999.99]),
          r.pick([0, 0, 1.115, 500]), r.pick([rate, rate, 18]), r.pick([0, Math.round(r.next() * 9000) / 1000]), r.pick([0, 118.005, 1000]),
        ],
      );
    }
  }
}

describe.each(Array.from({ length: SHOPS }, (_, i) => 3000 + i))('shop %i of GST bills of every kind: the GST tab over each period', (seed) => {
  const { r, now, read } = randomShopOf(seed, fillRandomGstBills);

  it('GST', () => everyPeriodAsWhole('GST', read, r, now));
});
