// Finding products at the counter: the normalised product row the terminal
// works with, the look-up of a scanned text (barcode, SKU, id, the "|" form
// and the multi-line QR texts of printed labels) and the search field's matches.

import { safeNumber } from '../../shell/money';
import type { RowCursor } from '../../shell/rowCursor';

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
const ID = FIELD_NAMES.indexOf('id');

/** The counter's form of a `products` row. */
export function normalizeProduct(row: Record<string, unknown>): PosProduct {
  const product: Record<string, unknown> = {};
  for (const key of FIELD_NAMES) product[key] = FIELDS[key](row[key]);
  return product as unknown as PosProduct;
}

/**
 * A catalogue read again, made into products row by row, keeping the object
 * of every product whose row did not change: every save, new bill and
 * return of the window reads the 20,000 rows again, and a fresh copy of each
 * product kept two lists alive and re-ran every look-up built on the list.
 * A kept product is told from its row's values where they lie, so an
 * unchanged row makes nothing: no product, no row, no strings. The row at
 * the same place is tried first, as the order seldom changes.
 */
export class CatalogueRead {
  private readonly columns: number[];
  private byId: Map<number, PosProduct> | null = null;
  /** The products so far, once one differs from the previous list at its place. */
  private fresh: PosProduct[] | null = null;
  private at = 0;

  constructor(
    private readonly previous: readonly PosProduct[],
    private readonly rows: RowCursor,
  ) {
    this.columns = FIELD_NAMES.map((name) => rows.keys.indexOf(name));
  }

  /** Takes the cursor's current row. */
  take(): void {
    const id = safeNumber(this.rows.value(this.columns[ID]));
    let old: PosProduct | undefined = this.previous[this.at];
    if (old?.id !== id) {
      this.byId ??= new Map(this.previous.map((p) => [p.id, p]));
      old = this.byId.get(id);
    }
    const product = old && this.readsAs(old) ? old : this.made();
    if (this.fresh === null && product !== this.previous[this.at]) this.fresh = this.previous.slice(0, this.at);
    this.fresh?.push(product);
    this.at++;
  }

  /** The products read: the previous list itself when they are its products in its order. */
  products(): PosProduct[] {
    if (this.fresh) return this.fresh;
    return this.at === this.previous.length ? (this.previous as PosProduct[]) : this.previous.slice(0, this.at);
  }

  /** Whether the current row reads as this product, field for field. */
  private readsAs(product: PosProduct): boolean {
    for (let f = 0; f < FIELD_NAMES.length; f++) {
      const key = FIELD_NAMES[f];
      const held = product[key];
      if (typeof held === 'string' && this.rows.isText(this.columns[f], held)) continue;
      if (!Object.is(held, FIELDS[key](this.rows.value(this.columns[f])))) return false;
    }
    return true;
  }

  private made(): PosProduct {
    const values = this.rows.values();
    const product: Record<string, unknown> = {};
    for (let f = 0; f < FIELD_NAMES.length; f++) product[FIELD_NAMES[f]] = FIELDS[FIELD_NAMES[f]](values[this.columns[f]]);
    return product as unknown as PosProduct;
  }
}

/** The catalogue read again at once, every row in one go (the counter reads it in turns). */
export function keepUnchanged(previous: readonly PosProduct[], rows: RowCursor): PosProduct[] {
  const read = new CatalogueRead(previous, rows);
  while (rows.next()) read.take();
  return read.products();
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
