// The print setup dialog's rules: the paper presets, reading a CSS page size,
// the preset a size selects, the user's saved presets as stored, the margin
// text handed to printing, and the preview box.

export interface PaperPreset {
  id: string;
  name: string;
  desc: string;
  width: number;
  height: number;
  category: PaperCategory;
}

export type PaperCategory = 'Retail & Grocery' | 'Specialty Tags' | 'Healthcare' | 'A4 Sheet';
export type CategoryFilter = 'All' | PaperCategory;
export type Orientation = 'portrait' | 'landscape';
export type SetupLabelType = 'retail' | 'pharmacy' | 'jewelry' | 'a4';

export const CATEGORY_FILTERS: readonly CategoryFilter[] = ['All', 'Retail & Grocery', 'Specialty Tags', 'Healthcare', 'A4 Sheet'];
export const CUSTOM_PRESET_ID = 'custom';

const paper = (id: string, name: string, desc: string, width: number, height: number, category: PaperCategory): PaperPreset => ({ id, name, desc, width, height, category });

export const LABEL_PAPER_PRESETS: readonly PaperPreset[] = Object.freeze([
  paper('t_50x25', '50×25 mm', 'Standard Retail & Grocery MRP', 50, 25, 'Retail & Grocery'),
  paper('t_50x35', '50×35 mm', 'Store Name + MRP & Savings', 50, 35, 'Retail & Grocery'),
  paper('t_38x25', '38×25 mm', 'Compact MRP Sticker', 38, 25, 'Retail & Grocery'),
  paper('t_40x20', '40×20 mm', 'Small Items & Hardware', 40, 20, 'Retail & Grocery'),
  paper('t_75x35', '75×35 mm', 'Shelf Edge / Rack Display', 75, 35, 'Retail & Grocery'),
  paper('t_75x50', '75×50 mm', 'Shipping & Box Label', 75, 50, 'Retail & Grocery'),
  paper('t_100x50', '100×50 mm', 'Warehouse & Pallet Carton', 100, 50, 'Retail & Grocery'),
  paper('j_84x12', '84×12 mm', 'Standard Dumbbell Tag', 84, 12, 'Specialty Tags'),
  paper('j_76x14', '76×14 mm', 'Wide Wing Dumbbell Tag', 76, 14, 'Specialty Tags'),
  paper('j_70x12', '70×12 mm', 'Compact Dumbbell Tag', 70, 12, 'Specialty Tags'),
  paper('j_40x20', '40×20 mm', 'Fold-over Barbell Tag', 40, 20, 'Specialty Tags'),
  paper('p_50x25', '50×25 mm', 'Strip & Bottle Label', 50, 25, 'Healthcare'),
  paper('p_40x20', '40×20 mm', 'Ampoule & Small Container', 40, 20, 'Healthcare'),
  paper('p_75x50', '75×50 mm', 'Detailed Information Slip', 75, 50, 'Healthcare'),
  paper('a4_full', 'A4 Sheet', 'Multi-label Sheet (210×297mm)', 210, 297, 'A4 Sheet'),
]);

export interface SavedLabelPreset {
  id: string;
  name: string;
  width: number;
  height: number;
  marginTop: number;
  marginBottom: number;
  marginLeft: number;
  marginRight: number;
  orientation?: Orientation;
}

export interface Margins {
  top: number;
  right: number;
  bottom: number;
  left: number;
}

const positive = (text: string | undefined, fallback: number): number => {
  const n = Number(text);
  return text !== undefined && text !== '' && Number.isFinite(n) && n > 0 ? n : fallback;
};

/** Width and height in mm of a CSS page size ("50mm 25mm", "A4", "52x29"); 50 × 25 for anything unreadable. */
export function readPageSize(size: string | null | undefined): { width: number; height: number } {
  if (size === null || size === undefined) return { width: 50, height: 25 };
  const text = size.toLowerCase().replace(/mm/g, '').trim();
  if (text === 'a4') return { width: 210, height: 297 };
  const [w, h] = text.split(/[\sx,]+/);
  return { width: positive(w, 50), height: positive(h, 25) };
}

export const orientationFor = (width: number, height: number): Orientation => (width >= height ? 'landscape' : 'portrait');

/** The first built-in preset of exactly this size, in table order, else "custom". */
export function presetIdForSize(width: number, height: number): string {
  return LABEL_PAPER_PRESETS.find((p) => p.width === width && p.height === height)?.id ?? CUSTOM_PRESET_ID;
}

