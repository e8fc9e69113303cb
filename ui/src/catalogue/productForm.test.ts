import { describe, expect, it } from 'vitest';
import { normalizeCatalogueRow } from './catalogueProduct';
import { SEGMENT_SAMPLE_CATALOG } from './hsnReference';
import {
  applyFormScan,
  applyKindChoice,
  applySuggestion,
  buildClothingSpec,
  buildMedicineSpec,
  duplicateOf,
  formFromProduct,
  kindChoices,
  newProductForm,
  NONE_BY_HAND,
  parseClothingSpec,
  parseMedicineSpec,
  profitFigures,
  profitTexts,
  readFormScan,
  setService,
  shopFlags,
  type KindContext,
  type ProductFormValues,
} from './productForm';
import { suggestCatalogItems } from './suggestCatalogItems';

const flags = (...ids: string[]) => shopFlags(ids);
const GENERAL = flags('general');
const blank = (patch: Partial<ProductFormValues> = {}): ProductFormValues => ({ ...newProductForm(GENERAL), ...patch });
const noClothing = parseClothingSpec('');
const noMedicine = parseMedicineSpec('');
const NOT_BY_HAND = NONE_BY_HAND;
const inShop = (shop = GENERAL, handSet = NOT_BY_HAND): KindContext => ({ flags: shop, handSet });
const GENERAL_SHOP = inShop();

describe('new product defaults by kind of shop', () => {
  it.each([
    // No kind fills in a specification: a batch, a purity or a size is the user's to type.
    [['pharmacy', 'jewelry'], 'Pharmacy', 'STRIP', 'pharmacy', '', '12'],
    [['chemist'], 'Pharmacy', 'STRIP', 'pharmacy', '', '12'],
    [['jewelry'], 'Jewellery', 'GMS', 'jewelry', '', '3'],
    [['jewelry', 'clothing'], 'Jewellery', 'PCS', 'jewelry', '', '3'],
    [['footwear'], 'Apparel', 'PCS', 'clothing', '', '5'],
    [['kirana'], 'Grocery', 'PCS', 'loose_grocery', '', '0'],
    [['electronics', 'kirana'], 'Grocery', 'PCS', 'loose_grocery', '', '0'],
    [['electronics'], 'Electronics', 'PCS', 'standard', '', '0'],
    [['general'], 'General', 'PCS', 'standard', '', '0'],
  ])('%j: category %s, unit %s, kind %s', (ids, category, unit, item_type, purity, gst_rate) => {
    expect(newProductForm(flags(...ids))).toMatchObject({ category, unit, item_type, purity, gst_rate, low_stock_alert: '10', reorder_level: '10', is_service: false });
  });

  it('a scanned code that no product has becomes barcode and SKU, with an opening stock of 1', () => {
    expect(newProductForm(GENERAL, ' 8901234 ')).toMatchObject({ barcode: '8901234', sku: '8901234', stock: '1' });
    expect(newProductForm(GENERAL)).toMatchObject({ barcode: '', sku: '', stock: '' });
  });
});

describe('the form on a stored product', () => {
  const row = (extra: Record<string, unknown>) => normalizeCatalogueRow({ id: 4, name: 'Item', purchase_price: 10, selling_price: 12, ...extra });

  it('starts from the row, with empty numbers empty and the levels at 10', () => {
    const form = formFromProduct(row({ stock: 2.5, mrp: null, low_stock_alert: null, reorder_level: null, gst_rate: 18, default_vendor_id: 3 }), GENERAL);
    expect(form).toMatchObject({ stock: '2.5', mrp: '', low_stock_alert: '10', reorder_level: '10', gst_rate: '18', default_vendor_id: '3', purchase_price: '10' });
  });

  it.each([
    ['Batch: X1 • Exp: 01/27', 'pharmacy'],
    ['Exp: 01/27 • Rx: OTC', 'pharmacy'],
    ['Size: M • Color: Red', 'clothing'],
    ['22K (916)', 'jewelry'],
  ])('reads a row without a kind by its specification text %j as %s', (purity, kind) => {
    expect(formFromProduct(row({ item_type: null, purity }), flags('kirana')).item_type).toBe(kind);
  });

  it('a row without kind or text takes the shop kind, and keeps its empty specification text', () => {
    const form = formFromProduct(row({ item_type: null, purity: null, category: null, unit: null }), flags('pharmacy'));
    expect(form).toMatchObject({ item_type: 'pharmacy', purity: '', category: 'Pharmacy', unit: 'STRIP' });
    expect(formFromProduct(row({ item_type: 'standard', purity: null }), flags('jewelry')).purity).toBe('');
  });
});

