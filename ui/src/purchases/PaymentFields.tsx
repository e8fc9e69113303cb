// The fields both payment forms share: amount, mode, reference and their boxes.
import { PAYMENT_MODE_LABELS } from './paymentRules';

export interface PaymentFieldsProps {
  amountLabel: string;
  amount: string;
  onAmount(text: string): void;
  mode: string;
  onMode(mode: string): void;
  referenceLabel: string;
  referencePlaceholder: string;
  reference: string;
  onReference(text: string): void;
  boxes: readonly { label: string; checked: boolean; onChange(on: boolean): void }[];
}

export function PaymentFields(props: PaymentFieldsProps) {
  return (
    <div className="fm-grid">
      <label className="fm-field span-2">
        {props.amountLabel}
        <input type="number" step="0.01" min="0.01" required placeholder="0.00" value={props.amount} onChange={(e) => props.onAmount(e.target.value)} />
      </label>
      {/* Whole rows: the longest mode's name fits a closed select only across the card. */}
      <label className="fm-field span-2">
        Payment Mode
        <select value={props.mode} onChange={(e) => props.onMode(e.target.value)}>
          {PAYMENT_MODE_LABELS.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
      </label>
      <label className="fm-field span-2">
        {props.referenceLabel}
        <input value={props.reference} onChange={(e) => props.onReference(e.target.value)} placeholder={props.referencePlaceholder} />
      </label>
      {props.boxes.map((box) => (
        <label key={box.label} className="fm-check span-2">
          <input type="checkbox" checked={box.checked} onChange={(e) => box.onChange(e.target.checked)} />
          {box.label}
        </label>
      ))}
    </div>
  );
}