export function categoryFor(labelType: SetupLabelType): CategoryFilter {
  if (labelType === 'jewelry') return 'Specialty Tags';
  if (labelType === 'pharmacy') return 'Healthcare';
  if (labelType === 'a4') return 'A4 Sheet';
  return 'All';
}

export const presetsIn = (filter: CategoryFilter): readonly PaperPreset[] =>
  filter === 'All' ? LABEL_PAPER_PRESETS : LABEL_PAPER_PRESETS.filter((p) => p.category === filter);

/** What an opening (or a change of the job) sets: size, orientation, selection, copies. */
export function openingState(currentPageSize: string | undefined, copies: number) {
  const { width, height } = readPageSize(currentPageSize);
  return {
    size: currentPageSize !== undefined ? { width, height, orientation: orientationFor(width, height), presetId: presetIdForSize(width, height) } : null,
    copies: Math.max(1, Math.trunc(Number(copies)) || 1),
  };
}

/** The orientation buttons: the sides swap when they disagree with it, and the size becomes custom. */
export function applyOrientation(width: number, height: number, orientation: Orientation, presetId: string) {
  const swap = orientation === 'portrait' ? width > height : height > width;
  return swap ? { width: height, height: width, orientation, presetId: CUSTOM_PRESET_ID } : { width, height, orientation, presetId };
}

const finiteNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const marginOf = (value: unknown): number => (finiteNumber(value) && value > 0 ? value : 0);

/**
 * The saved presets as stored: a JSON array whose rows are kept only when they
 * are objects with a name and numeric sizes (a damaged row would break the
 * dialog). Anything unreadable gives null, and the list stays as it was.
 */
export function parseSavedPresets(value: string | undefined): SavedLabelPreset[] | null {
  if (value === undefined) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(value);
  } catch {
    return null;
  }
  if (!Array.isArray(parsed)) return null;
  return parsed.flatMap((row): SavedLabelPreset[] => {
    if (typeof row !== 'object' || row === null) return [];
    const r = row as Record<string, unknown>;
    if (typeof r.name !== 'string' || r.name.trim() === '' || !finiteNumber(r.width) || !finiteNumber(r.height)) return [];
    const orientation = r.orientation === 'portrait' || r.orientation === 'landscape' ? r.orientation : undefined;
    return [{
      id: typeof r.id === 'string' ? r.id : `custom_${r.name}`,
      name: r.name,
      width: r.width,
      height: r.height,
      marginTop: marginOf(r.marginTop),
      marginBottom: marginOf(r.marginBottom),
      marginLeft: marginOf(r.marginLeft),
      marginRight: marginOf(r.marginRight),
      ...(orientation ? { orientation } : {}),
    }];
  });
}

/** The margin text handed to printing, in the order of the CSS shorthand: top right bottom left. */
export const marginText = (m: Margins): string => `${m.top}mm ${m.right}mm ${m.bottom}mm ${m.left}mm`;

/** A typed size: a decimal number, with the fallback for one that is not a number or is 0. */
export function typedSize(text: string, fallback: number): number {
  const n = parseFloat(text);
  return Number.isFinite(n) && n !== 0 ? n : fallback;
}

/** A typed copies count: a whole number, at least 1. */
export function typedCopies(text: string, max = 9999): number {
  const n = parseInt(text, 10);
  return Number.isFinite(n) ? Math.min(max, Math.max(1, n)) : 1;
}

/** A typed margin: 0..30 mm, 0 for one that is not a number. */
export function typedMargin(text: string): number {
  const n = parseFloat(text);
  return Number.isFinite(n) ? Math.min(30, Math.max(0, n)) : 0;
}

/** A step of the size buttons by 0.5 mm within its bounds. */
export const stepSize = (value: number, delta: number, min: number, max: number): number => Math.min(max, Math.max(min, Math.round((value + delta) * 2) / 2));

/** The preview sticker in px: scaled into 320 × 200, kept within 180..340 × 90..220. */
export function previewBox(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(320 / Math.max(10, width), 200 / Math.max(10, height));
  const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, Math.round(v)));
  return { width: clamp(width * scale, 180, 340), height: clamp(height * scale, 90, 220) };
}

/** Millimetres as inches beside a size field: 1.97". */
export const inches = (mm: number): string => `${(mm / 25.4).toFixed(2)}"`;
