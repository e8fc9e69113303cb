// The two printers of a counter: the thermal receipt printer (read by the
// counter at every print, see billing/receipt.ts) and the label printer.
// Forms from settings rows, the rows a save writes, the label presets, and
// the two test prints made from the forms as they stand.
import { paperForWidth, DEFAULT_RECEIPT_TERMS } from '../billing';
import type { ThermalPaper } from '../shell/thermalPrint';
import { flagText, onUnlessFalse, storedInteger, typedInteger, type SettingPair } from './settingsRows';

// ---- Receipt printer -----------------------------------------------------------------

export interface ReceiptPrinterForm {
  printerWidth: ThermalPaper;
  autoPrintOnSave: boolean;
  confirmBeforePrint: boolean;
  silentPrinting: boolean;
  showLogoOnReceipt: boolean;
  showTermsOnReceipt: boolean;
  showCustomTermsOnReceipt: boolean;
  receiptFooterText: string;
  receiptTermsText: string;
}

export const PRINTER_WIDTHS: ReadonlyArray<{ value: ThermalPaper; text: string }> = [
  { value: '58mm', text: '58mm Thermal (Small / POS)' },
  { value: '80mm', text: '80mm Thermal (Standard / Recommended)' },
  { value: '110mm', text: '110mm Thermal (Large / Wide Format)' },
];

/** The six switches in the order of the form, with their labels and lines. */
export const RECEIPT_SWITCHES = [
  { key: 'autoPrintOnSave', label: 'Auto Print Bill on Save', line: 'Automatically trigger thermal print popup when saving a bill.' },
  {
    key: 'confirmBeforePrint',
    label: 'Confirm Before Printing',
    line: 'Show in-app confirmation dialog with bill total & item count before printing. Enter prints, Esc cancels.',
  },
  {
    key: 'silentPrinting',
    label: 'Silent Kiosk Printing',
    tag: 'No OS Dialog',
    line: 'Prints directly to default thermal printer without opening the Windows print dialog.',
  },
  { key: 'showLogoOnReceipt', label: 'Show Logo on Receipt', line: 'Print your business logo at the top.' },
  {
    key: 'showTermsOnReceipt',
    label: 'Show Standard Terms & Conditions',
    line: 'Prints: 1. Goods once sold will not be taken back 2. Subject to local jurisdiction.',
  },
  { key: 'showCustomTermsOnReceipt', label: 'Show Custom Policy / Terms', line: 'Prints custom return/exchange policy text on receipts.' },
] as const satisfies ReadonlyArray<{ key: keyof ReceiptPrinterForm; label: string; line: string; tag?: string }>;

/**
 * The form from the settings. A width other than the three offered shows as
 * the 80 mm the counter prints it at; the switches are on unless stored as
 * "false", except auto print, which is on only when stored as "true".
 */
export function receiptPrinterForm(settings: ReadonlyMap<string, string>): ReceiptPrinterForm {
  return {
    printerWidth: paperForWidth(settings.get('printerWidth')),
    autoPrintOnSave: settings.get('autoPrintOnSave') === 'true',
    confirmBeforePrint: onUnlessFalse(settings, 'confirmBeforePrint'),
    silentPrinting: onUnlessFalse(settings, 'silentPrinting'),
    showLogoOnReceipt: onUnlessFalse(settings, 'showLogoOnReceipt'),
    showTermsOnReceipt: onUnlessFalse(settings, 'showTermsOnReceipt'),
    showCustomTermsOnReceipt: onUnlessFalse(settings, 'showCustomTermsOnReceipt'),
    receiptFooterText: settings.get('receiptFooterText') ?? '',
    receiptTermsText: settings.get('receiptTermsText') || DEFAULT_RECEIPT_TERMS,
  };
}

/** The nine keys in the order they are saved. */
export function receiptPrinterRows(form: ReceiptPrinterForm): SettingPair[] {
  return [
    ['printerWidth', form.printerWidth],
    ['autoPrintOnSave', flagText(form.autoPrintOnSave)],
    ['confirmBeforePrint', flagText(form.confirmBeforePrint)],
    ['silentPrinting', flagText(form.silentPrinting)],
    ['showLogoOnReceipt', flagText(form.showLogoOnReceipt)],
    ['showTermsOnReceipt', flagText(form.showTermsOnReceipt)],
    ['showCustomTermsOnReceipt', flagText(form.showCustomTermsOnReceipt)],
    ['receiptFooterText', form.receiptFooterText],
    ['receiptTermsText', form.receiptTermsText],
  ];
}

