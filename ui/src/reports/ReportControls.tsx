// The bars above a report: the tabs, the guide strip, the period buttons with
// the custom dates, and the search with the report's filter group.
import { useState } from 'react';
import { BookOpen, RotateCcw, Search, X } from 'lucide-react';
import { REPORT_PERIODS } from './periods';
import { FILTER_GROUPS, PERIODLESS_REPORTS, REPORTS, reportInfo } from './reportCatalogue';
import type { ReportScreen } from './useReportScreen';
import { countOf, countText } from '../shell/counts';

/**
 * The report tabs. A tab clicked is marked as opening at once, while the
 * screen waits a moment for its reads; only the tabs are drawn again for it.
 */
export function ReportTabs({ screen }: { screen: ReportScreen }) {
  const [clicked, setClicked] = useState<string | null>(null);
  const opening = clicked !== screen.report ? clicked : null;
  return (
    <nav className="rp-tabs" aria-label="Reports">
      {REPORTS.map((r) => (
        <button
          key={r.code}
          type="button"
          className={`rp-tab${r.code === screen.report ? ' active' : r.code === opening ? ' opening' : ''}`}
          aria-pressed={r.code === screen.report}
          onClick={() => {
            setClicked(r.code);
            screen.selectReport(r.code);
          }}
        >
          {r.tab}
        </button>
      ))}
    </nav>
  );
}

export function ReportGuide({ report }: { report: string }) {
  const info = reportInfo(report);
  return (
    <div className="rp-guide">
      <BookOpen size={20} />
      <div>
        <div className="rp-guide-title">
          {info?.guideTitle ?? 'Business Report'} <span className="rp-guide-badge">Accounting Guide</span>
        </div>
        {info ? (
          <>
            <p>{info.guide}</p>
            <p className="rp-guide-tip">Tip: {info.tip}</p>
          </>
        ) : null}
      </div>
    </div>
  );
}

export function PeriodBar({ screen }: { screen: ReportScreen }) {
  const periodless = PERIODLESS_REPORTS.has(screen.report);
  return (
    <div className="rp-bar rp-period-bar">
      <span className="rp-bar-title">Period:</span>
      {REPORT_PERIODS.map((p) => (
        <button
          key={p.code}
          type="button"
          className={`rp-chip${p.code === screen.period ? ' active' : ''}`}
          aria-pressed={p.code === screen.period}
          disabled={periodless && p.code !== 'ALL'}
          onClick={() => screen.selectPeriod(p.code)}
        >
          {p.label}
        </button>
      ))}
      {screen.period === 'CUSTOM' ? (
        <span className="rp-custom">
          <label>
            From: <input type="date" value={screen.custom.from} onChange={(e) => screen.setCustomDate('from', e.target.value)} />
          </label>
          <label>
            To: <input type="date" value={screen.custom.to} onChange={(e) => screen.setCustomDate('to', e.target.value)} />
          </label>
        </span>
      ) : null}
    </div>
  );
}

function filterLabel(screen: ReportScreen, value: string, label: string): string {
  if (screen.report !== 'GST') return label;
  const counts = screen.taxTypeCounts;
  return `${label} (${value === 'B2B' ? counts.b2b : value === 'B2C' ? counts.b2c : counts.all})`;
}

export function FilterBar({ screen }: { screen: ReportScreen }) {
  const group = FILTER_GROUPS[screen.report];
  return (
    <div className="rp-bar rp-filter-bar">
      <div className="ls-search rp-search">
        <Search size={16} />
        <input
          type="search"
          aria-label="Search report"
          placeholder={reportInfo(screen.report)?.placeholder}
          value={screen.search}
          aria-busy={screen.listPending || undefined}
          onChange={(e) => screen.setSearch(e.target.value)}
        />
        {screen.search ? (
          <button type="button" className="rp-search-clear" aria-label="Clear search" onClick={() => screen.setSearch('')}>
            <X size={14} />
          </button>
        ) : null}
      </div>
      {group ? (
        <div className="rp-filter-group" role="group" aria-label={group.title}>
          <span className="rp-bar-title">{group.title}</span>
          {group.options.map((o) => (
            <button
              key={o.value}
              type="button"
              className={`rp-chip${screen.filters[group.key] === o.value ? ' active' : ''}`}
              aria-pressed={screen.filters[group.key] === o.value}
              disabled={screen.listPending}
              onClick={() => screen.setFilter(group.key, o.value)}
            >
              {filterLabel(screen, o.value, o.label)}
            </button>
          ))}
        </div>
      ) : null}
      {screen.filtersActive ? (
        <button type="button" className="rp-reset" title="Reset all search queries and filters" onClick={screen.reset}>
          <RotateCcw size={14} /> Reset
        </button>
      ) : null}
      {screen.rowCount === null ? (
        <span className="rp-count" aria-busy="true">
          Reading records...
        </span>
      ) : (
        <span className="rp-count">
          {countText(screen.recordCount)} of {countOf(screen.rowCount, 'record')}
        </span>
      )}
    </div>
  );
}
