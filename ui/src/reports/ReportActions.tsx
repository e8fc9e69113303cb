// The actions in the heading of the reports screen: the GSTR-1 file of the
// GST report, the export menu, the Excel button and the print.
import { FileJson } from 'lucide-react';
import { useMemo } from 'react';
import { useAppStore } from '../shell/store';
import { ExportMenu } from './ExportMenu';
import { exportGstr1Json, hasGstr1Invoices } from './gstr1Export';
import type { ReportView } from './panelView';
import { DEFAULT_LOGO, type ReportScreen } from './useReportScreen';

export function ReportActions({ screen, view }: { screen: ReportScreen; view: ReportView }) {
  const gstBills = screen.report === 'GST' ? screen.loaded.rows : null;
  const period = { range: screen.range, isAllTime: screen.isAllTime };
  const hasReturn = useMemo(
    () => (gstBills ? hasGstr1Invoices(gstBills, { range: screen.range, isAllTime: screen.isAllTime }) : false),
    [gstBills, screen.range, screen.isAllTime],
  );

  function saveReturn() {
    const { addToast } = useAppStore.getState();
    void exportGstr1Json({
      ...period,
      bills: screen.loaded.rows,
      cancelledBills: screen.loaded.cancelledGst,
      items: screen.loaded.gstItems,
      storeGstin: screen.profile.gstin,
      storeState: screen.profile.state,
      storeName: screen.profile.businessName,
      screenFiltered: screen.search.trim() !== '' || screen.filters.taxTypeFilter !== 'ALL',
      notify: (notice) => addToast(notice.type, notice.message),
    });
  }

  return (
    <>
      {gstBills ? (
        <button
          type="button"
          className="btn soft rp-action"
          title="Export official Government GSTR-1 Offline Tool JSON (*.json) directly compatible with GST Portal"
          disabled={!hasReturn || screen.linesPending}
          aria-busy={screen.linesPending || undefined}
          onClick={saveReturn}
        >
          <FileJson size={16} /> GST Portal JSON
        </button>
      ) : null}
      <ExportMenu view={view} productLogo={DEFAULT_LOGO} onGstr1={saveReturn} />
    </>
  );
}
