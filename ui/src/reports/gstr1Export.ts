// The GSTR-1 return file of the GST report's period: always the whole period's
// bills (the screen's search and tax-type filter are not applied), with a
// notice for everything the user should correct before filing.

import { buildGstr1Json, type GstInvoiceRow, type GstItemRow } from '../billing/index';
import { saveFileWithPrompt } from '../shell/files';
import { sanitizeFileSlug } from '../shell/sanitize';
import type { ToastType } from '../shell/store';
import { getRecordDateYmd, isYmdInRange, type PeriodRange } from './periods';
import type { ReportRow } from './recordFilters';

export interface Gstr1Period {
  range: PeriodRange;
  isAllTime: boolean;
}

const inPeriod = (row: ReportRow, period: Gstr1Period): boolean =>
  period.isAllTime || isYmdInRange(getRecordDateYmd(row.created_at), period.range);

const isReturnBill = (bill: ReportRow, period: Gstr1Period): boolean => bill.status !== 'Cancelled' && inPeriod(bill, period);

/** The bills of the return: the loaded GST bills of the period that are not cancelled. */
export function getGstr1Invoices(bills: readonly ReportRow[], period: Gstr1Period): ReportRow[] {
  return bills.filter((bill) => isReturnBill(bill, period));
}

/** Whether the period has a return to file; stops at the first bill, where the list would read every date. */
export function hasGstr1Invoices(bills: readonly ReportRow[], period: Gstr1Period): boolean {
  return bills.some((bill) => isReturnBill(bill, period));
}

export interface Gstr1Source extends Gstr1Period {
  bills: readonly ReportRow[];
  cancelledBills: readonly ReportRow[];
  items: readonly ReportRow[];
  storeGstin: string;
  storeState: string;
}

export function buildGstr1ForPeriod(source: Gstr1Source) {
  return buildGstr1Json({
    invoices: getGstr1Invoices(source.bills, source) as GstInvoiceRow[],
    cancelledInvoices: source.cancelledBills.filter((bill) => inPeriod(bill, source)) as GstInvoiceRow[],
    gstInvoiceItems: source.items as readonly GstItemRow[],
    supplierGstin: source.storeGstin,
    supplierState: source.storeState || '',
    startYmd: source.range.startYmd,
    endYmd: source.range.endYmd,
    getRecordDateYmd,
  });
}

export interface Notice {
  type: ToastType;
  message: string;
}

type Gstr1Result = ReturnType<typeof buildGstr1ForPeriod>;

/** The warnings of a built return as notices, in the order they are shown. */
export function gstr1WarningNotices({ payload, warnings }: Gstr1Result): Notice[] {
  const notices: string[] = [];
  if (warnings.invalidSupplierGstin) {
    notices.push('Store GSTIN is missing or invalid in Settings — GSTR-1 JSON generated with UNREGISTERED/unverified GSTIN.');
  }
  if (warnings.multiMonthPeriod) {
    notices.push(`Selected date range spans multiple months; GSTR-1 return period (fp) was set to ${payload.fp}. Filter a single month before filing.`);
  }
  const invalid = warnings.invalidCustomerGstinInvoices;
  if (invalid.length > 0) {
    notices.push(
      `${invalid.length} invoice(s) had invalid customer GSTIN (${invalid.slice(0, 3).join(', ')}) and were routed to B2C until corrected.`,
    );
  }
  if (warnings.missingHsnCount > 0) {
    notices.push(
      `${warnings.missingHsnCount} item(s) had missing/invalid HSN/SAC and used fallback SAC 999799. Update product HSN codes for final filing.`,
    );
  }
  return notices.map((message) => ({ type: 'warning', message }));
}

export const gstr1FileName = (storeName: string, fp: string): string => `${sanitizeFileSlug(storeName, 'Store')}_GSTR1_Filing_${fp}.json`;

export const BYPASS_NOTICE = 'Table search and B2B/B2C filters were bypassed so the GSTR-1 JSON contains the complete period return.';

export interface Gstr1Export extends Gstr1Source {
  storeName: string;
  /** A search typed or a tax-type filter chosen: the file still holds the whole period. */
  screenFiltered: boolean;
  notify(notice: Notice): void;
  save?: typeof saveFileWithPrompt;
}

/** Builds the period's return and saves it where the user chooses. */
export async function exportGstr1Json(request: Gstr1Export): Promise<void> {
  if (!hasGstr1Invoices(request.bills, request)) return;
  if (request.screenFiltered) request.notify({ type: 'info', message: BYPASS_NOTICE });
  const built = buildGstr1ForPeriod(request);
  for (const notice of gstr1WarningNotices(built)) request.notify(notice);
  const fileName = gstr1FileName(request.storeName, built.payload.fp);
  const save = request.save ?? saveFileWithPrompt;
  const saved = await save(JSON.stringify(built.payload, null, 2), fileName, {
    description: 'GST Portal Filing JSON (*.json)',
    mimeType: 'application/json',
    extension: 'json',
  });
  if (saved) request.notify({ type: 'success', message: `Official GSTR-1 JSON "${saved}" saved for GST Portal upload!` });
}
