// What the panels, exports and the printed document read of the reports
// screen: the report, its period, the filtered records over all pages and
// the figures computed from them.

import type { GstSlabRow, ShopProfile } from '../billing/index';
import type { GstClassification, StoreGst } from './gstBreakdown';
import type { ReportRow } from './recordFilters';

export interface SlabTotals {
  taxable: number;
  cgst: number;
  sgst: number;
  igst: number;
  tax: number;
}

export interface GstFigures {
  slabs: { rows: readonly GstSlabRow[]; totals: SlabTotals };
  classification: GstClassification;
}

export interface ReportView {
  /** The report code: SALES, GST, P&L, EXPENSES, CUSTOMERS, STOCK, DAYBOOK or CASHFLOW. */
  report: string;
  periodLabel: string;
  /** The filtered records, every page of them. */
  records: readonly ReportRow[];
  /** The summary record, its keys in card order. */
  summary: Readonly<Record<string, number>>;
  /** The table's grand total; null for the statements. */
  grandTotal: number | null;
  filtersActive: boolean;
  profile: ShopProfile;
  /** The GST report's slabs and GSTR-1 classification. */
  gst?: GstFigures;
  /**
   * The list is still being read whole: `records` are only its first page
   * and `summary` the engine's figures. Nothing is exported, printed, paged
   * or charted from it meanwhile.
   */
  listPending?: boolean;
  /** The GST bills' lines are still being read: the rate slabs wait for them, and nothing is saved or printed meanwhile. */
  linesPending?: boolean;
}

export const storeGstOf = (profile: ShopProfile): StoreGst => ({ gstin: profile.gstin, state: profile.state });

export const textOf = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

/** The reports drawn in landscape: their tables are wide. */
export const isLandscapeReport = (report: string): boolean => report === 'GST' || report === 'SALES' || report === 'STOCK';
