// The two product pickers of the receipt: the search field of a line and the
// quick-add field under the table (which a barcode scanner can type into).
// Both list goods only, at most twelve matches.
import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { formatCurrency } from '../shell/money';
import { matchProducts, pickerLabel, unitOf, type PickerProduct } from './receiptRules';

const stockText = (p: PickerProduct) => `${p.stock ?? 0} ${unitOf(p)}`;

interface PickerListProps {
  matches: readonly PickerProduct[];
  text: string;
  currentId?: number;
  /** The match the arrow keys are on. */
  active?: number;
  onPick(product: PickerProduct): void;
  /** What a row shows after the name; the stock by default. */
  extra?(product: PickerProduct): ReactNode;
}

/** The matches under a picker field; a press picks one without taking the focus from the field first. */
function PickerList({ matches, text, currentId, active = -1, onPick, extra = (p) => <span className="picker-stock">{stockText(p)}</span> }: PickerListProps) {
  return (
    <ul className="picker-list" role="listbox">
      {matches.length === 0 ? (
        <li className="picker-none">No products matching "{text}"</li>
      ) : (
        matches.map((p, i) => (
          <li
            key={p.id}
            role="option"
            aria-selected={p.id === currentId}
            className={[p.id === currentId ? 'current' : '', i === active ? 'active' : ''].join(' ').trim()}
            onMouseDown={(e) => {
              e.preventDefault();
              onPick(p);
            }}
          >
            <span>{pickerLabel(p)}</span>
            {extra(p)}
          </li>
        ))
      )}
    </ul>
  );
}

export interface LineProductFieldProps {
  products: readonly PickerProduct[];
  productId: number;
  name: string;
  inputRef?(el: HTMLInputElement | null): void;
  onChoose(product: PickerProduct): void;
}

/**
 * A line's product field: focusing it clears the text and lists matches; the
 * arrow keys walk them and Enter picks one (the first when none is walked to);
 * the chosen name returns on leaving.
 */
export function LineProductField({ products, productId, name, inputRef, onChoose }: LineProductFieldProps) {
  const [text, setText] = useState<string | null>(null);
  const [active, setActive] = useState(-1);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const open = text !== null;
  const matches = open ? matchProducts(products, text) : [];
  const pick = (p: PickerProduct) => {
    onChoose(p);
    setText(null);
  };
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (!open) return;
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      const step = e.key === 'ArrowDown' ? 1 : -1;
      setActive((i) => Math.max(0, Math.min(matches.length - 1, i + step)));
    } else if (e.key === 'Enter') {
      e.preventDefault(); // not the receipt's submit
      const chosen = matches[active] ?? matches[0];
      if (chosen) pick(chosen); // the focus stays for the next key
    }
  };
  return (
    <div className="picker">
      <input
        ref={inputRef}
        value={open ? text : name}
        placeholder="Search product by name, SKU, barcode..."
        onFocus={() => {
          clearTimeout(timer.current);
          setText('');
        }}
        onBlur={() => {
          timer.current = setTimeout(() => setText(null), 200);
        }}
        onChange={(e) => {
          setText(e.target.value);
          setActive(-1);
        }}
        onKeyDown={onKeyDown}
      />
      {open ? (
        <PickerList
          matches={matches}
          text={text}
          currentId={productId}
          active={active}
          onPick={(p) => {
            pick(p);
            (document.activeElement as HTMLElement | null)?.blur();
          }}
        />
      ) : null}
    </div>
  );
}

export interface QuickAddFieldProps {
  products: readonly PickerProduct[];
  /** Whether the products have been read: an Enter before then waits for them. */
  ready: boolean;
  onLine(productId: number): boolean;
  onAdd(product: PickerProduct): void;
}

/**
 * The quick-add field: Enter or a press adds the first match (or the pressed
 * one) and clears the field. A code scanned before the products are read is
 * added once they are, not dropped.
 */
export function QuickAddField({ products, ready, onLine, onAdd }: QuickAddFieldProps) {
  const [text, setText] = useState('');
  const [focused, setFocused] = useState(false);
  const [enterWaiting, setEnterWaiting] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const matches = focused && text.trim() !== '' ? matchProducts(products, text) : null;

  function add(product: PickerProduct) {
    onAdd(product);
    setText('');
    setTimeout(() => field.current?.focus(), 50);
  }
  function addFirstMatch() {
    const [first] = text.trim() === '' ? [] : matchProducts(products, text, 1);
    if (first) add(first);
  }
  const addFirst = useRef(addFirstMatch);
  addFirst.current = addFirstMatch;
  useEffect(() => {
    if (!ready || !enterWaiting) return;
    setEnterWaiting(false);
    addFirst.current();
  }, [ready, enterWaiting]);

  return (
    <div className="picker quick-add">
      <label className="fm-field">
        Add Product (Scan Barcode / Search Name or SKU)
        <input
          ref={field}
          value={text}
          placeholder="Type product name, SKU, or scan barcode to add directly..."
          onFocus={() => setFocused(true)}
          onBlur={() => setFocused(false)}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key !== 'Enter') return;
            e.preventDefault();
            if (ready) addFirstMatch();
            else setEnterWaiting(true);
          }}
        />
        <span className="fm-hint">Press Enter to quickly add first match</span>
      </label>
      {matches ? (
        <PickerList
          matches={matches}
          text={text}
          onPick={add}
          extra={(p) => (
            <>
              <span className="picker-price">{formatCurrency(p.purchase_price)}</span>
              <span className="picker-stock">{stockText(p)}</span>
              {onLine(p.id) ? <span className="picker-plus">+1</span> : null}
            </>
          )}
        />
      ) : null}
    </div>
  );
}
