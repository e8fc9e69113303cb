// The catalogue list's rules: search, the colours of the stock and of the
// specification badge, the scanner's exact look-up and the label studio's mode.

import type { CatalogueProduct } from './catalogueProduct';
import { isItemKind } from './productOptions';

/** The searched fields of each product, lower-cased once per read of the catalogue. */
export interface SearchIndex {
  products: readonly CatalogueProduct[];
  texts: readonly string[];
}

// A character no one types, so that a search never matches across two fields.
const FIELD_GAP = '\u0000';

export function searchIndex(products: readonly CatalogueProduct[]): SearchIndex {
  return { products, texts: products.map((p) => [p.name, p.sku, p.barcode, p.category, p.brand].map((f) => f ?? '').join(FIELD_GAP).toLowerCase()) };
}

/** Products whose name, SKU, barcode, category or brand holds the typed text, ignoring case; all when it is blank. */
export function filterProducts(index: SearchIndex, search: string): CatalogueProduct[] {
  if (search.trim() === '') return [...index.products];
  const needle = search.toLowerCase();
  return index.products.filter((_, i) => index.texts[i].includes(needle));
}

export type StockTone = 'ok' | 'low' | 'out';

/** Green above the alert level (10 when none is set), yellow above 0, red otherwise. */
export function stockTone(product: Pick<CatalogueProduct, 'stock' | 'low_stock_alert'>): StockTone {
  const stock = product.stock ?? 0;
  const alert = product.low_stock_alert || 10;
  if (stock > alert) return 'ok';
  return stock > 0 ? 'low' : 'out';
}

export type SpecTone = 'medicine' | 'apparel' | 'metal';

export function specTone(product: Pick<CatalogueProduct, 'item_type' | 'purity'>): SpecTone {
  const spec = product.purity ?? '';
  if (product.item_type === 'pharmacy' || /Batch:|Exp:|Rx:/.test(spec)) return 'medicine';
  if (product.item_type === 'clothing' || spec.startsWith('Size:')) return 'apparel';
  return 'metal';
}

/** The product a scan on the list stands for: barcode or SKU equal to the code exactly, case included. */
export function findByExactCode(products: readonly CatalogueProduct[], code: string): CatalogueProduct | undefined {
  if (code === '') return undefined;
  return products.find((p) => (p.barcode ?? '').trim() === code || (p.sku ?? '').trim() === code);
}

/**
 * The label studio's starting mode for a product, by its kind: jewellery
 * tags for jewellery, a label for medicine, clothing and loose goods. Only a
 * standard row (the kind rows older than the kinds were given) or one of an
 * unknown kind is read by its specification text, a metal-like text meaning
 * jewellery.
 */
export function labelMode(product: Pick<CatalogueProduct, 'item_type' | 'purity'>): 'jewelry' | 'retail' {
  const kind = product.item_type ?? '';
  if (kind === 'jewelry') return 'jewelry';
  if (kind !== 'standard' && isItemKind(kind)) return 'retail';
  const spec = product.purity ?? '';
  return spec !== '' && !spec.startsWith('Size:') && !spec.includes('Batch:') && !spec.includes('Exp:') ? 'jewelry' : 'retail';
}

/** A page that still exists after the list shrank. */
export const clampPage = (page: number, total: number, size: number): number => Math.min(Math.max(1, page), Math.max(1, Math.ceil(total / size)));

export type ListScan =
  | { action: 'restock'; product: CatalogueProduct }
  | { action: 'edit'; product: CatalogueProduct }
  | { action: 'new'; code: string };

/** What a scan on the list does: restock or open the known product, or start a new one with the code. */
export function listScanAction(products: readonly CatalogueProduct[], scanned: string, scanToStock: boolean): ListScan | null {
  const code = scanned.trim();
  if (code === '') return null;
  const product = findByExactCode(products, code);
  if (!product) return { action: 'new', code };
  return { action: scanToStock ? 'restock' : 'edit', product };
}
