// The printed report's style sheet. Every rule is scoped to the document's
// root, so the sheet can sit in the application's page while it prints.

import { isLandscapeReport } from './panelView';

/** Millimetres: a little less at the top, where the letterhead's rule already spaces the page. */
export const REPORT_PAGE_MARGINS = { top: 8, right: 10, bottom: 10, left: 10 } as const;

/** The paper's printable area, in millimetres, inside the report's margins. */
export function reportPrintableArea(report: string): { widthMm: number; heightMm: number } {
  const m = REPORT_PAGE_MARGINS;
  const [width, height] = isLandscapeReport(report) ? [297, 210] : [210, 297];
  return { widthMm: width - m.left - m.right, heightMm: height - m.top - m.bottom };
}

export const reportOrientation = (report: string): 'landscape' | 'portrait' => (isLandscapeReport(report) ? 'landscape' : 'portrait');

export function reportPageRule(report: string, important = false): string {
  const m = REPORT_PAGE_MARGINS;
  const bang = important ? ' !important' : '';
  return `@page { size: A4 ${reportOrientation(report)}${bang}; margin: ${m.top}mm ${m.right}mm ${m.bottom}mm ${m.left}mm${bang}; }`;
}

const SHEET = `
.rpd-doc { background: #fff; color: #0f172a; font-family: system-ui, -apple-system, 'Segoe UI', Roboto, Arial, sans-serif; font-size: 9px; line-height: 1.35; padding: 12px; }
.rpd-doc, .rpd-doc * { box-sizing: border-box; -webkit-print-color-adjust: exact; print-color-adjust: exact; }
.rpd-letterhead { display: flex; justify-content: space-between; align-items: flex-start; gap: 12px; padding-bottom: 8px; margin-bottom: 10px; border-bottom: 2.5px solid #52377c; }
.rpd-brand { display: flex; gap: 10px; align-items: flex-start; max-width: 58%; }
.rpd-logo { max-height: 58px; max-width: 110px; object-fit: contain; }
.rpd-monogram { width: 44px; height: 44px; flex: none; display: flex; align-items: center; justify-content: center; background: #52377c; color: #fff; font-weight: 800; font-size: 17px; border-radius: 8px; }
.rpd-store { font-size: 17px; font-weight: 900; color: #2e1065; letter-spacing: 0.3px; }
.rpd-small { font-size: 8px; color: #475569; }
.rpd-chips { display: flex; flex-wrap: wrap; gap: 4px; margin-top: 3px; }
.rpd-chip { font-family: 'Courier New', monospace; font-size: 7.5px; background: #f1f5f9; border-radius: 3px; padding: 1px 5px; }
.rpd-meta { max-width: 40%; text-align: right; }
.rpd-badge { display: inline-block; background: #52377c; color: #fff; font-size: 8.5px; font-weight: 800; letter-spacing: 0.4px; padding: 4px 8px; border-radius: 4px; margin-bottom: 5px; }
.rpd-meta-table { margin-left: auto; border-collapse: collapse; font-size: 8px; }
.rpd-meta-table th { text-align: left; color: #64748b; font-weight: 700; padding: 1px 6px 1px 0; white-space: nowrap; }
.rpd-meta-table td { text-align: right; font-weight: 600; padding: 1px 0; }
.rpd-cards { display: grid; grid-template-columns: repeat(auto-fit, minmax(110px, 1fr)); gap: 6px; margin-bottom: 10px; }
.rpd-card { background: #faf5ff; border: 1px solid #e9d5ff; border-left: 3.5px solid #52377c; border-radius: 5px; padding: 5px 7px; break-inside: avoid; }
.rpd-card-label { font-size: 7px; text-transform: uppercase; color: #6b21a8; font-weight: 700; letter-spacing: 0.3px; }
.rpd-card-value { font-size: 12.5px; color: #3b0764; font-weight: 800; font-variant-numeric: tabular-nums; }
.rpd-insights { background: #f0fdf4; border-left: 3.5px solid #10b981; color: #166534; padding: 6px 9px; margin-bottom: 10px; border-radius: 4px; break-inside: avoid; }
.rpd-insights-title { font-weight: 800; font-size: 9px; margin-bottom: 2px; }
.rpd-insight { font-size: 8.5px; }
.rpd-section-title { display: flex; justify-content: space-between; align-items: baseline; color: #2e1065; font-weight: 800; font-size: 9.5px; margin: 10px 0 4px; }
.rpd-side-note { color: #64748b; font-weight: 600; font-size: 7.5px; text-transform: uppercase; }
.rpd-table { width: 100%; border-collapse: collapse; font-size: 8px; margin-bottom: 8px; }
.rpd-table thead { display: table-header-group; }
.rpd-table tfoot { display: table-row-group; }
.rpd-table tr { break-inside: avoid; page-break-inside: avoid; }
.rpd-page-break { break-before: page; page-break-before: always; }
.rpd-main { margin-bottom: 0; }
.rpd-table th { background: #52377c; color: #fff; font-size: 7.5px; text-transform: uppercase; text-align: left; white-space: nowrap; padding: 4px 5px; }
.rpd-table td { padding: 3.5px 5px; border-bottom: 1px solid #e2e8f0; vertical-align: top; }
.rpd-table tbody tr:nth-child(even) td { background: #f8fafc; }
.rpd-table tfoot td { background: #f1f5f9; font-weight: 800; border-top: 2px solid #52377c; border-bottom: 2.5px double #52377c; }
.rpd-num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
.rpd-mono { font-family: 'Courier New', monospace; }
.rpd-empty { text-align: center; color: #64748b; padding: 14px 6px; }
.rpd-pill { display: inline-block; font-size: 7px; text-transform: uppercase; font-weight: 700; padding: 1px 6px; border-radius: 999px; white-space: nowrap; }
.rpd-pill-green { background: #dcfce7; color: #15803d; }
.rpd-pill-amber { background: #fef3c7; color: #b45309; }
.rpd-pill-grey { background: #f1f5f9; color: #475569; }
.rpd-red { color: #dc2626; } .rpd-green { color: #15803d; } .rpd-amber { color: #b45309; } .rpd-violet { color: #6d28d9; }
.rpd-statement .rpd-st-line .rpd-st-label { padding-left: 16px; }
.rpd-statement .rpd-st-separator td { background: #e2e8f0; height: 3px; padding: 0; }
.rpd-statement .rpd-st-total td { background: #ede9fe; font-weight: 900; font-size: 10px; }
.rpd-statement .rpd-st-subtotal td { background: #f5f3ff; font-weight: 800; }
.rpd-statement .rpd-st-memo td { font-style: italic; color: #6d28d9; }
.rpd-footer { display: flex; justify-content: space-between; align-items: flex-end; gap: 16px; margin-top: 22px; padding-top: 8px; border-top: 1px dashed #94a3b8; break-inside: avoid; page-break-inside: avoid; }
.rpd-footer-notes { max-width: 65%; font-size: 8px; color: #334155; }
.rpd-sign { min-width: 150px; text-align: center; font-size: 8.5px; font-weight: 700; }
.rpd-sign-line { width: 130px; margin: 26px auto 3px; border-top: 1px solid #0f172a; }
`;

/** The document's style sheet, led by the page rule of the report's paper. */
export function getPrintStyles(report: string): string {
  return `${reportPageRule(report)}\n${SHEET}`;
}
