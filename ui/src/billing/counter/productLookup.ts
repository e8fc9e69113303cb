// Finding products at the counter: the normalised product row the terminal
// works with, the look-up of a scanned text (barcode, SKU, id, the "|" form
// and the multi-line QR texts of printed labels) and the search field's matches.

import { safeNumber } from '../../shell/money';

/** A product row as the counter holds it: prices and rate as numbers, stock never below 0. */
export interface PosProduct {
  id: number;
  name: string;
  sku: string;
  barcode: string;
  hsn: string;
  category: string;
  unit: string;
  purity: string;
  selling_price: number;
  mrp: number;
  gst_rate: number;
  purchase_price: number;
  stock: number;
  low_stock_alert: number | null;
  reorder_level: number | null;
  is_service: boolean;
}

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));
const optionalNumber = (value: unknown): number | null =>
  value === null || value === undefined || value === '' || !Number.isFinite(Number(value)) ? null : Number(value);

// How each of the counter's fields is read from its `products` column.
const FIELDS: { readonly [K in keyof PosProduct]: (value: unknown) => PosProduct[K] } = {
  id: safeNumber,
  name: text,
  sku: text,
  barcode: text,
  hsn: text,
  category: text,
  unit: text,
  purity: text,
  selling_price: safeNumber,
  mrp: safeNumber,
  gst_rate: safeNumber,
  purchase_price: safeNumber,
  stock: (value) => Math.max(0, safeNumber(value)),
  low_stock_alert: optionalNumber,
  reorder_level: optionalNumber,
  is_service: (value) => safeNumber(value) !== 0,
};
const FIELD_NAMES = Object.keys(FIELDS) as (keyof PosProduct)[];

/** The counter's form of a `products` row. */
export function normalizeProduct(row: Record<string, unknown>): PosProduct {
  const product: Record<string, unknown> = {};
  for (const key of FIELD_NAMES) product[key] = FIELDS[key](row[key]);
  return product as unknown as PosProduct;
}

/** Whether a `products` row reads as this product, field for field, without making one of it. */
function readsAs(product: PosProduct, row: Record<string, unknown>): boolean {
  for (const key of FIELD_NAMES) {
    if (!Object.is(product[key], FIELDS[key](row[key]))) return false;
  }
  return true;
}

/**
 * A catalogue read again turned into products, keeping the object of every
 * product whose row did not change: every save, new bill and return of the
 * window reads the 20,000 rows again, and a counter that made a fresh copy
 * of each product each time kept two lists alive until the engine collected
 * the old one and re-ran every look-up built on the list. The row at the
 * same place is tried first, as the order seldom changes.
 */
export function productFromRow(previous: readonly PosProduct[]): (row: Record<string, unknown>, at: number) => PosProduct {
  let byId: Map<number, PosProduct> | null = null;
  return (row, at) => {
    const id = safeNumber(row.id);
    let old: PosProduct | undefined = previous[at];
    if (old?.id !== id) {
      byId ??= new Map(previous.map((p) => [p.id, p]));
      old = byId.get(id);
    }
    return old && readsAs(old, row) ? old : normalizeProduct(row);
  };
}

/** The previous list itself when the new one holds the same products in the same order. */
export function sameListOr(previous: readonly PosProduct[], fresh: PosProduct[]): PosProduct[] {
  if (previous.length !== fresh.length) return fresh;
  for (let k = 0; k < fresh.length; k++) if (fresh[k] !== previous[k]) return fresh;
  return previous as PosProduct[];
}

/** The catalogue's rows as read again, the unchanged products and the whole list kept. */
export function keepUnchanged(previous: readonly PosProduct[], rows: readonly Record<string, unknown>[]): PosProduct[] {
  return sameListOr(previous, rows.map(productFromRow(previous)));
}

/** The unit as shown beside a quantity: the product's, else "PCS". */
export const unitOf = (product: Pick<PosProduct, 'unit'>): string => product.unit || 'PCS';

const stripZeros = (code: string): string => code.replace(/^0+/, '');
const same = (a: string, b: string): boolean => a !== '' && a.toLowerCase() === b.toLowerCase();