// ---- Label printer -------------------------------------------------------------------

export interface LabelPreset {
  id: string;
  name: string;
  desc: string;
  w: number;
  h: number;
}

export interface LabelPresetGroup {
  category: string;
  items: readonly LabelPreset[];
}

const preset = (id: string, w: number, h: number, desc: string, name = `${w} × ${h} mm`): LabelPreset => ({ id, name, desc, w, h });

export const CUSTOM_PRESET_ID = 'custom';

export const LABEL_PRESET_GROUPS: readonly LabelPresetGroup[] = [
  {
    category: 'Thermal Label Rolls (Direct Thermal / Thermal Transfer)',
    items: [
      preset('t_50x25', 50, 25, 'Standard Retail & Grocery MRP (Most Popular)'),
      preset('t_50x35', 50, 35, 'Retail with Store Name & MRP'),
      preset('t_38x25', 38, 25, 'Compact MRP Sticker'),
      preset('t_40x20', 40, 20, 'Small Items & Hardware'),
      preset('t_75x35', 75, 35, 'Shelf Edge Showcase Tag'),
      preset('t_75x50', 75, 50, 'Shipping & Carton Box Label'),
      preset('t_100x50', 100, 50, 'Warehouse / Pallet Shipping'),
    ],
  },
  {
    category: 'Die-Cut Dumbbell & Specialty Tags',
    items: [
      preset('j_84x12', 84, 12, 'Standard Dumbbell Tag (Rings, Chains & Small Items)'),
      preset('j_76x14', 76, 14, 'Wide Wing Dumbbell Tag'),
      preset('j_70x12', 70, 12, 'Compact Dumbbell Tag'),
      preset('j_40x20', 40, 20, 'Fold-over Barbell Tag'),
    ],
  },
  {
    category: 'Healthcare & Compact Labels',
    items: [
      preset('p_50x25', 50, 25, 'Strip & Bottle Label'),
      preset('p_40x20', 40, 20, 'Ampoule & Small Container'),
      preset('p_75x50', 75, 50, 'Detailed Information Slip'),
    ],
  },
  {
    category: 'A4 Multi-label Sticker Sheets',
    items: [preset('a4', 210, 297, 'Multi-label grid (24/30/40 labels per page)', 'A4 Sheet (210 × 297 mm)')],
  },
  {
    category: 'Custom Size',
    items: [preset(CUSTOM_PRESET_ID, 50, 25, 'Manual Millimeter Entry (Width × Height)', 'Custom Dimensions')],
  },
];

export type LabelOrientation = 'portrait' | 'landscape';

export interface LabelPrinterForm {
  labelPrinterName: string;
  labelPageSize: string;
  labelPresetId: string;
  labelCustomWidth: number;
  labelCustomHeight: number;
  labelMarginTop: number;
  labelMarginRight: number;
  labelMarginBottom: number;
  labelMarginLeft: number;
  labelOrientation: LabelOrientation;
  labelAutoOpen: boolean;
}

export type LabelMarginKey = 'labelMarginTop' | 'labelMarginRight' | 'labelMarginBottom' | 'labelMarginLeft';

export const LABEL_MARGINS: ReadonlyArray<{ key: LabelMarginKey; label: string }> = [
  { key: 'labelMarginTop', label: 'Top Margin' },
  { key: 'labelMarginRight', label: 'Right Margin' },
  { key: 'labelMarginBottom', label: 'Bottom Margin' },
  { key: 'labelMarginLeft', label: 'Left Margin' },
];

const pageSizeText = (w: number, h: number): string => `${w}mm ${h}mm`;

export const LABEL_DEFAULTS: Readonly<LabelPrinterForm> = Object.freeze({
  labelPrinterName: '',
  labelPageSize: pageSizeText(50, 25),
  labelPresetId: 't_50x25',
  labelCustomWidth: 50,
  labelCustomHeight: 25,
  labelMarginTop: 0,
  labelMarginRight: 0,
  labelMarginBottom: 0,
  labelMarginLeft: 0,
  labelOrientation: 'portrait',
  labelAutoOpen: true,
});

