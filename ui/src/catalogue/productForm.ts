// The product form's rules, apart from the screen: its starting values by
// kind of shop, the item's specification text and its sub-fields, what
// choosing an item kind changes, and what a suggestion or a scanned label
// fills in. Field values are kept as the inputs hold them (texts).

import { formatCurrency, formatSignedCurrency, roundTo } from '../shell/money';
import type { CatalogueProduct } from './catalogueProduct';
import { isItemKind } from './productOptions';
import type { CatalogSuggestion } from './suggestCatalogItems';

/** The kinds of shop the form adapts to, read from the parsed `businessType` ids. */
export interface ShopFlags {
  medicine: boolean;
  jewellery: boolean;
  apparel: boolean;
  grocery: boolean;
  electronics: boolean;
  general: boolean;
}

export function shopFlags(ids: readonly string[]): ShopFlags {
  const has = (...names: string[]) => names.some((name) => ids.includes(name));
  return {
    medicine: has('pharmacy', 'medical', 'chemist'),
    jewellery: has('jewelry'),
    apparel: has('clothing', 'footwear'),
    grocery: has('kirana'),
    electronics: has('electronics'),
    general: has('general'),
  };
}

export interface ProductFormValues {
  name: string;
  sku: string;
  barcode: string;
  category: string;
  brand: string;
  unit: string;
  purchase_price: string;
  selling_price: string;
  mrp: string;
  stock: string;
  low_stock_alert: string;
  reorder_level: string;
  hsn: string;
  gst_rate: string;
  item_type: string;
  purity: string;
  huid: string;
  gross_weight: string;
  net_weight: string;
  stone_weight: string;
  making_charge: string;
  is_service: boolean;
  /** The supplier's id as text; empty for none. */
  default_vendor_id: string;
}

export interface ClothingFields {
  size: string;
  color: string;
  fabric: string;
}

export interface MedicineFields {
  batch: string;
  expiry: string;
  schedule: string;
  composition: string;
}

/** What one field of the specification text is joined with: a space, a bullet, a space. */
export const SPEC_SEPARATOR = ' • ';
export const DEFAULT_JEWELRY_SPEC = '18K PVD Anti-Tarnish';

interface KindDefaults {
  category: string;
  unit: string;
  gst_rate: string;
}

const KIND_RATES: Readonly<Record<string, string>> = { pharmacy: '12', jewelry: '3', clothing: '5' };

/**
 * The category, unit and tax rate an item kind starts with in this shop
 * (a kind without a rate of its own starts at none). The examples
 * of a kind's panel (a batch, a purity, a size) are hints only: a product
 * stores what the user typed, so no kind fills them in.
 */
export function kindDefaults(kind: string, flags: ShopFlags): KindDefaults {
  return { ...kindPlace(kind, flags), gst_rate: KIND_RATES[kind] ?? '0' };
}

function kindPlace(kind: string, flags: ShopFlags): Omit<KindDefaults, 'gst_rate'> {
  switch (kind) {
    case 'pharmacy':
      return { category: 'Pharmacy', unit: 'STRIP' };
    case 'jewelry':
      return { category: 'Jewellery', unit: flags.jewellery && !flags.apparel ? 'GMS' : 'PCS' };
    case 'clothing':
      return { category: 'Apparel', unit: 'PCS' };
    case 'loose_grocery':
      return { category: 'Grocery', unit: 'KG' };
    default:
      return { category: flags.electronics ? 'Electronics' : 'General', unit: 'PCS' };
  }
}

interface ShopDefaults extends KindDefaults {
  item_type: string;
}

const shopKind = (flags: ShopFlags): string =>
  flags.medicine ? 'pharmacy' : flags.jewellery ? 'jewelry' : flags.apparel ? 'clothing' : flags.grocery ? 'loose_grocery' : 'standard';
