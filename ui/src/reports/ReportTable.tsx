// The report's table: the current page of the filtered records, the grand
// total over all of them, and the pager.
import { formatCurrency } from '../shell/money';
import { Pagination } from '../shell/Pagination';
import type { ReportRow } from './recordFilters';
import { REPORT_COLUMNS } from './reportColumns';
import { getReportGrandTotal } from './summaries';

export interface ReportTableProps {
  report: string;
  /** Every filtered record, over all pages. */
  records: readonly ReportRow[];
  page: number;
  pageSize: number;
  onPageChange(page: number): void;
  onPageSizeChange(size: number): void;
}

export function ReportTable({ report, records, page, pageSize, onPageChange, onPageSizeChange }: ReportTableProps) {
  const columns = REPORT_COLUMNS[report] ?? [];
  const shown = records.slice((page - 1) * pageSize, page * pageSize);
  const total = records.length > 0 ? getReportGrandTotal(report, records) : null;
  const statement = report === 'P&L' || report === 'CASHFLOW';
  return (
    <section className="ls-table-card">
      <div className="ls-table-wrap">
        <table className="ls-table rp-table">
          <thead>
            <tr>
              {columns.map((c) => (
                <th key={c.title} className={c.numeric ? 'num' : undefined}>
                  {c.title}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {shown.map((row, i) => (
              <tr key={i} className={statement ? `rp-row-${String(row.type)}` : undefined}>
                {columns.map((c) => (
                  <td key={c.title} className={c.numeric ? 'num' : undefined}>
                    {c.cell(row)}
                  </td>
                ))}
              </tr>
            ))}
          </tbody>
          {total !== null ? (
            <tfoot>
              <tr>
                <td colSpan={Math.max(1, columns.length - 1)}>Grand Total ({records.length})</td>
                <td className="num">{formatCurrency(total)}</td>
              </tr>
            </tfoot>
          ) : null}
        </table>
      </div>
      <Pagination
        currentPage={page}
        totalItems={records.length}
        itemsPerPage={pageSize}
        onPageChange={onPageChange}
        onItemsPerPageChange={onPageSizeChange}
      />
    </section>
  );
}
