// The invoice register under the Invoices screen's heading: every stored
// document, newest first, with search and pages, a preview, reprints, PDF
// copies and the actions that change a stored document. While the terminal
// is open the screen shows it instead; coming back mounts the register anew,
// which reloads the list.

import {
  Ban,
  CircleCheck,
  CircleDashed,
  Eye,
  FileDown,
  FileText,
  LoaderCircle,
  Printer,
  Search,
  Trash2,
  X,
} from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { useLocation } from 'react-router-dom';
import { formatDate } from '../../shell/dates';
import { saveFileWithPrompt } from '../../shell/files';
import { numberToIndianWords } from '../../shell/indianWords';
import { formatCurrency, roundTo } from '../../shell/money';
import { dispatchThermalPrint, printFailureText } from '../../shell/thermalPrint';
import { dbService } from '../../shell/dbService';
import { showConfirm, showError } from '../../shell/dialogs';
import { Pagination } from '../../shell/Pagination';
import { useAppStore } from '../../shell/store';
import { documentKind } from '../rules/billing';
import { buildInvoicePdf, pdfFileName } from './invoicePdf';
import { loadRegister, readItems, type RegisterData } from './registerData';
import {
  EMPTY_SHOP,
  REGISTER_KIND_LABELS,
  clampPage,
  documentForEnter,
  filterInvoices,
  findByNumber,
  isWalkInDocument,
  statusDisplay,
  storedReceiptOptions,
  taxContext,
  type InvoiceItem,
  type RegisterRow,
  type ShopProfile,
} from './invoiceRows';
import { buildThermalReceiptHtml, formatTotalQuantity, loadReceiptSettings, receiptFigures, signedAmount, STANDARD_TERMS, STORED_DOCUMENT_FOOTER, DEFAULT_RECEIPT_SETTINGS } from '../documents/receipt';
import { canManageInvoices, createRegisterActions } from './registerActions';
import { paymentTargetFor } from './invoiceActions';
import './invoiceRegister.css';
import { hostErrorText } from '../../shell/hostError';
import { useDialogFocus } from '../../shell/dialogFocus';

const PAGE_SIZE = 10;
const notify = (type: 'success' | 'error' | 'warning' | 'info', message: string) => useAppStore.getState().addToast(type, message);

interface Preview {
  doc: RegisterRow;
  items: InvoiceItem[] | null;
}

