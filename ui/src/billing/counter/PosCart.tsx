// The bill's lines on the terminal: the full item grid, and the compact list
// beside the catalogue cards.

import { Minus, PackageOpen, Plus, ScanBarcode, Trash } from 'lucide-react';
import { memo } from 'react';
import { formatCurrency, roundTo } from '../../shell/money';
import { useFoldWhenCut } from '../../shell/useFoldWhenCut';
import type { BillLineResult } from '../rules/billing';
import type { CartLine } from './posCart';
import type { LineField as LineFieldName, PosTerminal } from './posTerminal';
import { unitOf } from './productLookup';
import { useTerminal } from './useTerminal';

/**
 * A line's decimal field. What is typed stays in the terminal (not here) until
 * the field is left, so that a key that saves or parks the bill while the
 * cursor is still in the field takes the text as shown.
 */
function LineField({
  terminal: t,
  productId,
  field,
  value,
  label,
  disabled,
  onDoubleClick,
}: {
  terminal: PosTerminal;
  productId: number;
  field: LineFieldName;
  value: number;
  label: string;
  disabled?: boolean;
  onDoubleClick?: () => void;
}) {
  const typed = useTerminal(t, (s) => (s.lineEdit?.productId === productId && s.lineEdit.field === field ? s.lineEdit.text : null));
  return (
    <input
      className="pos-input num"
      inputMode="decimal"
      aria-label={label}
      placeholder="0"
      value={typed ?? (value === 0 ? '' : String(value))}
      disabled={disabled}
      onFocus={(e) => e.currentTarget.select()}
      onChange={(e) => t.editLine(productId, field, e.target.value.replace(/[^\d.]/g, ''))}
      onBlur={t.commitEdits}
      onKeyDown={(e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          e.currentTarget.blur();
        }
      }}
      onDoubleClick={onDoubleClick}
    />
  );
}

export interface CartViewProps {
  terminal: PosTerminal;
  cart: readonly CartLine[];
  lines: readonly BillLineResult[];
  isGst: boolean;
  locked: boolean;
}

interface CartRowProps {
  terminal: PosTerminal;
  line: CartLine;
  position: number;
  isLast: boolean;
  taxAmt: number;
  lineTotal: number;
  isGst: boolean;
  locked: boolean;
  /** The narrow grid: the price under the quantity, the tax under the amount. */
  folded: boolean;
}

function Price({ line }: { line: CartLine }) {
  return (
    <>
      {formatCurrency(line.price)}
      {line.product.mrp > line.price ? <div className="pos-mrp">MRP {formatCurrency(line.product.mrp)}</div> : null}
    </>
  );
}

const Tax = ({ taxAmt, rate }: { taxAmt: number; rate: number }) => (
  <>
    {formatCurrency(taxAmt)}
    <div className="pos-mrp">{rate}%</div>
  </>
);

/** One line of the grid; it draws again only when its own values change, so a long bill stays quick to scan into. */
const CartRow = memo(function CartRow({ terminal: t, line, position, isLast, taxAmt, lineTotal, isGst, locked, folded }: CartRowProps) {
  const p = line.product;
  const low = !p.is_service && p.stock <= (p.low_stock_alert ?? 5);
  return (
    <tr className={isLast ? 'last' : undefined}>
      <td className="c-no">{position}</td>
      <td className="c-item">
        <div className="pos-item-name">{p.name}</div>
        <div className="pos-item-meta">
          {p.barcode || p.sku ? <span className="mono">{p.barcode || p.sku}</span> : null}
          {p.is_service ? <span className="pos-chip service">SERVICE</span> : <span className={`pos-chip ${low ? 'low' : ''}`}>{p.stock} {unitOf(p)} in stock</span>}
        </div>
      </td>
      <td className="c-qty">
        <div className="pos-stepper">
          <button type="button" aria-label={`Less ${p.name}`} disabled={locked} onClick={() => t.stepLine(p.id, -1)}>
            <Minus size={14} />
          </button>
          <LineField
            terminal={t}
            productId={p.id}
            field="quantity"
            value={line.quantity}
            label={`Quantity of ${p.name}`}
            disabled={locked}
            onDoubleClick={() => t.openPromptFor(p.id)}
          />
          <button type="button" aria-label={`More ${p.name}`} disabled={locked} onClick={() => t.stepLine(p.id, 1)}>
            <Plus size={14} />
          </button>
        </div>
        {folded ? (
          <div className="pos-folded-price">
            <Price line={line} />
          </div>
        ) : null}
      </td>
      {folded ? null : (
        <td className="c-num">
          <Price line={line} />
        </td>
      )}
      <td className="c-disc">
        <div className="pos-disc">
          <LineField terminal={t} productId={p.id} field="discount" value={line.discount} label={`Discount on ${p.name}`} disabled={locked} />
          <button type="button" className="pos-toggle" disabled={locked} title="Switch ₹ / %" onClick={() => t.toggleLineDiscountType(p.id)}>
            {line.discountType}
          </button>
        </div>
      </td>
      {isGst && !folded ? (
        <td className="c-num">
          <Tax taxAmt={taxAmt} rate={p.gst_rate} />
        </td>
      ) : null}
      <td className="c-num strong">
        {formatCurrency(lineTotal)}
        {isGst && folded ? (
          <div className="pos-mrp">
            GST {formatCurrency(taxAmt)} ({p.gst_rate}%)
          </div>
        ) : null}
      </td>
      <td className="c-act">
        <button type="button" className="pos-icon-btn danger" aria-label={`Remove ${p.name}`} disabled={locked} onClick={() => t.removeLine(p.id)}>
          <Trash size={15} />
        </button>
      </td>
    </tr>
  );
});