describe('specification text', () => {
  it.each([
    ['Size: L • Fabric: Linen • Color: White', { size: 'L', color: 'White', fabric: 'Linen' }],
    ['Size: 8 • Material: Genuine Leather • Color: Tan Brown', { size: '8', color: 'Tan Brown', fabric: '' }],
    ['Maroon • Size: XL', { size: 'XL', color: 'Maroon', fabric: '' }],
    ['22K (916)', { size: '', color: '', fabric: '' }],
  ])('clothing sub-fields of %j', (text, fields) => {
    expect(parseClothingSpec(text)).toEqual(fields);
  });

  it.each([
    ['Batch: AZ-9 • Exp: 11/27 • Rx: Schedule H1 • Salt: Azithromycin', { batch: 'AZ-9', expiry: '11/27', schedule: 'Schedule H1', composition: 'Azithromycin' }],
    ['Batch: B1 • Size: M • Paracetamol • Ibuprofen', { batch: 'B1', expiry: '', schedule: '', composition: 'Paracetamol' }],
    ['Paracetamol 500mg', { batch: '', expiry: '', schedule: '', composition: '' }],
  ])('medicine sub-fields of %j', (text, fields) => {
    expect(parseMedicineSpec(text)).toEqual(fields);
  });

  it('reads back every medicine and garment text of the sample catalogue as it was written', () => {
    const texts = (list: readonly { default_purity?: string }[]) => list.flatMap((i) => (i.default_purity ? [i.default_purity] : []));
    for (const text of texts(SEGMENT_SAMPLE_CATALOG.pharmacy)) expect(buildMedicineSpec(parseMedicineSpec(text))).toBe(text);
    for (const text of texts(SEGMENT_SAMPLE_CATALOG.clothing)) expect(buildClothingSpec(parseClothingSpec(text))).toBe(text);
    expect(texts(SEGMENT_SAMPLE_CATALOG.pharmacy)).toHaveLength(4);
    expect(texts(SEGMENT_SAMPLE_CATALOG.clothing)).toHaveLength(8);
  });

  it('builds the texts with " • " from the typed parts only, never a stand-in', () => {
    expect(buildClothingSpec({ size: '', color: ' Red ', fabric: '' })).toBe('Color: Red');
    expect(buildMedicineSpec({ batch: '', expiry: '06/27', schedule: '', composition: 'Cetirizine' })).toBe('Exp: 06/27 • Salt: Cetirizine');
    expect(buildMedicineSpec(noMedicine)).toBe('');
    expect(buildClothingSpec(noClothing)).toBe('');
  });
});