export function InvoiceRegister() {
  const user = useAppStore((s) => s.currentUser);
  const role = user?.role;
  const isAccountant = role === 'Accountant';
  const canManage = canManageInvoices(role);
  const location = useLocation();

  const [data, setData] = useState<RegisterData>({ rows: [], shop: EMPTY_SHOP, confirmBeforePrint: true });
  const [loaded, setLoaded] = useState(false);
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(PAGE_SIZE);
  const [preview, setPreview] = useState<Preview | null>(null);
  const [printing, setPrinting] = useState<Preview | null>(null);
  const [pdfId, setPdfId] = useState<number | null>(null);
  const [actionId, setActionId] = useState<number | null>(null);
  const rowsRef = useRef<RegisterRow[]>([]);
  const previewRef = useRef<Preview | null>(null);
  const pdfBusy = useRef(false);
  previewRef.current = preview;

  const reload = useCallback(async () => {
    const next = await loadRegister(rowsRef.current);
    rowsRef.current = next.rows;
    setData(next);
    setLoaded(true);
    // An open preview follows its document's new status and paid amount.
    setPreview((p) => {
      const fresh = p && next.rows.find((row) => row.id === p.doc.id);
      return p && fresh ? { ...p, doc: fresh } : p;
    });
  }, []);

  useEffect(() => {
    void reload();
  }, [reload]);

  const filtered = useMemo(() => filterInvoices(data.rows, search), [data.rows, search]);
  const currentPage = clampPage(page, filtered.length, pageSize);
  useEffect(() => {
    if (currentPage !== page) setPage(currentPage);
  }, [currentPage, page]);
  const shown = filtered.slice((currentPage - 1) * pageSize, currentPage * pageSize);

  const openPreview = useCallback(async (doc: RegisterRow) => {
    setPreview({ doc, items: null });
    try {
      const items = await readItems(doc.id);
      setPreview((p) => (p && p.doc.id === doc.id ? { ...p, items } : p));
    } catch {
      notify('error', 'Failed to load invoice details.');
    }
  }, []);

  /** The previewed items when this document is in the preview, else a fresh read; none on error. */
  const itemsOf = useCallback(async (doc: RegisterRow): Promise<InvoiceItem[]> => {
    const p = previewRef.current;
    if (p && p.doc.id === doc.id && p.items) return p.items;
    return readItems(doc.id).catch(() => []);
  }, []);

  // Navigating here with a number to open puts it in the search and opens it, once per navigation.
  const handledNavigation = useRef<string | null>(null);
  useEffect(() => {
    const state = (location.state ?? {}) as { search?: unknown; openInvoice?: unknown };
    const wanted = typeof state.openInvoice === 'string' ? state.openInvoice : typeof state.search === 'string' ? state.search : '';
    if (!loaded || !wanted || handledNavigation.current === location.key) return;
    handledNavigation.current = location.key;
    setSearch(wanted);
    setPage(1);
    const doc = findByNumber(data.rows, wanted);
    if (doc) void openPreview(doc);
  }, [loaded, location.key, location.state, data.rows, openPreview]);

  const actions = useMemo(
    () =>
      createRegisterActions({
        db: dbService,
        notify,
        confirm: showConfirm,
        error: showError,
        user: () => useAppStore.getState().currentUser,
        reload,
        setRunning: setActionId,
      }),
    [reload],
  );

  const printNow = useCallback(
    async (doc: RegisterRow, items?: InvoiceItem[]) => {
      const lines = items ?? (await itemsOf(doc));
      const settings = await loadReceiptSettings(dbService);
      const html = buildThermalReceiptHtml(storedReceiptOptions(doc, lines, data.shop, settings));
      const failure = printFailureText(await dispatchThermalPrint(html, settings.printerWidth));
      if (failure) notify('error', failure);
    },
    [data.shop, itemsOf],
  );

  const requestPrint = useCallback(
    async (doc: RegisterRow) => {
      if (!data.confirmBeforePrint) return printNow(doc);
      setPrinting({ doc, items: await itemsOf(doc) });
    },
    [data.confirmBeforePrint, itemsOf, printNow],
  );

  const confirmPrint = useCallback(() => {
    const job = printing;
    if (!job) return;
    setPrinting(null);
    // Only the print's outcome may say it printed: a failure follows with its reason.
    notify('info', `Printing Invoice #${job.doc.invoice_number}...`);
    void printNow(job.doc, job.items ?? undefined);
  }, [printing, printNow]);

  const exportPdf = useCallback(
    async (doc: RegisterRow) => {
      if (pdfBusy.current) {
        notify('info', 'A PDF invoice is already generating. Please wait a moment.');
        return;
      }
      pdfBusy.current = true;
      setPdfId(doc.id);
      try {
        const items = await itemsOf(doc);
        const settings = await loadReceiptSettings(dbService);
        const blob = await buildInvoicePdf({ doc, items, shop: data.shop, settings });
        const name = pdfFileName(doc);
        const saved = await saveFileWithPrompt(blob, name, { description: 'PDF Tax Invoice (*.pdf)', mimeType: 'application/pdf', extension: 'pdf' });
        if (saved !== false) notify('success', `Saved ${name} successfully!`);
      } catch (error) {
        console.error('Failed to export PDF invoice', error);
        notify('error', `PDF generation failed: ${hostErrorText(error, 'Unknown error')}`);
      } finally {
        pdfBusy.current = false;
        setPdfId(null);
      }
    },
    [data.shop, itemsOf],
  );

  const onSearchKey = (event: ReactKeyboardEvent<HTMLInputElement>) => {
    if (event.key !== 'Enter') return;
    const text = search.trim();
    const hit = documentForEnter(filtered, text);
    if (!hit) {
      notify('warning', `No invoice found matching "${text}"`);
      return;
    }
    notify(hit.exact ? 'success' : 'info', `Opened Invoice #${hit.row.invoice_number}`);
    void openPreview(hit.row);
  };

  const firstMatch = search.trim() !== '' ? filtered[0] : undefined;

  return (
    <div className="register">
      <section className="register-card">
        <div className="register-toolbar">
          <label className="register-search">
            <Search size={17} className="register-search-icon" aria-hidden="true" />
            <input
              type="search"
              value={search}
              placeholder="Search invoice number, customer... (Press Enter to open directly)"
              onChange={(event) => {
                setSearch(event.target.value);
                setPage(1);
              }}
              onKeyDown={onSearchKey}
            />
          </label>
          {firstMatch && (
            <button type="button" className="register-open" onClick={() => void openPreview(firstMatch)}>
              <Eye size={15} /> Open #{firstMatch.invoice_number}
            </button>
          )}
        </div>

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
              {shown.map((row) => (
                <RegisterLine
                  key={row.id}
                  row={row}
                  isAccountant={isAccountant}
                  canManage={canManage}
                  actionRunning={actionId === row.id}
                  pdfRunning={pdfId === row.id}
                  onMark={() => void actions.markPaymentStatus(row)}
                  onView={() => void openPreview(row)}
                  onPrint={() => void requestPrint(row)}
                  onPdf={() => void exportPdf(row)}
                  onCancel={() => void actions.cancelInvoice(row)}
                  onDelete={() => void actions.deleteInvoice(row)}
                />
              ))}
            </tbody>
          </table>
          {loaded && filtered.length === 0 && (
            <div className="register-empty">
              <span className="register-empty-icon">
                <FileText size={28} />
              </span>
              <strong>No invoices found</strong>
              <span>Generate your first invoice to see it here!</span>
            </div>
          )}
        </div>
        <Pagination
          currentPage={currentPage}
          totalItems={filtered.length}
          itemsPerPage={pageSize}
          onPageChange={setPage}
          onItemsPerPageChange={(size) => {
            setPageSize(size);
            setPage(1);
          }}
        />
      </section>

      {preview && (
        <PreviewDialog
          preview={preview}
          shop={data.shop}
          canManage={canManage}
          busy={actionId === preview.doc.id}
          onClose={() => setPreview(null)}
          onPrint={() => void requestPrint(preview.doc)}
          onCancel={() => void actions.cancelInvoice(preview.doc)}
          onDelete={async () => {
            if ((await actions.deleteInvoice(preview.doc)) === 'done') setPreview(null);
          }}
        />
      )}
      {printing && <PrintConfirmDialog job={printing} onConfirm={confirmPrint} onClose={() => setPrinting(null)} />}
    </div>
  );
}

