// The printed report's style sheet. Every rule is scoped to the document's
// root, so the sheet can sit in the application's page while it prints.

import { isLandscapeReport } from './reportView';

/** Millimetres: a little less at the top, where the letterhead's rule already spaces the page. */
export const REPORT_PAGE_MARGINS = { top: 8, right: 10, bottom: 10, left: 10 } as const;

export const reportOrientation = (report: string): 'landscape' | 'portrait' => (isLandscapeReport(report) ? 'landscape' : 'portrait');

export function reportPageRule(report: string, important = false): string {
  const m = REPORT_PAGE_MARGINS;
  const bang = important ? ' !important' : '';
  return `@page { size: A4 ${reportOrientation(report)}${bang}; margin: ${m.top}mm ${m.right}mm ${m.bottom}mm ${m.left}mm${bang}; }`;
}

const SHEET = `
.rp-doc { background: #fff; color: #0f172a; font-family: system-ui, -apple-system, 'Segoe UI', Roboto, Arial, sans-serif; font-size: 9px; line-height: 1.35; padding: 12px; }
.rp-doc, .rp-doc * { box-sizing: border-box; -webkit-print-color-adjust: exact; print-color-adjust: exact; }
.rp-letterhead { display: flex; justify-content: space-between; align-items: flex-start; gap: 12px; padding-bottom: 8px; margin-bottom: 10px; border-bottom: 2.5px solid #52377c; }
.rp-brand { display: flex; gap: 10px; align-items: flex-start; max-width: 58%; }
.rp-logo { max-height: 58px; max-width: 110px; object-fit: contain; }
.rp-monogram { width: 44px; height: 44px; flex: none; display: flex; align-items: center; justify-content: center; background: #52377c; color: #fff; font-weight: 800; font-size: 17px; border-radius: 8px; }
.rp-store { font-size: 17px; font-weight: 900; color: #2e1065; letter-spacing: 0.3px; }
.rp-small { font-size: 8px; color: #475569; }
.rp-chips { display: flex; flex-wrap: wrap; gap: 4px; margin-top: 3px; }
.rp-chip { font-family: 'Courier New', monospace; font-size: 7.5px; background: #f1f5f9; border-radius: 3px; padding: 1px 5px; }
.rp-meta { max-width: 40%; text-align: right; }
.rp-badge { display: inline-block; background: #52377c; color: #fff; font-size: 8.5px; font-weight: 800; letter-spacing: 0.4px; padding: 4px 8px; border-radius: 4px; margin-bottom: 5px; }
.rp-meta-table { margin-left: auto; border-collapse: collapse; font-size: 8px; }
.rp-meta-table th { text-align: left; color: #64748b; font-weight: 700; padding: 1px 6px 1px 0; white-space: nowrap; }
.rp-meta-table td { text-align: right; font-weight: 600; padding: 1px 0; }
.rp-cards { display: grid; grid-template-columns: repeat(auto-fit, minmax(110px, 1fr)); gap: 6px; margin-bottom: 10px; }
.rp-card { background: #faf5ff; border: 1px solid #e9d5ff; border-left: 3.5px solid #52377c; border-radius: 5px; padding: 5px 7px; break-inside: avoid; }
.rp-card-label { font-size: 7px; text-transform: uppercase; color: #6b21a8; font-weight: 700; letter-spacing: 0.3px; }
.rp-card-value { font-size: 12.5px; color: #3b0764; font-weight: 800; font-variant-numeric: tabular-nums; }
.rp-insights { background: #f0fdf4; border-left: 3.5px solid #10b981; color: #166534; padding: 6px 9px; margin-bottom: 10px; border-radius: 4px; break-inside: avoid; }
.rp-insights-title { font-weight: 800; font-size: 9px; margin-bottom: 2px; }
.rp-insight { font-size: 8.5px; }
.rp-section-title { display: flex; justify-content: space-between; align-items: baseline; color: #2e1065; font-weight: 800; font-size: 9.5px; margin: 10px 0 4px; }
.rp-side-note { color: #64748b; font-weight: 600; font-size: 7.5px; text-transform: uppercase; }
.rp-table { width: 100%; border-collapse: collapse; font-size: 8px; margin-bottom: 8px; }
.rp-table thead { display: table-header-group; }
.rp-table tfoot { display: table-row-group; }
.rp-table tr { break-inside: avoid; page-break-inside: avoid; }
.rp-table th { background: #52377c; color: #fff; font-size: 7.5px; text-transform: uppercase; text-align: left; white-space: nowrap; padding: 4px 5px; }
.rp-table td { padding: 3.5px 5px; border-bottom: 1px solid #e2e8f0; vertical-align: top; }
.rp-table tbody tr:nth-child(even) td { background: #f8fafc; }
.rp-table tfoot td { background: #f1f5f9; font-weight: 800; border-top: 2px solid #52377c; border-bottom: 2.5px double #52377c; }
.rp-num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
.rp-mono { font-family: 'Courier New', monospace; }
.rp-empty { text-align: center; color: #64748b; padding: 14px 6px; }
.rp-pill { display: inline-block; font-size: 7px; text-transform: uppercase; font-weight: 700; padding: 1px 6px; border-radius: 999px; white-space: nowrap; }
.rp-pill-green { background: #dcfce7; color: #15803d; }
.rp-pill-amber { background: #fef3c7; color: #b45309; }
.rp-pill-grey { background: #f1f5f9; color: #475569; }
.rp-red { color: #dc2626; } .rp-green { color: #15803d; } .rp-amber { color: #b45309; } .rp-violet { color: #6d28d9; }
.rp-statement .rp-st-line .rp-st-label { padding-left: 16px; }
.rp-statement .rp-st-separator td { background: #e2e8f0; height: 3px; padding: 0; }
.rp-statement .rp-st-total td { background: #ede9fe; font-weight: 900; font-size: 10px; }
.rp-statement .rp-st-subtotal td { background: #f5f3ff; font-weight: 800; }
.rp-statement .rp-st-memo td { font-style: italic; color: #6d28d9; }
.rp-footer { display: flex; justify-content: space-between; align-items: flex-end; gap: 16px; margin-top: 22px; padding-top: 8px; border-top: 1px dashed #94a3b8; break-inside: avoid; page-break-inside: avoid; }
.rp-footer-notes { max-width: 65%; font-size: 8px; color: #334155; }
.rp-sign { min-width: 150px; text-align: center; font-size: 8.5px; font-weight: 700; }
.rp-sign-line { width: 130px; margin: 26px auto 3px; border-top: 1px solid #0f172a; }
`;

/** The document's style sheet, led by the page rule of the report's paper. */
export function getPrintStyles(report: string): string {
  return `${reportPageRule(report)}\n${SHEET}`;
}
