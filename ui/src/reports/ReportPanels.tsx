// The panels above the report's table: the executive summary, one card per
// summary figure and, for GST, the rate slabs and the GSTR-1 split.

import { Lightbulb, Loader2, Receipt } from 'lucide-react';
import { useMemo } from 'react';
import { formatCurrency } from '../shell/money';
import { buildReportInsights, NO_INSIGHTS_TEXT } from './insights';
import { formatSummaryValue, summaryCardLabel } from './reportFormats';
import type { ReportView } from './panelView';
import './reportPanels.css';
import { countOf } from '../shell/counts';

export function ReportInsights({ view }: { view: ReportView }) {
  const { report, records, summary } = view;
  const lines = useMemo(() => buildReportInsights(report, records, summary), [report, records, summary]);
  return (
    <section className="rpt-panel rpt-insights">
      <header className="rpt-panel-head">
        <h3>
          <Lightbulb size={16} /> Executive Summary
        </h3>
        <span className="rpt-sub">Analysis for {view.periodLabel}</span>
      </header>
      {lines.length > 0 ? (
        <ul>
          {lines.map((line) => (
            <li key={line}>{line}</li>
          ))}
        </ul>
      ) : (
        <p className="rpt-muted">{NO_INSIGHTS_TEXT}</p>
      )}
    </section>
  );
}

/** The figure cards; `busy` while they do not yet show the report's figures over its period. */
export function SummaryCards({ summary, busy = false }: { summary: ReportView['summary']; busy?: boolean }) {
  return (
    <section className="rpt-cards" aria-busy={busy}>
      {Object.entries(summary).map(([key, value]) => (
        <div className="rpt-card" key={key}>
          <span className="rpt-card-label">
            {/gst/i.test(key) && <Receipt size={12} aria-hidden="true" />}
            {summaryCardLabel(key)}
          </span>
          <span className="rpt-card-value">{formatSummaryValue(key, value)}</span>
        </div>
      ))}
    </section>
  );
}

const SLAB_TONES: Readonly<Record<number, string>> = { 0: 'grey', 5: 'blue', 12: 'amber', 18: 'purple', 28: 'red' };
const dashOr = (n: number): string => (n === 0 ? '—' : formatCurrency(n));

export function GstTaxPanels({ view }: { view: ReportView }) {
  if (!view.gst) return null;
  const { slabs, classification: c } = view.gst;
  const t = slabs.totals;
  return (
    <div className="rpt-gst-panels">
      <section className="rpt-panel">
        <header className="rpt-panel-head">
          <div>
            <h3>GSTR-3B Table 3.1 Rate-Wise Tax Slabs</h3>
            <span className="rpt-sub">Rate-wise reconciliation for outward supplies in this period</span>
          </div>
          <span className="rpt-badge rpt-badge-green">Tax Reconciled</span>
        </header>
        {view.linesPending ? (
          <div className="rp-loading-list" role="status" aria-busy="true">
            <Loader2 size={16} className="spin" /> Reading the bill lines...
          </div>
        ) : (
          <table className="rpt-table rpt-slabs">
            <thead>
              <tr>
                <th>GST Slab</th>
                <th className="rpt-num">Taxable Turnover</th>
                <th className="rpt-num">CGST</th>
                <th className="rpt-num">SGST</th>
                <th className="rpt-num">IGST</th>
                <th className="rpt-num">Total GST</th>
                <th className="rpt-num">Bills</th>
              </tr>
            </thead>
            <tbody>
              {slabs.rows.map((row) => (
                <tr key={row.rate} className={row.taxable === 0 && row.tax === 0 ? 'rpt-faded' : undefined}>
                  <td>
                    <span className={`rpt-chip rpt-chip-${SLAB_TONES[row.rate] ?? 'green'}`}>{row.label}</span>
                  </td>
                  <td className="rpt-num">{formatCurrency(row.taxable)}</td>
                  <td className="rpt-num">{dashOr(row.cgst)}</td>
                  <td className="rpt-num">{dashOr(row.sgst)}</td>
                  <td className="rpt-num">{dashOr(row.igst)}</td>
                  <td className="rpt-num">{formatCurrency(row.tax)}</td>
                  <td className="rpt-num">{row.invoiceCount}</td>
                </tr>
              ))}
            </tbody>
            <tfoot>
              <tr>
                <td>Total Liability</td>
                <td className="rpt-num">{formatCurrency(t.taxable)}</td>
                <td className="rpt-num">{formatCurrency(t.cgst)}</td>
                <td className="rpt-num">{formatCurrency(t.sgst)}</td>
                <td className="rpt-num">{formatCurrency(t.igst)}</td>
                <td className="rpt-num">{formatCurrency(t.tax)}</td>
                <td className="rpt-num">{view.records.length}</td>
              </tr>
            </tfoot>
          </table>
        )}
      </section>
      <section className="rpt-panel">
        <header className="rpt-panel-head">
          <div>
            <h3>GSTR-1 Portal Classification</h3>
            <span className="rpt-sub">B2B Registered vs B2C Retail Split</span>
          </div>
        </header>
        <div className="rpt-split">
          {(
            [
              ['B2B Registered (Table 4)', c.b2bCount, c.b2bTaxable, c.b2bTax],
              ['B2C Retail (Table 7)', c.b2cCount, c.b2cTaxable, c.b2cTax],
            ] as const
          ).map(([title, count, taxable, tax]) => (
            <div className="rpt-split-card" key={title}>
              <div className="rpt-split-title">{title}</div>
              <div className="rpt-split-count">{countOf(count, 'Bill')}</div>
              <dl>
                <dt>Taxable Turnover</dt>
                <dd>{formatCurrency(taxable)}</dd>
                <dt>GST Liability</dt>
                <dd>{formatCurrency(tax)}</dd>
              </dl>
            </div>
          ))}
        </div>
        <p className="rpt-readiness">
          Filing Readiness:{' '}
          {c.invalidGstinCount > 0 ? (
            <span className="rpt-warn">⚠ {c.invalidGstinCount} Invalid GSTIN(s)</span>
          ) : (
            <span className="rpt-ok">✓ Outward Tax Reconciled</span>
          )}
        </p>
      </section>
    </div>
  );
}
