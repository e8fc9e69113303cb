// What a label holds: its fields with their defaults and print switches, how a
// catalogue product fills them, the jewellery style presets, the code prefix
// from the shop's name, the automatic tag id and the QR text that the
// counter's scanner reads back line by line.

import { formatDate } from '../shell/dates';
import { safeNumber } from '../shell/money';

export type LabelMode = 'retail' | 'pharmacy' | 'jewelry';
export type Designer = 'retail' | 'jewelry';
export type RetailFormat = 'standard' | 'kirana_smart' | 'shelf_talker';
export type PharmacyFormat = 'medicine_strip' | 'syrup_bottle' | 'rx_dosage' | 'pharmacy_rack';
export type LabelFormat = RetailFormat | PharmacyFormat;
export type CodeStyle = 'qr' | 'barcode' | 'none';
export type WingLayout = 'standard' | 'swapped';

export interface LabelFields {
  // the shop
  storeName: string;
  codePrefix: string;
  fssai: string;
  brand: string;
  // retail and pharmacy
  productTitle: string;
  offerPrice: number;
  mrp: number;
  code: string;
  netWeight: string;
  packingDate: string;
  bestBefore: string;
  batch: string;
  expiry: string;
  mfgDate: string;
  composition: string;
  schedule: string;
  patient: string;
  doctor: string;
  dosage: string;
  foodTiming: string;
  rackLocator: string;
  storageNote: string;
  // jewellery
  itemName: string;
  material: string;
  specs: string;
  jewelryPrice: number;
  currency: string;
  tagId: string;
  codeStyle: CodeStyle;
  wingLayout: WingLayout;
  stylePreset: string;
  // print switches
  printName: boolean;
  showOfferPrice: boolean;
  showMrp: boolean;
  showSaveTag: boolean;
  showNetWeight: boolean;
  showPackingDate: boolean;
  showBestBefore: boolean;
  showFssai: boolean;
  printStoreName: boolean;
  printBrand: boolean;
  printItemName: boolean;
  printMaterial: boolean;
  printSpecs: boolean;
  printPrice: boolean;
}

export const DEFAULT_STORE_NAME = 'Tarvenix Store';
export const DEFAULT_CODE_PREFIX = 'QZ';
export const DEFAULT_MATERIAL = 'Anti-Tarnish • 18K PVD';
export const DEFAULT_SPECS = 'Waterproof • Hypoallergenic';

export const DEFAULT_LABEL_FIELDS: Readonly<LabelFields> = Object.freeze({
  storeName: DEFAULT_STORE_NAME,
  codePrefix: DEFAULT_CODE_PREFIX,
  fssai: '',
  brand: 'Aurelia',
  productTitle: '',
  offerPrice: 0,
  mrp: 0,
  code: '',
  netWeight: '',
  packingDate: '',
  bestBefore: '',
  // A medicine's details come from its product or are typed here; the
  // fields show examples as hints only, so nothing made up is printed.
  batch: '',
  expiry: '',
  mfgDate: '',
  composition: '',
  schedule: '',
  patient: 'Walk-in Patient',
  doctor: 'Dr. On Duty',
  dosage: '1 - 0 - 1',
  foodTiming: 'AFTER_MEALS',
  rackLocator: 'Rack A-01 • Tray 2',
  storageNote: 'Store below 25°C. Protect from moisture & light.',
  itemName: 'Clover Charm Necklace',
  material: DEFAULT_MATERIAL,
  specs: DEFAULT_SPECS,
  jewelryPrice: 1499,
  currency: '₹',
  tagId: 'AT-2026-1049',
  codeStyle: 'qr',
  wingLayout: 'standard',
  stylePreset: 'antitarnish',
  printName: true,
  showOfferPrice: true,
  showMrp: true,
  showSaveTag: true,
  showNetWeight: false,
  showPackingDate: false,
  showBestBefore: false,
  showFssai: false,
  printStoreName: true,
  printBrand: true,
  printItemName: true,
  printMaterial: true,
  printSpecs: true,
  printPrice: true,
});

