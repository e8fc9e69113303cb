// The reports screen: one of eight reports over a period, with its filters,
// search, figures, chart and table, its exports and its print. The screen only reads.
import { ChartColumn, Loader2 } from 'lucide-react';
import { useMemo } from 'react';
import '../shell/formModal.css';
import '../shell/listScreen.css';
import { ScreenHeader } from '../shell/ScreenHeader';
import './reports.css';
import type { ReportView } from './panelView';
import { ReportActions } from './ReportActions';
import { ReportChart } from './ReportChart';
import { FilterBar, PeriodBar, ReportGuide, ReportTabs } from './ReportControls';
import { GstTaxPanels, ReportInsights, SummaryCards } from './ReportPanels';
import { PagedReportTable } from './ReportTable';
import { getReportGrandTotal } from './summaries';
import { useReportScreen } from './useReportScreen';

export default function Reports() {
  const screen = useReportScreen();
  const { report, periodLabel, records, summary, filtersActive, profile, gst } = screen;
  const view = useMemo<ReportView>(
    () => ({
      report,
      periodLabel,
      records,
      summary,
      grandTotal: getReportGrandTotal(report, records),
      filtersActive,
      profile,
      gst: gst ?? undefined,
      listPending: screen.listPending,
      linesPending: screen.linesPending,
    }),
    [report, periodLabel, records, summary, filtersActive, profile, gst, screen.listPending, screen.linesPending],
  );
  return (
    <div className="ls-screen rp-screen">
      <ScreenHeader icon={ChartColumn} title="Reports & Financial Analytics" line="Real-time tax audits, GST reconciliation, and executive A4 document exports">
        <ReportActions screen={screen} view={view} />
      </ScreenHeader>
      <ReportTabs screen={screen} />
      <ReportGuide report={screen.report} />
      <PeriodBar screen={screen} />
      <FilterBar screen={screen} />
      {screen.loading ? (
        <div className="rp-loading" role="status">
          <Loader2 size={16} className="spin" /> Updating financial records...
        </div>
      ) : null}
      {view.listPending ? (
        <div className="rp-loading-list" role="status" aria-busy="true">
          <Loader2 size={16} className="spin" /> Reading the full list...
        </div>
      ) : (
        <ReportInsights view={view} />
      )}
      <SummaryCards summary={view.summary} busy={!screen.figuresIn} />
      <ReportChart view={view} />
      {report === 'GST' ? <GstTaxPanels view={view} /> : null}
      <PagedReportTable
        view={view}
        page={screen.page}
        pageSize={screen.pageSize}
        onPageChange={screen.setPage}
        onPageSizeChange={screen.setPageSize}
        onClearFilters={screen.reset}
      />
    </div>
  );
}