/** A new product's kind, category, unit and rate for this shop. */
export function shopDefaults(flags: ShopFlags): ShopDefaults {
  const item_type = shopKind(flags);
  const defaults = kindDefaults(item_type, flags);
  // A loose-goods shop still starts its items in pieces.
  const unit = item_type === 'loose_grocery' ? 'PCS' : defaults.unit;
  return { ...defaults, unit, item_type };
}

export function newProductForm(flags: ShopFlags, initialBarcode = ''): ProductFormValues {
  const d = shopDefaults(flags);
  const code = initialBarcode.trim();
  return {
    name: '',
    sku: code,
    barcode: code,
    category: d.category,
    brand: '',
    unit: d.unit,
    purchase_price: '',
    selling_price: '',
    mrp: '',
    stock: code ? '1' : '',
    low_stock_alert: '10',
    reorder_level: '10',
    hsn: '',
    gst_rate: d.gst_rate,
    item_type: d.item_type,
    purity: '',
    huid: '',
    gross_weight: '',
    net_weight: '',
    stone_weight: '',
    making_charge: '',
    is_service: false,
    default_vendor_id: '',
  };
}

const numberText = (value: number | null, empty = ''): string => (value === null ? empty : String(value));

/** The kind a stored product without one is read as: by its specification text, else by the shop. */
function storedKind(product: CatalogueProduct, flags: ShopFlags): string {
  if (product.item_type) return product.item_type;
  const spec = product.purity ?? '';
  if (spec === '') return shopDefaults(flags).item_type;
  if (isMedicineSpec(spec)) return 'pharmacy';
  if (spec.includes('Size:')) return 'clothing';
  return 'jewelry';
}

/**
 * The form on a stored product. An empty specification text stays empty: a
 * shop default here would write a made-up batch or purity into an item that
 * never had one as soon as its price was edited.
 */
export function formFromProduct(product: CatalogueProduct, flags: ShopFlags): ProductFormValues {
  const d = shopDefaults(flags);
  return {
    name: product.name,
    sku: product.sku ?? '',
    barcode: product.barcode ?? '',
    category: product.category ?? d.category,
    brand: product.brand ?? '',
    unit: product.unit ?? d.unit,
    purchase_price: numberText(product.purchase_price),
    selling_price: numberText(product.selling_price),
    mrp: numberText(product.mrp),
    stock: numberText(product.stock),
    low_stock_alert: numberText(product.low_stock_alert, '10'),
    reorder_level: numberText(product.reorder_level, '10'),
    hsn: product.hsn ?? '',
    gst_rate: numberText(product.gst_rate, d.gst_rate),
    item_type: storedKind(product, flags),
    purity: product.purity ?? '',
    huid: product.huid ?? '',
    gross_weight: numberText(product.gross_weight),
    net_weight: numberText(product.net_weight),
    stone_weight: numberText(product.stone_weight),
    making_charge: numberText(product.making_charge),
    is_service: product.is_service,
    default_vendor_id: product.default_vendor_id === null ? '' : String(product.default_vendor_id),
  };
}

// ---- Specification text ------------------------------------------------------------------------

const specParts = (text: string) =>
  text
    .split('•')
    .map((part) => part.trim())
    .filter((part) => part !== '');

const after = (part: string, prefix: string) => part.slice(prefix.length).trim();

export function parseClothingSpec(text: string): ClothingFields {
  const fields: ClothingFields = { size: '', color: '', fabric: '' };
  if (!/Size:|Fabric:|Color:/.test(text)) return fields;
  for (const part of specParts(text)) {
    if (part.startsWith('Size:')) fields.size = after(part, 'Size:');
    else if (part.startsWith('Color:')) fields.color = after(part, 'Color:');
    else if (part.startsWith('Fabric:')) fields.fabric = after(part, 'Fabric:');
    else if (fields.color === '') fields.color = part;
  }
  return fields;
}

const MEDICINE_PREFIXES = { batch: 'Batch:', expiry: 'Exp:', schedule: 'Rx:', composition: 'Salt:' } as const;
const MEDICINE_PREFIX_LIST: readonly string[] = Object.values(MEDICINE_PREFIXES);