export const SCHEDULE_CHOICES: readonly (readonly [string, string])[] = [
  ['', 'No schedule (not printed)'],
  ['Rx SCHEDULE_H', 'Schedule H (Prescription Required)'],
  ['Rx SCHEDULE_H1', 'Schedule H1 (High-Risk Antibiotic)'],
  ['Rx SCHEDULE_X', 'Schedule X (Narcotic / Psychotropic)'],
  ['SCHEDULE_G', 'Schedule G (Medical Supervision)'],
  ['OTC GENERAL', 'General OTC (Over-the-Counter)'],
];
export const DOSAGE_CHOICES: readonly (readonly [string, string])[] = [
  ['1 - 0 - 1', '1 - 0 - 1 (Morning & Night)'],
  ['1 - 1 - 1', '1 - 1 - 1 (Three times a day)'],
  ['1 - 0 - 0', '1 - 0 - 0 (Morning only)'],
  ['0 - 0 - 1', '0 - 0 - 1 (At Bedtime)'],
  ['SOS / As Needed', 'SOS (When needed for pain/fever)'],
];
export const FOOD_TIMING_CHOICES: readonly (readonly [string, string])[] = [
  ['AFTER_MEALS', 'After Food / Meals'],
  ['BEFORE_MEALS', 'Empty Stomach / Before Food'],
  ['WITH_MILK', 'With Warm Milk / Water'],
];
export const CURRENCY_CHOICES: readonly (readonly [string, string])[] = [
  ['₹', '₹ INR'],
  ['$', '$ USD'],
  ['€', '€ EUR'],
  ['£', '£ GBP'],
  ['AED', 'AED'],
];
export const CODE_STYLE_CHOICES: readonly (readonly [CodeStyle, string])[] = [
  ['qr', '2D QR Code (Offline Phone & POS)'],
  ['barcode', '1D Barcode (Code128 Vector)'],
  ['none', 'Text Only (No Barcode)'],
];
export const WING_LAYOUT_CHOICES: readonly (readonly [WingLayout, string])[] = [
  ['standard', 'Left: Details | Right: Code & Price'],
  ['swapped', 'Left: Code & Price | Right: Details'],
];

export interface JewelryStylePreset {
  id: string;
  label: string;
  sub: string;
  material: string;
  specs: string;
  /** null keeps the code style as it is. */
  codeStyle: CodeStyle | null;
}

export const JEWELRY_STYLE_PRESETS: readonly JewelryStylePreset[] = Object.freeze([
  { id: 'antitarnish', label: 'Anti-Tarnish (18K PVD)', sub: 'Waterproof D2C', material: 'Anti-Tarnish • 18K PVD', specs: 'Waterproof • Hypoallergenic • Size: 7', codeStyle: 'qr' },
  { id: 'gold', label: 'Gold & Diamond', sub: '22K/18K Hallmark', material: '22K (916) Hallmark', specs: 'GW: 6.450g | NW: 6.120g • HUID: AB8912', codeStyle: 'qr' },
  { id: 'silver', label: '925 Silver', sub: 'Sterling Silver', material: '925 Sterling Silver', specs: 'NW: 8.500g • Certified Hallmark', codeStyle: 'barcode' },
  { id: 'apparel', label: 'Apparel & Clothing', sub: 'Size / Fabric / Color', material: 'Pure Cotton • Bio-Washed', specs: 'Size: M | Color: Black • Wash Care', codeStyle: 'barcode' },
  { id: 'fashion', label: 'Fashion / Imitation', sub: 'Accessories', material: 'Premium Fashion Collection', specs: 'Style: FA-2026 • Free Size', codeStyle: 'none' },
  { id: 'optical', label: 'Optical / Watches', sub: 'Eyewear & Dial', material: 'Polarized Frame / Lens', specs: 'Size: 54-18-140 • UV400 Protect', codeStyle: 'barcode' },
  { id: 'custom', label: 'Custom Blank', sub: 'Full custom', material: '', specs: '', codeStyle: null },
] satisfies JewelryStylePreset[]);

/** A style preset made current: its material, specs and code style. */
export function applyStylePreset(fields: LabelFields, preset: JewelryStylePreset): LabelFields {
  return { ...fields, stylePreset: preset.id, material: preset.material, specs: preset.specs, codeStyle: preset.codeStyle ?? fields.codeStyle };
}

// ---- Numbers as labels write them ---------------------------------------------------------------

/** The shortest plain decimal form: 45.5, 110; never grouping or trailing zeros. */
export function plainNumber(value: unknown): string {
  const n = safeNumber(value);
  return Number.isFinite(n) ? String(n === 0 ? 0 : n) : '0';
}

const INDIAN_NUMBER = new Intl.NumberFormat('en-IN', { maximumFractionDigits: 3 });

