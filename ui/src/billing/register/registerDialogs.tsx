// The register's dialogs: the frame they share (Enter, Escape, a click
// outside, the focus) and the confirmation before a reprint.

import { Printer } from 'lucide-react';
import { useEffect, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { useDialogFocus } from '../../shell/dialogFocus';
import { formatCurrency, roundTo } from '../../shell/money';
import { formatTotalQuantity } from '../documents/receipt';
import { StatusBadge } from './registerParts';
import type { Preview } from './useRegister';

/** A dialog over the register: Enter confirms when asked to, Escape and a click outside close. */
export function Modal({ className, labelledBy, onClose, onEnter, children }: { className: string; labelledBy: string; onClose(): void; onEnter?(): void; children: ReactNode }) {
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

export function PrintConfirmDialog({ job, onConfirm, onClose }: { job: Preview; onConfirm(): void; onClose(): void }) {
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
