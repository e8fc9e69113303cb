// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { barcodeSvg, moduleWidthFor, PLAIN_BARCODE, qrSvg } from './codeImages';

// jsdom has no canvas; the renderer measures its human-readable text with one.
HTMLCanvasElement.prototype.getContext = (() => ({ font: '', measureText: (t: string) => ({ width: t.length * 6 }) })) as never;

describe('code images', () => {
  it('draws barcodes with attributes only, so the page policy keeps them', () => {
    const svg = barcodeSvg('SGG-42', 'CODE128', { width: 2, height: 40, margin: 10, fontSize: 11 });
    expect(svg).toMatch(/^<svg/);
    expect(svg).toContain('<rect');
    expect(svg).toContain('SGG-42');
    expect(svg).not.toMatch(/style=/);
  });

  it.each([
    ['EAN13', '590123412345', true],
    ['EAN13', '5901234123457', true],
    ['EAN13', '5901234123458', false],
    ['EAN13', 'ABC', false],
    ['UPC', '03600029145', true],
    ['UPC', '1234', false],
    ['CODE128', '', false],
  ] as const)('%s of %j is drawn: %s', (format, code, drawn) => expect(barcodeSvg(code, format, PLAIN_BARCODE) !== '').toBe(drawn));

  it('draws QR codes as SVG of the side asked for, nothing for an empty text', async () => {
    const svg = await qrSvg('SKU: SGG-42', 90);
    expect(svg).toContain('width="90"');
    expect(svg).not.toMatch(/style=/);
    expect(await qrSvg('', 90)).toBe('');
  });

  it.each([['SHORTCODE', 2], ['ABCDEFGHIJKL', 1.5], ['ABCDEFGHIJKLMNOPQ', 1]])('module width of %s is %s', (code, w) => expect(moduleWidthFor(code)).toBe(w));
});
