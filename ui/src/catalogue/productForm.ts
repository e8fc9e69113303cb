// The product form's rules, apart from the screen: its starting values by
// kind of shop, the item's specification text and its sub-fields, what
// choosing an item kind changes, and what a suggestion or a scanned label
// fills in. Field values are kept as the inputs hold them (texts).

import { roundTo } from '../shell/money';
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
const DEFAULT_MEDICINE_SPEC = 'Batch: B-101 • Exp: 12/28 • Rx: Schedule H';
const DEFAULT_APPAREL_SPEC = 'Size: Free Size • Fabric: Cotton';

interface ShopDefaults {
  category: string;
  unit: string;
  item_type: string;
  purity: string;
  gst_rate: string;
}

/** A new product's category, unit, kind, specification text and rate for this shop. */
export function shopDefaults(flags: ShopFlags): ShopDefaults {
  const unit = flags.medicine ? 'STRIP' : flags.jewellery && !flags.apparel ? 'GMS' : 'PCS';
  if (flags.medicine) return { category: 'Pharmacy', unit, item_type: 'pharmacy', purity: DEFAULT_MEDICINE_SPEC, gst_rate: '12' };
  if (flags.jewellery) return { category: 'Jewellery', unit, item_type: 'jewelry', purity: DEFAULT_JEWELRY_SPEC, gst_rate: '3' };
  if (flags.apparel) return { category: 'Apparel', unit, item_type: 'clothing', purity: DEFAULT_APPAREL_SPEC, gst_rate: '5' };
  if (flags.grocery) return { category: 'Grocery', unit, item_type: 'loose_grocery', purity: '', gst_rate: '0' };
  return { category: flags.electronics ? 'Electronics' : 'General', unit, item_type: 'standard', purity: '', gst_rate: '0' };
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
    purity: d.purity,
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
  if (spec.includes('Batch:')) return 'pharmacy';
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
  const fields: ClothingFields = { size: 'Free Size', color: '', fabric: '100% Cotton' };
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

export function parseMedicineSpec(text: string): MedicineFields {
  const fields: MedicineFields = { batch: '', expiry: '', schedule: 'Schedule H', composition: '' };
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

export function buildClothingSpec(f: ClothingFields): string {
  const parts = [`Size: ${f.size.trim() || 'Free Size'}`];
  if (f.fabric.trim()) parts.push(`Fabric: ${f.fabric.trim()}`);
  if (f.color.trim()) parts.push(`Color: ${f.color.trim()}`);
  return parts.join(SPEC_SEPARATOR);
}

export function buildMedicineSpec(f: MedicineFields): string {
  const parts = [`Batch: ${f.batch.trim() || 'N/A'}`];
  if (f.expiry.trim()) parts.push(`Exp: ${f.expiry.trim()}`);
  if (f.schedule.trim()) parts.push(`Rx: ${f.schedule.trim()}`);
  if (f.composition.trim()) parts.push(`Salt: ${f.composition.trim()}`);
  return parts.join(SPEC_SEPARATOR);
}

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

export interface KindChange {
  values: ProductFormValues;
  medicine: MedicineFields;
}

const fromGeneral = (category: string, to: string) => (category === 'General' ? to : category);

/** What choosing an item kind does to the form (and, for medicine, to its sub-fields). */
export function applyKindChoice(values: ProductFormValues, kind: string, clothing: ClothingFields, medicine: MedicineFields): KindChange {
  const v = { ...values };
  let med = medicine;
  switch (isItemKind(kind) ? kind : 'other') {
    case 'pharmacy':
      med = {
        ...medicine,
        batch: medicine.batch.trim() || 'B-101',
        expiry: medicine.expiry.trim() || '12/28',
        schedule: medicine.schedule.trim() || 'Schedule H',
      };
      Object.assign(v, { item_type: 'pharmacy', purity: buildMedicineSpec(med), category: fromGeneral(v.category, 'Pharmacy'), gst_rate: '12' });
      if (v.unit === 'PCS') v.unit = 'STRIP';
      break;
    case 'jewelry': {
      const keep = v.purity !== '' && !v.purity.startsWith('Size:') && !v.purity.includes('Batch:');
      Object.assign(v, { item_type: 'jewelry', category: fromGeneral(v.category, 'Jewellery'), gst_rate: '3', purity: keep ? v.purity : DEFAULT_JEWELRY_SPEC });
      break;
    }
    case 'clothing':
      Object.assign(v, { item_type: 'clothing', purity: buildClothingSpec(clothing), category: fromGeneral(v.category, 'Apparel'), gst_rate: '5', unit: 'PCS' });
      break;
    case 'loose_grocery':
      Object.assign(v, { item_type: 'loose_grocery', category: fromGeneral(v.category, 'Grocery') });
      if (v.unit === 'PCS') v.unit = 'KG';
      break;
    default:
      v.item_type = 'standard';
      if (v.purity === DEFAULT_JEWELRY_SPEC || v.purity.startsWith('Batch:') || v.purity.startsWith('Size:')) v.purity = '';
  }
  return { values: v, medicine: med };
}

/** Goods or service; a service carries no stock. */
export const setService = (values: ProductFormValues, isService: boolean): ProductFormValues =>
  isService ? { ...values, is_service: true, stock: '0' } : { ...values, is_service: false };

// ---- Suggestions and scanned labels ------------------------------------------------------------

const priceText = (value: number | null | undefined) => (value === null || value === undefined ? '' : String(value));

/** The form after picking a suggestion: its non-empty details, its prices where it carries them. */
export function applySuggestion(values: ProductFormValues, s: CatalogSuggestion): ProductFormValues {
  const v: ProductFormValues = { ...values, name: s.name };
  const texts = { category: s.category, brand: s.brand, unit: s.unit, hsn: s.hsn, item_type: s.item_type, purity: s.purity, sku: s.sku, barcode: s.barcode };
  for (const [key, value] of Object.entries(texts) as [keyof typeof texts, string | null | undefined][]) {
    if (value) v[key] = value;
  }
  if (Number.isFinite(s.gst_rate)) v.gst_rate = String(s.gst_rate);
  if ('purchase_price' in s) v.purchase_price = priceText(s.purchase_price);
  if ('selling_price' in s) v.selling_price = priceText(s.selling_price);
  if ('mrp' in s) v.mrp = priceText(s.mrp);
  return setService(v, s.is_service);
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
