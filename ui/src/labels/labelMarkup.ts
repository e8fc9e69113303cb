// The printed label as HTML: which kind a retail or pharmacy label is, the
// markup of each kind and of the jewellery tags, and the size rules of the
// chosen preset. Every text from a field is escaped. The markup carries
// classes only: the page's policy drops inline styles and style elements
// without its nonce, so the type rules live in labelPrint.css and the sizes
// go into a nonce-carrying style element (`labelSizeCss`, `tagSizeCss`).

import { escapeHtml } from '../shell/sanitize';
import { indianNumber, offerBelowMrp, plainNumber, scheduleText, type LabelFields, type LabelFormat } from './labelFields';
import type { JewelryTagPreset, LabelPreset } from './labelPresets';

export type LabelKind = 'standard' | 'kirana' | 'talker' | 'medicine_strip' | 'syrup_bottle' | 'rx_dosage' | 'pharmacy_rack';

const KIND_CLASS: Readonly<Record<LabelKind, string>> = {
  standard: 'standard-label',
  kirana: 'kirana-label',
  talker: 'talker-label',
  medicine_strip: 'medicine-strip-label',
  syrup_bottle: 'syrup-bottle-label',
  rx_dosage: 'rx-dosage-label',
  pharmacy_rack: 'pharmacy-rack-label',
};

/** The kind a retail-designer label prints as: the format first, then the preset, then the MRP shown. */
export function chooseLabelKind(format: LabelFormat, presetId: string, f: Pick<LabelFields, 'showMrp' | 'mrp' | 'offerPrice'>): LabelKind {
  if (format === 'medicine_strip' || format === 'syrup_bottle' || format === 'rx_dosage' || format === 'pharmacy_rack') return format;
  if (format === 'shelf_talker' || presetId === 't_75x35' || presetId === 't_100x50') return 'talker';
  if (format === 'kirana_smart' || presetId === 't_50x35' || (f.showMrp && f.mrp > f.offerPrice)) return 'kirana';
  return 'standard';
}

const e = escapeHtml;
const div = (cls: string, inner: string): string => `<div class="${cls}">${inner}</div>`;
const span = (cls: string, inner: string): string => `<span class="${cls}">${inner}</span>`;
const when = (condition: unknown, html: string): string => (condition ? html : '');
const fixed2 = (n: number): string => n.toFixed(2);
const saveOf = (f: LabelFields): number => Math.max(f.mrp - f.offerPrice, 0);
const storeShown = (f: LabelFields): boolean => f.printStoreName && f.storeName.trim() !== '';
const barcodeBox = (svg: string): string => div('barcode', svg);

/** Today as day/month/year without leading zeros. */
export const dispensedDate = (d: Date): string => `${d.getDate()}/${d.getMonth() + 1}/${d.getFullYear()}`;

function standardBody(f: LabelFields, svg: string): string {
  return (
    when(storeShown(f), div('kirana-brand-name', e(f.storeName))) +
    when(f.printName, div('name', e(f.productTitle || 'Product Name'))) +
    barcodeBox(svg) +
    when(f.showOfferPrice, div('price', `₹${plainNumber(f.offerPrice)}`))
  );
}

function kiranaBody(f: LabelFields, svg: string): string {
  const save = saveOf(f);
  const meta =
    when(f.showNetWeight && f.netWeight, span('kirana-meta', `Wt: ${e(f.netWeight)}`)) +
    when(f.showPackingDate && f.packingDate, span('kirana-meta', `Pkd: ${e(f.packingDate)}`)) +
    when(f.showBestBefore && f.bestBefore, span('kirana-meta', `Exp: ${e(f.bestBefore)}`));
  const prices =
    when(f.showMrp && f.mrp > f.offerPrice, span('kirana-mrp-cut', `MRP ₹${plainNumber(f.mrp)}`)) +
    when(f.showOfferPrice, span('kirana-offer-price', `₹${plainNumber(f.offerPrice)}`)) +
    when(f.showSaveTag && save > 0, span('kirana-save-pill', `Save ₹${Math.round(save)}`));
  return (
    when(storeShown(f), div('kirana-brand-name', e(f.storeName))) +
    when(f.printName, div('kirana-prod-name', e(f.productTitle || 'Product Name'))) +
    when(f.showNetWeight || f.showPackingDate || f.showBestBefore, div('kirana-meta-line', meta)) +
    barcodeBox(svg) +
    div('kirana-price-row', prices) +
    when(f.showFssai && f.fssai, div('kirana-fssai-line', `FSSAI: ${e(f.fssai)}`))
  );
}