/** Whether a specification text holds medicine details: a batch, expiry, schedule or composition part. */
export const isMedicineSpec = (text: string): boolean => specParts(text).some((part) => MEDICINE_PREFIX_LIST.some((prefix) => part.startsWith(prefix)));

export function parseMedicineSpec(text: string): MedicineFields {
  const fields: MedicineFields = { batch: '', expiry: '', schedule: '', composition: '' };
  const prefixes = Object.entries(MEDICINE_PREFIXES) as [keyof MedicineFields, string][];
  if (!prefixes.some(([, prefix]) => text.includes(prefix))) return fields;
  let unprefixedTaken = false;
  for (const part of specParts(text)) {
    const known = prefixes.find(([, prefix]) => part.startsWith(prefix));
    if (known) fields[known[0]] = after(part, known[1]);
    else if (!unprefixedTaken && !part.startsWith('Size:')) {
      unprefixedTaken = true;
      if (fields.composition === '') fields.composition = part;
    }
  }
  return fields;
}

/** The typed parts under their names, joined; an empty part is left out, never filled in. */
const joinParts = (parts: readonly (readonly [string, string])[]): string =>
  parts
    .filter(([, value]) => value.trim() !== '')
    .map(([name, value]) => `${name} ${value.trim()}`)
    .join(SPEC_SEPARATOR);

export const buildClothingSpec = (f: ClothingFields): string =>
  joinParts([['Size:', f.size], ['Fabric:', f.fabric], ['Color:', f.color]]);

export const buildMedicineSpec = (f: MedicineFields): string =>
  joinParts([['Batch:', f.batch], ['Exp:', f.expiry], ['Rx:', f.schedule], ['Salt:', f.composition]]);

// ---- Classification and kind -------------------------------------------------------------------

/** The kind buttons of the form: those the shop deals in, those of the edited product, and the current kind. */
export function kindChoices(flags: ShopFlags, product: CatalogueProduct | null, currentKind: string): string[] {
  const stored = product?.item_type ?? '';
  const choices = ['standard'];
  if (flags.medicine || flags.general || stored === 'pharmacy') choices.push('pharmacy');
  if (flags.jewellery || flags.general || stored === 'jewelry' || (product?.purity ?? '') !== '') choices.push('jewelry');
  if (flags.apparel || flags.general || stored === 'clothing') choices.push('clothing');
  if (flags.grocery || flags.general || stored === 'loose_grocery') choices.push('loose_grocery');
  if (currentKind !== '' && !choices.includes(currentKind)) choices.push(currentKind);
  return choices;
}

/** Which of the form's kind-led fields the user set by hand in this form; those stay when the kind changes. */
export interface HandSet {
  unit: boolean;
  category: boolean;
  gst_rate: boolean;
}

export const NONE_BY_HAND: Readonly<HandSet> = { unit: false, category: false, gst_rate: false };

export interface KindContext {
  flags: ShopFlags;
  handSet: HandSet;
}

/**
 * A field still holds a default, and so follows the kind: not set by hand,
 * and blank, the current kind's default or the shop's (a stored product's
 * value counts alike, so an item saved with a wrong kind's unit is mended).
 */
function holdsDefault(values: ProductFormValues, field: keyof HandSet, { flags, handSet }: KindContext): boolean {
  if (handSet[field]) return false;
  const value = values[field].trim();
  return value === '' || value === kindDefaults(values.item_type, flags)[field] || value === shopDefaults(flags)[field] || (field === 'category' && value === 'General');
}

/** The kind set, with the unit, category and rate that still hold defaults replaced by the new kind's. */
function withKind(values: ProductFormValues, kind: string, ctx: KindContext): ProductFormValues {
  const next = kindDefaults(kind, ctx.flags);
  const follow = (field: keyof HandSet) => (holdsDefault(values, field, ctx) ? next[field] : values[field]);
  return { ...values, item_type: kind, unit: follow('unit'), category: follow('category'), gst_rate: follow('gst_rate') };
}

