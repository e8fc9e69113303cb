// The files a report leaves the program as: CSV, the .xls HTML workbook and
// the JSON dataset, with their names. Pure texts of the report as filtered.

import { generateCSV } from '../shell/csv';
import { formatDate } from '../shell/dates';
import { getGstStateCode } from '../shell/gstStates';
import { roundTo, safeFixed } from '../shell/money';
import { buildBrandedFilename, escapeHtml, sanitizeFileSlug, sanitizeSpreadsheetFormula } from '../shell/sanitize';
import { buildExportTable, isNumberColumn, type ExportCell } from './exportTable';
import { buildReportInsights } from './insights';
import { textOf, type ReportView } from './panelView';
import type { ReportRow } from './recordFilters';

/** The period label with every character but letters, digits, "_" and "-" made "_". */
export const periodFilePart = (periodLabel: string): string => periodLabel.replace(/[^A-Za-z0-9_-]/g, '_');

/** The CSV and spreadsheet name: every part slugged, so P&L reads P_L. */
export const spreadsheetFileName = (view: ReportView, extension: 'csv' | 'xls'): string =>
  `${buildBrandedFilename(view.profile.businessName, view.report, 'Report', periodFilePart(view.periodLabel))}.${extension}`;

/** The JSON dataset's and the HTML document's name (without extension): the report code kept as it is. */
export const reportDocumentBase = (view: ReportView): string =>
  `${sanitizeFileSlug(view.profile.businessName)}_${view.report}_Report_${periodFilePart(view.periodLabel)}`;

const MOMENT: Intl.DateTimeFormatOptions = { day: '2-digit', month: 'short', year: 'numeric', hour: '2-digit', minute: '2-digit', hour12: true };
/** The present time as reports print it: "16 Dec 2026, 02:30 pm". */
export const generatedOnText = (now: Date): string => formatDate(now, MOMENT);

export function buildReportCsv(view: ReportView): string {
  const table = buildExportTable(view);
  return generateCSV(table.headers, table.totalRow ? [...table.rows, table.totalRow] : table.rows);
}

// ---- Spreadsheet ---------------------------------------------------------------------

/** Every text in the workbook: formula-guarded, then escaped. */
const cell = (value: unknown): string => escapeHtml(sanitizeSpreadsheetFormula(value));
const NUMBER_STYLE = `style="mso-number-format:'#,##0.00'"`;
const numTd = (value: unknown): string => `<td class="num" ${NUMBER_STYLE}>${cell(value)}</td>`;
const m = (value: unknown): string => safeFixed(value);
const positiveOrZero = (value: number): string => (value > 0 ? m(value) : '0.00');

const XLS_STYLE = `
body { font-family: Calibri, 'Segoe UI', Arial, sans-serif; margin: 10px; }
.store { font-size: 16pt; font-weight: bold; color: #52377c; }
.title { font-size: 12pt; font-weight: bold; }
.heading { color: #52377c; font-size: 11pt; font-weight: bold; text-transform: uppercase; }
.caption { font-weight: bold; }
th { background: #52377c; color: #ffffff; font-weight: bold; border: 1px solid #432b68; }
td { border: 1px solid #cbd5e1; text-align: left; }
.facts td { border: none; }
td.num { text-align: right; }
tfoot td { font-weight: bold; background: #f8fafc; border-top: 2px solid #52377c; border-bottom: 2px solid #52377c; }
tfoot td.num { color: #52377c; }
`;

function gstSummaryTables(view: ReportView): string {
  const s = view.summary;
  const c = view.gst?.classification;
  const g = (key: string): number => (c ? c[key as keyof typeof c] : 0);
  const rows: [string, unknown, string, unknown][] = [
    ['Total Gross Invoiced Turnover', m(s.totalGross), 'B2B Registered Taxable Turnover', m(g('b2bTaxable'))],
    ['Total Taxable Value', m(s.totalTaxableSales), 'B2B Registered GST Tax', m(g('b2bTax'))],
    ['Central Tax (CGST Collected)', m(s.cgstCollected), 'Table 5 - B2CL Large (>₹1L Inter-State) Taxable', m(g('b2clTaxable'))],
    ['State Tax (SGST Collected)', m(s.sgstCollected), 'Table 7 - B2CS Small Consumer Taxable', m(g('b2csTaxable'))],
    ['Integrated Tax (IGST Collected)', m(s.igstCollected), 'B2B / B2CL / B2CS Counts', `${g('b2bCount')} / ${g('b2clCount')} / ${g('b2csCount')}`],
    ['TOTAL GST LIABILITY COLLECTED', m(s.totalGSTCollected), 'B2CL + B2CS Consumer GST Tax', m(g('b2cTax'))],
  ];
  const summary = rows
    .map(([l, lv, r, rv]) => `<tr><td class="caption">${cell(l)}</td>${numTd(lv)}<td class="caption">${cell(r)}</td>${r.endsWith('Counts') ? `<td>${cell(rv)}</td>` : numTd(rv)}</tr>`)
    .join('');
  const slabs = view.gst?.slabs;
  const slabRows = (slabs?.rows ?? [])
    .map((r) => `<tr><td class="caption">${cell(r.label)}</td>${numTd(m(r.taxable))}${numTd(positiveOrZero(r.cgst))}${numTd(positiveOrZero(r.sgst))}${numTd(positiveOrZero(r.igst))}${numTd(m(r.tax))}<td>${cell(r.invoiceCount)}</td></tr>`)
    .join('');
  const t = slabs?.totals ?? { taxable: 0, cgst: 0, sgst: 0, igst: 0, tax: 0 };
  return (
    '<div class="heading">Monthly GST Executive Summary &amp; Classification</div>' +
    '<table><thead><tr><th colspan="2">Monthly GST Tax Liability</th><th colspan="2">Supply Classification Breakdown</th></tr></thead>' +
    `<tbody>${summary}</tbody></table><br>` +
    '<div class="heading">Statutory Rate-Wise Tax Slabs (GSTR-3B Table 3.1 Outward Taxable Supplies)</div>' +
    '<table><thead><tr>' +
    ['GST Slab Rate', 'Taxable Turnover (₹)', 'CGST (₹)', 'SGST (₹)', 'IGST (₹)', 'Total GST (₹)', 'Bill Count'].map((h) => `<th>${cell(h)}</th>`).join('') +
    `</tr></thead><tbody>${slabRows}</tbody>` +
    `<tfoot><tr><td>TOTAL RECONCILED SLABS</td>${[t.taxable, t.cgst, t.sgst, t.igst, t.tax].map((v) => numTd(m(v))).join('')}<td>${view.records.length}</td></tr></tfoot></table><br>`
  );
}

