// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { DEFAULT_LABEL_FIELDS, type LabelFields } from './labelFields';
import { buildJewelryTagMarkup, buildRetailLabelMarkup, chooseLabelKind, dosageParts, labelSizeCss, type LabelKind } from './labelMarkup';
import { JEWELRY_TAG_PRESETS, PHARMACY_LABEL_PRESETS, RETAIL_LABEL_PRESETS } from './labelPresets';

const SVG = '<svg class="code-svg"></svg>';
const FIXTURE: LabelFields = {
  ...DEFAULT_LABEL_FIELDS,
  storeName: 'Shree <b>Store</b>',
  productTitle: 'Basmati <b>Rice</b>',
  code: 'SGG-42',
  mrp: 120,
  offerPrice: 110,
  showNetWeight: true,
  netWeight: '1 KG',
  showFssai: true,
  fssai: '12345678901234',
  composition: 'Azithromycin <b>500mg</b>',
  batch: 'B2026-90',
  expiry: '12/2028',
  schedule: 'Rx SCHEDULE_H',
};
const preset = (id: string) => [...RETAIL_LABEL_PRESETS, ...PHARMACY_LABEL_PRESETS].find((p) => p.id === id)!;

function render(kind: LabelKind, fields: LabelFields = FIXTURE, presetId = 't_50x25', count = 1): HTMLElement {
  const host = document.createElement('div');
  host.innerHTML = buildRetailLabelMarkup({ fields, kind, preset: preset(presetId), codeSvg: SVG, count, today: new Date(2026, 9, 4) });
  return host;
}
const textOf = (root: HTMLElement, cls: string) => root.querySelector(`.${cls}`)?.textContent ?? null;

describe('chooseLabelKind', () => {
  const plain = { showMrp: true, mrp: 0, offerPrice: 110 };
  it.each([
    ['medicine_strip', 't_75x35', plain, 'medicine_strip'],
    ['rx_dosage', 't_50x25', plain, 'rx_dosage'],
    ['standard', 't_75x35', plain, 'talker'],
    ['standard', 't_100x50', plain, 'talker'],
    ['standard', 't_50x35', plain, 'kirana'],
    ['standard', 't_50x25', { showMrp: true, mrp: 120, offerPrice: 110 }, 'kirana'],
    ['standard', 't_50x25', { showMrp: false, mrp: 120, offerPrice: 110 }, 'standard'],
    ['kirana_smart', 'a4_65', plain, 'kirana'],
    ['standard', 't_50x25', plain, 'standard'],
  ] as const)('%s on %s gives %s', (format, presetId, f, kind) => expect(chooseLabelKind(format, presetId, f)).toBe(kind as LabelKind));
});