/** Indian digit grouping with up to three decimals: 1,25,000.5. */
export function indianNumber(value: unknown): string {
  return INDIAN_NUMBER.format(safeNumber(value));
}

// ---- The shop's part --------------------------------------------------------------------------

/** The initials of the business name, at most three, upper-cased; "QZ" when there are none. */
export function codePrefixFor(businessName: string): string {
  const initials = businessName
    .split(/\s+/)
    .map((word) => word.trim())
    .filter(Boolean)
    .map((word) => Array.from(word)[0])
    .join('')
    .toUpperCase();
  return Array.from(initials).slice(0, 3).join('') || DEFAULT_CODE_PREFIX;
}

/** The shop fields from the settings: store name, brand and prefix from `businessName`, the FSSAI number. */
export function applyShopSettings(fields: LabelFields, settings: ReadonlyMap<string, string>): LabelFields {
  const next = { ...fields };
  const name = (settings.get('businessName') ?? '').trim();
  if (name) {
    next.storeName = name;
    next.brand = name;
    next.codePrefix = codePrefixFor(name);
  }
  if (settings.has('fssai')) next.fssai = (settings.get('fssai') ?? '').trim();
  return next;
}

// ---- Products ----------------------------------------------------------------------------------

export interface LabelProduct {
  id: number;
  name: string;
  sku: string;
  barcode: string;
  unit: string;
  selling_price: number;
  mrp: number | null;
  purity: string;
  category: string;
  item_type: string;
  gross_weight: number | null;
  net_weight: number | null;
  stone_weight: number | null;
  huid: string;
}

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));
const optional = (value: unknown): number | null =>
  value === null || value === undefined || value === '' || !Number.isFinite(Number(value)) ? null : Number(value);

/** A `products` row as the studio reads it. */
export function normalizeLabelProduct(row: Record<string, unknown>): LabelProduct {
  return {
    id: safeNumber(row.id),
    name: text(row.name),
    sku: text(row.sku),
    barcode: text(row.barcode),
    unit: text(row.unit),
    selling_price: safeNumber(row.selling_price),
    mrp: optional(row.mrp),
    purity: text(row.purity),
    category: text(row.category),
    item_type: text(row.item_type),
    gross_weight: optional(row.gross_weight),
    net_weight: optional(row.net_weight),
    stone_weight: optional(row.stone_weight),
    huid: text(row.huid),
  };
}

const PHARMACY_TRADES = ['pharmacy', 'medical', 'chemist'];
export const hasPharmacyTrade = (trades: readonly string[]): boolean => trades.some((t) => PHARMACY_TRADES.includes(t));
export const hasJewelryTrade = (trades: readonly string[]): boolean => trades.includes('jewelry');

const JEWELRY_CATEGORY_WORDS = ['jewelry', 'jewellery', 'tarnish', 'ring', 'necklace', 'earring', 'bangle', 'gold', 'silver'];
const PHARMACY_CATEGORY_WORDS = ['pharmacy', 'medicine', 'tablet', 'syrup', 'capsule'];
/**
 * A category named with one of the words, whole or plural: "Gold Chains"
 * and "Anti-Tarnish" are jewellery, "Catering" and "Antibiotics" are not.
 */
const categoryHas = (product: Pick<LabelProduct, 'category'>, words: readonly string[]): boolean =>
  product.category
    .toLowerCase()
    .split(/[^a-z]+/)
    .some((part) => words.some((word) => part === word || part === `${word}s`));

const KINDS_OF_THEIR_OWN = ['pharmacy', 'jewelry', 'clothing', 'loose_grocery'];
const MEDICINE_PARTS = /(^|•)\s*(Batch|Exp|Rx|Salt|Comp):/;

/**
 * The kind a label is made for. The product's kind decides; only a standard
 * row (rows older than the kinds are standard) or one of an unknown kind is
 * read by its specification text and category: medicine details, then a
 * jewellery or pharmacy category, then any other text but a size as a metal.
 */
export function productKind(p: Pick<LabelProduct, 'item_type' | 'category' | 'purity'>): string {
  if (KINDS_OF_THEIR_OWN.includes(p.item_type)) return p.item_type;
  if (MEDICINE_PARTS.test(p.purity)) return 'pharmacy';
  if (categoryHas(p, JEWELRY_CATEGORY_WORDS)) return 'jewelry';
  if (categoryHas(p, PHARMACY_CATEGORY_WORDS)) return 'pharmacy';
  if (p.purity !== '' && !p.purity.startsWith('Size:')) return 'jewelry';
  return 'standard';
}