function detailRow(report: string, cells: readonly ExportCell[]): string {
  return `<tr>${cells.map((v, i) => (isNumberColumn(report, i) ? numTd(v) : `<td>${cell(v)}</td>`)).join('')}</tr>`;
}

/** The workbook: an HTML document in the Office namespaces (no byte-order mark). */
export function buildReportXls(view: ReportView, now: Date): string {
  const p = view.profile;
  const isGst = view.report === 'GST';
  const table = buildExportTable(view);
  const fact = (caption: string, value: string) => `<td><span class="caption">${cell(caption)}</span> ${cell(value)}</td>`;
  return [
    '<html xmlns:o="urn:schemas-microsoft-com:office:office" xmlns:x="urn:schemas-microsoft-com:office:excel" xmlns="http://www.w3.org/TR/REC-html40">',
    `<head><meta charset="UTF-8"><meta http-equiv="Content-Type" content="text/html; charset=UTF-8"><style>${XLS_STYLE}</style></head><body>`,
    `<div class="store">${cell(p.businessName)}</div>`,
    `<div class="title">${isGst ? 'MONTHLY GST OUTWARD SUPPLIES &amp; TAX LIABILITY AUDIT REGISTER' : cell(`${view.report} REPORT`)}</div>`,
    '<table class="facts"><tr>',
    fact('GSTIN:', p.gstin || 'Unregistered'),
    fact('Place of Supply / State:', `${getGstStateCode(p.gstin, p.state)} - ${p.state || 'Local State'}`),
    fact('Return Period:', view.periodLabel),
    fact('Exported On:', now.toLocaleString('en-IN')),
    '</tr></table><br>',
    isGst ? gstSummaryTables(view) : '',
    `<div class="heading">${isGst ? 'Itemized Outward Supplies Invoices Register' : 'Detailed Report Entries'}</div>`,
    `<table><thead><tr>${table.headers.map((h) => `<th>${cell(h)}</th>`).join('')}</tr></thead>`,
    `<tbody>${table.rows.map((r) => detailRow(view.report, r)).join('')}</tbody>`,
    table.totalRow ? `<tfoot>${detailRow(view.report, table.totalRow)}</tfoot>` : '',
    '</table></body></html>',
  ].join('\n');
}

// ---- JSON dataset ---------------------------------------------------------------------

// The money columns of the records, loaded or built: written in paise, as the
// table shows them, so a float residue of the database never reaches the file.
const MONEY_COLUMNS = new Set([
  'subtotal', 'discount', 'total', 'paid_amount', 'tax_total', 'round_off', 'amount', 'balance', 'credit_limit',
  'purchase_price', 'selling_price', 'mrp', 'debit', 'credit',
]);

const inPaise = (record: ReportRow): ReportRow =>
  Object.fromEntries(Object.entries(record).map(([key, value]) => [key, MONEY_COLUMNS.has(key) && typeof value === 'number' ? roundTo(value) : value]));

/** The summary's figures in paise (counts are whole numbers and stay as they are). */
const summaryInPaise = (summary: Readonly<Record<string, number>>): Record<string, number> =>
  Object.fromEntries(Object.entries(summary).map(([key, value]) => [key, roundTo(value)]));

export function buildReportJson(view: ReportView, now: Date, operator: string): string {
  const p = view.profile;
  const dataset = {
    meta: {
      application: p.businessName || 'Business Accounting Register',
      reportType: view.report,
      businessName: p.businessName,
      gstin: p.gstin,
      reportingPeriod: view.periodLabel,
      generatedOn: generatedOnText(now),
      operator: textOf(operator) || 'Admin',
      totalRecords: view.records.length,
    },
    summary: summaryInPaise(view.summary),
    insights: buildReportInsights(view.report, view.records, view.summary),
    records: view.records.map(inPaise),
  };
  return JSON.stringify(dataset, null, 2);
}