export default InvoiceRegister;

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

function StatusBadge({ label }: { label: string }) {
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

// ---- Dialogs ------------------------------------------------------------------------------------

/** A dialog over the register: Enter confirms when asked to, Escape and a click outside close. */
function Modal({ className, labelledBy, onClose, onEnter, children }: { className: string; labelledBy: string; onClose(): void; onEnter?(): void; children: ReactNode }) {
  const keys = useRef({ onClose, onEnter });
  keys.current = { onClose, onEnter };
  const dialogRef = useRef<HTMLDivElement>(null);
  useDialogFocus(dialogRef);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      // The shell's own dialogs open above this one and answer their keys first.
      if (document.querySelector('.qz-dialog-backdrop')) return;
      if (event.key === 'Escape') keys.current.onClose();
      else if (event.key === 'Enter' && keys.current.onEnter) keys.current.onEnter();
      else return;
      event.preventDefault();
      event.stopPropagation();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);
  return createPortal(
    <div className="reg-backdrop" onMouseDown={(event) => event.target === event.currentTarget && onClose()}>
      <div ref={dialogRef} className={`reg-modal ${className}`} role="dialog" aria-modal="true" aria-labelledby={labelledBy}>
        {children}
      </div>
    </div>,
    document.body,
  );
}

const PREVIEW_HEADINGS: Readonly<Record<string, string>> = {
  GST: 'TAX INVOICE',
  ESTIMATE: 'ESTIMATE / KACCHA BILL',
  QUOTATION: 'QUOTATION / PROFORMA',
};

