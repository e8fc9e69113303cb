// The label studio's state and how each control changes it: the modes the
// shop's trades offer, the starting mode, the load of the settings and the
// products, the format and preset buttons, and the product picker's filter.

import { moduleWidthFor, type Symbology } from './codeImages';
import {
  applyProductToLabel,
  applyShopSettings,
  DEFAULT_LABEL_FIELDS,
  hasJewelryTrade,
  hasPharmacyTrade,
  isJewelryLike,
  isPharmacyLike,
  type Designer,
  type LabelFields,
  type LabelFormat,
  type LabelMode,
  type LabelProduct,
} from './labelFields';
import { PHARMACY_LABEL_PRESETS, presetAt, RETAIL_LABEL_PRESETS, type LabelPreset } from './labelPresets';

export interface StudioState {
  trades: string[];
  tradesLoaded: boolean;
  mode: LabelMode;
  designer: Designer;
  format: LabelFormat;
  presetIndex: number;
  tagPresetIndex: number;
  symbology: Symbology;
  moduleWidth: number;
  barHeight: number;
  copies: number;
  jewelryCopies: number;
  view: 'flat' | 'folded';
  fields: LabelFields;
  products: LabelProduct[];
  selected: LabelProduct | null;
  search: string;
}

const RETAIL_TRADES = ['kirana', 'clothing', 'footwear', 'general', 'electronics', 'cosmetics'];
export const PHARMACY_FORMATS: readonly LabelFormat[] = ['medicine_strip', 'syrup_bottle', 'rx_dosage', 'pharmacy_rack'];
const isPharmacyFormat = (format: LabelFormat): boolean => PHARMACY_FORMATS.includes(format);

/** The modes the trades offer, in order; always at least one. */
export function availableModes(trades: readonly string[]): LabelMode[] {
  const modes: LabelMode[] = [];
  if (trades.some((t) => RETAIL_TRADES.includes(t)) || (!hasPharmacyTrade(trades) && !hasJewelryTrade(trades))) modes.push('retail');
  if (hasPharmacyTrade(trades)) modes.push('pharmacy');
  if (hasJewelryTrade(trades)) modes.push('jewelry');
  return modes;
}

export interface StartRequest {
  stateMode?: unknown;
  tab?: string | null;
  initialMode?: string;
}

/** The mode asked for by the navigation state, the `tab` parameter or the route, if any. */
export function requestedMode({ stateMode, tab, initialMode }: StartRequest): LabelMode | null {
  const asked = [stateMode, tab, initialMode];
  if (asked.includes('pharmacy')) return 'pharmacy';
  if (asked.includes('jewelry')) return 'jewelry';
  return null;
}

const designerFor = (mode: LabelMode): Designer => (mode === 'jewelry' ? 'jewelry' : 'retail');

export function initialStudioState(start: StartRequest): StudioState {
  const mode = requestedMode(start) ?? 'retail';
  return {
    trades: ['general'],
    tradesLoaded: false,
    mode,
    designer: designerFor(mode),
    format: 'standard',
    presetIndex: 0,
    tagPresetIndex: 0,
    symbology: 'CODE128',
    moduleWidth: 2,
    barHeight: 50,
    copies: 1,
    jewelryCopies: 1,
    view: 'flat',
    fields: { ...DEFAULT_LABEL_FIELDS },
    products: [],
    selected: null,
    search: '',
  };
}

/** A mode the trades do not offer gives way to the first one they do. */
export function checkMode(state: StudioState): StudioState {
  if (!state.tradesLoaded) return state;
  const modes = availableModes(state.trades);
  if (modes.includes(state.mode)) return state.designer === designerFor(state.mode) ? state : { ...state, designer: designerFor(state.mode) };
  const mode = modes[0];
  const format = mode === 'pharmacy' ? 'medicine_strip' : mode === 'retail' ? 'standard' : state.format;
  return { ...state, mode, designer: designerFor(mode), format };
}

