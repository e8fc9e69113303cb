// The report's table: the current page of the filtered records with each
// report's cells, a footer over all filtered records, and the empty row.

import type { ReactNode } from 'react';
import { countOf } from '../shell/counts';
import { formatDate } from '../shell/dates';
import { formatCurrency, formatSignedCurrency, safeNumber } from '../shell/money';
import { Pagination } from '../shell/Pagination';
import { useFoldWhenCut } from '../shell/useFoldWhenCut';
import { expenseDateText } from './exportTable';
import { balanceOf, stockThreshold, type ReportRow } from './recordFilters';
import { GST_FOLDED_HEADERS, GST_HEADERS, gstCells, gstFooter, Num } from './ReportGstCells';
import { textOf, type ReportView } from './panelView';
import './reportPanels.css';

const money = formatCurrency;
const dashOr = (value: unknown): string => (safeNumber(value) === 0 ? '—' : money(value));

function StatusBadge({ status }: { status: unknown }) {
  const text = textOf(status) || 'Unpaid';
  return <span className={`rpt-pill ${text === 'Paid' ? 'rpt-pill-green' : 'rpt-pill-amber'}`}>{text}</span>;
}

const STATEMENT_CLASS: Readonly<Record<string, string>> = {
  total: 'rpt-st-total', subtotal: 'rpt-st-subtotal', subtotal_in: 'rpt-st-subtotal', subtotal_out: 'rpt-st-subtotal', memo: 'rpt-st-memo',
};

function statementRow(key: number, label: unknown, amount: unknown, type: unknown) {
  const kind = textOf(type);
  if (kind === 'separator')
    return (
      <tr key={key} className="rpt-st-separator">
        <td colSpan={2} />
      </tr>
    );
  const n = safeNumber(amount);
  const tone = n < 0 ? 'red' : kind === 'total' ? 'green' : undefined;
  return (
    <tr key={key} className={STATEMENT_CLASS[kind] ?? 'rpt-st-line'}>
      <td>{textOf(label)}</td>
      <Num tone={tone}>{formatSignedCurrency(n)}</Num>
    </tr>
  );
}

function stockTone(row: ReportRow): string {
  const stock = safeNumber(row.stock);
  return stock <= 0 ? 'red' : stock <= stockThreshold(row) ? 'amber' : 'green';
}

interface Columns {
  headers: string[];
  numeric: number[];
  cells(row: ReportRow, view: ReportView): ReactNode;
}

const COLUMNS: Readonly<Record<string, Columns>> = {
  SALES: {
    headers: ['Date', 'Invoice #', 'Customer', 'Discount', 'Total Amount', 'Status', 'Billed By'],
    numeric: [3, 4],
    cells: (r) => (
      <>
        <td>{formatDate(textOf(r.created_at))}</td>
        <td className="rpt-mono">{textOf(r.invoice_number)}</td>
        <td>{textOf(r.customer_name) || 'Walk-in'}</td>
        <Num>{safeNumber(r.discount) > 0 ? `-${money(r.discount)}` : '—'}</Num>
        <Num>{money(r.total)}</Num>
        <td>
          <StatusBadge status={r.status} />
        </td>
        <td>{textOf(r.created_by) || 'Admin'}</td>
      </>
    ),
  },
  GST: { headers: GST_HEADERS, numeric: [4, 5, 6, 7, 8, 9], cells: (r, v) => gstCells(r, v, false) },
  EXPENSES: {
    headers: ['Date', 'Category', 'Description', 'Mode', 'Amount'],
    numeric: [4],
    cells: (r) => (
      <>
        <td>{expenseDateText(r)}</td>
        <td>
          <span className="rpt-pill rpt-pill-grey">{textOf(r.category)}</span>
        </td>
        <td>{textOf(r.description) || '—'}</td>
        <td>{textOf(r.payment_mode) || 'Cash'}</td>
        <Num>{money(r.amount)}</Num>
      </>
    ),
  },
  CUSTOMERS: {
    headers: ['Customer Name', 'Phone', 'GSTIN', 'Credit Limit', 'Balance (₹)'],
    numeric: [3, 4],
    cells: (r) => {
      const balance = balanceOf(r);
      return (
        <>
          <td>{textOf(r.name)}</td>
          <td>{textOf(r.phone) || '—'}</td>
          <td className="rpt-mono">{textOf(r.gstin) || '—'}</td>
          <Num>{safeNumber(r.credit_limit) > 0 ? money(r.credit_limit) : 'None'}</Num>
          {balance > 0 ? (
            <Num tone="red">{money(balance)} Dr</Num>
          ) : balance < 0 ? (
            <Num tone="green">{money(-balance)} Cr</Num>
          ) : (
            <Num>{money(0)}</Num>
          )}
        </>
      );
    },
  },
  STOCK: {
    headers: ['Product', 'SKU / Barcode', 'Category', 'Stock', 'Purchase ₹', 'Selling ₹', 'Stock Value'],
    numeric: [3, 4, 5, 6],
    cells: (r) => {
      const service = Boolean(safeNumber(r.is_service));
      return (
        <>
          <td>
            {textOf(r.name)}
            {service && <span className="rpt-chip rpt-chip-purple">SERVICE</span>}
          </td>
          <td className="rpt-mono">{textOf(r.sku) || textOf(r.barcode) || '—'}</td>
          <td>{textOf(r.category) || (service ? 'Service' : '—')}</td>
          {service ? <Num>N/A</Num> : <Num tone={stockTone(r)}>{`${safeNumber(r.stock)} ${textOf(r.unit) || 'PCS'}`}</Num>}
          <Num>{service ? '—' : money(r.purchase_price)}</Num>
          <Num>{money(r.selling_price)}</Num>
          <Num>{service ? '—' : money(safeNumber(r.stock) * safeNumber(r.purchase_price))}</Num>
        </>
      );
    },
  },
  DAYBOOK: {
    headers: ['Date', 'Ref #', 'Type', 'Party', 'Debit (Out)', 'Credit (In)'],
    numeric: [4, 5],
    cells: (r) => (
      <>
        <td>{formatDate(textOf(r.date))}</td>
        <td className="rpt-mono">{textOf(r.ref)}</td>
        <td>
          <span className="rpt-pill rpt-pill-grey">{textOf(r.type)}</span>
        </td>
        <td>{textOf(r.party)}</td>
        <Num tone="red">{dashOr(r.debit)}</Num>
        <Num tone="green">{dashOr(r.credit)}</Num>
      </>
    ),
  },
  'P&L': { headers: ['Particulars', 'Amount (₹)'], numeric: [1], cells: () => null },
  CASHFLOW: { headers: ['Particulars', 'Amount (₹)'], numeric: [1], cells: () => null },
};