describe('kind buttons and kind changes', () => {
  it.each([
    [['kirana'], null, 'loose_grocery', ['standard', 'loose_grocery']],
    [['general'], null, 'standard', ['standard', 'pharmacy', 'jewelry', 'clothing', 'loose_grocery']],
    // A stored text offers jewellery; an unknown stored kind is offered under its own text.
    [['kirana'], { item_type: 'clothing', purity: 'Size: M' }, 'clothing', ['standard', 'jewelry', 'clothing', 'loose_grocery']],
    [['electronics'], { item_type: 'serial_item', purity: null }, 'serial_item', ['standard', 'serial_item']],
  ])('%j with stored %j', (ids, stored, current, expected) => {
    const product = stored ? normalizeCatalogueRow({ id: 1, name: 'x', ...stored }) : null;
    expect(kindChoices(flags(...ids), product, current)).toEqual(expected);
  });

  it('medicine builds the text from what was typed only, and turns General and PCS into Pharmacy and STRIP', () => {
    const change = applyKindChoice(blank(), 'pharmacy', noClothing, { ...noMedicine, composition: 'Cetirizine' }, GENERAL_SHOP);
    expect(change).toMatchObject({ item_type: 'pharmacy', category: 'Pharmacy', unit: 'STRIP', gst_rate: '12', purity: 'Salt: Cetirizine' });
    expect(applyKindChoice(blank(), 'pharmacy', noClothing, noMedicine, GENERAL_SHOP).purity).toBe('');
    expect(applyKindChoice(blank({ category: 'Chemist', unit: 'BOX' }), 'pharmacy', noClothing, noMedicine, GENERAL_SHOP)).toMatchObject({ category: 'Chemist', unit: 'BOX' });
  });

  describe('the unit and category follow the kind until set by hand', () => {
    const MEDICINE_AND_JEWELLERY = flags('pharmacy', 'jewelry');
    const walk = (kinds: string[], handSet = NOT_BY_HAND, start = newProductForm(MEDICINE_AND_JEWELLERY), shop = MEDICINE_AND_JEWELLERY) =>
      kinds.map((kind) => (start = applyKindChoice(start, kind, noClothing, noMedicine, inShop(shop, handSet)))).map((v) => `${v.item_type} ${v.unit} ${v.category}`);

    it('each kind replaces the last kind\'s defaults', () => {
      expect(walk(['standard', 'jewelry', 'pharmacy', 'standard'])).toEqual([
        'standard PCS General',
        'jewelry GMS Jewellery',
        'pharmacy STRIP Pharmacy',
        'standard PCS General',
      ]);
      expect(walk(['loose_grocery', 'clothing'], NOT_BY_HAND, newProductForm(flags('kirana')), flags('kirana'))).toEqual(['loose_grocery KG Grocery', 'clothing PCS Apparel']);
    });

    it('a unit or category set by hand, or brought by a suggestion, stays', () => {
      expect(walk(['standard', 'jewelry'], { ...NOT_BY_HAND, unit: true })).toEqual(['standard STRIP General', 'jewelry STRIP Jewellery']);
      expect(walk(['standard'], { ...NOT_BY_HAND, category: true })).toEqual(['standard PCS Pharmacy']);
      expect(walk(['standard'], NOT_BY_HAND, { ...newProductForm(MEDICINE_AND_JEWELLERY), unit: 'PKT', category: 'Salt & Spices' })).toEqual(['standard PKT Salt & Spices']);
    });

    it('the rate follows alike: a kind\'s rate gives way to the next kind\'s, a rate chosen by hand or stored stays', () => {
      const rates = (kinds: string[], handSet = NOT_BY_HAND, start = newProductForm(MEDICINE_AND_JEWELLERY)) =>
        kinds.map((kind) => (start = applyKindChoice(start, kind, noClothing, noMedicine, inShop(MEDICINE_AND_JEWELLERY, handSet))).gst_rate);
      // A grocery item begun as a medicine does not keep the medicine's 12%.
      expect(rates(['standard', 'jewelry', 'clothing', 'loose_grocery', 'pharmacy'])).toEqual(['0', '3', '5', '0', '12']);
      expect(rates(['standard', 'jewelry'], { ...NOT_BY_HAND, gst_rate: true })).toEqual(['12', '12']);
      expect(rates(['jewelry', 'standard'], NOT_BY_HAND, { ...newProductForm(MEDICINE_AND_JEWELLERY), gst_rate: '18' })).toEqual(['18', '18']);
    });

    it('a stored item with a wrong kind\'s unit is mended by choosing its kind', () => {
      const salt = formFromProduct(normalizeCatalogueRow({ id: 9, name: 'Tata Salt', item_type: 'pharmacy', unit: 'STRIP', category: 'Pharmacy' }), MEDICINE_AND_JEWELLERY);
      expect(walk(['standard'], NOT_BY_HAND, salt)).toEqual(['standard PCS General']);
    });
  });

  it.each([
    ['925 Silver', '925 Silver'],
    ['', ''],
    ['Size: M', ''],
    ['Batch: B1', ''],
    ['Exp: 01/27 • Salt: Cetirizine', ''],
  ])('jewellery keeps a metal text (%j gives %j)', (purity, expected) => {
    expect(applyKindChoice(blank({ purity }), 'jewelry', noClothing, noMedicine, GENERAL_SHOP)).toMatchObject({ purity: expected, category: 'Jewellery', gst_rate: '3' });
  });

  it('clothing builds the text from its panel and keeps a unit of its own; loose grocery turns PCS into KG and keeps rate and text', () => {
    expect(applyKindChoice(blank({ unit: 'SET' }), 'clothing', { size: 'M', color: '', fabric: 'Silk' }, noMedicine, GENERAL_SHOP)).toMatchObject({
      purity: 'Size: M • Fabric: Silk', category: 'Apparel', gst_rate: '5', unit: 'SET',
    });
    expect(applyKindChoice(blank({ gst_rate: '5', purity: 'Sona Masoori' }), 'loose_grocery', noClothing, noMedicine, GENERAL_SHOP)).toMatchObject({
      unit: 'KG', category: 'Grocery', gst_rate: '5', purity: 'Sona Masoori',
    });
  });

  it.each([
    ['18K PVD Anti-Tarnish', ''],
    ['Batch: B1 • Exp: 01/27', ''],
    ['Size: M', ''],
    ['Rx: OTC', ''],
    ['Matte finish', 'Matte finish'],
  ])('standard (or an unknown kind) clears a kind text %j', (purity, expected) => {
    expect(applyKindChoice(blank({ item_type: 'jewelry', purity }), 'standard', noClothing, noMedicine, GENERAL_SHOP)).toMatchObject({ item_type: 'standard', purity: expected });
    expect(applyKindChoice(blank({ purity }), 'serial_item', noClothing, noMedicine, GENERAL_SHOP).item_type).toBe('standard');
  });

  it('a service carries stock 0 and is never a medicine', () => {
    expect(setService(blank({ stock: '7' }), true, GENERAL_SHOP)).toMatchObject({ is_service: true, stock: '0' });
    expect(setService(blank({ stock: '0', is_service: true }), false, GENERAL_SHOP)).toMatchObject({ is_service: false, stock: '0' });
    const chemist = flags('pharmacy');
    const medicine = { ...newProductForm(chemist), purity: 'Batch: B1 • Rx: Schedule H' };
    expect(setService(medicine, true, inShop(chemist))).toMatchObject({ item_type: 'standard', purity: '', unit: 'PCS', category: 'General', gst_rate: '0' });
    expect(setService(newProductForm(flags('kirana')), true, inShop(flags('kirana')))).toMatchObject({ item_type: 'standard', unit: 'PCS', category: 'General' });
    expect(setService({ ...newProductForm(flags('jewelry')), purity: '22K (916)' }, true, inShop(flags('jewelry')))).toMatchObject({ item_type: 'jewelry', purity: '22K (916)' });
  });
});

