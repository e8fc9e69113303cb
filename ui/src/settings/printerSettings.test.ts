import { describe, expect, it } from 'vitest';
import { DEFAULT_RECEIPT_TERMS, receiptSettingsFromRows } from '../billing';
import {
  chooseLabelPreset,
  currentLabelPreset,
  LABEL_DEFAULTS,
  LABEL_PRESET_GROUPS,
  labelPage,
  labelPrinterForm,
  labelPrinterRows,
  presetSizeText,
  receiptPrinterForm,
  receiptPrinterRows,
  typeLabelMargin,
  typeLabelSize,
} from './printerSettings';
import { settingsWriteSteps, SETTINGS_UPSERT } from '../shell/settings';

const map = (entries: Record<string, string>) => new Map(Object.entries(entries));

describe('receipt printer settings', () => {
  it('reads the defaults from an empty table', () => {
    expect(receiptPrinterForm(new Map())).toEqual({
      printerWidth: '80mm',
      autoPrintOnSave: false,
      confirmBeforePrint: true,
      silentPrinting: true,
      showLogoOnReceipt: true,
      showTermsOnReceipt: true,
      showCustomTermsOnReceipt: true,
      receiptFooterText: '',
      receiptTermsText: DEFAULT_RECEIPT_TERMS,
    });
  });

  it.each([
    ['autoPrintOnSave', 'yes', 'autoPrintOnSave', false],
    ['autoPrintOnSave', 'true', 'autoPrintOnSave', true],
    ['confirmBeforePrint', 'no', 'confirmBeforePrint', true],
    ['showLogoOnReceipt', 'false', 'showLogoOnReceipt', false],
    ['printerWidth', '58mm', 'printerWidth', '58mm'],
    ['printerWidth', '76mm', 'printerWidth', '80mm'],
    ['printerWidth', '', 'printerWidth', '80mm'],
    ['receiptTermsText', '', 'receiptTermsText', DEFAULT_RECEIPT_TERMS],
  ])('stored %s %j reads as %s %j', (key, value, field, expected) => {
    expect(receiptPrinterForm(map({ [key]: value }))[field as keyof ReturnType<typeof receiptPrinterForm>]).toEqual(expected);
  });

  it('saves nine keys in order, and the counter reads back what the form shows', () => {
    const form = { ...receiptPrinterForm(new Map()), printerWidth: '58mm' as const, showTermsOnReceipt: false, receiptFooterText: 'Visit again', receiptTermsText: 'NO RETURNS' };
    const rows = receiptPrinterRows(form);
    expect(rows.map(([key]) => key)).toEqual([
      'printerWidth', 'autoPrintOnSave', 'confirmBeforePrint', 'silentPrinting', 'showLogoOnReceipt',
      'showTermsOnReceipt', 'showCustomTermsOnReceipt', 'receiptFooterText', 'receiptTermsText',
    ]);
    expect(settingsWriteSteps(rows)[0]).toEqual({ query: SETTINGS_UPSERT, values: ['printerWidth', '58mm'] });
    expect(receiptSettingsFromRows(rows.map(([key, value]) => ({ key, value })))).toEqual({
      printerWidth: '58mm',
      showLogo: true,
      showStandardTerms: false,
      showCustomTerms: true,
      footerText: 'Visit again',
      termsText: 'NO RETURNS',
    });
    expect(receiptPrinterForm(new Map(rows))).toEqual(form);
  });

  it('an emptied policy text is saved empty and shows the default lines again', () => {
    const rows = receiptPrinterRows({ ...receiptPrinterForm(new Map()), receiptTermsText: '' });
    expect(rows).toContainEqual(['receiptTermsText', '']);
    expect(receiptPrinterForm(new Map(rows)).receiptTermsText).toBe(DEFAULT_RECEIPT_TERMS);
  });
});

