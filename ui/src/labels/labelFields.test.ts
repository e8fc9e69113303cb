import { describe, expect, it } from 'vitest';
import { findProductByScan, normalizeProduct } from '../billing';
import {
  applyProductToLabel,
  applyShopSettings,
  applyStylePreset,
  buildQrText,
  codePrefixFor,
  DEFAULT_LABEL_FIELDS,
  generateTagId,
  JEWELRY_STYLE_PRESETS,
  normalizeLabelProduct,
  productKind,
  type LabelFields,
} from './labelFields';

const SHOP = applyShopSettings({ ...DEFAULT_LABEL_FIELDS }, new Map([['businessName', '  Shree Ganesh General Store ']]));
const product = (row: Record<string, unknown>) => normalizeLabelProduct({ id: 42, name: 'Item', selling_price: 100, ...row });
const apply = (row: Record<string, unknown>, trades: string[] = ['general'], fields: LabelFields = SHOP) =>
  applyProductToLabel(fields, product(row), trades, new Date(2026, 9, 14));

describe('codePrefixFor', () => {
  it.each([
    ['Shree Ganesh General Store', 'SGG'],
    ['  kirana ', 'K'],
    ['', 'QZ'],
    ['   ', 'QZ'],
  ])('%j gives %s', (name, prefix) => expect(codePrefixFor(name)).toBe(prefix));
});