/** What choosing an item kind does to the form: its unit, category and rate defaults and its specification text. */
export function applyKindChoice(values: ProductFormValues, kind: string, clothing: ClothingFields, medicine: MedicineFields, ctx: KindContext): ProductFormValues {
  switch (isItemKind(kind) ? kind : 'other') {
    case 'pharmacy':
      return { ...withKind(values, 'pharmacy', ctx), purity: buildMedicineSpec(medicine) };
    case 'jewelry': {
      const keep = values.purity !== '' && !values.purity.startsWith('Size:') && !isMedicineSpec(values.purity);
      return { ...withKind(values, 'jewelry', ctx), purity: keep ? values.purity : '' };
    }
    case 'clothing':
      return { ...withKind(values, 'clothing', ctx), purity: buildClothingSpec(clothing) };
    case 'loose_grocery':
      return withKind(values, 'loose_grocery', ctx);
    default: {
      const v = withKind(values, 'standard', ctx);
      if (v.purity === DEFAULT_JEWELRY_SPEC || isMedicineSpec(v.purity) || v.purity.startsWith('Size:')) v.purity = '';
      return v;
    }
  }
}

/** Kinds a service cannot be: it has no batch, expiry, schedule or composition, and is not weighed out. */
const GOODS_ONLY_KINDS = ['pharmacy', 'loose_grocery'];

/**
 * Goods or service. A service carries no stock, and it is never a medicine or
 * loose goods: it leaves such a kind (with its details and its unit and
 * category defaults) for a standard item.
 */
export function setService(values: ProductFormValues, isService: boolean, ctx: KindContext): ProductFormValues {
  if (!isService) return { ...values, is_service: false };
  const v = GOODS_ONLY_KINDS.includes(values.item_type) ? applyKindChoice(values, 'standard', parseClothingSpec(''), parseMedicineSpec(''), ctx) : values;
  return { ...v, is_service: true, stock: '0' };
}

// ---- Suggestions and scanned labels ------------------------------------------------------------

const priceText = (value: number | null | undefined) => (value === null || value === undefined ? '' : String(value));

/** The form after picking a suggestion: its non-empty details, its prices where it carries them. */
export function applySuggestion(values: ProductFormValues, s: CatalogSuggestion, ctx: KindContext): ProductFormValues {
  const v: ProductFormValues = { ...values, name: s.name };
  const texts = { category: s.category, brand: s.brand, unit: s.unit, hsn: s.hsn, item_type: s.item_type, purity: s.purity, sku: s.sku, barcode: s.barcode };
  for (const [key, value] of Object.entries(texts) as [keyof typeof texts, string | null | undefined][]) {
    if (value) v[key] = value;
  }
  if (Number.isFinite(s.gst_rate)) v.gst_rate = String(s.gst_rate);
  if ('purchase_price' in s) v.purchase_price = priceText(s.purchase_price);
  if ('selling_price' in s) v.selling_price = priceText(s.selling_price);
  if ('mrp' in s) v.mrp = priceText(s.mrp);
  return setService(v, s.is_service, ctx);
}

/** What a scan inside the form read: the code, and what a label's lines gave. */
export interface FormScan {
  code: string;
  name?: string;
  price?: number;
  purity?: string;
  huid?: string;
  gross?: number;
  net?: number;
  jewelry: boolean;
}

const CODE_LINES = ['Tag:', 'SKU:', 'ID:'];
const NAME_LINES = ['Item:', 'Product:'];
const SPEC_LINES = ['Type:', 'Purity:'];
const weightAfter = (line: string, key: 'GW' | 'NW'): number | undefined => {
  const m = new RegExp(`${key}:\\s*(\\d+(?:\\.\\d+)?|\\.\\d+)`, 'i').exec(line);
  return m ? Number(m[1]) : undefined;
};

