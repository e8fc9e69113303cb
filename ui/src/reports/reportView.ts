// What the screen shows of the loaded rows: the report's own rows (the P&L and
// the cash-flow statements and the day book are built from the reads), the
// filtered records and their summary record, and for GST the classification
// and the rate slabs.

import { buildCashFlow, buildDayBookAndCashFlow } from './dayBook';
import { groupItemsByInvoice } from '../billing/index';
import { billKey, gstBillParts, gstSlabLines, sumGstParts, type GstBillParts, type GstSlabLines, type StoreGst } from './gstBreakdown';
import { getRecordDateYmd, recordDateReader, type PeriodRange } from './periods';
import { cashFlowFiguresOf, dayBookFiguresOf, gstFiguresOf, profitAndLossFiguresOf, salesFiguresOf } from './periodFigures';
import { buildProfitAndLoss } from './profitAndLoss';
import { countTaxTypes, filterPeriodRecords, limitToPeriod, type ReportRow } from './recordFilters';
import type { LoadedReport, TaxTypeCounts } from './reportData';
import { stockSummaryOf, summarizeCustomers, summarizeDayBook, summarizeExpenses, summarizeGst, summarizeSales, summarizeStock } from './summaries';

export type Summary = Record<string, number>;

export interface ReportBase {
  /** The rows the filters and the search run over. */
  rows: ReportRow[];
  /** The statement's own summary (P&L, CASHFLOW); the others are summed from the filtered records. */
  statementSummary: Summary | null;
}

/** The rows of a report before the filters; statements apply the period themselves. */
export function buildReportBase(report: string, loaded: LoadedReport, range: PeriodRange, isAllTime: boolean): ReportBase {
  const period = { isAllTime, startYmd: range.startYmd, endYmd: range.endYmd, getRecordDateYmd: recordDateReader() };
  if (report === 'P&L') {
    const { summary, rows } = (loaded.figureRows && profitAndLossFiguresOf(loaded.figureRows)) ||
      buildProfitAndLoss({ ...period, invoices: loaded.rows, cogsItems: loaded.cogsItems, expenses: loaded.pnlExpenses });
    return { rows: rows as unknown as ReportRow[], statementSummary: summary };
  }
  if (report === 'DAYBOOK' || report === 'CASHFLOW') {
    const input = {
      ...period,
      invoices: loaded.cashInvoices,
      cancelledInvoiceNumbers: loaded.cancelledNumbers,
      expenses: loaded.cashExpenses,
      udharEntries: loaded.ledger,
    };
    if (report === 'DAYBOOK') return { rows: buildDayBookAndCashFlow(input).daybookRows as unknown as ReportRow[], statementSummary: null };
    const built = (loaded.figureRows && cashFlowFiguresOf(loaded.figureRows)) || buildCashFlow(input);
    return { rows: built.cashflowRows as unknown as ReportRow[], statementSummary: built.cashflowSummary };
  }
  return { rows: loaded.rows, statementSummary: null };
}

/** The summary record of the filtered records, its keys in card order. */
export function summarizeReport(report: string, records: readonly ReportRow[], base: ReportBase, store: StoreGst): Summary {
  switch (report) {
    case 'SALES':
      return summarizeSales(records);
    case 'GST':
      return summarizeGst(records, store.gstin, store.state);
    case 'EXPENSES':
      return summarizeExpenses(records);
    case 'CUSTOMERS':
      return summarizeCustomers(records);
    case 'STOCK':
      return summarizeStock(records);
    case 'DAYBOOK':
      return summarizeDayBook(records);
    default:
      return base.statementSummary ?? {};
  }
}

/** The GST report's item lines by bill, made once per load so a search need not group them all again. */
export function indexGstItems(items: readonly ReportRow[]): Map<number | string, ReportRow[]> {
  return groupItemsByInvoice(items, billKey);
}