describe('applyProductToLabel', () => {
  it('takes title, prices, code and today as the packing date', () => {
    const { fields, switchTo } = apply({ name: 'Basmati Rice 1kg', selling_price: 110, mrp: 120, barcode: '8901' });
    expect(fields).toMatchObject({ productTitle: 'Basmati Rice 1kg', offerPrice: 110, mrp: 120, code: '8901', tagId: '8901', itemName: 'Basmati Rice 1kg', jewelryPrice: 110 });
    expect(fields.packingDate).toMatch(/^14 Oct 2026$/);
    expect(switchTo).toBeUndefined();
  });

  it.each([
    [{ barcode: 'B1', sku: 'S1' }, 'B1'],
    [{ sku: 'S1' }, 'S1'],
    [{}, 'SGG-42'],
  ])('code of %j is %s', (row, code) => expect(apply(row).fields.code).toBe(code));

  it.each([
    // mrp stored, selling price, resulting mrp: the stored one, the price only without one
    [150, 100, 150],
    [80, 100, 80],
    [0, 100, 100],
    [null, 100, 100],
  ])('mrp %s with price %s gives %s', (mrp, price, expected) => expect(apply({ mrp, selling_price: price }).fields.mrp).toBe(expected));

  it('reads the net weight from a unit other than pieces', () => {
    const on = { ...SHOP, showNetWeight: true, netWeight: 'old' };
    expect(apply({ unit: 'pcs' }, ['general'], on).fields).toMatchObject({ netWeight: '', showNetWeight: true });
    expect(apply({ unit: 'pcs' }).fields).toMatchObject({ netWeight: '', showNetWeight: false });
    expect(apply({ unit: 'KG' }).fields).toMatchObject({ netWeight: '1 KG', showNetWeight: true });
  });

  it('reads the pharmacy details from the specification text', () => {
    const { fields } = apply({ purity: 'Batch: AZ-9021 • Exp: 11/27 • Rx: Schedule H1 • Salt: Azithromycin 500mg' });
    expect(fields).toMatchObject({ batch: 'AZ-9021', expiry: '11/27', schedule: 'SCHEDULE_H1', composition: 'Azithromycin 500mg' });
  });

  it('holds no medicine detail the product does not have: none by default, none left from the product before', () => {
    const none = { batch: '', expiry: '', schedule: '', composition: '', mfgDate: '' };
    expect(DEFAULT_LABEL_FIELDS).toMatchObject(none);
    const dolo = apply({ item_type: 'pharmacy', purity: 'Batch: DL-1 • Exp: 03/28 • Rx: Schedule H' }, ['pharmacy'], { ...SHOP, mfgDate: '01/2026' }).fields;
    expect(dolo).toMatchObject({ batch: 'DL-1', expiry: '03/28', schedule: 'SCHEDULE_H', mfgDate: '' });
    expect(apply({ item_type: 'pharmacy', purity: 'Exp: 09/27' }, ['pharmacy'], dolo).fields).toMatchObject({ ...none, expiry: '09/27' });
    expect(apply({ item_type: 'standard', name: 'Home Delivery Charge' }, ['pharmacy'], dolo).fields).toMatchObject(none);
    // The text of another kind is not read as medicine details.
    expect(apply({ item_type: 'jewelry', purity: 'Batch: 22K' }, ['pharmacy'], dolo).fields).toMatchObject(none);
  });

  it.each([
    ['a medicine', { item_type: 'pharmacy', purity: 'Rx: OTC' }, 'pharmacy'],
    ['jewellery', { item_type: 'jewelry', purity: '22K (916)' }, 'jewelry'],
    ['a medicine whose details fill the purity text', { item_type: 'pharmacy', purity: 'Salt: Silver Sulfadiazine', category: 'Ointments' }, 'pharmacy'],
    ['a loose grocery item in a category named like medicine', { item_type: 'loose_grocery', category: 'Syrup & Sharbat' }, 'loose_grocery'],
    ['an older standard row with medicine details', { item_type: 'standard', purity: 'Batch: B1 • Exp: 01/27' }, 'pharmacy'],
    ['an older standard row with a metal', { item_type: 'standard', purity: '925 Silver' }, 'jewelry'],
    ['a standard row of a jewellery category', { item_type: 'standard', category: 'Gold Chains' }, 'jewelry'],
    ['a standard row of a pharmacy category', { item_type: 'standard', category: 'Pharmacy Services' }, 'pharmacy'],
    ['a standard row of an anti-tarnish category', { item_type: 'standard', category: 'Anti-Tarnish Rings' }, 'jewelry'],
    // A word inside another word names nothing.
    ['a standard row of a catering category', { item_type: 'standard', category: 'Catering' }, 'standard'],
    ['a standard row of an antibiotics category', { item_type: 'standard', category: 'Antibiotics' }, 'standard'],
    ['a standard size text', { item_type: '', purity: 'Size: M' }, 'standard'],
  ])('%s is labelled as %s', (_, row, kind) => expect(productKind(product(row))).toBe(kind));

  it.each([
    ['Rx: Schedule G', 'SCHEDULE_H'],
    ['Rx: Schedule X', 'SCHEDULE_X'],
    ['Rx: otc', 'OTC'],
    ['Comp: Paracetamol', DEFAULT_LABEL_FIELDS.schedule],
  ])('schedule of %j is %s', (purity, schedule) => expect(apply({ purity }).fields.schedule).toBe(schedule));

  it('gives a hallmarked jewellery product the gold style in a jewellery shop', () => {
    const { fields, switchTo } = apply(
      { item_type: 'jewelry', purity: '18K PVD Anti-Tarnish', gross_weight: 6.45, net_weight: 6.12, huid: 'AB8912' },
      ['general', 'jewelry'],
    );
    expect(fields).toMatchObject({ stylePreset: 'gold', material: '18K PVD Anti-Tarnish', specs: 'GW: 6.45g NW: 6.12g • AB8912' });
    expect(switchTo).toEqual({ mode: 'jewelry', designer: 'jewelry' });
  });

  it('gives other jewellery the anti-tarnish style', () => {
    const { fields } = apply({ category: 'Silver Rings', huid: 'H1' }, ['jewelry']);
    expect(fields).toMatchObject({ stylePreset: 'antitarnish', material: 'Anti-Tarnish • 18K PVD', specs: 'HUID: H1' });
  });

  it('switches the mode only when the shop has the trade', () => {
    expect(apply({ item_type: 'jewelry', purity: '22K' }, ['general']).switchTo).toBeUndefined();
    expect(apply({ item_type: 'jewelry', purity: '22K' }, ['general']).fields.stylePreset).toBe(SHOP.stylePreset);
    expect(apply({ category: 'Tablets' }, ['general']).switchTo).toBeUndefined();
    expect(apply({ category: 'Tablets' }, ['chemist']).switchTo).toEqual({ mode: 'pharmacy', designer: 'retail', format: 'medicine_strip' });
  });

  it('resets material and specs for a product without purity, and keeps them with one', () => {
    const edited = { ...SHOP, material: 'Mine', specs: 'Mine too' };
    expect(apply({}, ['general'], edited).fields).toMatchObject({ material: 'Anti-Tarnish • 18K PVD', specs: 'Waterproof • Hypoallergenic' });
    expect(apply({ purity: 'Batch: 1' }, ['general'], edited).fields).toMatchObject({ material: 'Mine', specs: 'Mine too' });
  });
});

describe('style presets', () => {
  it('sets material, specs and code style; the blank one keeps the code style', () => {
    const silver = JEWELRY_STYLE_PRESETS.find((p) => p.id === 'silver')!;
    const custom = JEWELRY_STYLE_PRESETS.find((p) => p.id === 'custom')!;
    const f = applyStylePreset(SHOP, silver);
    expect(f).toMatchObject({ stylePreset: 'silver', material: '925 Sterling Silver', codeStyle: 'barcode' });
    expect(applyStylePreset(f, custom)).toMatchObject({ material: '', specs: '', codeStyle: 'barcode' });
  });
});

