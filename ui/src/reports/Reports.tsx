// The reports screen: one of eight reports over a period, with its filters,
// search and table. The screen only reads.
import { ChartColumn, Loader2 } from 'lucide-react';
import '../shell/formModal.css';
import '../shell/listScreen.css';
import './reports.css';
import { ReportActions } from './ReportActions';
import { FilterBar, PeriodBar, ReportGuide, ReportTabs } from './ReportControls';
import { ReportTable } from './ReportTable';
import { useReportScreen } from './useReportScreen';

export default function Reports() {
  const screen = useReportScreen();
  return (
    <div className="ls-screen rp-screen">
      <header className="ls-head">
        <span className="ls-head-icon">
          <ChartColumn size={22} />
        </span>
        <div className="ls-title">
          <h1>Reports &amp; Financial Analytics</h1>
          <p>Real-time tax audits, GST reconciliation, and executive A4 document exports</p>
        </div>
        <div className="ls-actions">
          <ReportActions screen={screen} />
        </div>
      </header>
      <ReportTabs screen={screen} />
      <ReportGuide report={screen.report} />
      <PeriodBar screen={screen} />
      <FilterBar screen={screen} />
      {screen.loading ? (
        <div className="rp-loading" role="status">
          <Loader2 size={16} className="spin" /> Updating financial records...
        </div>
      ) : null}
      <ReportTable
        report={screen.report}
        records={screen.records}
        page={screen.page}
        pageSize={screen.pageSize}
        onPageChange={screen.setPage}
        onPageSizeChange={screen.setPageSize}
      />
    </div>
  );
}