/** The footer's cells over every filtered record; none for the statements. */
function footer(view: ReportView): ReactNode {
  const n = view.records.length;
  const s = view.summary;
  switch (view.report) {
    case 'P&L':
    case 'CASHFLOW':
      return null;
    case 'DAYBOOK':
      return (
        <>
          <td colSpan={4}>Day Book Totals ({countOf(n, 'Record')})</td>
          <Num tone="red">{money(s.totalOutflow)}</Num>
          <Num tone="green">{money(s.totalInflow)}</Num>
        </>
      );
    default: {
      const columns = COLUMNS[view.report]?.headers.length ?? 0;
      const label = view.report === 'STOCK' ? 6 : 4;
      return (
        <>
          <td colSpan={label}>Grand Total ({countOf(n, 'Record')})</td>
          <td className="rpt-num" colSpan={Math.max(1, columns - label)}>
            {money(view.grandTotal)}
          </td>
        </>
      );
    }
  }
}

export interface ReportTableProps {
  view: ReportView;
  /** The records of the current page. */
  pageRows: readonly ReportRow[];
  onClearFilters(): void;
}

const GST_FOLDED: Columns = { headers: GST_FOLDED_HEADERS, numeric: [2, 3, 4], cells: (r, v) => gstCells(r, v, true) };

export function ReportTable({ view, pageRows, onClearFilters }: ReportTableProps) {
  // Too wide for its frame, the GST table folds its ten columns into six.
  const { frame, folded } = useFoldWhenCut(`${view.report}:${pageRows.length}:${textOf(pageRows[0]?.id)}`);
  const gstFolded = folded && view.report === 'GST';
  const columns = gstFolded ? GST_FOLDED : COLUMNS[view.report];
  if (!columns) return null;
  const statement = view.report === 'P&L' || view.report === 'CASHFLOW';
  // The footer sums every record: none while only the first page is in.
  const foot = view.records.length > 0 && !view.listPending ? (view.report === 'GST' ? gstFooter(view, gstFolded) : footer(view)) : null;
  return (
    <div className="rpt-table-wrap" ref={frame}>
      <table className={`rpt-table rpt-main${statement ? ' rpt-statement' : ''}${gstFolded ? ' rpt-folded' : ''}`}>
        <thead>
          <tr>
            {columns.headers.map((h, i) => (
              <th key={h} className={columns.numeric.includes(i) ? 'rpt-num' : undefined}>
                {h}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {pageRows.length === 0 && view.listPending ? (
            <tr>
              <td colSpan={columns.headers.length} className="rpt-empty" role="status" aria-busy="true">
                Reading the records...
              </td>
            </tr>
          ) : pageRows.length === 0 ? (
            <tr>
              <td colSpan={columns.headers.length} className="rpt-empty">
                No records found for the selected period or filters.
                {view.filtersActive && (
                  <button type="button" className="rpt-link" onClick={onClearFilters}>
                    Clear search &amp; filters
                  </button>
                )}
              </td>
            </tr>
          ) : statement ? (
            pageRows.map((r, i) => statementRow(i, r.label ?? r.particulars, r.amount, r.type))
          ) : (
            pageRows.map((r, i) => <tr key={textOf(r.id) || i}>{columns.cells(r, view)}</tr>)
          )}
        </tbody>
        {foot && (
          <tfoot>
            <tr>{foot}</tr>
          </tfoot>
        )}
      </table>
    </div>
  );
}

export interface PagedReportTableProps {
  view: ReportView;
  page: number;
  pageSize: number;
  onPageChange(page: number): void;
  onPageSizeChange(size: number): void;
  onClearFilters(): void;
}

/** The table of the current page with the pager under it. */
export function PagedReportTable({ view, page, pageSize, onPageChange, onPageSizeChange, onClearFilters }: PagedReportTableProps) {
  const pageRows = view.records.slice((page - 1) * pageSize, page * pageSize);
  return (
    <section className="rpt-panel rpt-table-card" aria-busy={view.listPending || undefined}>
      <ReportTable view={view} pageRows={pageRows} onClearFilters={onClearFilters} />
      {/* Paged only once the whole list is in: a disabled fieldset keeps the pager's buttons off meanwhile. */}
      <fieldset className="rpt-pager" disabled={view.listPending}>
        <Pagination
          currentPage={page}
          totalItems={view.records.length}
          itemsPerPage={pageSize}
          onPageChange={onPageChange}
          onItemsPerPageChange={onPageSizeChange}
        />
      </fieldset>
    </section>
  );
}