describe('generateTagId', () => {
  it.each([
    ['Shree Ganesh', 0, 'SHR-261000'],
    ['18K Gold', 0.5, 'KGO-265500'],
    ['1234 !!', 0.99999, 'TAG-269999'],
    ['', 0.3821, 'TAG-264438'],
  ])('brand %j with random %s gives %s', (brand, r, id) => expect(generateTagId(brand, () => r, new Date(2026, 0, 1))).toBe(id));
});

describe('buildQrText', () => {
  const retail: LabelFields = { ...DEFAULT_LABEL_FIELDS, productTitle: 'Basmati Rice 1kg', code: 'SGG-42', mrp: 120, offerPrice: 110 };

  it('writes the retail lines with the switches at their defaults', () => {
    expect(buildQrText(retail, 'retail')).toBe(
      'Store: Tarvenix Store\nItem: Basmati Rice 1kg\nSKU: SGG-42\nMRP: ₹120\nOffer Price: ₹110\nYou Save: ₹10.00',
    );
  });

  it('follows the retail switches', () => {
    const f = { ...retail, code: '', printStoreName: false, showMrp: false, showSaveTag: false, showNetWeight: true, netWeight: '1 KG', showFssai: true, fssai: '123', offerPrice: 45.5 };
    expect(buildQrText(f, 'retail')).toBe('Item: Basmati Rice 1kg\nNet Wt: 1 KG\nSKU: N/A\nOffer Price: ₹45.5\nFSSAI: 123');
  });

  it('writes the pharmacy lines: the M.R.P. with the offer price below it, and only the details held', () => {
    const f = { ...DEFAULT_LABEL_FIELDS, code: 'AZ1', mrp: 30, offerPrice: 25, batch: 'DL-1', expiry: '03/28', schedule: 'Rx SCHEDULE_H', composition: 'Paracetamol 650mg' };
    expect(buildQrText(f, 'pharmacy')).toBe(
      'Store: Tarvenix Store\nItem: Medicine\nComp: Paracetamol 650mg\nB.No: DL-1 • Exp: 03/28\nRx: Rx SCHEDULE H\nMRP: ₹30\nOffer Price: ₹25\nCode: AZ1',
    );
    expect(buildQrText({ ...DEFAULT_LABEL_FIELDS, code: 'AZ1', mrp: 99.5, offerPrice: 99.5, expiry: '12/27' }, 'pharmacy')).toBe(
      'Store: Tarvenix Store\nItem: Medicine\nExp: 12/27\nMRP: ₹99.5\nCode: AZ1',
    );
  });

  it('writes the jewellery lines in Indian grouping and nothing with every switch off', () => {
    const f = { ...DEFAULT_LABEL_FIELDS, currency: 'AED', jewelryPrice: 125000.5 };
    expect(buildQrText(f, 'jewelry')).toBe(
      'Aurelia\nItem: Clover Charm Necklace\nType: Anti-Tarnish • 18K PVD\nSpecs: Waterproof • Hypoallergenic\nPrice: AED1,25,000.5\nTag: AT-2026-1049',
    );
    const off = { ...f, printBrand: false, printItemName: false, printMaterial: false, printSpecs: false, printPrice: false, tagId: '' };
    expect(buildQrText(off, 'jewelry')).toBe('');
  });
});

describe('the counter reads the QR text back', () => {
  const shelf = [
    { id: 1, name: 'Clover Charm Necklace', sku: 'NK-1', barcode: '' },
    { id: 2, name: 'Gold Ring', sku: 'GR-7', barcode: '8900000000077' },
    { id: 3, name: 'Basmati Rice 1kg', sku: '', barcode: '' },
  ].map(normalizeProduct);

  it.each([
    ['a jewellery tag by its tag line', { tagId: 'GR-7', itemName: 'Something Else' }, 'jewelry', 2],
    ['a jewellery tag by its item line', { tagId: '', itemName: 'Clover Charm Necklace' }, 'jewelry', 1],
    ['a retail label without a code by its item line', { productTitle: 'Basmati Rice 1kg', code: '' }, 'retail', 3],
    ['a pharmacy label by its code line', { productTitle: 'Other', code: '8900000000077' }, 'pharmacy', 2],
  ] as const)('%s', (_, change, view, id) => {
    const qr = buildQrText({ ...DEFAULT_LABEL_FIELDS, ...change }, view);
    expect(findProductByScan(shelf, qr)?.id).toBe(id);
  });
});
