// The register's list: the search bar with its "open" button, the table of
// one page of documents, a line per document with its actions, and the
// empty state.

import { Ban, CircleCheck, CircleDashed, Eye, FileDown, FileText, LoaderCircle, Printer, Search, Trash2 } from 'lucide-react';
import type { KeyboardEvent, ReactNode } from 'react';
import { formatDate } from '../../shell/dates';
import { formatCurrency } from '../../shell/money';
import { paymentTargetFor } from './invoiceActions';
import { documentForEnter, REGISTER_KIND_LABELS, statusDisplay, type RegisterRow } from './invoiceRows';
import { notify } from './useRegister';

interface RegisterToolbarProps {
  search: string;
  /** The documents the search matches. */
  matches: readonly RegisterRow[];
  onSearch(text: string): void;
  onOpen(doc: RegisterRow): void;
}

/** The search; Enter opens the document the text names, else the first match. */
export function RegisterToolbar({ search, matches, onSearch, onOpen }: RegisterToolbarProps) {
  const onSearchKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== 'Enter') return;
    const text = search.trim();
    const hit = documentForEnter(matches, text);
    if (!hit) {
      notify('warning', `No invoice found matching "${text}"`);
      return;
    }
    notify(hit.exact ? 'success' : 'info', `Opened Invoice #${hit.row.invoice_number}`);
    onOpen(hit.row);
  };
  const firstMatch = search.trim() !== '' ? matches[0] : undefined;
  return (
    <div className="register-toolbar">
      <label className="register-search">
        <Search size={17} className="register-search-icon" aria-hidden="true" />
        <input
          type="search"
          value={search}
          placeholder="Search invoice number, customer... (Press Enter to open directly)"
          onChange={(event) => onSearch(event.target.value)}
          onKeyDown={onSearchKey}
        />
      </label>
      {firstMatch && (
        <button type="button" className="register-open" onClick={() => onOpen(firstMatch)}>
          <Eye size={15} /> Open #{firstMatch.invoice_number}
        </button>
      )}
    </div>
  );
}

/** What a line does with its document. */
export interface LineActions {
  onMark(row: RegisterRow): void;
  onView(row: RegisterRow): void;
  onPrint(row: RegisterRow): void;
  onPdf(row: RegisterRow): void;
  onCancel(row: RegisterRow): void;
  onDelete(row: RegisterRow): void;
}

interface RegisterTableProps {
  rows: readonly RegisterRow[];
  /** No document matches (once the list has been read). */
  empty: boolean;
  isAccountant: boolean;
  canManage: boolean;
  actionId: number | null;
  pdfId: number | null;
  on: LineActions;
}

export function RegisterTable({ rows, empty, isAccountant, canManage, actionId, pdfId, on }: RegisterTableProps) {
  return (
    <div className="register-table-wrap">
      <table className="register-table">
        <thead>
          <tr>
            <th>Invoice No.</th>
            <th>Customer</th>
            <th>Date</th>
            <th>Type</th>
            <th className="num">Amount</th>
            <th>Status</th>
            <th className="actions-col">Actions</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => (
            <RegisterLine
              key={row.id}
              row={row}
              isAccountant={isAccountant}
              canManage={canManage}
              actionRunning={actionId === row.id}
              pdfRunning={pdfId === row.id}
              onMark={() => on.onMark(row)}
              onView={() => on.onView(row)}
              onPrint={() => on.onPrint(row)}
              onPdf={() => on.onPdf(row)}
              onCancel={() => on.onCancel(row)}
              onDelete={() => on.onDelete(row)}
            />
          ))}
        </tbody>
      </table>
      {empty && (
        <div className="register-empty">
          <span className="register-empty-icon">
            <FileText size={28} />
          </span>
          <strong>No invoices found</strong>
          <span>Generate your first invoice to see it here!</span>
        </div>
      )}
    </div>
  );
}

// ---- One row ----------------------------------------------------------------------------------

interface RegisterLineProps {
  row: RegisterRow;
  isAccountant: boolean;
  canManage: boolean;
  actionRunning: boolean;
  pdfRunning: boolean;
  onMark(): void;
  onView(): void;
  onPrint(): void;
  onPdf(): void;
  onCancel(): void;
  onDelete(): void;
}

function ActionButton({ label, tone, disabled, onClick, children }: { label: string; tone: string; disabled?: boolean; onClick(): void; children: ReactNode }) {
  return (
    <button type="button" className={`row-action ${tone}`} title={label} aria-label={label} disabled={disabled} onClick={onClick}>
      {children}
    </button>
  );
}

export function StatusBadge({ label }: { label: string }) {
  return <span className={`status-badge status-${label.toLowerCase()}`}>{label}</span>;
}

function RegisterLine({ row, isAccountant, canManage, actionRunning, pdfRunning, onMark, onView, onPrint, onPdf, onCancel, onDelete }: RegisterLineProps) {
  const status = statusDisplay(row);
  const cancelled = row.status === 'Cancelled';
  const markLabel = paymentTargetFor(row.status) === 'Unpaid' ? 'Mark as Unpaid' : 'Mark as Paid';
  return (
    <tr className={cancelled ? 'cancelled' : undefined}>
      <td className="doc-number strong">{row.invoice_number}</td>
      <td className="customer-cell">{row.customer_name || 'Walk-in'}</td>
      <td className="muted nowrap">{formatDate(row.created_at)}</td>
      <td>
        <span className={`kind-chip kind-${row.type.toLowerCase()}`}>{REGISTER_KIND_LABELS[row.type] ?? row.type}</span>
      </td>
      <td className="num">
        <div className="strong">{formatCurrency(row.total)}</div>
        {row.tax_total > 0 && <div className="sub-line">Tax: {formatCurrency(row.tax_total)}</div>}
      </td>
      <td className="status-cell">
        <StatusBadge label={status.label} />
        {status.partial && (
          <div className="sub-line">
            Paid {formatCurrency(status.partial.paid)} • Due {formatCurrency(status.partial.due)}
          </div>
        )}
      </td>
      <td className="actions-col">
        <div className="row-actions">
          {!cancelled && !isAccountant && (
            <ActionButton label={markLabel} tone={row.status === 'Paid' ? 'paid' : 'unpaid'} disabled={actionRunning} onClick={onMark}>
              {actionRunning ? <LoaderCircle size={16} className="spin" /> : row.status === 'Paid' ? <CircleCheck size={16} /> : <CircleDashed size={16} />}
            </ActionButton>
          )}
          <ActionButton label="View Invoice Receipt" tone="view" onClick={onView}>
            <Eye size={16} />
          </ActionButton>
          <ActionButton label="Print Invoice" tone="print" onClick={onPrint}>
            <Printer size={16} />
          </ActionButton>
          <ActionButton label={pdfRunning ? 'Preparing PDF...' : 'Save as PDF'} tone="pdf" disabled={pdfRunning} onClick={onPdf}>
            {pdfRunning ? <LoaderCircle size={16} className="spin" /> : <FileDown size={16} />}
          </ActionButton>
          {canManage && !cancelled && (
            <ActionButton label="Cancel / Void Bill (Restore Stock)" tone="void" onClick={onCancel}>
              <Ban size={16} />
            </ActionButton>
          )}
          {canManage && (
            <ActionButton label="Delete Invoice" tone="delete" onClick={onDelete}>
              <Trash2 size={16} />
            </ActionButton>
          )}
        </div>
      </td>
    </tr>
  );
}
