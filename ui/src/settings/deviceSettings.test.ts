import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { commandForKey, DEFAULT_SHORTCUTS, type ShortcutKeys } from '../billing';
import {
  addScanRead,
  createScanReader,
  scannedProduct,
  scannerForm,
  scannerRows,
  shortcutForm,
  shortcutRows,
  type ScanRead,
} from './deviceSettings';

describe('scanner settings', () => {
  it.each([
    [{}, 0.75, { scannerBeepEnabled: true, scannerErrorBeepEnabled: true, scannerMinLength: 3, scannerMaxDelay: 80, scannerVolume: 75, enforceStockOnPOS: true }, null],
    [{ scannerBeepEnabled: 'false', scannerMinLength: '0', scannerMaxDelay: 'fast', scannerVolume: '40', enforceStockOnPOS: 'false' }, 0.9,
      { scannerBeepEnabled: false, scannerErrorBeepEnabled: true, scannerMinLength: 3, scannerMaxDelay: 80, scannerVolume: 40, enforceStockOnPOS: false }, 40],
    [{ scannerMinLength: '6', scannerMaxDelay: '120', scannerVolume: 'loud' }, 0.333,
      { scannerBeepEnabled: true, scannerErrorBeepEnabled: true, scannerMinLength: 6, scannerMaxDelay: 120, scannerVolume: 33, enforceStockOnPOS: true }, null],
  ])('reads %j with the tone volume %d', (stored, tone, form, storedVolume) => {
    expect(scannerForm(new Map(Object.entries(stored)), tone)).toEqual({ form, storedVolume });
  });

  it('saves six keys in order', () => {
    const { form } = scannerForm(new Map(), 0.5);
    expect(scannerRows({ ...form, scannerErrorBeepEnabled: false })).toEqual([
      ['scannerBeepEnabled', 'true'],
      ['scannerErrorBeepEnabled', 'false'],
      ['scannerMinLength', '3'],
      ['scannerMaxDelay', '80'],
      ['scannerVolume', '50'],
      ['enforceStockOnPOS', 'true'],
    ]);
  });
});

describe('shortcut settings', () => {
  it('the keys saved are the keys the counter acts on', () => {
    const keys: ShortcutKeys = { ...DEFAULT_SHORTCUTS, focusCustomer: 'F10', newBill: 'F1' };
    const rows = shortcutRows(keys);
    expect(rows.map(([key]) => key)).toEqual([
      'shortcut_saveAndPrint', 'shortcut_saveOnly', 'shortcut_newBill', 'shortcut_focusCustomer', 'shortcut_focusSearch',
      'shortcut_focusDiscount', 'shortcut_togglePayment', 'shortcut_holdBill', 'shortcut_recallBill',
    ]);
    const read = shortcutForm(new Map(rows));
    const press = (key: string) => commandForKey({ key, ctrlKey: false, metaKey: false, altKey: false, inField: true }, read);
    expect(press('F10')).toEqual({ kind: 'shortcut', action: 'focusCustomer' });
    expect(press('F3')).toBeNull();
    expect(press('F1')).toEqual({ kind: 'shortcut', action: 'newBill' });
  });

  it('an absent, empty or unusable key reads as its default', () => {
    expect(shortcutForm(new Map([['shortcut_saveOnly', ''], ['shortcut_holdBill', 'H']]))).toEqual(DEFAULT_SHORTCUTS);
  });
});

describe('createScanReader', () => {
  let clock = 0;
  let codes: string[];
  let reader: ReturnType<typeof createScanReader>;
  beforeEach(() => {
    vi.useFakeTimers();
    clock = 1000;
    codes = [];
    reader = createScanReader({ minLength: 3, maxDelay: 80 }, (code) => codes.push(code), () => clock);
  });
  afterEach(() => {
    reader.dispose();
    vi.useRealTimers();
  });

  /** Presses the keys `gap` ms apart; answers whether each key was stopped. */
  const type = (keys: string[], gap: number): boolean[] =>
    keys.map((key) => {
      clock += gap;
      vi.advanceTimersByTime(gap);
      let stopped = false;
      reader.keydown({ key, preventDefault: () => (stopped = true), stopPropagation: () => undefined });
      return stopped;
    });

  it('three quick characters and Enter are a scan whose Enter stops there', () => {
    expect(type(['8', '9', '0', 'Enter'], 20)).toEqual([false, false, false, true]);
    expect(codes).toEqual(['890']);
  });

  it('two characters and Enter are no scan, and Enter passes on', () => {
    expect(type(['8', '9', 'Enter'], 20)).toEqual([false, false, false]);
    expect(codes).toEqual([]);
  });

  it('a pause longer than the delay starts a new buffer', () => {
    type(['1', '2'], 20);
    type(['3'], 90);
    type(['4', '5', 'Enter'], 20);
    expect(codes).toEqual(['345']);
  });

  it('no key for longer than the delay plus 120 ms empties the buffer', () => {
    type(['1', '2', '3'], 20);
    // Only the timers move: the Enter's gap on the reader's clock stays within the delay, so the timer alone emptied the buffer.
    vi.advanceTimersByTime(201);
    type(['Enter'], 20);
    expect(codes).toEqual([]);
  });

  it('keys with longer names only count as time', () => {
    type(['A', 'Shift', 'B', 'C', 'Enter'], 20);
    expect(codes).toEqual(['ABC']);
  });
});

describe('scan history', () => {
  const read = (code: string): ScanRead => ({ code, time: '10:00:00 am', length: code.length, product: null });

  it('keeps the five newest reads, newest first', () => {
    let history: ScanRead[] = [];
    for (const code of ['1', '2', '3', '4', '5', '6']) history = addScanRead(history, read(code));
    expect(history.map((r) => r.code)).toEqual(['6', '5', '4', '3', '2']);
  });

  it.each([
    [{ name: 'Parle-G', selling_price: 10, stock: '4' }, { name: 'Parle-G', price: 10, stock: 4 }],
    [{ name: 'Loose Sugar', selling_price: null, stock: 'n/a' }, { name: 'Loose Sugar', price: 0, stock: 0 }],
    [undefined, null],
  ])('a look-up row %j links %j', (row, product) => {
    expect(scannedProduct(row)).toEqual(product);
  });
});
