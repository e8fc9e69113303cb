// The terminal's own overlays: the quantity prompt of a repeated scan, the
// print confirmation and the parked-bills panel.

import { Minus, PackageCheck, Plus, Printer, RotateCcw, Trash, X } from 'lucide-react';
import { useEffect, useRef } from 'react';
import { formatCurrency, roundTo } from '../../shell/money';
import { documentNumberLabel } from '../rules/billing';
import { parseQuantity } from './posCart';
import type { BillFigures, PosTerminal } from './posTerminal';
import { unitOf } from './productLookup';
import { PosModal } from './PosModal';
import { useTerminal } from './useTerminal';

const PROMPT_FOCUS_MS = 60;
const QUICK_STEPS = [1, 2, 5, 10, 20, 50];
const LOW_STOCK_MARK = 5;

/** Enter and Escape for an overlay, before the focused button or field acts on them. */
function useOverlayKeys(onEnter: () => void, onEscape: () => void): void {
  const handlers = useRef({ onEnter, onEscape });
  handlers.current = { onEnter, onEscape };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Enter' && e.key !== 'Escape') return;
      e.preventDefault();
      e.stopPropagation();
      if (e.key === 'Enter') handlers.current.onEnter();
      else handlers.current.onEscape();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);
}

export function QuantityPromptDialog({ terminal: t }: { terminal: PosTerminal }) {
  const prompt = useTerminal(t, (s) => s.prompt)!;
  const inputRef = useRef<HTMLInputElement>(null);
  const { product } = prompt;
  useOverlayKeys(t.commitQuantityPrompt, t.cancelQuantityPrompt);

  useEffect(() => {
    const timer = setTimeout(() => {
      inputRef.current?.focus();
      inputRef.current?.select();
    }, PROMPT_FOCUS_MS);
    return () => clearTimeout(timer);
  }, [product.id]);

  const typed = parseQuantity(prompt.newQtyStr);
  const qty = Number.isFinite(typed) ? typed : 0;
  const savings = product.mrp > product.selling_price ? roundTo(qty * (product.mrp - product.selling_price)) : 0;
  const low = !prompt.isService && prompt.availableStock <= LOW_STOCK_MARK;

  return (
    <PosModal
      className="qty"
      icon={PackageCheck}
      title="Update Quantity"
      subtitle="Already in bill — adjust quantity or scan again"
      onOutside={t.commitQuantityPrompt}
      close={{ label: 'Cancel', onClose: t.cancelQuantityPrompt }}
    >
      <div className="pos-modal-body">
        <div className="qty-product">
          <div className="qty-name">{product.name}</div>
          <div className="qty-codes">
            {product.barcode ? <span className="mono">{product.barcode}</span> : null}
            {product.sku && product.sku !== product.barcode ? <span className="mono">SKU {product.sku}</span> : null}
          </div>
          <div className="qty-prices">
            <strong>{formatCurrency(product.selling_price)}</strong>
            {product.mrp > product.selling_price ? <s>MRP {formatCurrency(product.mrp)}</s> : null}
          </div>
        </div>
        <div className={`qty-stock${low ? ' low' : ''}`}>
          Available Stock: <strong>{prompt.isService ? 'Service (Unlimited)' : `${prompt.availableStock} ${unitOf(product)}`}</strong>
        </div>
        <div className="qty-editor">
          <button type="button" className="qty-step" aria-label="One less" onClick={() => t.stepQuantityPrompt({ kind: 'minus' })}>
            <Minus size={20} />
          </button>
          <input
            ref={inputRef}
            className="qty-input"
            inputMode="decimal"
            aria-label="New quantity"
            value={prompt.newQtyStr}
            onChange={(e) => t.setPromptText(e.target.value)}
          />
          <button type="button" className="qty-step" aria-label="One more" onClick={() => t.stepQuantityPrompt({ kind: 'plus' })}>
            <Plus size={20} />
          </button>
        </div>
        <div className="qty-quick">
          {QUICK_STEPS.map((n) => (
            <button type="button" key={n} onClick={() => t.stepQuantityPrompt({ kind: 'add', amount: n })}>
              +{n}
            </button>
          ))}
          {!prompt.isService && prompt.availableStock > 0 ? (
            <button type="button" className="max" onClick={() => t.stepQuantityPrompt({ kind: 'max' })}>
              Max ({prompt.availableStock})
            </button>
          ) : null}
        </div>
        <div className="qty-sums">
          <span>
            Item Subtotal: <strong>{formatCurrency(roundTo(qty * product.selling_price))}</strong>
          </span>
          {savings > 0 ? (
            <span className="save">
              Savings: <strong>{formatCurrency(savings)}</strong>
            </span>
          ) : null}
        </div>
      </div>
      <footer className="pos-modal-foot">
        <button type="button" className="pos-btn danger-ghost" title="Remove Item from Bill" aria-label="Remove Item from Bill" onClick={t.removePromptLine}>
          <Trash size={16} />
        </button>
        <span className="grow" />
        <button type="button" className="pos-btn ghost" onClick={t.cancelQuantityPrompt}>
          Cancel <kbd>Esc</kbd>
        </button>
        <button type="button" className="pos-btn primary" onClick={t.commitQuantityPrompt}>
          Update Qty <kbd>Enter</kbd>
        </button>
      </footer>
    </PosModal>
  );
}

