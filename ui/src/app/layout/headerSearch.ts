// The header's search over customers, products and invoices.
import type { Row } from '../../shell/dbService';
import { formatCurrency } from '../../shell/money';
import { CUSTOMER_SEARCH, INVOICE_SEARCH, PRODUCT_SEARCH } from './headerSearchData';

export type SearchKind = 'customer' | 'product' | 'invoice';

export interface SearchResult {
  type: SearchKind;
  id: unknown;
  title: string;
  subtitle: string;
  path: string;
  state?: Record<string, unknown>;
}

export const SEARCH_MIN_LENGTH = 2;
export const SEARCH_SHOWN = 12;
export const SEARCH_DELAY_MS = 250;

interface Reader {
  select(query: string, values?: unknown[]): Promise<Row[]>;
}

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

interface Source {
  query: string;
  toResult(row: Row): SearchResult;
}

const SOURCES: readonly Source[] = [
  {
    query: CUSTOMER_SEARCH,
    toResult: (r) => ({
      type: 'customer',
      id: r.id,
      title: text(r.name),
      subtitle: text(r.phone) || text(r.email),
      path: '/customers',
    }),
  },
  {
    query: PRODUCT_SEARCH,
    toResult: (r) => ({
      type: 'product',
      id: r.id,
      title: text(r.name),
      subtitle: `${formatCurrency(r.selling_price)} • ${text(r.sku) || 'No SKU'}`,
      path: '/products',
    }),
  },
  {
    query: INVOICE_SEARCH,
    toResult: (r) => ({
      type: 'invoice',
      id: r.id,
      title: text(r.invoice_number),
      subtitle: `${formatCurrency(r.total)} • ${text(r.status) || 'Unknown'}`,
      path: '/invoices',
      state: { openInvoice: r.invoice_number },
    }),
  },
];

/** True when the typed text is long enough to search. */
export function isSearchable(input: string): boolean {
  return input.trim().length >= SEARCH_MIN_LENGTH;
}

/**
 * The results to show for the typed text: customers, then products, then
 * invoices, at most twelve in all. A failing query ends the search with what
 * the earlier ones found.
 */
export async function searchEverything(db: Reader, input: string): Promise<SearchResult[]> {
  if (!isSearchable(input)) return [];
  const pattern = `%${input.trim()}%`;
  const results: SearchResult[] = [];
  for (const source of SOURCES) {
    const holes = source.query.split('?').length - 1;
    try {
      const rows = await db.select(source.query, Array(holes).fill(pattern));
      results.push(...rows.map(source.toResult));
    } catch (error) {
      console.error('Global search error:', error);
      break;
    }
  }
  return results.slice(0, SEARCH_SHOWN);
}