export const isJewelryLike = (p: Pick<LabelProduct, 'item_type' | 'category' | 'purity'>): boolean => productKind(p) === 'jewelry';
export const isPharmacyLike = (p: Pick<LabelProduct, 'item_type' | 'category' | 'purity'>): boolean => productKind(p) === 'pharmacy';

/** The schedule that a product's "Rx:" text stands for. */
function scheduleFrom(rx: string): string {
  const upper = rx.toUpperCase();
  if (upper.includes('H1')) return 'SCHEDULE_H1';
  if (upper.includes('X')) return 'SCHEDULE_X';
  if (upper.includes('OTC')) return 'OTC';
  return 'SCHEDULE_H';
}

/**
 * The catalogue's " • "-joined pharmacy details: batch, expiry, schedule and
 * composition. Each starts empty, so no detail of the product before (or a
 * manufacturing date typed for it) is printed on this one.
 */
function applyPharmacyDetails(fields: LabelFields, purity: string): void {
  Object.assign(fields, { batch: '', expiry: '', composition: '', schedule: '', mfgDate: '' });
  for (const part of purity.split('•').map((p) => p.trim())) {
    const rest = (prefix: string) => part.slice(prefix.length).trim();
    if (part.startsWith('Batch:')) fields.batch = rest('Batch:');
    else if (part.startsWith('Exp:')) fields.expiry = rest('Exp:');
    else if (part.startsWith('Salt:')) fields.composition = rest('Salt:');
    else if (part.startsWith('Comp:')) fields.composition = rest('Comp:');
    else if (part.startsWith('Rx:')) fields.schedule = scheduleFrom(rest('Rx:'));
  }
}

export interface AppliedProduct {
  fields: LabelFields;
  /** The mode the studio switches to, with the format for the pharmacy mode; none keeps the mode. */
  switchTo?: { mode: LabelMode; designer: Designer; format?: LabelFormat };
}

/**
 * Fills the label from a product: title, prices, code (barcode, else SKU,
 * else prefix-id), net weight from the unit, today's packing date, the
 * pharmacy details from `purity`, and the jewellery fields; a jewellery or
 * pharmacy product also switches the mode when the shop has that trade.
 */
export function applyProductToLabel(fields: LabelFields, product: LabelProduct, trades: readonly string[], today: Date = new Date()): AppliedProduct {
  const next: LabelFields = { ...fields };
  next.productTitle = product.name;
  next.offerPrice = product.selling_price;
  // The M.R.P. printed is the one stored; the price stands in only without one.
  next.mrp = product.mrp !== null && product.mrp > 0 ? product.mrp : product.selling_price;
  next.code = product.barcode || product.sku || `${fields.codePrefix}-${product.id}`;
  if (product.unit && product.unit.toUpperCase() !== 'PCS') {
    next.netWeight = `1 ${product.unit}`;
    next.showNetWeight = true;
  } else {
    next.netWeight = '';
  }
  next.packingDate = formatDate(today);
  applyPharmacyDetails(next, isPharmacyLike(product) ? product.purity : '');
  next.itemName = product.name;
  next.jewelryPrice = product.selling_price;
  next.tagId = next.code;

  if (isJewelryLike(product) && hasJewelryTrade(trades)) {
    if (/22K|916|18K/.test(product.purity)) {
      next.stylePreset = 'gold';
      next.material = product.purity || '22K (916)';
      const huid = product.huid ? ` • ${product.huid}` : '';
      next.specs = `GW: ${plainNumber(product.gross_weight ?? 0)}g NW: ${plainNumber(product.net_weight ?? 0)}g${huid}`.trim();
    } else {
      next.stylePreset = 'antitarnish';
      next.material = product.purity || DEFAULT_MATERIAL;
      next.specs = product.huid ? `HUID: ${product.huid}` : 'Waterproof • Hypoallergenic • 18K PVD';
    }
    return { fields: next, switchTo: { mode: 'jewelry', designer: 'jewelry' } };
  }
  if (isPharmacyLike(product) && hasPharmacyTrade(trades)) {
    return { fields: next, switchTo: { mode: 'pharmacy', designer: 'retail', format: 'medicine_strip' } };
  }
  if (!product.purity) {
    next.material = DEFAULT_MATERIAL;
    next.specs = DEFAULT_SPECS;
  }
  return { fields: next };
}

