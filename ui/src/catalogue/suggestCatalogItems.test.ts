import { describe, expect, it } from 'vitest';
import { normalizeCatalogueRow } from './catalogueProduct';
import { HSN_REFERENCE, SEGMENT_SAMPLE_CATALOG } from './hsnReference';
import { suggestCatalogItems } from './suggestCatalogItems';

const own = (id: number, name: string, extra: Record<string, unknown> = {}) =>
  normalizeCatalogueRow({ id, name, selling_price: 50, purchase_price: 40, ...extra });

/** The codes of the reference rows among the results, or the names of the others. */
const shown = (query: string, kinds: string[], products = [own(900, 'Zzz placeholder')]) =>
  suggestCatalogItems(query, kinds, products).map((s) => (s.source === 'VERIFIED_REFERENCE' && !('selling_price' in s) ? `HSN ${s.hsn}` : s.name));

describe('reference data', () => {
  it('holds 53 HSN/SAC rows, four of them services, codes kept as text with their leading zeros', () => {
    expect(HSN_REFERENCE).toHaveLength(53);
    expect(HSN_REFERENCE.filter((r) => r.type === 'SERVICE').map((r) => r.hsn)).toEqual(['9983', '9987', '9988', '9997']);
    expect(HSN_REFERENCE.find((r) => r.description.startsWith('Dried Pulses'))?.hsn).toBe('0713');
    expect(new Set(HSN_REFERENCE.map((r) => r.hsn)).size).toBe(53);
    expect(HSN_REFERENCE.filter((r) => r.type === 'GOODS')).toHaveLength(49);
  });

  it.each([
    ['0713', { description: 'Dried Pulses & Dals (Toor, Moong, Chana, Urad)', gst_rate: 0, type: 'GOODS', commonUnit: 'KG', category: 'Grocery' }],
    ['7102', { description: 'Diamonds, Non-Industrial Unworked or Cut/Polished', gst_rate: 1.5, type: 'GOODS', commonUnit: 'PCS', category: 'Gemstones' }],
    ['7113', { description: 'Articles of Jewellery & Parts (Gold, Silver, Platinum BIS Hallmark)', gst_rate: 3, type: 'GOODS', commonUnit: 'GMS', category: 'Jewellery' }],
    ['9988', { description: 'Job Work, Tailoring, Custom Manufacturing & Processing', gst_rate: 5, type: 'SERVICE', commonUnit: 'JOB', category: 'Services' }],
  ])('reference row %s is as published', (hsn, row) => {
    expect(HSN_REFERENCE.find((r) => r.hsn === hsn)).toEqual({ hsn, ...row });
  });

  it('lists the sample items per shop kind in their order and sizes', () => {
    expect(Object.entries(SEGMENT_SAMPLE_CATALOG).map(([id, items]) => [id, items.length])).toEqual([
      ['kirana', 20], ['pharmacy', 8], ['jewelry', 10], ['clothing', 8], ['electronics', 6], ['footwear', 4], ['cosmetics', 5], ['services', 5],
    ]);
    expect(SEGMENT_SAMPLE_CATALOG.services.every((i) => i.is_service === true)).toBe(true);
    expect(SEGMENT_SAMPLE_CATALOG.kirana.some((i) => 'is_service' in i || 'default_purity' in i)).toBe(false);
    expect(SEGMENT_SAMPLE_CATALOG.pharmacy[0]).toEqual({
      name: 'Azithromycin Tablets IP 500mg (3 Tabs)', category: 'Pharmacy', unit: 'STRIP', hsn: '3004', gst_rate: 12, item_type: 'pharmacy',
      default_mrp: 125, default_selling_price: 115, default_purchase_price: 80, default_purity: 'Batch: AZ-9021 • Exp: 11/27 • Rx: Schedule H1 • Salt: Azithromycin 500mg',
    });
    expect(SEGMENT_SAMPLE_CATALOG.footwear[0].default_purity).toBe('Size: 8 • Material: Genuine Leather • Color: Tan Brown');
    expect(SEGMENT_SAMPLE_CATALOG.services[2]).toMatchObject({ name: 'Jewellery Polishing & Ultrasonic Cleaning Service', item_type: 'jewelry', hsn: '9988', gst_rate: 18, is_service: true });
  });
});

