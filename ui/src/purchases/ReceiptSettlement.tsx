// The receipt's settlement box and its bill totals.
import { formatCurrency } from '../shell/money';
import { partialHint, RECEIPT_MODES, type PaymentStatus, type ReceiptTotals } from './receiptRules';

const STATUS_LABELS: readonly [PaymentStatus, string][] = [
  ['Paid', 'Fully Paid'],
  ['Partial', 'Partial Payment'],
  ['Unpaid', 'Credit / Unpaid'],
];
const MODE_LABELS: Record<(typeof RECEIPT_MODES)[number], string> = {
  'Bank Transfer': 'Bank Transfer (NEFT/RTGS)',
  UPI: 'UPI / QR',
  Cash: 'Cash',
  Cheque: 'Cheque',
};

export interface ReceiptSettlementProps {
  totals: ReceiptTotals;
  status: PaymentStatus;
  mode: string;
  partial: string;
  remarks: string;
  onStatus(status: PaymentStatus): void;
  onMode(mode: string): void;
  onPartial(text: string): void;
  onRemarks(text: string): void;
}

export function ReceiptSettlement({ totals, status, mode, partial, remarks, onStatus, onMode, onPartial, onRemarks }: ReceiptSettlementProps) {
  return (
    <div className="receipt-foot">
      <section className="receipt-box">
        <h3>Settlement &amp; Notes</h3>
        <div className="fm-grid">
          <label className="fm-field">
            Payment Status
            <select value={status} onChange={(e) => onStatus(e.target.value as PaymentStatus)}>
              {STATUS_LABELS.map(([value, label]) => (
                <option key={value} value={value}>
                  {label}
                </option>
              ))}
            </select>
          </label>
          <label className="fm-field">
            Payment Mode
            <select value={mode} onChange={(e) => onMode(e.target.value)} disabled={status === 'Unpaid'}>
              {RECEIPT_MODES.map((m) => (
                <option key={m} value={m}>
                  {MODE_LABELS[m]}
                </option>
              ))}
            </select>
          </label>
          {status === 'Partial' ? (
            <label className="fm-field span-2">
              Amount Paid Now (₹)
              <input type="number" step="0.01" min="0" max={totals.total} value={partial} onChange={(e) => onPartial(e.target.value)} />
              <span className="fm-hint">{partialHint(totals.total, partial)}</span>
            </label>
          ) : null}
          <label className="fm-field span-2">
            Remarks / Inward Notes
            <input value={remarks} onChange={(e) => onRemarks(e.target.value)} placeholder="e.g. Delivery challan #104, PO reference" />
          </label>
        </div>
      </section>
      <section className="receipt-box totals">
        <h3>Purchase Bill Total</h3>
        <dl>
          <dt>Subtotal (Before Tax)</dt>
          <dd>{formatCurrency(totals.subtotal)}</dd>
          <dt>GST Tax Total</dt>
          <dd>{formatCurrency(totals.taxTotal)}</dd>
          <dt className="grand">Grand Total</dt>
          <dd className="grand">{formatCurrency(totals.total)}</dd>
        </dl>
        <p className="fm-hint">Approving this will instantly increment stock in the master inventory and register auditable stock movement entries.</p>
      </section>
    </div>
  );
}
