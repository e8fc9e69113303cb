// The heading's export actions: the "Save Reports" menu, the Excel button and
// the print button. They are off while the filter holds no records.

import { ChevronDown, Download, FileCode2, FileJson, FileSpreadsheet, FileText, Printer } from 'lucide-react';
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { usePressOutside } from '../shell/usePressOutside';
import { exportReportCsv, exportReportExcel, exportReportHtml, exportReportJson, printReport } from './reportActions';
import type { ReportView } from './panelView';
import './reportPanels.css';

export interface ExportMenuProps {
  view: ReportView;
  /** The program's own logo, printed when the store has none that loads. */
  productLogo: string;
  /** The GSTR-1 file, offered in the menu of the GST report in place of the JSON dataset. */
  onGstr1(): void;
}

interface EntryProps {
  icon: ReactNode;
  title: string;
  line: string;
  onChoose(): void;
}

function Entry({ icon, title, line, onChoose }: EntryProps) {
  return (
    <button type="button" role="menuitem" className="rpt-menu-entry" onClick={onChoose}>
      {icon}
      <span>
        <strong>{title}</strong>
        <small>{line}</small>
      </span>
    </button>
  );
}

export function ExportMenu({ view, productLogo, onGstr1 }: ExportMenuProps) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  // Never saved from a list not yet read whole, nor from GST bills whose lines are still coming.
  const pending = view.listPending === true || view.linesPending === true;
  const empty = view.records.length === 0 || pending;

  const close = useCallback(() => setOpen(false), []);
  usePressOutside(root, open, close);
  useEffect(() => setOpen(false), [view.report]);

  /** The menu closes before the export runs. */
  const choose = (action: () => unknown) => () => {
    setOpen(false);
    void action();
  };

  return (
    <div className="rpt-exports" aria-busy={pending || undefined}>
      <div className="rpt-menu-root" ref={root}>
        <button
          type="button"
          className="rpt-action"
          title="Save report in HTML, JSON, Excel, or CSV format"
          aria-haspopup="menu"
          aria-expanded={open}
          disabled={empty}
          onClick={() => setOpen((was) => !was)}
        >
          <Download size={15} /> Save Reports <ChevronDown size={14} />
        </button>
        {open && !empty && (
          <div className="rpt-menu" role="menu">
            <div className="rpt-menu-head">Select Export Format</div>
            <Entry
              icon={<FileCode2 size={16} />}
              title="Save as HTML Report (.html)"
              line="Offline interactive A4 formatted report"
              onChoose={choose(() => exportReportHtml(view, productLogo))}
            />
            {view.report === 'GST' ? (
              <Entry icon={<FileJson size={16} />} title="GST Portal GSTR-1 JSON (.json)" line="Official schema for GST offline tool & portal" onChoose={choose(onGstr1)} />
            ) : (
              <Entry icon={<FileJson size={16} />} title="Export Structured JSON (.json)" line="Standard JSON audit dataset" onChoose={choose(() => exportReportJson(view))} />
            )}
            <hr />
            <Entry icon={<FileSpreadsheet size={16} />} title="Microsoft Excel (.xls)" line="Multi-column worksheet workbook" onChoose={choose(() => exportReportExcel(view))} />
            <Entry icon={<FileText size={16} />} title="CSV Spreadsheet (.csv)" line="Comma-delimited raw ledger records" onChoose={choose(() => exportReportCsv(view))} />
          </div>
        )}
      </div>
      <button type="button" className="rpt-action" title="Download Microsoft Excel workbook" disabled={empty} onClick={() => void exportReportExcel(view)}>
        <FileSpreadsheet size={15} /> Excel
      </button>
      <button
        type="button"
        className="rpt-action rpt-action-primary"
        title="Print or Save as PDF directly with official business header, logo & formatting (isolated print engine)"
        disabled={empty}
        onClick={() => void printReport(view, productLogo)}
      >
        <Printer size={15} /> Print / Save as PDF
      </button>
    </div>
  );
}
