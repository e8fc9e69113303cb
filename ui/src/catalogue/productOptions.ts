// The choices the product form offers: units, GST slabs, item kinds and the
// option lists of the jewellery, clothing and medicine panels.

export interface Option {
  value: string;
  label: string;
}

const options = (rows: [string, string][]): readonly Option[] => Object.freeze(rows.map(([value, label]) => Object.freeze({ value, label })));

export const ITEM_KINDS = ['standard', 'pharmacy', 'jewelry', 'clothing', 'loose_grocery'] as const;
export type ItemKind = (typeof ITEM_KINDS)[number];

export const ITEM_KIND_LABELS: Readonly<Record<ItemKind, string>> = Object.freeze({
  standard: 'Standard Retail',
  pharmacy: 'Medicine & Pharmacy',
  jewelry: 'Jewelry & Anti-Tarnish',
  clothing: 'Clothing & Apparel',
  loose_grocery: 'Kirana / Loose (KG/GM)',
});

export const isItemKind = (kind: string): kind is ItemKind => (ITEM_KINDS as readonly string[]).includes(kind);

/** A kind's label; a stored kind outside the five shows as its own text in upper case. */
export const itemKindLabel = (kind: string): string => (isItemKind(kind) ? ITEM_KIND_LABELS[kind] : kind.toUpperCase());

export const UNIT_OPTIONS = options([
  ['PCS', 'PCS (Pieces)'],
  ['KG', 'KG (Kilograms - Loose)'],
  ['GM', 'GM (Grams - Jewelry/Spices)'],
  ['LTR', 'LTR (Litres)'],
  ['ML', 'ML (Millilitres)'],
  ['MTR', 'MTR (Metres)'],
  ['BOX', 'BOX (Boxes)'],
  ['PKT', 'PKT (Packets)'],
  ['PAIR', 'PAIR (Pairs)'],
  ['SET', 'SET (Sets)'],
  ['DOZ', 'DOZ (Dozens)'],
  ['ROLL', 'ROLL (Rolls)'],
  ['BAG', 'BAG (Bags / Sacks)'],
  ['CAN', 'CAN (Cans / Tins)'],
  ['BUNDLE', 'BUNDLE (Bundles)'],
  ['STRIP', 'STRIP (Medicine Strips)'],
  ['TAB', 'TAB (Tablets)'],
  ['CAP', 'CAP (Capsules)'],
  ['BOTTLE', 'BOTTLE (Syrups)'],
  ['VIAL', 'VIAL (Injections)'],
  ['TUBE', 'TUBE (Ointments)'],
  ['JOB', 'JOB (Service / Work)'],
  ['HRS', 'HRS (Hours)'],
]);

export const GST_SLAB_OPTIONS = options([
  ['0', '0% - Nil Rated / Tax-Exempt Goods'],
  ['0.1', '0.1% - Merchant Export Supplies'],
  ['0.25', '0.25% - Rough Gemstones & Diamonds'],
  ['1.5', '1.5% - Cut & Polished Diamonds'],
  ['3', '3% - Gold, Silver, Platinum & Jewellery'],
  ['5', '5% - Essential Goods, Packaged Foods & Apparel'],
  ['12', '12% - Standard Goods, Medicines & Footwear'],
  ['18', '18% - Standard Retail, Electronics & Services'],
  ['28', '28% - Luxury Goods, Aerated Drinks & Appliances'],
]);

export const JEWELRY_PURITIES = options([
  ['18K PVD Anti-Tarnish', '18K PVD Anti-Tarnish (Waterproof Stainless Steel)'],
  ['Anti-Tarnish 316L Steel', 'Anti-Tarnish 316L Stainless Steel'],
  ['22K (916)', '22K (916 BIS Hallmark)'],
  ['24K (999)', '24K (999 Pure Gold)'],
  ['18K (750)', '18K (750 Diamond Mount)'],
  ['14K (585)', '14K (585 Fashion Gold)'],
  ['925 Silver', '925 Sterling Silver'],
  ['Rose Gold Polish', 'Rose Gold / Rhodium Polish'],
  ['Platinum 950', 'Platinum 950'],
  ['Fashion / Imitation', 'Fashion / Imitation'],
]);

export const GARMENT_SIZES = options([
  ['Free Size', 'Free Size'],
  ['XS', 'XS (Extra Small)'],
  ['S', 'S (Small)'],
  ['M', 'M (Medium)'],
  ['L', 'L (Large)'],
  ['XL', 'XL (Extra Large)'],
  ['2XL', '2XL (Double XL)'],
  ['3XL', '3XL (Triple XL)'],
  ['Custom', 'Custom Size'],
]);

export const RX_SCHEDULES = options([
  ['Schedule H', 'Schedule H (Prescription Required)'],
  ['Schedule H1', 'Schedule H1 (Antibiotic / High Alert)'],
  ['Schedule X', 'Schedule X (Narcotic / Controlled)'],
  ['Schedule G', 'Schedule G (Medical Supervision)'],
  ['OTC', 'General OTC (Over-the-Counter)'],
]);

/** The options with the current value added in front when the list does not offer it (a stored or suggested value). */
export function withCurrent(list: readonly Option[], value: string): readonly Option[] {
  if (value === '' || list.some((o) => o.value === value)) return list;
  return [{ value, label: value }, ...list];
}