// ---- Tag id and QR text ------------------------------------------------------------------------

/** A new tag id: three letters of the brand ("TAG" without any), "-", the year's last two digits and 1000..9999. */
export function generateTagId(brand: string, random: () => number = Math.random, now: Date = new Date()): string {
  const letters = brand.replace(/[^A-Za-z]/g, '').slice(0, 3).toUpperCase() || 'TAG';
  const number = 1000 + Math.min(8999, Math.floor(random() * 9000));
  return `${letters}-${String(now.getFullYear()).slice(-2)}${number}`;
}

/** The schedule as printed: its first "_" read as a blank. */
export const scheduleText = (schedule: string): string => schedule.replace('_', ' ');

/** The QR view of the studio: the jewellery designer, the pharmacy mode, else retail. */
export function qrView(mode: LabelMode, designer: Designer): LabelMode {
  if (designer === 'jewelry') return 'jewelry';
  return mode === 'pharmacy' ? 'pharmacy' : 'retail';
}

function jewelryLines(f: LabelFields): (string | false)[] {
  return [
    f.printBrand && f.brand !== '' && f.brand,
    f.printItemName && f.itemName !== '' && `Item: ${f.itemName}`,
    f.printMaterial && f.material !== '' && `Type: ${f.material}`,
    f.printSpecs && f.specs !== '' && `Specs: ${f.specs}`,
    f.printPrice && `Price: ${f.currency}${indianNumber(f.jewelryPrice)}`,
    f.tagId !== '' && `Tag: ${f.tagId}`,
  ];
}

/** The batch and expiry as the label holds them: each only when it holds one. */
export const batchLine = (f: Pick<LabelFields, 'batch' | 'expiry'>): string =>
  [f.batch && `B.No: ${f.batch}`, f.expiry && `Exp: ${f.expiry}`].filter(Boolean).join(' • ');

/** The offer price beside the M.R.P., when it is printed and below it. */
export const offerBelowMrp = (f: Pick<LabelFields, 'showOfferPrice' | 'offerPrice' | 'mrp'>): boolean => f.showOfferPrice && f.offerPrice < f.mrp;

function pharmacyLines(f: LabelFields): (string | false)[] {
  return [
    f.printStoreName && f.storeName !== '' && `Store: ${f.storeName}`,
    `Item: ${f.productTitle || 'Medicine'}`,
    f.composition !== '' && `Comp: ${f.composition}`,
    batchLine(f),
    f.schedule !== '' && `Rx: ${scheduleText(f.schedule)}`,
    `MRP: ₹${plainNumber(f.mrp)}`,
    offerBelowMrp(f) && `Offer Price: ₹${plainNumber(f.offerPrice)}`,
    f.code !== '' && `Code: ${f.code}`,
  ];
}

function retailLines(f: LabelFields): (string | false)[] {
  const save = Math.max(f.mrp - f.offerPrice, 0);
  return [
    f.printStoreName && f.storeName !== '' && `Store: ${f.storeName}`,
    f.printName && f.productTitle !== '' && `Item: ${f.productTitle}`,
    f.showNetWeight && f.netWeight !== '' && `Net Wt: ${f.netWeight}`,
    `SKU: ${f.code || 'N/A'}`,
    f.showMrp && f.mrp > f.offerPrice && `MRP: ₹${plainNumber(f.mrp)}`,
    f.showOfferPrice && `Offer Price: ₹${plainNumber(f.offerPrice)}`,
    f.showSaveTag && save > 0 && `You Save: ₹${save.toFixed(2)}`,
    f.showPackingDate && f.packingDate !== '' && `Pkd: ${f.packingDate}`,
    f.showBestBefore && f.bestBefore !== '' && `Exp: ${f.bestBefore}`,
    f.showFssai && f.fssai !== '' && `FSSAI: ${f.fssai}`,
  ];
}

/** The label's QR text: one "Key: value" line per printed field, joined by line feeds. */
export function buildQrText(fields: LabelFields, view: LabelMode): string {
  const lines = view === 'jewelry' ? jewelryLines(fields) : view === 'pharmacy' ? pharmacyLines(fields) : retailLines(fields);
  return lines.filter((line): line is string => typeof line === 'string' && line !== '').join('\n');
}