interface PreviewDialogProps {
  preview: Preview;
  shop: ShopProfile;
  canManage: boolean;
  busy: boolean;
  onClose(): void;
  onPrint(): void;
  onCancel(): void;
  onDelete(): void;
}

function PreviewDialog({ preview, shop, canManage, busy, onClose, onPrint, onCancel, onDelete }: PreviewDialogProps) {
  const { doc } = preview;
  const items = preview.items ?? [];
  const isGst = doc.type === 'GST';
  const tax = taxContext(doc, shop);
  const options = storedReceiptOptions(doc, items, shop, DEFAULT_RECEIPT_SETTINGS);
  const figures = receiptFigures(options);
  const walkIn = isWalkInDocument(doc);
  const cancelled = doc.status === 'Cancelled';
  const showPlace = (!walkIn || tax.isInterState) && tax.placeOfSupplyLabel !== '';

  return (
    <Modal className="preview" labelledBy="preview-title" onClose={onClose}>
      <header className="preview-head">
        <div className="preview-head-text">
          <h2 id="preview-title">
            {documentKind(doc.type).previewTitle}: <span className="doc-number">{doc.invoice_number}</span>
          </h2>
          <p>
            {formatDate(doc.created_at)} • {walkIn ? 'Walk-in' : doc.customer_name}
          </p>
        </div>
        <StatusBadge label={doc.status} />
        {canManage && !cancelled && (
          <button type="button" className="preview-void" disabled={busy} onClick={onCancel}>
            <Ban size={15} /> Void Bill
          </button>
        )}
        {canManage && (
          <button type="button" className="icon-button preview-delete" title="Delete Invoice" aria-label="Delete Invoice" disabled={busy} onClick={onDelete}>
            <Trash2 size={17} />
          </button>
        )}
        <button type="button" className="icon-button" title="Close" aria-label="Close" onClick={onClose}>
          <X size={18} />
        </button>
      </header>

      <div className="preview-body">
        <div className="preview-paper">
          <div className="preview-shop">
            <div className="preview-shop-name">{(shop.businessName || 'Your Business Name').toUpperCase()}</div>
            {shop.address && <div>{shop.address}</div>}
            {shop.phone && <div>Ph: {shop.phone}</div>}
            {shop.gstin && <div>GSTIN: {shop.gstin}</div>}
          </div>
          <div className="preview-heading">{PREVIEW_HEADINGS[doc.type] ?? 'RETAIL CASH MEMO'}</div>

          <div className="preview-facts">
            <div>
              <span className="fact-label">INVOICE NO.</span>
              <span className="doc-number strong">{doc.invoice_number}</span>
            </div>
            <div>
              <span className="fact-label">BILLED TO</span>
              <span className="strong">{walkIn ? 'Walk-in' : doc.customer_name}</span>
              {!walkIn && doc.customer_phone && <span>Ph: {doc.customer_phone}</span>}
              {!walkIn && doc.customer_gstin && <span>GSTIN: {doc.customer_gstin}</span>}
            </div>
            <div>
              <span className="fact-label">DATE &amp; TIME</span>
              <span>{formatDate(doc.created_at)}</span>
            </div>
            {showPlace && (
              <div>
                <span className="fact-label">PLACE OF SUPPLY</span>
                <span>{tax.placeOfSupplyLabel}</span>
              </div>
            )}
          </div>

          <table className="preview-items">
            <thead>
              <tr>
                <th>#</th>
                <th>ITEM DESCRIPTION</th>
                <th className="num">QTY</th>
                <th className="num">RATE</th>
                <th className="num">AMOUNT</th>
              </tr>
            </thead>
            <tbody>
              {preview.items === null && (
                <tr>
                  <td colSpan={5} className="preview-loading">
                    <LoaderCircle size={16} className="spin" /> Loading items…
                  </td>
                </tr>
              )}
              {items.map((item, i) => (
                <tr key={String(item.id ?? i)}>
                  <td className="muted">{i + 1}</td>
                  <td>
                    <div className="strong">{item.name}</div>
                    <div className="sub-line">
                      {[
                        item.hsn && `HSN: ${item.hsn}`,
                        isGst && item.tax_rate > 0 && `GST ${item.tax_rate}%`,
                        item.discount > 0 && `Disc: -${formatCurrency(item.discount)}`,
                      ]
                        .filter(Boolean)
                        .join(' • ')}
                    </div>
                  </td>
                  <td className="num">
                    {item.quantity} {item.unit}
                  </td>
                  <td className="num">{formatCurrency(item.price)}</td>
                  <td className="num strong">{formatCurrency(roundTo(item.price * item.quantity))}</td>
                </tr>
              ))}
            </tbody>
          </table>

          <div className="preview-totals">
            <TotalLine label="Subtotal" value={formatCurrency(options.grossSubtotal)} />
            {options.totalDiscount > 0 && <TotalLine label="Discount" value={`-${formatCurrency(options.totalDiscount)}`} />}
            {isGst && (
              <>
                <TotalLine label="Taxable Amount" value={formatCurrency(options.taxableAmount)} />
                {tax.isInterState ? (
                  <TotalLine label="Integrated GST (IGST)" value={formatCurrency(tax.split.igst)} />
                ) : (
                  <>
                    <TotalLine label="Central GST (CGST)" value={formatCurrency(tax.split.cgst)} />
                    <TotalLine label="State GST (SGST)" value={formatCurrency(tax.split.sgst)} />
                  </>
                )}
              </>
            )}
            {figures.showRoundOff && (
              <TotalLine label="Round Off" value={signedAmount(figures.roundOff)} />
            )}
            <div className="preview-grand">
              <span>GRAND TOTAL</span>
              <span>{formatCurrency(options.grandTotal)}</span>
            </div>
            <div className="preview-words">₹ {numberToIndianWords(options.grandTotal)}</div>
          </div>

          {figures.mrpTotal > options.grandTotal && (
            <div className="preview-savings">You have saved {formatCurrency(figures.savings)} on MRP!</div>
          )}
          <div className="preview-terms">{STANDARD_TERMS.join(' \u00a0•\u00a0 ')}</div>
          <div className="preview-thanks">{STORED_DOCUMENT_FOOTER}</div>
        </div>
      </div>

      <footer className="reg-modal-foot">
        <button type="button" className="reg-btn ghost" title="Close Preview" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="reg-btn primary" title="Print Thermal Receipt Directly" onClick={onPrint}>
          <Printer size={16} /> Print Receipt
        </button>
      </footer>
    </Modal>
  );
}