export function CartTable({ terminal: t, cart, lines, isGst, locked }: CartViewProps) {
  // Too wide for the cart's side of a narrow window, the grid folds its price
  // and tax columns into the quantity and the amount.
  const { frame, folded } = useFoldWhenCut(isGst);
  if (cart.length === 0) {
    return (
      <div className="pos-cart-empty">
        <span className="pos-empty-icon">
          <ScanBarcode size={34} />
        </span>
        <h3>Scan a barcode to start billing</h3>
        <p>Or search by product name, SKU or barcode above. Repeat scans open the quantity box.</p>
      </div>
    );
  }
  const pieces = roundTo(cart.reduce((sum, l) => sum + l.quantity, 0), 3);
  const last = cart[cart.length - 1].product.name;
  return (
    <>
      <div className="pos-cart-scroll" ref={frame}>
        <table className={`pos-cart${folded ? ' folded' : ''}`}>
          <thead>
            <tr>
              <th className="c-no">#</th>
              <th>Item</th>
              <th className="c-qty">{folded ? 'Qty × Price' : 'Qty'}</th>
              {folded ? null : <th className="c-num">Price</th>}
              <th className="c-disc">Discount</th>
              {isGst && !folded ? <th className="c-num">GST</th> : null}
              <th className="c-num">{isGst && folded ? 'Amount / GST' : 'Amount'}</th>
              <th className="c-act" aria-label="Remove" />
            </tr>
          </thead>
          <tbody>
            {cart.map((line, i) => (
              <CartRow
                key={line.product.id}
                terminal={t}
                line={line}
                position={i + 1}
                isLast={i === cart.length - 1}
                taxAmt={lines[i]?.taxAmt ?? 0}
                lineTotal={lines[i]?.lineTotal ?? 0}
                isGst={isGst}
                locked={locked}
                folded={folded}
              />
            ))}
          </tbody>
        </table>
      </div>
      <div className="pos-cart-foot">
        <span>
          Items <b>{cart.length}</b>
        </span>
        <span>
          Qty <b>{pieces}</b>
        </span>
        <span className="last-item" title={`Last: ${last}`}>
          Last: <b>{last}</b>
        </span>
      </div>
    </>
  );
}

/** The lines beside the catalogue cards: name, quantity buttons and amount. */
export function CartList({ terminal: t, cart, lines, locked }: CartViewProps) {
  if (cart.length === 0) {
    return (
      <div className="pos-cart-list empty">
        <PackageOpen size={20} /> Tap a card to add it to the bill
      </div>
    );
  }
  return (
    <ul className="pos-cart-list">
      {cart.map((line, i) => (
        <li key={line.product.id}>
          <span className="pos-item-name" title={line.product.name}>
            {line.product.name}
          </span>
          <span className="pos-stepper small">
            <button type="button" aria-label={`Less ${line.product.name}`} disabled={locked} onClick={() => t.stepLine(line.product.id, -1)}>
              <Minus size={12} />
            </button>
            {/* A double-click, or Enter or Space from the keyboard, opens the quantity box. */}
            <b
              role="button"
              tabIndex={locked ? -1 : 0}
              aria-label={`Quantity of ${line.product.name}: ${line.quantity}`}
              onDoubleClick={() => t.openPromptFor(line.product.id)}
              onKeyDown={(e) => {
                if (e.key !== 'Enter' && e.key !== ' ') return;
                e.preventDefault();
                t.openPromptFor(line.product.id);
              }}
            >
              {line.quantity}
            </b>
            <button type="button" aria-label={`More ${line.product.name}`} disabled={locked} onClick={() => t.stepLine(line.product.id, 1)}>
              <Plus size={12} />
            </button>
          </span>
          <span className="strong">{formatCurrency(lines[i]?.lineTotal ?? 0)}</span>
        </li>
      ))}
    </ul>
  );
}