describe('label printer settings', () => {
  it('has the presets with their sizes, every name with the multiplication sign', () => {
    const items = LABEL_PRESET_GROUPS.flatMap((g) => g.items);
    expect(LABEL_PRESET_GROUPS.map((g) => g.items.length)).toEqual([7, 4, 3, 1, 1]);
    expect(items.map((p) => p.id)).toContain('j_84x12');
    expect(items.find((p) => p.id === 'a4')).toMatchObject({ name: 'A4 Sheet (210 × 297 mm)', w: 210, h: 297 });
    expect(items.filter((p) => p.id !== 'a4' && p.id !== 'custom').every((p) => p.name === `${p.w} × ${p.h} mm`)).toBe(true);
  });

  it.each([
    [{}, LABEL_DEFAULTS],
    [{ labelCustomWidth: 'wide', labelCustomHeight: '0', labelMarginTop: '3', labelOrientation: 'Landscape', labelAutoOpen: 'no', labelPresetId: '' },
      { ...LABEL_DEFAULTS, labelMarginTop: 3 }],
    [{ labelOrientation: 'landscape', labelAutoOpen: 'false', labelPageSize: '60mm 40mm', labelCustomWidth: '60' },
      { ...LABEL_DEFAULTS, labelOrientation: 'landscape', labelAutoOpen: false, labelPageSize: '60mm 40mm', labelCustomWidth: 60 }],
  ])('reads %j', (stored, form) => {
    expect(labelPrinterForm(map(stored as Record<string, string>))).toEqual(form);
  });

  it('saves eleven keys, the margins top, bottom, left, right', () => {
    expect(labelPrinterRows({ ...LABEL_DEFAULTS, labelMarginRight: 2 })).toEqual([
      ['labelPrinterName', ''], ['labelPageSize', '50mm 25mm'], ['labelPresetId', 't_50x25'], ['labelCustomWidth', '50'],
      ['labelCustomHeight', '25'], ['labelMarginTop', '0'], ['labelMarginBottom', '0'], ['labelMarginLeft', '0'],
      ['labelMarginRight', '2'], ['labelOrientation', 'portrait'], ['labelAutoOpen', 'true'],
    ]);
  });

  it('a preset sets the size; typing a width afterwards makes the label custom', () => {
    const chosen = chooseLabelPreset(LABEL_DEFAULTS, 't_75x50');
    expect(chosen).toMatchObject({ labelPresetId: 't_75x50', labelCustomWidth: 75, labelCustomHeight: 50, labelPageSize: '75mm 50mm' });
    const typed = typeLabelSize(chosen, 'width', '60');
    expect(typed).toMatchObject({ labelPresetId: 'custom', labelCustomWidth: 60, labelCustomHeight: 50, labelPageSize: '60mm 50mm' });
    expect(currentLabelPreset(typed)).toMatchObject({ id: 'custom', name: 'Custom Dimensions', w: 60, h: 50 });
    expect(presetSizeText(currentLabelPreset(typed))).toBe('60×50mm');
  });

  it('choosing the custom entry keeps the size; an unknown stored preset shows as custom', () => {
    const chosen = chooseLabelPreset(chooseLabelPreset(LABEL_DEFAULTS, 'j_84x12'), 'custom');
    expect(chosen).toMatchObject({ labelPresetId: 'custom', labelCustomWidth: 84, labelCustomHeight: 12, labelPageSize: '84mm 12mm' });
    expect(currentLabelPreset({ ...LABEL_DEFAULTS, labelPresetId: 'studio_1' })).toMatchObject({ id: 'custom', w: 50, h: 25 });
  });

  it.each([
    ['height', '5', 10],
    ['height', 'abc', 10],
    ['width', '120.7', 120],
  ])('a typed %s of %j becomes %d', (side, typed, value) => {
    const form = typeLabelSize(LABEL_DEFAULTS, side as 'width' | 'height', typed);
    expect(side === 'width' ? form.labelCustomWidth : form.labelCustomHeight).toBe(value);
  });

  it.each([
    ['', 0],
    ['-3', 0],
    ['4', 4],
  ])('a typed margin of %j becomes %d', (typed, value) => {
    expect(typeLabelMargin(LABEL_DEFAULTS, 'labelMarginLeft', typed).labelMarginLeft).toBe(value);
  });

  it('a landscape label prints on a page with its sides swapped', () => {
    expect(labelPage({ ...LABEL_DEFAULTS, labelOrientation: 'landscape', labelMarginTop: 1, labelMarginLeft: 2 })).toEqual({
      width: 25,
      height: 50,
      margins: [1, 0, 0, 2],
    });
    expect(labelPage(LABEL_DEFAULTS)).toMatchObject({ width: 50, height: 25 });
  });
});