function TotalLine({ label, value }: { label: string; value: string }) {
  return (
    <div className="preview-total">
      <span>{label}</span>
      <span>{value}</span>
    </div>
  );
}

function PrintConfirmDialog({ job, onConfirm, onClose }: { job: Preview; onConfirm(): void; onClose(): void }) {
  const { doc } = job;
  const items = job.items ?? [];
  const quantity = items.reduce((sum, item) => sum + item.quantity, 0);
  return (
    <Modal className="print-confirm" labelledBy="print-confirm-title" onClose={onClose} onEnter={onConfirm}>
      <header className="reg-modal-head">
        <span className="reg-modal-icon">
          <Printer size={20} />
        </span>
        <div>
          <h2 id="print-confirm-title">Confirm Print Invoice</h2>
          <p>Direct print to default thermal printer</p>
        </div>
      </header>
      <dl className="print-facts">
        <dt>Invoice No:</dt>
        <dd className="doc-number">{doc.invoice_number}</dd>
        <dt>Customer:</dt>
        <dd>{doc.customer_name || 'Walk-in'}</dd>
        <dt>Total Items:</dt>
        <dd>
          {items.length} ({formatTotalQuantity(quantity)} Qty)
        </dd>
        <dt>Status:</dt>
        <dd>
          <StatusBadge label={doc.status} />
        </dd>
        <dt>Grand Total:</dt>
        <dd className="grand">{formatCurrency(roundTo(doc.total, 0))}</dd>
      </dl>
      <footer className="reg-modal-foot">
        <button type="button" className="reg-btn ghost" onClick={onClose}>
          Cancel <kbd>Esc</kbd>
        </button>
        <button type="button" className="reg-btn primary" onClick={onConfirm}>
          <Printer size={16} /> Confirm &amp; Print <kbd>Enter</kbd>
        </button>
      </footer>
    </Modal>
  );
}

