// The line table of the purchase receipt.
import { Plus, Trash2 } from 'lucide-react';
import { LineProductField } from './ProductPickers';
import { lineShownTotal, rateOptions, type PickerProduct, type ReceiptLine } from './receiptRules';

export interface ReceiptLinesProps {
  lines: readonly ReceiptLine[];
  products: readonly PickerProduct[];
  fieldRef(key: number): (el: HTMLInputElement | null) => void;
  onAddRow(): void;
  onChoose(key: number, product: PickerProduct): void;
  onChange(key: number, change: Partial<ReceiptLine>): void;
  onRemove(key: number): void;
}

export function ReceiptLines({ lines, products, fieldRef, onAddRow, onChoose, onChange, onRemove }: ReceiptLinesProps) {
  return (
    <section className="receipt-lines">
      <div className="receipt-lines-head">
        <h3>Inward Line Items ({lines.length})</h3>
        <button type="button" className="btn soft small" onClick={onAddRow}>
          <Plus size={15} /> Add Row
        </button>
      </div>
      <table className="ls-table receipt-table">
        <thead>
          <tr>
            <th>Product Name</th>
            <th>Qty</th>
            <th>Cost (₹)</th>
            <th>GST %</th>
            <th>Batch No.</th>
            <th className="num">Total (₹)</th>
            <th aria-label="Remove" />
          </tr>
        </thead>
        <tbody>
          {lines.length === 0 ? (
            <tr>
              <td colSpan={7} className="receipt-empty">
                No items added yet. Search products below or click <strong>+ Add Row</strong>.
              </td>
            </tr>
          ) : (
            lines.map((line) => (
              <tr key={line.key}>
                <td className="receipt-product">
                  <LineProductField products={products} productId={line.productId} name={line.name} inputRef={fieldRef(line.key)} onChoose={(p) => onChoose(line.key, p)} />
                </td>
                <td>
                  <span className="receipt-qty">
                    <input type="number" min="0.001" step="any" required aria-label="Qty" value={line.quantity} onChange={(e) => onChange(line.key, { quantity: e.target.value })} />
                    <span>{line.unit}</span>
                  </span>
                </td>
                <td>
                  <input type="number" min="0" step="any" required aria-label="Cost (₹)" value={line.unitCost} onChange={(e) => onChange(line.key, { unitCost: e.target.value })} />
                </td>
                <td>
                  <select aria-label="GST %" value={String(line.taxRate)} onChange={(e) => onChange(line.key, { taxRate: Number(e.target.value) })}>
                    {rateOptions(line.taxRate).map((r) => (
                      <option key={r} value={String(r)}>
                        {r}%
                      </option>
                    ))}
                  </select>
                </td>
                <td>
                  <input aria-label="Batch No." placeholder="Optional" value={line.batchNo} onChange={(e) => onChange(line.key, { batchNo: e.target.value })} />
                </td>
                <td className="num ls-strong">{lineShownTotal(line)}</td>
                <td>
                  <button type="button" className="ls-row-action danger" title="Remove item" aria-label="Remove item" onClick={() => onRemove(line.key)}>
                    <Trash2 size={15} />
                  </button>
                </td>
              </tr>
            ))
          )}
        </tbody>
      </table>
    </section>
  );
}