// The GST parts of a load's bills, worked out for the shop's GSTIN and state they were shown with, kept
// by the list of bills: the bills shown before their lines and the whole load share it. Their lines by load.
const partsOfBills = new WeakMap<readonly ReportRow[], { store: StoreGst; parts: GstBillParts }>();
const linesOfLoads = new WeakMap<LoadedReport, { parts: GstBillParts; lines: GstSlabLines }>();

/**
 * The kept GST parts of a load's bills and, once its lines are read, of their
 * lines: made once per list of bills and shop, so a load shown again, or its
 * bills shown whole once their lines are in, sums what was worked out before.
 */
export function gstPartsOfLoad(loaded: LoadedReport, store: StoreGst): { parts: GstBillParts; lines: GstSlabLines | null } {
  let kept = partsOfBills.get(loaded.rows);
  if (!kept || kept.store.gstin !== store.gstin || kept.store.state !== store.state) {
    kept = { store: { ...store }, parts: gstBillParts(store, getRecordDateYmd) };
    partsOfBills.set(loaded.rows, kept);
  }
  const { parts } = kept;
  if (loaded.linesPending) return { parts, lines: null };
  let found = linesOfLoads.get(loaded);
  if (!found || found.parts !== parts) {
    found = { parts, lines: gstSlabLines(indexGstItems(loaded.gstItems), parts) };
    linesOfLoads.set(loaded, found);
  }
  return { parts, lines: found.lines };
}

/**
 * The summary record of the filtered records and, for GST, its split and
 * slabs: GST's summary is summed with them, in the one pass over the bills.
 */
export function figuresOfRecords(report: string, records: readonly ReportRow[], base: ReportBase, store: StoreGst, loaded: LoadedReport) {
  if (report !== 'GST') return { summary: summarizeReport(report, records, base, store), gst: null };
  const { parts, lines } = gstPartsOfLoad(loaded, store);
  const { summary, classification, slabs } = sumGstParts(records, parts, lines);
  return { summary: summary as Summary, gst: { classification, slabs } };
}

/**
 * The figures of a load that holds only the engine's sums (a list's opening,
 * a period's figures) as the cards show them; none where they are not known.
 */
export function pendingFiguresOf(report: string, loaded: LoadedReport, store: StoreGst): Summary {
  if (loaded.opening) return stockSummaryOf(loaded.opening) ?? {};
  const rows = loaded.figureRows ?? [];
  const figures = report === 'SALES' ? salesFiguresOf(rows) : report === 'GST' ? gstFiguresOf(rows, store) : report === 'DAYBOOK' ? dayBookFiguresOf(rows) : null;
  return figures ?? {};
}

/** How many rows the screen counts its records out of: the whole list's, also when only a period's were read. */
export function listedCountOf(loaded: LoadedReport, base: ReportBase): number {
  return loaded.listedCount ?? base.rows.length;
}

/** The counts on the tax-type buttons, over every GST bill whatever its date. */
export function taxTypeCountsOf(report: string, loaded: LoadedReport): TaxTypeCounts {
  if (report !== 'GST') return countTaxTypes([]);
  return loaded.taxTypeCounts ?? countTaxTypes(loaded.rows);
}

export interface ScreenFilters {
  search: string;
  statusFilter: string;
  taxTypeFilter: string;
  stockFilter: string;
  balanceFilter: string;
}

/**
 * Everything the screen shows of a load, in one pass: the steps the screen
 * itself takes one by one (so a search does not rebuild the statements).
 */
export function buildReportFigures(report: string, loaded: LoadedReport, range: PeriodRange, isAllTime: boolean, store: StoreGst, filters: ScreenFilters) {
  const base = buildReportBase(report, loaded, range, isAllTime);
  const records = filterPeriodRecords(report, limitToPeriod(report, base.rows, range, isAllTime), filters);
  const { summary, gst } = figuresOfRecords(report, records, base, store, loaded);
  return { rowCount: listedCountOf(loaded, base), records, summary, gst, taxTypeCounts: taxTypeCountsOf(report, loaded) };
}
