// The actions in the heading of the reports screen.
import { FileJson } from 'lucide-react';
import { useMemo } from 'react';
import { useAppStore } from '../shell/store';
import { exportGstr1Json, getGstr1Invoices } from './gstr1Export';
import type { ReportScreen } from './useReportScreen';

export function ReportActions({ screen }: { screen: ReportScreen }) {
  const gstBills = screen.report === 'GST' ? screen.loaded.rows : null;
  const period = { range: screen.range, isAllTime: screen.isAllTime };
  const hasReturn = useMemo(
    () => (gstBills ? getGstr1Invoices(gstBills, { range: screen.range, isAllTime: screen.isAllTime }).length > 0 : false),
    [gstBills, screen.range, screen.isAllTime],
  );
  if (!gstBills) return null;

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
    <button
      type="button"
      className="btn soft rp-action"
      title="Export official Government GSTR-1 Offline Tool JSON (*.json) directly compatible with GST Portal"
      disabled={!hasReturn}
      onClick={saveReturn}
    >
      <FileJson size={16} /> GST Portal JSON
    </button>
  );
}