describe('suggestCatalogItems', () => {
  it.each([
    ['one character', 'a'],
    ['blank', '   '],
  ])('gives nothing for %s', (_, query) => {
    expect(suggestCatalogItems(query, ['general'], [own(1, 'Atta')])).toEqual([]);
  });

  it.each([
    // Two characters are enough; HSN codes match inside the code for samples, at the start for reference rows.
    ['30', ['pharmacy'], [
      'Azithromycin Tablets IP 500mg (3 Tabs)', 'Amoxicillin & Potassium Clavulanate 625mg', 'Cough & Bronchial Relief Syrup 100ml',
      'Oral Rehydration Salts (ORS) Lemon 21.8g', 'Medicated Elastic Roller Bandage 10cm x 4m', 'HSN 3004', 'HSN 3003', 'HSN 3006', 'HSN 3002', 'HSN 3005',
    ]],
    // Words inside words: "Parboiled", "Toilet".
    ['oil', ['electronics'], ['HSN 1006', 'HSN 1512', 'HSN 1514', 'HSN 3305', 'HSN 3401']],
    // Services are offered to every kind of shop, before the reference rows.
    ['ser', ['kirana'], [
      'Hardware Repair & Diagnostic Service', 'Custom Apparel Tailoring & Alteration Charge', 'Jewellery Polishing & Ultrasonic Cleaning Service',
      'Express Local Home Delivery Service', 'Technical Consultation & Setup Support (per hr)', 'HSN 6203', 'HSN 9983', 'HSN 9987', 'HSN 9997',
    ]],
    // A general store searches every list.
    ['gold', ['general'], ['22K (916) BIS Hallmarked Gold Plain Bangle', '22K (916) BIS Hallmarked Floral Gold Ring', '22K (916) Lightweight Daily Wear Gold Chain', 'HSN 7113', 'HSN 7108']],
    ['gold', [], ['22K (916) BIS Hallmarked Gold Plain Bangle', '22K (916) BIS Hallmarked Floral Gold Ring', '22K (916) Lightweight Daily Wear Gold Chain', 'HSN 7113', 'HSN 7108']],
    ['gold', ['kirana'], ['HSN 7113', 'HSN 7108']],
  ])('"%s" in a %j shop', (query, kinds, expected) => {
    expect(shown(query, kinds)).toEqual(expected);
  });

  it('puts own products first and lets an own product hide a sample item of the same name', () => {
    const products = [own(2, ' Haldi Powder / Turmeric 200g ', { hsn: '0910', sku: 'HLD' }), own(1, 'Rice Bag')];
    const found = suggestCatalogItems('haldi', ['kirana'], products);
    expect(found.map((s) => [s.source, s.name])).toEqual([['SAVED_CATALOG', ' Haldi Powder / Turmeric 200g ']]);
  });

  it('finds an own product by its exact SKU or barcode, not by part of it', () => {
    const products = [own(1, 'Shampoo', { sku: 'SH-77', barcode: '8901' })];
    expect(suggestCatalogItems('sh-77', ['general'], products)[0]).toMatchObject({ source: 'SAVED_CATALOG', existingId: 1, sku: 'SH-77', barcode: '8901' });
    expect(suggestCatalogItems('8901', ['general'], products)[0]?.existingId).toBe(1);
    expect(suggestCatalogItems('sh-7', ['general'], products).some((s) => s.existingId === 1)).toBe(false);
  });

  it('takes at most eight own products, leaving room for two built-in ones', () => {
    const products = Array.from({ length: 12 }, (_, i) => own(i + 1, `Tea Pack ${i + 1}`));
    const found = suggestCatalogItems('tea', ['kirana'], products);
    expect(found).toHaveLength(10);
    expect(found.filter((s) => s.source === 'SAVED_CATALOG')).toHaveLength(8);
    expect(found.slice(8).map((s) => s.name)).toEqual(['CTC Premium Dust Tea Leaf 500g', 'Tea, Black Tea, Green Tea']);
  });

  it('fills the defaults of own products and carries their stored values, empty ones included', () => {
    const [s] = suggestCatalogItems('loose', ['general'], [normalizeCatalogueRow({ id: 5, name: 'Loose Jaggery', purchase_price: null, selling_price: 60 })]);
    expect(s).toEqual({
      source: 'SAVED_CATALOG', name: 'Loose Jaggery', category: 'General', brand: '', unit: 'PCS', hsn: '', gst_rate: 0, item_type: 'standard',
      is_service: false, purchase_price: null, selling_price: 60, mrp: null, purity: null, sku: '', barcode: '', existingId: 5,
    });
  });

  it('gives sample items their prices and text, reference rows neither, with the kinds of 7113, 7117 and 3004', () => {
    const [bangle] = suggestCatalogItems('plain bangle', ['jewelry'], []);
    expect(bangle).toMatchObject({ source: 'VERIFIED_REFERENCE', purchase_price: 58000, selling_price: 61500, mrp: 65000, purity: '22K (916)', unit: 'GMS' });
    const reference = (code: string) => suggestCatalogItems(code, ['electronics'], []).find((s) => s.hsn === code && !('selling_price' in s));
    expect(reference('7117')).toMatchObject({ item_type: 'jewelry', unit: 'PCS', gst_rate: 3, is_service: false });
    expect(reference('3004')).toMatchObject({ item_type: 'pharmacy', unit: 'STRIP' });
    expect(reference('9987')).toMatchObject({ item_type: 'standard', is_service: true, unit: 'JOB', category: 'Services' });
    expect(reference('9987')).not.toHaveProperty('purity');
  });
});
