// Inward, outward and count-audit changes of one product's stock, with a
// preview of the result before anything is written.

import { ArrowDownToLine, ArrowUpFromLine, ClipboardCheck, Scale, type LucideIcon } from 'lucide-react';
import { useRef, useState } from 'react';
import type { CatalogueProduct } from './catalogueProduct';
import { CatalogueModal, Field } from './CatalogueModal';
import type { ProductActions } from './productActions';
import { ADJUSTMENT_REASONS, adjustmentPreview, MODE_REASONS, signed, type AdjustMode } from './stockSteps';

export interface StockAdjustmentModalProps {
  product: CatalogueProduct;
  actions: ProductActions;
  onClose(): void;
  onSave(): void;
}

const MODES: readonly { mode: AdjustMode; label: string; icon: LucideIcon }[] = [
  { mode: 'ADD', label: '+ Inward (Add)', icon: ArrowDownToLine },
  { mode: 'SUBTRACT', label: '- Outward (Loss)', icon: ArrowUpFromLine },
  { mode: 'RECONCILE', label: 'Count Audit', icon: Scale },
];

export function StockAdjustmentModal({ product, actions, onClose, onSave }: StockAdjustmentModalProps) {
  const [mode, setMode] = useState<AdjustMode>('ADD');
  const [quantity, setQuantity] = useState('');
  const [counted, setCounted] = useState(() => String(product.stock ?? 0));
  const [reason, setReason] = useState<string>(MODE_REASONS.ADD);
  const [unitCost, setUnitCost] = useState(() => (product.purchase_price ? String(product.purchase_price) : ''));
  const [reference, setReference] = useState('');
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);

  const preview = adjustmentPreview(mode, quantity, counted, product.stock);
  const unit = product.unit || 'pcs';
  const audit = mode === 'RECONCILE';
  const deltaTone = preview.change > 0 ? 'up' : preview.change < 0 ? 'down' : 'flat';

  const apply = async () => {
    if (savingRef.current) return;
    savingRef.current = true;
    setSaving(true);
    try {
      const done = await actions.adjustStock({ product, mode, quantity, counted, reason, unitCost, reference });
      if (!done) return;
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
    onSave();
    onClose();
  };

  return (
    <CatalogueModal
      className="cat-adjust"
      icon={ClipboardCheck}
      title="Stock Adjustment & Audit"
      subtitle={
        <>
          {product.name} • {product.unit || 'PCS'}
        </>
      }
      onClose={onClose}
      onSubmit={() => void apply()}
      footer={
        <>
          <button type="button" className="cat-btn ghost" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className="cat-btn primary" disabled={saving}>
            {saving ? 'Saving...' : 'Apply Stock Adjustment'}
          </button>
        </>
      }
    >
      <div className="cat-modes" role="group" aria-label="Adjustment mode">
        {MODES.map(({ mode: m, label, icon: Icon }) => (
          <button
            key={m}
            type="button"
            className={`cat-mode mode-${m.toLowerCase()} ${mode === m ? 'selected' : ''}`}
            aria-pressed={mode === m}
            onClick={() => {
              setMode(m);
              setReason(MODE_REASONS[m]);
            }}
          >
            <Icon size={15} aria-hidden="true" />
            {label}
          </button>
        ))}
      </div>

      <dl className="cat-preview">
        <div>
          <dt>Current System Stock:</dt>
          <dd>
            {preview.current} {unit}
          </dd>
        </div>
        {audit && (
          <div>
            <dt>Discrepancy (Delta):</dt>
            <dd className={`cat-delta ${deltaTone}`}>{signed(preview.change)}</dd>
          </div>
        )}
        <div className="result">
          <dt>Resulting Stock After Save:</dt>
          <dd>
            {preview.resulting} {unit}
          </dd>
        </div>
      </dl>

      <div className="cat-grid">
        {audit ? (
          <Field label="Actual Physical Counted Stock" required className="wide">
            <input className="cat-input" type="number" required min="0" step="any" placeholder="Enter physical count" value={counted} onChange={(e) => setCounted(e.target.value)} autoFocus />
          </Field>
        ) : (
          <Field label={`Quantity to ${mode === 'ADD' ? 'Add' : 'Deduct'}`} required className="wide">
            <input className="cat-input" type="number" required min="0.001" step="any" placeholder="Enter quantity" value={quantity} onChange={(e) => setQuantity(e.target.value)} autoFocus />
          </Field>
        )}
        <Field label="Adjustment Reason" className="wide">
          <select className="cat-input" value={reason} onChange={(e) => setReason(e.target.value)}>
            {ADJUSTMENT_REASONS.map((r) => (
              <option key={r.value} value={r.value}>
                {r.label}
              </option>
            ))}
          </select>
        </Field>
        <Field label="Unit Purchase Cost (₹)">
          <input className="cat-input" type="number" step="0.01" placeholder="0.00" value={unitCost} onChange={(e) => setUnitCost(e.target.value)} />
        </Field>
        <Field label="Reference / PO #">
          <input className="cat-input" placeholder="e.g. PO-9801" value={reference} onChange={(e) => setReference(e.target.value)} />
        </Field>
      </div>
    </CatalogueModal>
  );
}
