// The studio's product list: search by name, SKU or barcode, narrowed by the
// mode, showing only the rows in view so a large catalogue stays quick.

import { Search } from 'lucide-react';
import { useMemo, useState } from 'react';
import { formatCurrency } from '../shell/money';
import type { LabelMode, LabelProduct } from './labelFields';
import { pickerBadge, pickerHeading, pickerProducts } from './studioRules';

const SHOWN_AT_ONCE = 200;

interface Props {
  products: readonly LabelProduct[];
  mode: LabelMode;
  selectedId: number | null;
  onPick(product: LabelProduct): void;
}

export function ProductPicker({ products, mode, selectedId, onPick }: Props) {
  const [search, setSearch] = useState('');
  const listed = useMemo(() => pickerProducts(products, search, mode), [products, search, mode]);
  return (
    <section className="ls-panel ls-picker">
      <header>
        <h3>Select Product</h3>
        <span className="ls-count">{pickerHeading(listed.length, SHOWN_AT_ONCE)}</span>
      </header>
      <div className="ls-search">
        <Search size={15} />
        <input placeholder="Search by name, SKU or barcode..." value={search} onChange={(e) => setSearch(e.target.value)} />
      </div>
      <ul className="ls-products">
        {listed.length === 0 && <li className="ls-empty">No matching products</li>}
        {listed.slice(0, SHOWN_AT_ONCE).map((p) => {
          const badge = pickerBadge(p);
          return (
            <li key={p.id}>
              <button type="button" className={p.id === selectedId ? 'on' : ''} onClick={() => onPick(p)}>
                <span className="ls-product-name" title={p.name}>
                  {p.name}
                </span>
                <span className="ls-product-meta">
                  {badge && <em className="ls-badge">{badge}</em>}
                  <code>{p.sku || p.barcode || `ID: ${p.id}`}</code>
                  <strong>{formatCurrency(p.selling_price)}</strong>
                </span>
              </button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