/** The settings read: the shop fields, the trades and, without a requested mode, the mode from the trades. */
export function applySettingsLoad(state: StudioState, settings: ReadonlyMap<string, string>, trades: string[], modeRequested: boolean): StudioState {
  let next: StudioState = { ...state, fields: applyShopSettings(state.fields, settings), trades, tradesLoaded: true };
  if (!modeRequested) {
    if (trades.includes('pharmacy')) next = { ...next, mode: 'pharmacy', designer: 'retail', format: 'medicine_strip', presetIndex: 0, barHeight: 25 };
    else if (trades.includes('jewelry')) next = { ...next, mode: 'jewelry', designer: 'jewelry' };
    else next = { ...next, mode: 'retail', designer: 'retail' };
  }
  return checkMode(next);
}

/** The code changed: the preview's module width follows it, except for QR codes. */
function withCode(state: StudioState): StudioState {
  return state.symbology === 'QR_CODE' ? state : { ...state, moduleWidth: moduleWidthFor(state.fields.code) };
}

/**
 * A product applied to the label, switching the mode where the product and
 * the trades say so. A product that is not a medicine leaves the medicine
 * templates for the retail ones, where the shop's trades offer them.
 */
export function pickProduct(state: StudioState, product: LabelProduct, today: Date = new Date()): StudioState {
  const { fields, switchTo } = applyProductToLabel(state.fields, product, state.trades, today);
  let next: StudioState = { ...state, fields, selected: product };
  if (switchTo) next = { ...next, mode: switchTo.mode, designer: switchTo.designer, format: switchTo.format ?? next.format };
  else if (next.mode === 'pharmacy' && !isPharmacyLike(product) && next.tradesLoaded && availableModes(next.trades).includes('retail')) next = switchMode(next, 'retail');
  return checkMode(withCode(next));
}

/** The products read: the newest applied, then the product the catalogue handed over (from the list when it is there). */
export function applyProductsLoad(state: StudioState, products: LabelProduct[], handed: LabelProduct | null, today: Date = new Date()): StudioState {
  let next: StudioState = { ...state, products };
  if (products.length > 0) next = pickProduct(next, products[0], today);
  if (handed) next = pickProduct(next, products.find((p) => p.id === handed.id) ?? handed, today);
  return next;
}

export const setFields = (state: StudioState, change: Partial<LabelFields>): StudioState => {
  const next = { ...state, fields: { ...state.fields, ...change } };
  return 'code' in change ? withCode(next) : next;
};

export const setSymbology = (state: StudioState, symbology: Symbology): StudioState => withCode({ ...state, symbology });

/** The mode switcher's buttons. */
export function switchMode(state: StudioState, mode: LabelMode): StudioState {
  if (mode === 'retail' && isPharmacyFormat(state.format)) return checkMode({ ...state, mode, designer: 'retail', format: 'standard', presetIndex: 0 });
  if (mode === 'pharmacy' && !isPharmacyFormat(state.format)) return checkMode({ ...state, mode, designer: 'retail', format: 'medicine_strip', presetIndex: 0 });
  return checkMode({ ...state, mode, designer: designerFor(mode) });
}

export const presetsFor = (mode: LabelMode): readonly LabelPreset[] => (mode === 'pharmacy' ? PHARMACY_LABEL_PRESETS : RETAIL_LABEL_PRESETS);
export const currentPreset = (state: StudioState): LabelPreset => presetAt(presetsFor(state.mode), state.presetIndex);

export interface FormatButton {
  format: LabelFormat;
  title: string;
  line: string;
}

export const PHARMACY_FORMAT_BUTTONS: readonly FormatButton[] = [
  { format: 'medicine_strip', title: 'Medicine Strip / Blister', line: 'Drug Name, Salt, Batch, Exp, Rx Caution & Barcode' },
  { format: 'syrup_bottle', title: 'Syrup & Oral Liquid', line: 'Bottles: Net Vol, Shake well, Batch, Exp & MRP' },
  { format: 'rx_dosage', title: 'Rx Dosage Sticker', line: 'Patient, Doctor, 1-0-1 Schedule & Food timing' },
  { format: 'pharmacy_rack', title: 'Pharmacy Rack Locator', line: 'Drawer/Rack index, Generic formula, Strip MRP' },
];
export const RETAIL_FORMAT_BUTTONS: readonly FormatButton[] = [
  { format: 'standard', title: 'Standard Price Tag', line: 'Classic store barcode + price sticker' },
  { format: 'kirana_smart', title: 'Kirana Smart Packet Label', line: 'MRP crossed, Offer Price, Net Wt & Pkd Date' },
  { format: 'shelf_talker', title: 'Shelf-Edge Rack Talker', line: 'Supermarket aisle rack tag with big savings font' },
];