export function readFormScan(text: string): FormScan {
  const scan: FormScan = { code: text.trim(), jewelry: false };
  if (!/[\r\n]/.test(scan.code)) return scan;
  for (const line of scan.code.split(/\r?\n/).map((l) => l.trim())) {
    const prefix = (list: string[]) => list.find((p) => line.startsWith(p));
    const code = prefix(CODE_LINES);
    const name = prefix(NAME_LINES);
    const spec = prefix(SPEC_LINES);
    if (code) scan.code = after(line, code);
    else if (name) scan.name = after(line, name);
    else if (line.startsWith('Price:')) scan.price = Number.parseFloat(line.slice(6).replace(/[^0-9.]/g, ''));
    else if (spec) {
      scan.purity = after(line, spec);
      scan.jewelry = true;
    } else if (line.startsWith('HUID:')) {
      scan.huid = after(line, 'HUID:');
      scan.jewelry = true;
    }
    if (/GW:|NW:/i.test(line)) {
      scan.jewelry = true;
      scan.gross = weightAfter(line, 'GW') ?? scan.gross;
      scan.net = weightAfter(line, 'NW') ?? scan.net;
    }
  }
  return scan;
}

/** The form after a scan: the code as barcode (and as SKU unless the SKU was its own), and the label's details. */
export function applyFormScan(values: ProductFormValues, scan: FormScan): ProductFormValues {
  const keepSku = values.sku !== '' && values.sku !== values.barcode;
  const v: ProductFormValues = { ...values, barcode: scan.code, sku: keepSku ? values.sku : scan.code };
  if (scan.name) v.name = scan.name;
  if (scan.purity) v.purity = scan.purity;
  if (scan.huid) v.huid = scan.huid.toUpperCase();
  if (scan.gross !== undefined) v.gross_weight = String(scan.gross);
  if (scan.net !== undefined) v.net_weight = String(scan.net);
  if (scan.price !== undefined && scan.price > 0) v.selling_price = String(scan.price);
  if (scan.jewelry) v.item_type = 'jewelry';
  return v;
}

// ---- Hints -------------------------------------------------------------------------------------

export interface ProfitFigures {
  profit: number;
  margin: number;
  /** MRP − selling price, when the MRP is higher. */
  discount: number | null;
}

/** The profit line under the prices; null unless both prices are above 0. */
export function profitFigures(values: Pick<ProductFormValues, 'purchase_price' | 'selling_price' | 'mrp'>): ProfitFigures | null {
  const purchase = Number(values.purchase_price);
  const selling = Number(values.selling_price);
  if (!(purchase > 0 && selling > 0)) return null;
  const profit = roundTo(selling - purchase, 2);
  const mrp = Number(values.mrp);
  return { profit, margin: roundTo((profit / selling) * 100, 1), discount: mrp > selling ? roundTo(mrp - selling, 2) : null };
}

/** The form's profit line and the discount off the M.R.P., as the form writes them. */
export function profitTexts(figures: ProfitFigures): { profit: string; discount: string | null } {
  return {
    profit: `Gross Profit: ${formatSignedCurrency(figures.profit)}/unit (${figures.margin.toFixed(1)}% margin)`,
    discount: figures.discount === null ? null : `Customer Discount: ${formatCurrency(figures.discount)} off MRP`,
  };
}

/** Another product that already carries this barcode or SKU (trimmed, case ignored), if any. */
export function duplicateOf(
  field: 'barcode' | 'sku',
  value: string,
  products: readonly Pick<CatalogueProduct, 'id' | 'name' | 'barcode' | 'sku'>[],
  editingId: number | null,
): Pick<CatalogueProduct, 'id' | 'name'> | undefined {
  const code = value.trim().toLowerCase();
  if (code === '') return undefined;
  return products.find((p) => p.id !== editingId && (p[field] ?? '').trim().toLowerCase() === code);
}
