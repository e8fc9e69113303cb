// The report saved as a self-contained HTML page: opened outside the program
// (no page policy there), it carries its own style sheet and a print button.

import { escapeHtml } from '../shell/sanitize';
import { buildPrintDocument, type PrintOptions } from './printDocument';
import { getPrintStyles } from './printStyles';
import type { ReportView } from './panelView';
import { countOf } from '../shell/counts';

const SCREEN_RULES = `
@media screen {
  body { max-width: 960px; margin: 20px auto; padding: 24px; background: #f8fafc; }
  .rpd-actions { display: flex; justify-content: space-between; align-items: center; gap: 12px; background: #52377c; color: #fff; border-radius: 10px; padding: 12px 16px; margin-bottom: 16px; font-family: system-ui, sans-serif; }
  .rpd-actions-title { font-weight: 800; font-size: 14px; }
  .rpd-actions-line { font-size: 11px; opacity: 0.85; }
  .rpd-actions button { background: #fff; color: #52377c; border: 0; border-radius: 6px; padding: 8px 14px; font-weight: 700; cursor: pointer; }
  .rpd-sheet { background: #fff; padding: 32px 36px; border: 1px solid #e2e8f0; border-radius: 10px; box-shadow: 0 8px 24px rgba(15, 23, 42, 0.08); }
}
@media print {
  .rpd-actions { display: none !important; }
  body, .rpd-sheet { background: none !important; padding: 0 !important; margin: 0 !important; border: 0 !important; box-shadow: none !important; }
}
`;

export function buildReportHtmlFile(view: ReportView, options: PrintOptions): { html: string; title: string } {
  const doc = buildPrintDocument(view, options);
  const store = view.profile.businessName || 'My Store';
  const line = `A4 Printable Document • ${countOf(view.records.length, 'Entry', 'Entries')} • Generated on ${options.now.toLocaleString('en-IN')}`;
  const html = [
    '<!DOCTYPE html>',
    '<html lang="en"><head><meta charset="UTF-8">',
    `<title>${escapeHtml(doc.title)}</title>`,
    `<style>${getPrintStyles(view.report)}${SCREEN_RULES}</style>`,
    '</head><body>',
    `<div class="rpd-actions"><div><div class="rpd-actions-title">${escapeHtml(`${store} — Report Document`)}</div>` +
      `<div class="rpd-actions-line">${escapeHtml(line)}</div></div>` +
      '<button type="button" onclick="window.print()">🖨️ Print / Save as PDF</button></div>',
    `<div class="rpd-sheet">${doc.html}</div>`,
    '</body></html>',
  ].join('\n');
  return { html, title: doc.title };
}