export function labelPrinterForm(settings: ReadonlyMap<string, string>): LabelPrinterForm {
  const d = LABEL_DEFAULTS;
  const int = (key: keyof LabelPrinterForm) => storedInteger(settings.get(key), d[key] as number);
  return {
    labelPrinterName: settings.get('labelPrinterName') ?? d.labelPrinterName,
    labelPageSize: settings.get('labelPageSize') || d.labelPageSize,
    labelPresetId: settings.get('labelPresetId') || d.labelPresetId,
    labelCustomWidth: int('labelCustomWidth'),
    labelCustomHeight: int('labelCustomHeight'),
    labelMarginTop: int('labelMarginTop'),
    labelMarginRight: int('labelMarginRight'),
    labelMarginBottom: int('labelMarginBottom'),
    labelMarginLeft: int('labelMarginLeft'),
    labelOrientation: settings.get('labelOrientation') === 'landscape' ? 'landscape' : 'portrait',
    labelAutoOpen: onUnlessFalse(settings, 'labelAutoOpen'),
  };
}

/** The eleven keys in the order they are saved. */
export function labelPrinterRows(form: LabelPrinterForm): SettingPair[] {
  return [
    ['labelPrinterName', form.labelPrinterName],
    ['labelPageSize', form.labelPageSize],
    ['labelPresetId', form.labelPresetId],
    ['labelCustomWidth', String(form.labelCustomWidth)],
    ['labelCustomHeight', String(form.labelCustomHeight)],
    ['labelMarginTop', String(form.labelMarginTop)],
    ['labelMarginBottom', String(form.labelMarginBottom)],
    ['labelMarginLeft', String(form.labelMarginLeft)],
    ['labelMarginRight', String(form.labelMarginRight)],
    ['labelOrientation', form.labelOrientation],
    ['labelAutoOpen', flagText(form.labelAutoOpen)],
  ];
}

const ALL_PRESETS: readonly LabelPreset[] = LABEL_PRESET_GROUPS.flatMap((g) => g.items);

/** The preset the picker shows: the stored one, else a custom entry of the stored size. */
export function currentLabelPreset(form: LabelPrinterForm): LabelPreset {
  const found = ALL_PRESETS.find((p) => p.id === form.labelPresetId);
  if (found && found.id !== CUSTOM_PRESET_ID) return found;
  const custom = ALL_PRESETS.find((p) => p.id === CUSTOM_PRESET_ID)!;
  return { ...custom, w: form.labelCustomWidth, h: form.labelCustomHeight };
}

/** The size chip of a picker entry. */
export const presetSizeText = (p: Pick<LabelPreset, 'w' | 'h'>): string => `${p.w}×${p.h}mm`;

/** Choosing a preset: "custom" keeps the size; any other takes its size. */
export function chooseLabelPreset(form: LabelPrinterForm, id: string): LabelPrinterForm {
  if (id === CUSTOM_PRESET_ID) return { ...form, labelPresetId: CUSTOM_PRESET_ID };
  const p = ALL_PRESETS.find((item) => item.id === id);
  if (!p) return form;
  return { ...form, labelPresetId: p.id, labelCustomWidth: p.w, labelCustomHeight: p.h, labelPageSize: pageSizeText(p.w, p.h) };
}

/** A width or height typed by hand: at least 10 mm, and the label becomes a custom one. */
export function typeLabelSize(form: LabelPrinterForm, side: 'width' | 'height', typed: string): LabelPrinterForm {
  const value = typedInteger(typed, 10, 10);
  const w = side === 'width' ? value : form.labelCustomWidth;
  const h = side === 'height' ? value : form.labelCustomHeight;
  return { ...form, labelCustomWidth: w, labelCustomHeight: h, labelPageSize: pageSizeText(w, h), labelPresetId: CUSTOM_PRESET_ID };
}

export function typeLabelMargin(form: LabelPrinterForm, key: LabelMarginKey, typed: string): LabelPrinterForm {
  return { ...form, [key]: typedInteger(typed, 0, 0) };
}

export interface LabelPage {
  width: number;
  height: number;
  /** Top, right, bottom, left in millimetres. */
  margins: readonly [number, number, number, number];
}

/** The printed page of one label: a landscape label feeds across, so its sides swap. */
export function labelPage(form: LabelPrinterForm): LabelPage {
  const landscape = form.labelOrientation === 'landscape';
  return {
    width: landscape ? form.labelCustomHeight : form.labelCustomWidth,
    height: landscape ? form.labelCustomWidth : form.labelCustomHeight,
    margins: [form.labelMarginTop, form.labelMarginRight, form.labelMarginBottom, form.labelMarginLeft],
  };
}
