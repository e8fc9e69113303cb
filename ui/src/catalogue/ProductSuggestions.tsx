// The list under the product name: own products and built-in references
// that the form can take over with Enter or a click.

import { formatCurrency } from '../shell/money';
import type { CatalogSuggestion } from './suggestCatalogItems';

export interface ProductSuggestionsProps {
  id: string;
  suggestions: readonly CatalogSuggestion[];
  highlight: number;
  onPick(suggestion: CatalogSuggestion): void;
  onHover(index: number): void;
}

export function ProductSuggestions({ id, suggestions, highlight, onPick, onHover }: ProductSuggestionsProps) {
  return (
    <div className="cat-suggest" id={id}>
      <div className="cat-suggest-head">
        <span>Matching Catalogs ({suggestions.length})</span>
        <span>Press Enter or click to auto-fill</span>
      </div>
      <ul role="listbox" aria-label="Matching Catalogs">
        {suggestions.map((s, i) => {
          const price = s.selling_price ?? 0;
          const mrp = s.mrp ?? 0;
          return (
            <li
              key={`${s.source}-${s.existingId ?? s.hsn}-${s.name}`}
              role="option"
              aria-selected={i === highlight}
              className={i === highlight ? 'active' : undefined}
              // Pressing an entry must not take the focus from the name field first.
              onMouseDown={(event) => event.preventDefault()}
              onMouseEnter={() => onHover(i)}
              onClick={() => onPick(s)}
            >
              <div className="cat-suggest-main">
                <div className="cat-suggest-name">
                  <span>{s.name}</span>
                  <span className={`cat-tag ${s.source === 'SAVED_CATALOG' ? 'own' : 'reference'}`}>{s.source === 'SAVED_CATALOG' ? 'Your Catalog' : 'Verified Reference'}</span>
                  {s.is_service && <span className="cat-tag service">Service</span>}
                </div>
                <div className="cat-suggest-meta">
                  {s.category} • HSN: {s.hsn || 'N/A'} ({s.gst_rate}% GST) • Unit: {s.unit}
                </div>
              </div>
              {price > 0 && (
                <div className="cat-suggest-price">
                  <strong>{formatCurrency(price)}</strong>
                  {mrp > price && <s>{formatCurrency(mrp)}</s>}
                </div>
              )}
            </li>
          );
        })}
      </ul>
    </div>
  );
}