function talkerBody(f: LabelFields, svg: string): string {
  const save = saveOf(f);
  const percent = f.mrp > 0 ? Math.round((save / f.mrp) * 100) : 0;
  const top =
    span('talker-store-tag', storeShown(f) ? e(f.storeName) : 'SUPERMARKET SPECIAL') +
    when(f.showNetWeight && f.netWeight, span('talker-qty-badge', e(f.netWeight)));
  const pricing =
    when(f.showMrp && f.mrp > f.offerPrice, div('talker-mrp-crossed', `MRP ₹${fixed2(f.mrp)}`)) +
    div('talker-big-price', `₹${fixed2(f.offerPrice)}`) +
    when(f.showSaveTag && save > 0, div('talker-save-tag', `YOU SAVE ₹${fixed2(save)} (${percent}% OFF)`));
  const code = div('talker-barcode-box', svg) + div('talker-sku-text', e(f.code));
  return (
    div('talker-top-strip', top) +
    div('talker-title', e(f.productTitle || 'Product Name')) +
    div('talker-main-split', div('talker-left-pricing', pricing) + div('talker-right-code', code))
  );
}

/** A prescription schedule is held and is not the over-the-counter one. */
const prescriptionOnly = (f: LabelFields): boolean => f.schedule !== '' && !f.schedule.toUpperCase().includes('OTC');

/** The offer price printed beside the M.R.P. when it is lower, as on a retail label. */
const offerBeside = (f: LabelFields, cls: string): string => when(offerBelowMrp(f), span(cls, `OFFER ₹${fixed2(f.offerPrice)}`));

// A medicine label prints the batch and each date only when the product or
// the studio holds one: a made-up expiry on a strip is worse than none.
function medicineStripBody(f: LabelFields, svg: string): string {
  const details =
    when(f.batch, span('', `B.No: <b>${e(f.batch)}</b>`)) + when(f.expiry, span('', `EXP: <b>${e(f.expiry)}</b>`)) + when(f.mfgDate, span('', `MFD: ${e(f.mfgDate)}`));
  return (
    div('med-top-strip', span('med-store-name', storeShown(f) ? e(f.storeName) : 'PHARMACY') + when(f.schedule, span('med-rx-pill', e(scheduleText(f.schedule))))) +
    div('med-drug-name', e(f.productTitle || 'Medicine / Drug')) +
    when(f.composition, div('med-composition', e(f.composition))) +
    when(details, div('med-batch-row', details)) +
    barcodeBox(svg) +
    div('med-price-row', span('med-prices', span('med-mrp-val', `M.R.P. ₹${fixed2(f.mrp)} (INCL. TAXES)`) + offerBeside(f, 'med-offer-val')) + span('med-code-val', e(f.code))) +
    when(prescriptionOnly(f), div('med-rx-caution', 'SCHEDULE H: To be sold by retail on prescription only.'))
  );
}

function syrupBody(f: LabelFields, svg: string): string {
  const meta = when(f.batch, span('', `B.No: ${e(f.batch)}`)) + when(f.expiry, span('', `EXP: ${e(f.expiry)}`)) + when(f.netWeight, span('', `Vol: ${e(f.netWeight)}`));
  return (
    div('syrup-warning-strip', 'FOR ORAL USE ONLY • SHAKE WELL BEFORE USE') +
    div('syrup-brand', e(f.productTitle || 'Syrup / Suspension')) +
    when(f.composition, div('syrup-comp', e(f.composition))) +
    when(meta, div('syrup-meta', meta)) +
    barcodeBox(svg) +
    div('syrup-price-row', span('syrup-mrp', `MRP ₹${fixed2(f.mrp)}`) + offerBeside(f, 'syrup-offer') + span('syrup-storage', e(f.storageNote)))
  );
}

/** The three dosage parts (morning, noon, night); "1", "0", "1" stand in for missing ones. */
export function dosageParts(dosage: string): [string, string, string] {
  const parts = dosage.split('-').map((p) => p.trim());
  const fallback = ['1', '0', '1'];
  return [0, 1, 2].map((i) => parts[i] || fallback[i]) as [string, string, string];
}

function rxDosageBody(f: LabelFields, today: Date): string {
  const box = (caption: string, value: string) => div('rx-box', div('rx-box-caption', caption) + div('rx-box-value', `<b>${e(value)}</b>`));
  const [morning, noon, night] = dosageParts(f.dosage);
  return (
    div('rx-header', `<b>${storeShown(f) ? e(f.storeName) : 'HEALTHCARE PHARMACY'}</b>` + span('rx-symbol', '℞')) +
    div('rx-patient-row', span('', `Patient: <b>${e(f.patient || 'Patient')}</b>`) + span('', `Dr: <b>${e(f.doctor || 'Consultant')}</b>`)) +
    div('rx-med-name', e(f.productTitle || 'Medicine Name')) +
    div('rx-schedule-grid', box('MORNING', morning) + box('NOON', noon) + box('NIGHT', night)) +
    div('rx-footer-row', span('rx-timing-pill', e(scheduleText(f.foodTiming))) + span('rx-date', `Dispensed: ${dispensedDate(today)}`))
  );
}