describe('suggestions and scans fill the form', () => {
  it('a reference row leaves the prices as they are; a sample item replaces them', () => {
    const typed = blank({ purchase_price: '5', selling_price: '9', mrp: '10', brand: 'Own' });
    const [reference] = suggestCatalogItems('8544', ['electronics'], []).filter((s) => !('selling_price' in s));
    expect(applySuggestion(typed, reference, GENERAL_SHOP)).toMatchObject({ name: reference.name, hsn: '8544', gst_rate: '18', purchase_price: '5', selling_price: '9', mrp: '10', brand: 'Own' });
    const [sample] = suggestCatalogItems('Braided 65W', ['electronics'], []);
    expect(applySuggestion(typed, sample, GENERAL_SHOP)).toMatchObject({ purchase_price: '95', selling_price: '299', mrp: '599', category: 'Electronics', unit: 'PCS' });
  });

  it('an own product copies its SKU and barcode and its empty prices; a service suggestion clears the stock', () => {
    const mine = normalizeCatalogueRow({ id: 3, name: 'Gift Wrap', sku: 'GW-1', barcode: '777', purchase_price: null, selling_price: 20, is_service: 1 });
    const [s] = suggestCatalogItems('gift', ['general'], [mine]);
    expect(applySuggestion(blank({ stock: '4', purchase_price: '3' }), s, GENERAL_SHOP)).toMatchObject({ sku: 'GW-1', barcode: '777', purchase_price: '', selling_price: '20', is_service: true, stock: '0' });
  });

  it('reads a four-line jewellery tag', () => {
    const scan = readFormScan('Tag: J-1002\nItem: 22K Floral Ring\nPrice: ₹26,500\nGW: 6.450g NW: 6.120g');
    expect(scan).toEqual({ code: 'J-1002', name: '22K Floral Ring', price: 26500, gross: 6.45, net: 6.12, jewelry: true });
    expect(applyFormScan(blank(), scan)).toMatchObject({ barcode: 'J-1002', sku: 'J-1002', name: '22K Floral Ring', selling_price: '26500', gross_weight: '6.45', net_weight: '6.12', item_type: 'jewelry' });
  });

  it('without a code line the whole text is the barcode; purity, HUID and lower-case weights mark jewellery', () => {
    const text = 'Item: Ring\nPurity: 22K (916)\nHUID: ab12cd\ngw: 4 nw:3.5';
    const scan = readFormScan(` ${text} `);
    expect(scan).toMatchObject({ code: text, purity: '22K (916)', huid: 'ab12cd', gross: 4, net: 3.5, jewelry: true });
    expect(applyFormScan(blank(), scan)).toMatchObject({ barcode: text, huid: 'AB12CD', purity: '22K (916)' });
  });

  it.each([
    ['an empty SKU', '', '', 'NEW-1'],
    ['a SKU equal to the old barcode', 'OLD', 'OLD', 'NEW-1'],
    ['a SKU of its own', 'ITM-9', 'OLD', 'ITM-9'],
  ])('a plain scan keeps %s as the form had it', (_, sku, barcode, expected) => {
    expect(applyFormScan(blank({ sku, barcode, selling_price: '5' }), readFormScan('NEW-1'))).toMatchObject({ barcode: 'NEW-1', sku: expected, selling_price: '5', item_type: 'standard' });
  });
});