describe('label markup', () => {
  it.each([
    ['standard', 'standard-label', ['kirana-brand-name', 'name', 'barcode', 'price']],
    ['kirana', 'kirana-label', ['kirana-brand-name', 'kirana-prod-name', 'kirana-meta-line', 'barcode', 'kirana-price-row', 'kirana-fssai-line']],
    ['talker', 'talker-label', ['talker-top-strip', 'talker-title', 'talker-main-split']],
    ['medicine_strip', 'medicine-strip-label', ['med-top-strip', 'med-drug-name', 'med-composition', 'med-batch-row', 'barcode', 'med-price-row', 'med-rx-caution']],
    ['syrup_bottle', 'syrup-bottle-label', ['syrup-warning-strip', 'syrup-brand', 'syrup-comp', 'syrup-meta', 'barcode', 'syrup-price-row']],
    ['rx_dosage', 'rx-dosage-label', ['rx-header', 'rx-patient-row', 'rx-med-name', 'rx-schedule-grid', 'rx-footer-row']],
    ['pharmacy_rack', 'pharmacy-rack-label', ['rack-header-strip', 'rack-comp-name', 'rack-brand-name', 'rack-split']],
  ] as const)('%s: its elements in order, texts escaped', (kind, cls, children) => {
    const root = render(kind);
    const label = root.querySelector('.barcode-print-grid > .label')!;
    expect(label.classList.contains(cls)).toBe(true);
    expect(label.classList.contains('thermal-roll-item')).toBe(true);
    expect(Array.from(label.children, (c) => c.className)).toEqual(children);
    expect(root.textContent).toContain('Basmati <b>Rice</b>');
    expect(Array.from(root.querySelectorAll('b'), (b) => b.textContent)).not.toContain('Rice');
    expect(root.querySelectorAll('svg.code-svg')).toHaveLength(kind === 'rx_dosage' ? 0 : 1);
  });

  it('prints the kirana prices with the saving', () => {
    const root = render(chooseLabelKind('standard', 't_50x25', FIXTURE));
    expect(textOf(root, 'kirana-mrp-cut')).toBe('MRP ₹120');
    expect(textOf(root, 'kirana-offer-price')).toBe('₹110');
    expect(textOf(root, 'kirana-save-pill')).toBe('Save ₹10');
    expect(textOf(root, 'kirana-meta-line')).toBe('Wt: 1 KG');
  });

  it('prints the talker saving, and neither crossed MRP nor saving at MRP 0', () => {
    const root = render('talker');
    expect(textOf(root, 'talker-mrp-crossed')).toBe('MRP ₹120.00');
    expect(textOf(root, 'talker-big-price')).toBe('₹110.00');
    expect(textOf(root, 'talker-save-tag')).toBe('YOU SAVE ₹10.00 (8% OFF)');
    const free = render('talker', { ...FIXTURE, mrp: 0, printStoreName: false });
    expect(free.querySelector('.talker-mrp-crossed')).toBeNull();
    expect(free.querySelector('.talker-save-tag')).toBeNull();
    expect(free.textContent).not.toContain('% OFF');
    expect(textOf(free, 'talker-store-tag')).toBe('SUPERMARKET SPECIAL');
  });

  it('prints the medicine M.R.P. from the MRP with the lower offer price beside it', () => {
    const dolo = { ...FIXTURE, mrp: 30, offerPrice: 25 };
    expect(textOf(render('medicine_strip', dolo), 'med-price-row')).toBe('M.R.P. ₹30.00 (INCL. TAXES)OFFER ₹25.00SGG-42');
    expect(textOf(render('syrup_bottle', dolo), 'syrup-price-row')).toContain('MRP ₹30.00OFFER ₹25.00');
    expect(textOf(render('pharmacy_rack', dolo), 'rack-price-box')).toBe('STRIP MRP₹30.00OFFER ₹25.00');
    // No offer beside an M.R.P. it equals, or when the offer price is not printed.
    expect(render('medicine_strip', { ...dolo, offerPrice: 30 }).querySelector('.med-offer-val')).toBeNull();
    expect(render('medicine_strip', { ...dolo, showOfferPrice: false }).querySelector('.med-offer-val')).toBeNull();
  });

  it.each([
    ['nothing held', {}, null, null, null],
    ['a batch only', { batch: 'DL-1' }, 'B.No: DL-1', 'B.No: DL-1', null],
    ['an expiry only', { expiry: '03/28' }, 'EXP: 03/28', 'EXP: 03/28', null],
    ['a manufacturing date typed', { mfgDate: '01/2026' }, 'MFD: 01/2026', null, null],
    ['an over-the-counter schedule', { schedule: 'OTC GENERAL' }, null, null, 'OTC GENERAL'],
  ])('a medicine label with %s prints only what it holds', (_, held, batchRow, syrupMeta, pill) => {
    const f = { ...FIXTURE, batch: '', expiry: '', schedule: '', mfgDate: '', netWeight: '', ...held };
    const strip = render('medicine_strip', f);
    expect(textOf(strip, 'med-batch-row')).toBe(batchRow);
    expect(textOf(strip, 'med-rx-pill')).toBe(pill);
    expect(strip.querySelector('.med-rx-caution')).toBeNull();
    expect(strip.textContent).not.toMatch(/MFD: $|EXP: $|B\.No: $/);
    expect(textOf(render('syrup_bottle', f), 'syrup-meta')).toBe(syrupMeta);
    expect(textOf(render('pharmacy_rack', f), 'rack-rx-tag')).toBe(pill);
  });

  it('fills the dosage boxes and the dispensing date', () => {
    const root = render('rx_dosage', { ...FIXTURE, dosage: 'SOS / As Needed' });
    expect(Array.from(root.querySelectorAll('.rx-box-value'), (b) => b.textContent)).toEqual(['SOS / As Needed', '0', '1']);
    expect(textOf(root, 'rx-date')).toBe('Dispensed: 4/10/2026');
    expect(dosageParts('1 - 1 - 1')).toEqual(['1', '1', '1']);
  });

  it('repeats the label, sized by the preset; sheets as a grid without the roll class', () => {
    const root = render('standard', FIXTURE, 'a4_65', 65);
    expect(root.querySelectorAll('.label')).toHaveLength(65);
    expect(root.querySelector('.thermal-roll-item')).toBeNull();
    expect(labelSizeCss(preset('a4_65'))).toContain('grid-template-columns: repeat(5, 38mm)');
    expect(labelSizeCss(preset('t_50x25'))).not.toContain('grid-template');
  });
});

describe('jewellery tag markup', () => {
  const render = (change: Partial<LabelFields>, presetIndex = 0) => {
    const host = document.createElement('div');
    host.innerHTML = buildJewelryTagMarkup({
      fields: { ...DEFAULT_LABEL_FIELDS, ...change }, preset: JEWELRY_TAG_PRESETS[presetIndex], qrSvg: '<svg class="qr"></svg>', barcodeSvg: '<svg class="bars"></svg>', count: 3,
    });
    return host;
  };

  it('lays out details left and the code right, or swapped', () => {
    const root = render({});
    expect(root.querySelectorAll('.jewelry-dumbbell-tag')).toHaveLength(3);
    expect(root.querySelector('.left-wing .brand')?.textContent).toBe('Aurelia');
    expect(root.querySelector('.right-wing .qr-box svg.qr')).not.toBeNull();
    expect(root.querySelector('.right-wing .price')?.textContent).toBe('₹1,499');
    const swapped = render({ wingLayout: 'swapped' });
    expect(swapped.querySelector('.left-wing .tag-id')?.textContent).toBe('AT-2026-1049');
  });

  it('prints no code image for "none" but still the tag id and price; fold-over cards have halves', () => {
    const root = render({ codeStyle: 'none', itemName: '<b>x</b>' }, 3);
    expect(root.querySelector('svg')).toBeNull();
    expect(root.querySelector('.card-right .tag-id')?.textContent).toBe('AT-2026-1049');
    expect(root.querySelector('.card-right .price')).not.toBeNull();
    expect(root.querySelector('.item-title')?.textContent).toBe('<b>x</b>');
  });
});
