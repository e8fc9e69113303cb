// The reads of a period against the whole tables they replace: on randomly
// filled small shops and periods, every report built from the period's reads
// shows what the same report built from every row shows (each figure, each
// record, the counts, the chart and insights, every export and the GSTR-1
// file byte for byte). Both run on the business database in memory.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openMemoryDb, type MemoryDb } from '../shell/testing/memoryDb';
import { fillRandomLedger, fillRandomShop, random, type Random } from '../shell/testing/randomShop';
import type { ShopProfile } from '../billing/index';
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

/** Each period of `report` read over the period shows what it shows read whole. */
async function everyPeriodAsWhole(report: string, read: Read, r: Random, now: Date) {
  const whole = await loadReportRows(report, read);
  for (const { code } of REPORT_PERIODS) {
    const custom = { from: r.pick(['', '2026-02-27', '2026-03-31', '2026-04-02']), to: r.pick(['', '2026-03-01', '2026-03-31', '2026-04-01']) };
    const range = getReportPeriodRange(code, custom, now);
    const part = await loadReportRows(report, read, periodTextBounds(range, code === 'ALL'));
    const filters = randomFilters(r);
    const expected = screenOutput(report, code, custom, now, whole, filters);
    const actual = screenOutput(report, code, custom, now, part, filters);
    expect(actual, `${report} ${code} ${JSON.stringify(custom)} ${JSON.stringify(filters)}`).toEqual(expected);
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
