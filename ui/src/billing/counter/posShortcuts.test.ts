import { describe, expect, it } from 'vitest';
import { commandForKey, DEFAULT_SHORTCUTS, nextPaymentMode, readShortcuts, type KeyPress } from './posShortcuts';

const press = (key: string, extra: Partial<KeyPress & { code: string }> = {}) => ({
  key,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  inField: false,
  ...extra,
});

describe('commandForKey', () => {
  it.each([
    [press('F12'), { kind: 'shortcut', action: 'saveAndPrint' }],
    [press('F5', { inField: true }), { kind: 'shortcut', action: 'saveOnly' }],
    [press('f9'), { kind: 'shortcut', action: 'recallBill' }],
    [press('p', { ctrlKey: true, inField: true }), { kind: 'shortcut', action: 'saveAndPrint' }],
    [press('S', { metaKey: true }), { kind: 'shortcut', action: 'saveOnly' }],
    [press('f', { ctrlKey: true }), { kind: 'shortcut', action: 'focusSearch' }],
    [press('d', { ctrlKey: true }), { kind: 'shortcut', action: 'focusDiscount' }],
    [press('c', { ctrlKey: true, inField: true }), null], // copy stays the field's
    [press('3', { altKey: true }), { kind: 'payment', mode: 'Card' }],
    [press('£', { altKey: true, code: 'Digit4' }), { kind: 'payment', mode: 'Credit' }],
    [press('5', { altKey: true }), null],
    [press('Escape', { inField: true }), { kind: 'escape' }],
    [press('+'), { kind: 'quantity', change: 'raise' }],
    [press('-'), { kind: 'quantity', change: 'lower' }],
    [press('Delete'), { kind: 'quantity', change: 'remove' }],
    [press('-', { inField: true }), null],
    [press('Delete', { inField: true }), null],
    [press('a'), null],
  ])('%j → %j', (p, expected) => {
    expect(commandForKey(p, DEFAULT_SHORTCUTS)).toEqual(expected);
  });

  it('follows a re-mapped key and frees the old one', () => {
    const keys = readShortcuts(new Map([['shortcut_saveOnly', 'f10']]));
    expect(commandForKey(press('F10'), keys)).toEqual({ kind: 'shortcut', action: 'saveOnly' });
    expect(commandForKey(press('F5'), keys)).toBeNull();
  });
});

describe('readShortcuts', () => {
  it('takes function keys only; empty, missing or other values keep the default', () => {
    const keys = readShortcuts(
      new Map([
        ['shortcut_newBill', ' F1 '],
        ['shortcut_holdBill', ''],
        ['shortcut_recallBill', 'S'],
        ['shortcut_focusSearch', 'F13'],
      ]),
    );
    expect(keys).toEqual({ ...DEFAULT_SHORTCUTS, newBill: 'F1' });
  });
});

it('cycles the payment modes', () => {
  expect(['Cash', 'UPI', 'Card', 'Credit'].map((m) => nextPaymentMode(m as 'Cash'))).toEqual(['UPI', 'Card', 'Credit', 'Cash']);
});
