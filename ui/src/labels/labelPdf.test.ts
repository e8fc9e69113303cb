import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { buildLabelPdf, drawVectorBarcode, labelPdfFileName, placeholderWidths, type LabelPdfInput } from './labelPdf';
import { toWinAnsi } from './winAnsi';

describe('toWinAnsi', () => {
  it.each([
    ['₹110', 'Rs.110'],
    ['MRP ₹ 1,499', 'MRP Rs. 1,499'],
    ['Anti-Tarnish • 18K – “Gold” €5 é', 'Anti-Tarnish • 18K – “Gold” €5 é'],
    ['नमस्ते Rice', '?????? Rice'],
    ['Tea 🍵 1kg', 'Tea ? 1kg'],
  ])('%j draws as %j', (text, drawn) => expect(toWinAnsi(text)).toBe(drawn));
});

describe('drawVectorBarcode', () => {
  const record = () => {
    const rects: number[][] = [];
    return { rects, canvas: { setFillColor: () => undefined, rect: (x: number, y: number, w: number, h: number) => rects.push([x, y, w, h].map((n) => Math.round(n * 1000) / 1000)) } };
  };

  it('scales the bars of the SVG into the box and skips the background', () => {
    const svg =
      '<svg width="40px" height="30px" viewBox="0 0 20 30"><rect x="0" y="0" width="20" height="30" fill="#ffffff"></rect>' +
      '<g fill="#000000"><rect x="2" y="0" width="2" height="30"></rect><rect x="10" y="0" width="0.1" height="30" fill="black"></rect><rect x="12" width="4" fill="none"></rect></g></svg>';
    const { rects, canvas } = record();
    drawVectorBarcode(canvas, svg, { x: 5, y: 1, width: 40, height: 10 }, 'X');
    expect(rects).toEqual([
      [9, 1, 4, 10],
      [25, 1, 0.2, 10],
    ]);
  });

  it('takes the width attribute without a view box, and the placeholder without an SVG', () => {
    const { rects, canvas } = record();
    drawVectorBarcode(canvas, '<svg width="10"><rect x="5" width="1"/></svg>', { x: 0, y: 0, width: 20, height: 5 }, 'X');
    expect(rects).toEqual([[10, 0, 2, 5]]);

    const empty = record();
    drawVectorBarcode(empty.canvas, null, { x: 0, y: 0, width: 30, height: 5 }, '');
    const widths = placeholderWidths('');
    expect(widths).toHaveLength(6 + 7 * 4 + 7);
    expect(empty.rects).toHaveLength(Math.ceil(widths.length / 2));
    const last = empty.rects[empty.rects.length - 1];
    expect(last[0] + last[2]).toBeCloseTo(30, 3);
  });
});

describe('labelPdfFileName', () => {
  it.each([
    [{ productName: 'Basmati Rice 1kg' }, 50, 25, 'Basmati_Rice_1kg_50x25mm.pdf'],
    [{ productName: 'Basmati Rice 1kg' }, 50.5, 25, 'Basmati_Rice_1kg_50.5x25mm.pdf'],
    [{ tagId: 'SGG-26/4821' }, 84, 12, 'SGG-26_4821_84x12mm.pdf'],
    [{}, 40, 20, 'Product_Label_40x20mm.pdf'],
  ])('%j at %s × %s', (data, w, h, name) => expect(labelPdfFileName(data, w, h)).toBe(name));
});

describe('buildLabelPdf', () => {
  const dir = mkdtempSync(join(tmpdir(), 'label-pdf-'));
  afterAll(() => rmSync(dir, { recursive: true, force: true }));
  let n = 0;
  function written(input: Partial<LabelPdfInput>) {
    const doc = buildLabelPdf({ width: 50, height: 25, margins: { top: 0, right: 0, bottom: 0, left: 0 }, copies: 1, labelType: 'retail', data: {}, ...input });
    const file = join(dir, `label-${(n += 1)}.pdf`);
    writeFileSync(file, Buffer.from(doc.output('arraybuffer')));
    const info = execFileSync('pdfinfo', [file], { encoding: 'utf8' });
    const text = execFileSync('pdftotext', ['-raw', file, '-'], { encoding: 'utf8' });
    return { pages: Number(/Pages:\s+(\d+)/.exec(info)![1]), size: /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(info)!.slice(1).map((v) => Number(v).toFixed(1)).join(' x '), text };
  }

  it('writes one page per copy at the label size, with its price', () => {
    const pdf = written({ copies: 3, data: { productName: 'Basmati Rice 1kg', price: 110, mrp: 120, barcode: 'SGG-42', storeName: 'Shree Store' } });
    expect(pdf.pages).toBe(3);
    expect(pdf.size).toBe('141.7 x 70.9');
    expect(pdf.text).toContain('Rs. 110');
    expect(pdf.text).toContain('MRP: Rs. 120');
    expect(pdf.text).toContain('SHREE STORE');
  });

  it('writes the M.R.P. in the same grouping as the price beside it', () => {
    const pdf = written({ width: 75, height: 50, data: { productName: 'Kashmiri Saffron 5g', price: 1499, mrp: 1899 } });
    expect(pdf.text).toContain('Rs. 1,499');
    expect(pdf.text).toContain('MRP: Rs. 1,899');
  });

  it('keeps the sides of a tall label and draws an A4 sheet portrait', () => {
    expect(written({ width: 25, height: 50 }).size).toBe('70.9 x 141.7');
    expect(written({ width: 210, height: 297, labelType: 'a4' }).size).toBe('595.3 x 841.9');
  });

  it('writes a name in another script readable, with the rest of its line intact', () => {
    const pdf = written({ width: 75, height: 50, data: { productName: 'चावल Rice ₹ Pack', price: 1499 } });
    expect(pdf.text).toContain('???? Rice Rs. Pack');
    expect(pdf.text).toContain('Rs. 1,499');
  });

  it('leaves the specs line out of a jewellery tag too short for it', () => {
    const tag = { labelType: 'jewelry' as const, width: 84, height: 12, data: { brandName: 'Aurelia', extraSpecs: 'Waterproof', tagId: 'AUR-264821', price: 1499 } };
    const tall = written({ ...tag });
    expect(tall.text).toContain('Waterproof');
    expect(tall.text).toContain('AUR-264821');
    expect(tall.text).toContain('Rs. 1,499');
    const short = written({ ...tag, margins: { top: 2, right: 0, bottom: 0, left: 0 } });
    expect(short.text).not.toContain('Waterproof');
    expect(short.text).toContain('AURELIA');
  });
});
