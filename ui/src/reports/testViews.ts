// Small report views for the tests of the panels, exports and printout,
// with the figures computed by the reports' own builders.

import type { GstInvoiceRow, GstItemRow, ShopProfile } from '../billing/index';
import { classifyGstBills, summarizeSlabs } from './gstBreakdown';
import { getRecordDateYmd } from './periods';
import type { ReportRow } from './recordFilters';
import type { ReportView } from './panelView';
import { getReportGrandTotal, summarizeCustomers, summarizeDayBook, summarizeExpenses, summarizeGst, summarizeSales, summarizeStock } from './summaries';

export const TEST_PROFILE: ShopProfile = {
  businessName: 'Ravi & Sons', gstin: '27ABCDE1234F1Z0', phone: '98200 11111', email: '', address: 'Shop 4, MG Road', state: 'Maharashtra',
  logo_url: '', fssai: '', cin: '', pan: 'ABCDE1234F', pincode: '411001',
};

export function testView(report: string, records: readonly ReportRow[], extra: Partial<ReportView> & { items?: GstItemRow[] } = {}): ReportView {
  const profile = extra.profile ?? TEST_PROFILE;
  const store = { gstin: profile.gstin, state: profile.state };
  const summaries: Record<string, () => Record<string, number>> = {
    SALES: () => summarizeSales(records),
    GST: () => summarizeGst(records, store.gstin, store.state),
    EXPENSES: () => summarizeExpenses(records),
    CUSTOMERS: () => summarizeCustomers(records),
    STOCK: () => summarizeStock(records),
    DAYBOOK: () => summarizeDayBook(records),
  };
  const bills = records as readonly GstInvoiceRow[];
  return {
    report,
    periodLabel: 'This Month (01 Mar 2025 to 31 Mar 2025)',
    records,
    summary: extra.summary ?? summaries[report]?.() ?? {},
    grandTotal: getReportGrandTotal(report, records),
    filtersActive: false,
    profile,
    gst: report === 'GST' ? { slabs: summarizeSlabs(bills, extra.items ?? [], store), classification: classifyGstBills(bills, store, getRecordDateYmd) } : undefined,
    ...extra,
  };
}