/** Barcode or SKU equal to the code, ignoring case. */
function byCode(products: readonly PosProduct[], code: string): PosProduct | undefined {
  if (code === '') return undefined;
  return products.find((p) => same(p.sku, code) || same(p.barcode, code));
}

function byName(products: readonly PosProduct[], name: string): PosProduct | undefined {
  if (name === '') return undefined;
  return products.find((p) => same(p.name, name));
}

/** The first product whose barcode or SKU is the text (ignoring case and leading zeros) or whose id it is. */
function byWholeText(products: readonly PosProduct[], code: string): PosProduct | undefined {
  const lower = code.toLowerCase();
  const stripped = stripZeros(lower);
  return products.find((p) => {
    const barcode = p.barcode.toLowerCase();
    const sku = p.sku.toLowerCase();
    if ((barcode !== '' && barcode === lower) || (sku !== '' && sku === lower)) return true;
    if (stripped !== '' && (stripZeros(barcode) === stripped || stripZeros(sku) === stripped)) return true;
    return p.id > 0 && String(p.id) === code;
  });
}

/** "SKU:…|PROD:…" texts: the code part first, else the name part. */
function byPipeParts(products: readonly PosProduct[], code: string): PosProduct | undefined {
  const parts = code.split('|').map((part) => part.trim());
  const sku = parts.find((part) => part.startsWith('SKU:'))?.slice(4).trim() ?? '';
  const fromSku = sku !== 'N/A' ? byCode(products, sku) : undefined;
  if (fromSku) return fromSku;
  const name = parts.find((part) => part.startsWith('PROD:'))?.slice(5).trim() ?? '';
  return byName(products, name);
}

const CODE_LINE_PREFIXES = ['SKU:', 'Tag:', 'ID:', 'Code:', 'BAR:'];
const NAME_LINE_PREFIXES = ['Item:', 'Product:'];

/** A label's QR text, one "Key: value" per line: the first line, in order, that names a product. */
function byQrLines(products: readonly PosProduct[], code: string): PosProduct | undefined {
  for (const line of code.split(/\r?\n/).map((l) => l.trim())) {
    const codePrefix = CODE_LINE_PREFIXES.find((prefix) => line.startsWith(prefix));
    const namePrefix = NAME_LINE_PREFIXES.find((prefix) => line.startsWith(prefix));
    const found = codePrefix
      ? byCode(products, line.slice(codePrefix.length).trim())
      : namePrefix
        ? byName(products, line.slice(namePrefix.length).trim())
        : undefined;
    if (found) return found;
  }
  return undefined;
}

/** The product a scanned text stands for, or undefined; the text is trimmed first. */
export function findProductByScan(products: readonly PosProduct[], scanned: string): PosProduct | undefined {
  const code = scanned.trim();
  if (code === '') return undefined;
  return (
    byWholeText(products, code) ??
    (code.includes('|') ? byPipeParts(products, code) : undefined) ??
    (/[\r\n]/.test(code) ? byQrLines(products, code) : undefined)
  );
}

/** Products whose name, SKU, barcode or category contains the text, ignoring case; `limit` caps the answer. */
export function matchProducts(products: readonly PosProduct[], query: string, limit = Number.POSITIVE_INFINITY): PosProduct[] {
  const needle = query.trim().toLowerCase();
  if (needle === '') return products.slice(0, limit);
  const found: PosProduct[] = [];
  for (const p of products) {
    if (
      p.name.toLowerCase().includes(needle) ||
      p.sku.toLowerCase().includes(needle) ||
      p.barcode.toLowerCase().includes(needle) ||
      p.category.toLowerCase().includes(needle)
    ) {
      found.push(p);
      if (found.length >= limit) break;
    }
  }
  return found;
}

/** Enter in the search field: the exact barcode or SKU, else the exact name, else the first match. */
export function productForEnter(products: readonly PosProduct[], query: string): PosProduct | undefined {
  const code = query.trim();
  if (code === '') return undefined;
  return byCode(products, code) ?? byName(products, code) ?? matchProducts(products, code, 1)[0];
}
