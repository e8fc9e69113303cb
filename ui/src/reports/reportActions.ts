// What leaves the reports screen: the CSV, the workbook, the JSON dataset, the
// saved HTML document and the print. Each does nothing without records.

import { saveFileWithPrompt } from '../shell/files';
import { printA4 } from '../shell/printA4';
import { sanitizeImageSrc } from '../shell/sanitize';
import { useAppStore } from '../shell/store';
import { buildReportCsv, buildReportJson, buildReportXls, reportDocumentBase, spreadsheetFileName } from './exportFiles';
import { buildPrintDocument, type PrintOptions } from './printDocument';
import { repeatTableHeads } from './printPages';
import { getPrintStyles, REPORT_PAGE_MARGINS, reportOrientation, reportPrintableArea } from './printStyles';
import { buildReportHtmlFile } from './reportHtml';
import type { ReportView } from './panelView';

const notify = (message: string) => useAppStore.getState().addToast('success', message);
const operatorName = (): string => useAppStore.getState().currentUser?.name ?? '';

export async function exportReportCsv(view: ReportView): Promise<void> {
  if (view.records.length === 0) return;
  const name = spreadsheetFileName(view, 'csv');
  const blob = new Blob([buildReportCsv(view)], { type: 'text/csv;charset=utf-8;' });
  const saved = await saveFileWithPrompt(blob, name, { description: 'CSV Comma Delimited Spreadsheet (*.csv)', mimeType: 'text/csv', extension: 'csv' });
  if (saved) notify(`CSV spreadsheet "${saved}" saved successfully!`);
}

export async function exportReportExcel(view: ReportView): Promise<void> {
  if (view.records.length === 0) return;
  const name = spreadsheetFileName(view, 'xls');
  const blob = new Blob([buildReportXls(view, new Date())], { type: 'application/vnd.ms-excel;charset=utf-8;' });
  const saved = await saveFileWithPrompt(blob, name, {
    description: 'Microsoft Excel Spreadsheet (*.xls)',
    mimeType: 'application/vnd.ms-excel',
    extension: 'xls',
  });
  if (saved) notify(`Excel workbook "${saved}" saved successfully!`);
}

export async function exportReportJson(view: ReportView): Promise<void> {
  if (view.records.length === 0) return;
  const name = `${reportDocumentBase(view)}.json`;
  const saved = await saveFileWithPrompt(buildReportJson(view, new Date(), operatorName()), name, {
    description: 'Structured JSON Dataset (*.json)',
    mimeType: 'application/json',
    extension: 'json',
  });
  if (saved) notify(`Report JSON dataset "${saved}" saved successfully!`);
}

/** Whether an image loads; a logo that does not is replaced by the monogram before the document is built. */
export function imageLoads(src: string, timeoutMs = 4000): Promise<boolean> {
  if (!src || typeof Image === 'undefined') return Promise.resolve(false);
  return new Promise((resolve) => {
    const image = new Image();
    const timer = setTimeout(() => resolve(false), timeoutMs);
    image.onload = () => {
      clearTimeout(timer);
      resolve(true);
    };
    image.onerror = () => {
      clearTimeout(timer);
      resolve(false);
    };
    image.src = src;
  });
}

/** The store's logo when it is a safe address that loads, else the program's own logo when that loads, else "" (the monogram). */
export async function resolvePrintLogo(
  storeLogo: string,
  productLogo: string,
  loads: (src: string) => Promise<boolean> = imageLoads,
): Promise<string> {
  for (const candidate of [sanitizeImageSrc(storeLogo), sanitizeImageSrc(productLogo)]) {
    if (candidate && (await loads(candidate))) return candidate;
  }
  return '';
}

async function printOptions(view: ReportView, productLogo: string): Promise<PrintOptions> {
  return { now: new Date(), operator: operatorName(), logoSrc: await resolvePrintLogo(view.profile.logo_url, productLogo) };
}

export async function exportReportHtml(view: ReportView, productLogo: string): Promise<void> {
  if (view.records.length === 0) return;
  const { html, title } = buildReportHtmlFile(view, await printOptions(view, productLogo));
  const name = `${title}.html`;
  const saved = await saveFileWithPrompt(html, name, { description: 'A4 Printable HTML Document (*.html)', mimeType: 'text/html', extension: 'html' });
  if (saved) notify(`Report document "${saved}" saved successfully!`);
}

/** Prints through the page's A4 helper: the window prints its main frame, so the document goes into a container of it. */
export async function printReport(view: ReportView, productLogo: string): Promise<void> {
  if (view.records.length === 0) return;
  const { html, title } = buildPrintDocument(view, await printOptions(view, productLogo));
  await printA4({
    html,
    title,
    css: getPrintStyles(view.report),
    containerId: 'report-print-container',
    styleId: 'report-print-style',
    orientation: reportOrientation(view.report),
    margins: { ...REPORT_PAGE_MARGINS },
    prepare: (container) => repeatTableHeads(container, 'table.rpd-main', reportPrintableArea(view.report)),
  });
}
