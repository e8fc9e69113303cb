import { describe, expect, it } from 'vitest';
import { normalizeLabelProduct } from './labelFields';
import {
  applyProductsLoad,
  applySettingsLoad,
  availableModes,
  chooseFormat,
  currentPreset,
  initialStudioState,
  pickerBadge,
  pickerHeading,
  pickerProducts,
  pickPreset,
  presetBadge,
  setFields,
  setSymbology,
  switchMode,
  type StartRequest,
} from './studioRules';

const settings = new Map([['businessName', 'Shree Ganesh General Store']]);
const loaded = (trades: string[], start: StartRequest = {}) =>
  applySettingsLoad(initialStudioState(start), settings, trades, Object.values(start).some(Boolean));
const product = (row: Record<string, unknown>) => normalizeLabelProduct({ name: 'Item', selling_price: 10, ...row });

describe('modes', () => {
  it.each([
    [['general'], ['retail']],
    [['pharmacy'], ['pharmacy']],
    [['chemist', 'kirana'], ['retail', 'pharmacy']],
    [['jewelry'], ['jewelry']],
    [['general', 'jewelry'], ['retail', 'jewelry']],
    [['electronics', 'medical', 'jewelry'], ['retail', 'pharmacy', 'jewelry']],
  ])('%j offer %j', (trades, modes) => expect(availableModes(trades)).toEqual(modes));

  it('opens a pharmacy-only shop on the medicine strip, preset 0, bar height 25', () => {
    const s = loaded(['pharmacy']);
    expect(s).toMatchObject({ mode: 'pharmacy', designer: 'retail', format: 'medicine_strip', presetIndex: 0, barHeight: 25 });
    expect(availableModes(s.trades)).toHaveLength(1);
  });

  it.each([
    [['general', 'jewelry'], { initialMode: 'jewelry' }, 'jewelry', 'jewelry'],
    [['kirana'], { initialMode: 'jewelry' }, 'retail', 'retail'],
    [['general', 'pharmacy'], { tab: 'pharmacy', initialMode: 'jewelry' }, 'pharmacy', 'retail'],
    [['general', 'pharmacy'], { stateMode: 'jewelry', tab: 'other' }, 'retail', 'retail'],
    [['jewelry', 'general'], {}, 'jewelry', 'jewelry'],
  ])('trades %j with %j end in %s', (trades, start, mode, designer) => {
    expect(loaded(trades, start)).toMatchObject({ mode, designer });
  });

  it('switches formats with the mode', () => {
    const shop = loaded(['general', 'pharmacy']);
    expect(shop.mode).toBe('pharmacy');
    const retail = switchMode(shop, 'retail');
    expect(retail).toMatchObject({ mode: 'retail', format: 'standard' });
    const pharmacy = switchMode({ ...retail, presetIndex: 4 }, 'pharmacy');
    expect(pharmacy).toMatchObject({ mode: 'pharmacy', format: 'medicine_strip', presetIndex: 0 });
    expect(switchMode(pharmacy, 'retail')).toMatchObject({ mode: 'retail', format: 'standard', presetIndex: 0 });
    expect(switchMode(shop, 'jewelry')).toMatchObject({ mode: 'retail' });
  });
});

describe('presets and formats', () => {
  const shop = switchMode(loaded(['general', 'pharmacy']), 'retail');

  it.each([
    [4, { format: 'shelf_talker', barHeight: 48, copies: 1 }],
    [8, { barHeight: 38, copies: 40, format: 'standard' }],
    [7, { barHeight: 38, copies: 65 }],
    [0, { barHeight: 30 }],
    [2, { barHeight: 24 }],
    [1, { format: 'kirana_smart', barHeight: 32 }],
  ])('retail preset %s sets %j', (index, expected) => expect(pickPreset(shop, index)).toMatchObject(expected));

  it('turns on the kirana switches with the 50×35 roll', () => {
    expect(pickPreset(shop, 1).fields).toMatchObject({ showNetWeight: true, showPackingDate: true });
  });

  it.each([
    [0, 'medicine_strip', 25],
    [2, 'syrup_bottle', 32],
    [3, 'rx_dosage', 38],
    [4, 'pharmacy_rack', 46],
  ])('pharmacy preset %s sets %s and %s', (index, format, barHeight) =>
    expect(pickPreset(switchMode(shop, 'pharmacy'), index)).toMatchObject({ format, barHeight }));

  it('keeps format and bar height for a pharmacy sheet', () => {
    const pharmacy = { ...switchMode(shop, 'pharmacy'), format: 'syrup_bottle' as const, barHeight: 32 };
    expect(pickPreset(pharmacy, 6)).toMatchObject({ format: 'syrup_bottle', barHeight: 32, copies: 40 });
  });

  it('format buttons set their presets and switches', () => {
    expect(chooseFormat(shop, 'kirana_smart')).toMatchObject({ presetIndex: 1, fields: { showMrp: true, showSaveTag: true, showNetWeight: true, showPackingDate: true } });
    expect(chooseFormat(shop, 'shelf_talker').presetIndex).toBe(4);
    expect(chooseFormat({ ...shop, presetIndex: 4 }, 'standard').presetIndex).toBe(0);
    expect(chooseFormat({ ...shop, presetIndex: 6 }, 'standard').presetIndex).toBe(6);
    expect(chooseFormat(shop, 'rx_dosage').presetIndex).toBe(3);
    expect(currentPreset({ ...shop, presetIndex: 99 }).id).toBe('t_50x25');
  });

  it.each([
    ['t_50x25_rx', 'Rx'],
    ['t_75x35_rx', 'Rx'],
    ['pharmacy_rack', 'Rack'],
    ['a4_65', null],
  ])('badge of %s is %s', (id, badge) => expect(presetBadge(id)).toBe(badge));
});

