// The catalogue cards of the terminal's split view: category chips, the
// cards of the filtered products with their stock, and the pager.

import { Package, Wrench } from 'lucide-react';
import { useMemo } from 'react';
import { formatCurrency } from '../../shell/money';
import type { CartLine } from './posCart';
import type { PosTerminal } from './posTerminal';
import { matchProducts, unitOf, type PosProduct } from './productLookup';
import { useTerminal } from './useTerminal';

export const CARD_PAGE_SIZES = [24, 48, 96, 0] as const;

/** Pages 1 to 5, or beyond page 3 a window of five that ends no later than the last page. */
export function pageWindow(page: number, pages: number): number[] {
  const count = Math.min(5, pages);
  const start = page <= 3 ? 1 : Math.max(1, Math.min(page - 2, pages - 4));
  return Array.from({ length: count }, (_, i) => start + i);
}

function categoryCounts(products: readonly PosProduct[]): [string, number][] {
  const counts = new Map<string, number>();
  for (const p of products) {
    const category = p.category.trim();
    if (category !== '') counts.set(category, (counts.get(category) ?? 0) + 1);
  }
  return [...counts.entries()].sort(([a], [b]) => a.localeCompare(b));
}

const lowMark = (p: PosProduct) => p.low_stock_alert ?? p.reorder_level ?? 5;

export function PosCatalog({ terminal: t, cart }: { terminal: PosTerminal; cart: readonly CartLine[] }) {
  const products = useTerminal(t, (s) => s.products);
  const search = useTerminal(t, (s) => s.searchText);
  const category = useTerminal(t, (s) => s.category);
  const page = useTerminal(t, (s) => s.page);
  const pageSize = useTerminal(t, (s) => s.pageSize);

  const categories = useMemo(() => categoryCounts(products), [products]);
  const filtered = useMemo(() => {
    const inCategory = category === 'All' ? products : products.filter((p) => p.category.trim().toLowerCase() === category.toLowerCase());
    return matchProducts(inCategory, search);
  }, [products, category, search]);
  const inCart = useMemo(() => new Map(cart.map((l) => [l.product.id, l.quantity])), [cart]);

  const pages = pageSize === 0 ? 1 : Math.max(1, Math.ceil(filtered.length / pageSize));
  const current = Math.min(page, pages);
  const first = pageSize === 0 ? 0 : (current - 1) * pageSize;
  const shown = pageSize === 0 ? filtered : filtered.slice(first, first + pageSize);

  return (
    <div className="pos-catalog">
      <div className="pos-chips" role="tablist" aria-label="Categories">
        <button type="button" className={`pos-chip-btn${category === 'All' ? ' active' : ''}`} onClick={() => t.setCategory('All')}>
          All <span>{products.length}</span>
        </button>
        {categories.map(([name, count]) => (
          <button type="button" key={name} className={`pos-chip-btn${category === name ? ' active' : ''}`} onClick={() => t.setCategory(name)}>
            {name} <span>{count}</span>
          </button>
        ))}
      </div>
      <div className="pos-cards">
        {shown.map((p) => {
          const soldOut = !p.is_service && p.stock <= 0;
          const low = !p.is_service && p.stock <= lowMark(p);
          const qty = inCart.get(p.id);
          return (
            <button type="button" key={p.id} className={`pos-card${soldOut ? ' sold-out' : ''}${qty ? ' in-cart' : ''}`} disabled={soldOut} onClick={() => t.addFromList(p)}>
              {qty ? <span className="pos-card-qty">{qty}</span> : null}
              <span className="pos-card-icon">{p.is_service ? <Wrench size={18} /> : <Package size={18} />}</span>
              <span className="pos-card-name">{p.name}</span>
              <span className="pos-card-price">{formatCurrency(p.selling_price)}</span>
              <span className={`pos-card-stock${p.is_service ? ' service' : low ? ' low' : ''}`}>
                {p.is_service ? 'SERVICE' : `${p.stock} ${unitOf(p)}`}
              </span>
            </button>
          );
        })}
        {shown.length === 0 ? <div className="pos-cards-empty">No products in this view.</div> : null}
      </div>
      <div className="pos-pager">
        <label>
          Per page
          <select className="pos-input small" value={pageSize} onChange={(e) => t.setPageSize(Number(e.target.value))}>
            {CARD_PAGE_SIZES.map((size) => (
              <option key={size} value={size}>
                {size === 0 ? 'All' : size}
              </option>
            ))}
          </select>
        </label>
        {pages > 1 ? (
          <div className="pos-pages">
            <span>
              Showing {first + 1}–{first + shown.length} of {filtered.length}
            </span>
            <button type="button" disabled={current === 1} onClick={() => t.setPage(current - 1)}>
              ‹ Prev
            </button>
            {pageWindow(current, pages).map((n) => (
              <button type="button" key={n} className={n === current ? 'active' : undefined} onClick={() => t.setPage(n)}>
                {n}
              </button>
            ))}
            <button type="button" disabled={current === pages} onClick={() => t.setPage(current + 1)}>
              Next ›
            </button>
          </div>
        ) : null}
      </div>
    </div>
  );
}