export function PrintConfirmDialog({ terminal: t, figures }: { terminal: PosTerminal; figures: BillFigures }) {
  const number = useTerminal(t, (s) => s.number);
  const kind = useTerminal(t, (s) => s.kind);
  const customer = useTerminal(t, (s) => s.customer);
  const cart = useTerminal(t, (s) => s.cart);
  useOverlayKeys(() => void t.confirmPrint(), t.cancelPrint);
  const pieces = roundTo(cart.reduce((sum, l) => sum + l.quantity, 0), 3);

  return (
    <PosModal className="print" icon={Printer} focusCard title="Confirm Print Receipt" subtitle="Direct print to default thermal printer" onOutside={t.cancelPrint}>
      <dl className="pos-modal-body print-facts">
        <dt>{documentNumberLabel(kind)}:</dt>
        <dd className="mono">{number}</dd>
        <dt>Customer:</dt>
        <dd>{customer?.name || 'Walk-in Customer'}</dd>
        <dt>Total Items:</dt>
        <dd>
          {cart.length} ({pieces} pcs)
        </dd>
        <dt>Grand Total:</dt>
        <dd className="grand">{formatCurrency(figures.bill.roundedTotal)}</dd>
      </dl>
      <footer className="pos-modal-foot">
        <button type="button" className="pos-btn ghost" onClick={t.cancelPrint}>
          Cancel <kbd>Esc</kbd>
        </button>
        <button type="button" className="pos-btn primary" onClick={() => void t.confirmPrint()}>
          <Printer size={16} /> Confirm &amp; Print <kbd>Enter</kbd>
        </button>
      </footer>
    </PosModal>
  );
}

export function ParkedBillsPanel({ terminal: t }: { terminal: PosTerminal }) {
  const held = useTerminal(t, (s) => s.held);
  return (
    <div className="pos-parked" role="dialog" aria-label="Parked Bills">
      <div className="pos-parked-head">
        <strong>Parked Bills</strong>
        <button type="button" className="pos-icon-btn" aria-label="Close" onClick={t.toggleParked}>
          <X size={16} />
        </button>
      </div>
      {held.length === 0 ? <div className="pos-parked-empty">No parked bills</div> : null}
      {[...held].reverse().map((bill) => (
        <button type="button" key={bill.id} className="pos-parked-item" onClick={() => t.recall(bill.id)}>
          <span className="pos-parked-no">Bill #{bill.id}</span>
          <span className="pos-parked-meta">
            {bill.items.length} item{bill.items.length === 1 ? '' : 's'} • {bill.customer?.name || 'Walk-in'}
          </span>
          <RotateCcw size={15} />
        </button>
      ))}
    </div>
  );
}
