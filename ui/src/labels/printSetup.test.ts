import { describe, expect, it } from 'vitest';
import { applyOrientation, marginText, openingState, parseSavedPresets, previewBox, readPageSize, typedCopies, typedSize } from './printSetup';

describe('readPageSize', () => {
  it.each([
    ['A4', 210, 297],
    ['84mm 12mm', 84, 12],
    ['52x29', 52, 29],
    ['50.5mm, 25mm', 50.5, 25],
    ['abc', 50, 25],
    [undefined, 50, 25],
    ['0mm 25mm', 50, 25],
    ['75mm -3mm', 75, 25],
  ])('%j reads as %s × %s', (size, width, height) => expect(readPageSize(size)).toEqual({ width, height }));
});

describe('opening the dialog', () => {
  it.each([
    ['50mm 25mm', 't_50x25', 'landscape'],
    ['A4', 'a4_full', 'portrait'],
    ['84mm 12mm', 'j_84x12', 'landscape'],
    ['40mm 20mm', 't_40x20', 'landscape'],
    ['52mm 29mm', 'custom', 'landscape'],
  ])('%s selects %s, %s', (size, presetId, orientation) => expect(openingState(size, 1).size).toMatchObject({ presetId, orientation }));

  it('keeps the size without a page size and takes at least one copy', () => {
    expect(openingState(undefined, 0)).toEqual({ size: null, copies: 1 });
    expect(openingState('A4', 65).copies).toBe(65);
  });
});

describe('orientation', () => {
  it.each([
    [25, 50, 'landscape', { width: 50, height: 25, presetId: 'custom' }],
    [50, 25, 'landscape', { width: 50, height: 25, presetId: 't_50x25' }],
    [50, 25, 'portrait', { width: 25, height: 50, presetId: 'custom' }],
    [25, 50, 'portrait', { width: 25, height: 50, presetId: 't_50x25' }],
  ] as const)('%s × %s to %s', (w, h, o, expected) => expect(applyOrientation(w, h, o, 't_50x25')).toMatchObject(expected));
});

describe('hand-over texts and typed values', () => {
  it('writes the margins top, right, bottom, left', () => {
    expect(marginText({ top: 1, bottom: 2, left: 3, right: 4 })).toBe('1mm 4mm 2mm 3mm');
    expect(marginText({ top: 0.5, bottom: 0, left: 0, right: 0 })).toBe('0.5mm 0mm 0mm 0mm');
  });

  it.each([
    ['abc', 50, 50],
    ['0', 25, 25],
    ['400', 25, 400],
    ['12.5', 50, 12.5],
  ])('size %j (fallback %s) is %s', (text, fallback, value) => expect(typedSize(text, fallback)).toBe(value));

  it.each([['x', 1], ['0', 1], ['7.9', 7], ['12000', 9999]])('copies %j are %s', (text, n) => expect(typedCopies(text)).toBe(n));

  it('scales the preview box within its bounds', () => {
    expect(previewBox(50, 25)).toEqual({ width: 320, height: 160 });
    expect(previewBox(84, 12)).toEqual({ width: 320, height: 90 });
    expect(previewBox(210, 297)).toEqual({ width: 180, height: 200 });
  });
});

describe('parseSavedPresets', () => {
  it('keeps whole rows and drops damaged ones', () => {
    const stored = JSON.stringify([
      { id: 'custom_1', name: 'Roll', width: 50, height: 25, marginTop: 1, marginBottom: 0, marginLeft: 0, marginRight: 0, orientation: 'landscape' },
      null,
      'text',
      { name: '  ', width: 50, height: 25 },
      { name: 'No height', width: 50 },
      { name: 'Text sizes', width: '50', height: '25' },
      { id: 'custom_2', name: 'Bare', width: 40, height: 20 },
    ]);
    expect(parseSavedPresets(stored)).toEqual([
      { id: 'custom_1', name: 'Roll', width: 50, height: 25, marginTop: 1, marginBottom: 0, marginLeft: 0, marginRight: 0, orientation: 'landscape' },
      { id: 'custom_2', name: 'Bare', width: 40, height: 20, marginTop: 0, marginBottom: 0, marginLeft: 0, marginRight: 0 },
    ]);
  });

  it.each([undefined, '', '{"a":1}', 'not json', '42'])('ignores %j', (value) => expect(parseSavedPresets(value)).toBeNull());
});
