// The rolls and sheets that labels print on: the retail and pharmacy presets
// (one label per page on a thermal roll, or a grid on A4) and the jewellery
// tag rolls.

export interface LabelPreset {
  id: string;
  name: string;
  cols: number;
  rows: number;
  width: string;
  height: string;
  pageSize: string;
  type: 'thermal' | 'a4';
  desc: string;
}

export interface JewelryTagPreset {
  id: string;
  name: string;
  totalWidth: string;
  height: string;
  wingWidth: string;
  tailWidth: string;
  type: 'dumbbell' | 'foldover';
  desc: string;
}

const roll = (id: string, name: string, w: number, h: number, desc: string): LabelPreset => ({
  id, name, cols: 1, rows: 1, width: `${w}mm`, height: `${h}mm`, pageSize: `${w}mm ${h}mm`, type: 'thermal', desc,
});
const sheet = (id: string, name: string, cols: number, rows: number, w: number, h: number, desc: string): LabelPreset => ({
  id, name, cols, rows, width: `${w}mm`, height: `${h}mm`, pageSize: 'A4', type: 'a4', desc,
});

const SHEETS: readonly (readonly [string, string, number, number, number, number])[] = [
  ['a4_65', 'A4: 65 Labels (38×21mm Oddy)', 5, 13, 38, 21],
  ['a4_40', 'A4: 40 Labels (52×29mm Oddy)', 4, 10, 52, 29],
  ['a4_24', 'A4: 24 Labels (64×34mm Oddy)', 3, 8, 64, 34],
  ['a4_12', 'A4: 12 Labels (105×48mm Box)', 2, 6, 105, 48],
];
const sheets = (descs: readonly string[]): LabelPreset[] => SHEETS.map(([id, name, c, r, w, h], i) => sheet(id, name, c, r, w, h, descs[i]));

export const RETAIL_LABEL_PRESETS: readonly LabelPreset[] = Object.freeze([
  roll('t_50x25', 'Thermal: 50×25mm (Standard Grocery)', 50, 25, 'Standard retail, grocery & FMCG price sticker'),
  roll('t_50x35', 'Thermal: 50×35mm (Kirana MRP + Net Wt)', 50, 35, 'Kirana grocery packet with MRP, Offer Price, Pkd Date & Net Wt'),
  roll('t_38x25', 'Thermal: 38×25mm (Compact Packets)', 38, 25, 'Compact sticker for spices, small packets & pouches'),
  roll('t_40x20', 'Thermal: 40×20mm (Small Items)', 40, 20, 'Small items, stationery, soaps & cosmetics'),
  roll('t_75x35', 'Thermal: 75×35mm (Shelf-Edge Rack Talker)', 75, 35, 'Supermarket aisle rack price tag with big savings badge'),
  roll('t_75x50', 'Thermal: 75×50mm (Shipping / Box)', 75, 50, 'Parcel, box, carton & bulk wholesale barcode'),
  roll('t_100x50', 'Thermal: 100×50mm (Aisle Header / Pallet)', 100, 50, 'Large supermarket aisle talker, grain sacks & pallets'),
  ...sheets(['A4 65-up die-cut sticker sheet', 'A4 40-up die-cut sticker sheet', 'A4 24-up die-cut sticker sheet', 'A4 12-up large parcel sticker sheet']),
]);

export const PHARMACY_LABEL_PRESETS: readonly LabelPreset[] = Object.freeze([
  roll('t_50x25_rx', 'Thermal: 50×25mm (Medicine Strip & Blister)', 50, 25, 'Standard medicine strip with B.No, Exp, Mfd, MRP & Rx warning'),
  roll('t_40x20_rx', 'Thermal: 40×20mm (Compact Strip / Ampoule / Vial)', 40, 20, 'Micro label for small medicine strips, vials, ampoules & eyedrops'),
  roll('t_50x35_rx', 'Thermal: 50×35mm (Syrup Bottle & Suspension)', 50, 35, 'Liquid bottle with dosage, batch, expiry & shake well directions'),
  roll('t_75x50_rx', 'Thermal: 75×50mm (Rx Prescription Dosage Sticker)', 75, 50, 'Patient name, doctor, morning-noon-night dosage (1-0-1) schedule sticker'),
  roll('t_75x35_rx', 'Thermal: 75×35mm (Pharmacy Drawer & Rack Talker)', 75, 35, 'Shelf & medicine drawer locator with generic composition & fast-scan barcode'),
  ...sheets([
    'A4 65-up die-cut sticker sheet for medicine strips',
    'A4 40-up die-cut sticker sheet for bottles & boxes',
    'A4 24-up die-cut prescription stickers',
    'A4 12-up large carton/box sticker sheet',
  ]),
]);

export const JEWELRY_TAG_PRESETS: readonly JewelryTagPreset[] = Object.freeze([
  {
    id: 'dumbbell_84x12', name: 'Dumbbell 84×12mm (Standard Roll)', totalWidth: '84mm', height: '12mm', wingWidth: '28mm', tailWidth: '28mm', type: 'dumbbell',
    desc: 'Most common thermal jewelry roll: 28mm Left Wing | 28mm Loop Tail | 28mm Right Wing',
  },
  {
    id: 'dumbbell_76x14', name: 'Dumbbell 76×14mm (Wide Wing)', totalWidth: '76mm', height: '14mm', wingWidth: '26mm', tailWidth: '24mm', type: 'dumbbell',
    desc: 'Wide wing roll with extra height for stone details & anti-tarnish specs',
  },
  {
    id: 'dumbbell_70x12', name: 'Dumbbell 70×12mm (Compact Ring)', totalWidth: '70mm', height: '12mm', wingWidth: '23mm', tailWidth: '24mm', type: 'dumbbell',
    desc: 'Compact fold tag for small finger rings, studs & delicate chains',
  },
  {
    id: 'barbell_40x20', name: 'Fold-over Barbell 40×20mm', totalWidth: '40mm', height: '20mm', wingWidth: '40mm', tailWidth: '0mm', type: 'foldover',
    desc: 'Center horizontal fold tag for bangles, thick kadas & necklaces',
  },
] satisfies JewelryTagPreset[]);

/** The row at the index, or the first row when the index is out of range. */
export function presetAt<T>(list: readonly T[], index: number): T {
  return list[index] ?? list[0];
}

/** A jewellery tag's page size: "84mm 12mm". */
export const tagPageSize = (preset: JewelryTagPreset): string => `${preset.totalWidth} ${preset.height}`;
