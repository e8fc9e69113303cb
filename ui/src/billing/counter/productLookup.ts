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

/** The counter's form of a `products` row. */
export function normalizeProduct(row: Record<string, unknown>): PosProduct {
  return {
    id: safeNumber(row.id),
    name: text(row.name),
    sku: text(row.sku),
    barcode: text(row.barcode),
    hsn: text(row.hsn),
    category: text(row.category),
    unit: text(row.unit),
    purity: text(row.purity),
    selling_price: safeNumber(row.selling_price),
    mrp: safeNumber(row.mrp),
    gst_rate: safeNumber(row.gst_rate),
    purchase_price: safeNumber(row.purchase_price),
    stock: Math.max(0, safeNumber(row.stock)),
    low_stock_alert: optionalNumber(row.low_stock_alert),
    reorder_level: optionalNumber(row.reorder_level),
    is_service: safeNumber(row.is_service) !== 0,
  };
}

/**
 * The catalogue as read again, keeping the objects of the products that did
 * not change, and the whole list when none did: every save reads the
 * catalogue again, and a counter that made a fresh copy of 20,000 products
 * each time kept two of them alive until the engine collected the old one,
 * and re-ran every look-up built on the list.
 */
export function keepUnchanged(previous: readonly PosProduct[], fresh: PosProduct[]): PosProduct[] {
  const byId = new Map<number, PosProduct>();
  for (const p of previous) byId.set(p.id, p);
  let same = previous.length === fresh.length;
  for (let k = 0; k < fresh.length; k++) {
    const old = byId.get(fresh[k].id);
    if (old && sameProduct(old, fresh[k])) fresh[k] = old;
    if (fresh[k] !== previous[k]) same = false;
  }
  return same ? (previous as PosProduct[]) : fresh;
}

function sameProduct(a: PosProduct, b: PosProduct): boolean {
  for (const key of Object.keys(b) as (keyof PosProduct)[]) {
    if (!Object.is(a[key], b[key])) return false;
  }
  return true;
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