describe('code and symbology', () => {
  it('narrows the bars for long codes but not for QR', () => {
    const s = loaded(['general']);
    expect(setFields(s, { code: 'ABCDEFGHIJKLMNOPQR' }).moduleWidth).toBe(1);
    expect(setFields(s, { code: 'ABCDEFGHIJKL' }).moduleWidth).toBe(1.5);
    const qr = setSymbology(setFields(s, { code: 'ABC' }), 'QR_CODE');
    expect(qr.moduleWidth).toBe(2);
    expect(setFields(qr, { code: 'ABCDEFGHIJKLMNOPQR' }).moduleWidth).toBe(2);
  });
});

describe('loading products', () => {
  it('applies the newest with this load\'s prefix, then the handed product', () => {
    const s = loaded(['general']);
    const list = [product({ id: 42 }), product({ id: 7, name: 'Seven', sku: 'S7' })];
    expect(applyProductsLoad(s, list, null).fields.code).toBe('SGG-42');
    expect(applyProductsLoad(s, list, product({ id: 7, name: 'Old copy' })).fields.productTitle).toBe('Seven');
    expect(applyProductsLoad(s, list, product({ id: 99, name: 'Gone' })).fields.productTitle).toBe('Gone');
  });

  it('switches a pharmacy shop to the pharmacy mode for a medicine', () => {
    const s = loaded(['general', 'pharmacy']);
    expect(applyProductsLoad(s, [product({ id: 1, item_type: 'pharmacy' })], null)).toMatchObject({ mode: 'pharmacy', format: 'medicine_strip' });
  });

  it('gives a product that is not a medicine the retail templates where the shop has them', () => {
    const rice = product({ id: 2, name: 'Basmati Rice', item_type: 'standard' });
    expect(applyProductsLoad(loaded(['kirana', 'pharmacy']), [rice], null)).toMatchObject({ mode: 'retail', designer: 'retail', format: 'standard', presetIndex: 0 });
    // A shop of medicines alone has no other templates.
    expect(applyProductsLoad(loaded(['pharmacy']), [rice], null)).toMatchObject({ mode: 'pharmacy', format: 'medicine_strip' });
  });
});

describe('pickerProducts', () => {
  const list = [
    product({ id: 1, name: 'Rice', sku: 'R1' }),
    product({ id: 2, name: 'Crocin', category: 'Tablets' }),
    product({ id: 3, name: 'Dolo', item_type: 'pharmacy' }),
    product({ id: 4, name: 'Ring', purity: '22K' }),
    // A medicine keeps its details in the same text column as a purity.
    product({ id: 5, name: 'Azithral', item_type: 'pharmacy', purity: 'Batch: AZ1 • Rx: Schedule H1' }),
  ];
  const ids = (items: { id: number }[]) => items.map((p) => p.id);

  it.each([
    ['', 'retail', [1, 2, 3, 4, 5]],
    ['', 'pharmacy', [2, 3, 5]],
    ['', 'jewelry', [4]],
    ['r1', 'retail', [1]],
    ['  DOLO ', 'pharmacy', [3]],
  ] as const)('%j in %s lists %j', (search, mode, expected) => expect(ids(pickerProducts(list, search, mode))).toEqual(expected));

  it('lists everything in the pharmacy mode when nothing is pharmacy-like', () => {
    expect(ids(pickerProducts([list[0], list[3]], '', 'pharmacy'))).toEqual([1, 4]);
  });

  it('badges an entry by its kind', () => {
    expect(list.map(pickerBadge)).toEqual([null, 'Medicine', 'Medicine', 'Jewelry', 'Medicine']);
  });

  it.each([
    [0, '0 Items'],
    [1, '1 Item'],
    [200, '200 Items'],
    [201, '200 of 201 Items'],
  ])('%i matching entries, 200 shown at once, read %j', (matching, heading) => expect(pickerHeading(matching, 200)).toBe(heading));
});