function rackBody(f: LabelFields, svg: string): string {
  return (
    div('rack-header-strip', span('rack-no-pill', e(f.rackLocator || 'RACK A-01')) + when(f.schedule, span('rack-rx-tag', e(f.schedule)))) +
    div('rack-comp-name', e(f.composition || 'Generic Composition / Salt')) +
    div('rack-brand-name', e(f.productTitle || 'Product Name')) +
    div(
      'rack-split',
      div('rack-price-box', div('rack-price-label', 'STRIP MRP') + div('rack-price-val', `₹${fixed2(f.mrp)}`) + offerBeside(f, 'rack-offer-val')) +
        div('rack-code-box', barcodeBox(svg) + div('rack-sku', e(f.code))),
    )
  );
}

export interface RetailMarkupInput {
  fields: LabelFields;
  kind: LabelKind;
  preset: LabelPreset;
  /** The code image as SVG text (made by this program, not escaped). */
  codeSvg: string;
  count: number;
  today?: Date;
}

/** One label element of the kind. */
export function retailLabelElement({ fields, kind, preset, codeSvg, today = new Date() }: Omit<RetailMarkupInput, 'count'>): string {
  const body =
    kind === 'standard' ? standardBody(fields, codeSvg)
    : kind === 'kirana' ? kiranaBody(fields, codeSvg)
    : kind === 'talker' ? talkerBody(fields, codeSvg)
    : kind === 'medicine_strip' ? medicineStripBody(fields, codeSvg)
    : kind === 'syrup_bottle' ? syrupBody(fields, codeSvg)
    : kind === 'rx_dosage' ? rxDosageBody(fields, today)
    : rackBody(fields, codeSvg);
  const roll = preset.type === 'thermal' ? ' thermal-roll-item' : '';
  return `<div class="label ${KIND_CLASS[kind]}${roll}">${body}</div>`;
}

/** The print markup: the grid holding `count` identical labels. */
export function buildRetailLabelMarkup(input: RetailMarkupInput): string {
  const one = retailLabelElement(input);
  const sheet = input.preset.type === 'a4' ? ' sheet-grid' : ' roll-grid';
  return `<div class="barcode-print-grid${sheet}">${one.repeat(Math.max(1, Math.trunc(input.count)))}</div>`;
}

/** The preset's sizes: every label exactly its width and height, a sheet's grid of its columns. */
export function labelSizeCss(preset: LabelPreset): string {
  const label = `.barcode-print-grid .label { width: ${preset.width}; height: ${preset.height}; max-height: ${preset.height}; }`;
  if (preset.type !== 'a4') return label;
  return `${label}\n.barcode-print-grid.sheet-grid { grid-template-columns: repeat(${preset.cols}, ${preset.width}); grid-auto-rows: ${preset.height}; }`;
}

// ---- Jewellery tags ------------------------------------------------------------------------------

export interface JewelryMarkupInput {
  fields: LabelFields;
  preset: JewelryTagPreset;
  qrSvg: string;
  barcodeSvg: string;
  count: number;
}

function detailBlock(f: LabelFields): string {
  return (
    when(f.printBrand && f.brand, div('brand', e(f.brand))) +
    when(f.printItemName && f.itemName, div('item-title', e(f.itemName))) +
    when(f.printMaterial && f.material, div('material', e(f.material))) +
    when(f.printSpecs && f.specs, div('specs', e(f.specs)))
  );
}

function codeBlock(f: LabelFields, qrSvg: string, barcodeSvg: string): string {
  const image = f.codeStyle === 'qr' ? div('qr-box', qrSvg) : f.codeStyle === 'barcode' ? div('barcode-box', barcodeSvg) : '';
  return (
    div('code-area', image) +
    when(f.tagId, div('tag-id', e(f.tagId))) +
    when(f.printPrice, div('price', `${e(f.currency)}${indianNumber(f.jewelryPrice)}`))
  );
}

/** One tag element of the preset's shape. */
export function jewelryTagElement({ fields, preset, qrSvg, barcodeSvg }: Omit<JewelryMarkupInput, 'count'>): string {
  const details = detailBlock(fields);
  const code = codeBlock(fields, qrSvg, barcodeSvg);
  const [left, right] = fields.wingLayout === 'swapped' ? [code, details] : [details, code];
  if (preset.type === 'foldover') return div('jewelry-card-tag', div('card-left', left) + div('card-right', right));
  return div('jewelry-dumbbell-tag', div('wing left-wing', left) + div('tail', div('tail-line', '')) + div('wing right-wing', right));
}

export function buildJewelryTagMarkup(input: JewelryMarkupInput): string {
  return `<div class="jewelry-print-wrapper">${jewelryTagElement(input).repeat(Math.max(1, Math.trunc(input.count)))}</div>`;
}

/** The tag preset's sizes: the whole tag, the wings and the tail. */
export function tagSizeCss(preset: JewelryTagPreset): string {
  return [
    `.jewelry-print-wrapper .jewelry-dumbbell-tag, .jewelry-print-wrapper .jewelry-card-tag { width: ${preset.totalWidth}; height: ${preset.height}; }`,
    `.jewelry-print-wrapper .wing { width: ${preset.wingWidth}; }`,
    `.jewelry-print-wrapper .tail { width: ${preset.tailWidth}; }`,
  ].join('\n');
}