describe('hints', () => {
  it.each([
    [{ purchase_price: '80', selling_price: '100', mrp: '120' }, { profit: 20, margin: 20, discount: 20 }],
    [{ purchase_price: '110', selling_price: '100', mrp: '' }, { profit: -10, margin: -10, discount: null }],
    [{ purchase_price: '1', selling_price: '3', mrp: '3' }, { profit: 2, margin: 66.7, discount: null }],
    [{ purchase_price: '0', selling_price: '100', mrp: '' }, null],
  ])('profit of %j', (values, expected) => {
    expect(profitFigures(values)).toEqual(expected);
  });

  it.each([
    [{ profit: 2450.5, margin: 24.5, discount: 1250 }, 'Gross Profit: ₹2,450.50/unit (24.5% margin)', 'Customer Discount: ₹1,250.00 off MRP'],
    [{ profit: -12, margin: -13.6, discount: null }, 'Gross Profit: -₹12.00/unit (-13.6% margin)', null],
  ])('writes the profit of %j', (figures, profit, discount) => {
    expect(profitTexts(figures)).toEqual({ profit, discount });
  });

  it('names another product with the same code, trimmed and ignoring case, never the edited one or a blank code', () => {
    const list = [normalizeCatalogueRow({ id: 1, name: 'Rice', barcode: 'abc', sku: '' }), normalizeCatalogueRow({ id: 2, name: 'Dal', barcode: '', sku: '' })];
    expect(duplicateOf('barcode', ' ABC ', list, null)?.name).toBe('Rice');
    expect(duplicateOf('barcode', 'abc', list, 1)).toBeUndefined();
    expect(duplicateOf('sku', '  ', list, null)).toBeUndefined();
  });
});