const PHARMACY_FORMAT_PRESET: Readonly<Record<string, number>> = { medicine_strip: 0, syrup_bottle: 2, rx_dosage: 3, pharmacy_rack: 4 };

/** A format button: the format, its preset and, for the kirana and talker labels, their switches. */
export function chooseFormat(state: StudioState, format: LabelFormat): StudioState {
  if (isPharmacyFormat(format)) return { ...state, format, presetIndex: PHARMACY_FORMAT_PRESET[format] };
  if (format === 'kirana_smart') {
    return { ...state, format, presetIndex: 1, fields: { ...state.fields, showMrp: true, showSaveTag: true, showNetWeight: true, showPackingDate: true } };
  }
  if (format === 'shelf_talker') return { ...state, format, presetIndex: 4, fields: { ...state.fields, showMrp: true, showSaveTag: true } };
  return { ...state, format, presetIndex: currentPreset(state).id.includes('75x35') ? 0 : state.presetIndex };
}

const PHARMACY_PRESET_EFFECT: Readonly<Record<string, [LabelFormat, number]>> = {
  t_50x25_rx: ['medicine_strip', 25],
  t_40x20_rx: ['medicine_strip', 20],
  t_50x35_rx: ['syrup_bottle', 32],
  t_75x50_rx: ['rx_dosage', 38],
  t_75x35_rx: ['pharmacy_rack', 46],
};

/** A preset button: the index, the copies of a sheet, and the format and bar height that go with the preset. */
export function pickPreset(state: StudioState, index: number): StudioState {
  const preset = presetAt(presetsFor(state.mode), index);
  const copies = preset.type === 'a4' && preset.rows > 1 ? preset.cols * preset.rows : 1;
  const next: StudioState = { ...state, presetIndex: index, copies };
  if (state.mode === 'pharmacy') {
    const effect = PHARMACY_PRESET_EFFECT[preset.id];
    return effect ? { ...next, format: effect[0], barHeight: effect[1] } : next;
  }
  if (preset.id === 't_75x35' || preset.id === 't_100x50') return { ...next, format: 'shelf_talker', barHeight: 48 };
  if (preset.id === 't_50x35') return { ...next, format: 'kirana_smart', barHeight: 32, fields: { ...next.fields, showNetWeight: true, showPackingDate: true } };
  const barHeight = preset.name.includes('50×25mm') ? 30 : preset.name.includes('38×25mm') || preset.name.includes('40×20mm') ? 24 : 38;
  return { ...next, barHeight };
}

/** The badge of a preset button: "Rack", "Rx", "Strip" or none. */
export function presetBadge(id: string): string | null {
  if (id.includes('rack') || id.includes('shelf')) return 'Rack';
  if (id.includes('rx')) return 'Rx';
  if (id.includes('strip')) return 'Strip';
  return null;
}

/**
 * The picker's list: the search over name, SKU and barcode, narrowed by the
 * mode to products of its kind when the shop has any.
 */
export function pickerProducts(products: readonly LabelProduct[], search: string, mode: LabelMode): LabelProduct[] {
  const needle = search.trim().toLowerCase();
  const ofMode = mode === 'pharmacy' ? isPharmacyLike : mode === 'jewelry' ? isJewelryLike : null;
  const pool = ofMode && products.some(ofMode) ? products.filter(ofMode) : products;
  if (needle === '') return pool.slice();
  return pool.filter((p) => p.name.toLowerCase().includes(needle) || p.sku.toLowerCase().includes(needle) || p.barcode.toLowerCase().includes(needle));
}

/**
 * The picker's heading: the entries it lists, and of how many once the
 * list stops short of all that match (the rest are reached by a search).
 */
export function pickerHeading(matching: number, shownAtOnce: number): string {
  const items = (n: number) => `${n} ${n === 1 ? 'Item' : 'Items'}`;
  return matching > shownAtOnce ? `${shownAtOnce} of ${items(matching)}` : items(matching);
}

/** The badge of a picker entry: its kind, where it has one of its own. */
export function pickerBadge(product: LabelProduct): string | null {
  if (isJewelryLike(product)) return 'Jewelry';
  if (isPharmacyLike(product)) return 'Medicine';
  return null;
}
