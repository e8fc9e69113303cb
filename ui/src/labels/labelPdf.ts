// The vector PDF of a label: one page per copy at the dialog's size, drawn in
// millimetres with the standard fonts, the code as vector bars (or the QR
// image), and its file name.

import { jsPDF } from 'jspdf';
import { indianNumber, plainNumber } from './labelFields';
import type { LabelPreviewData } from './labelPrint';
import type { Margins, SetupLabelType } from './printSetup';
import { toWinAnsi } from './winAnsi';

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** What a page of the PDF needs drawn: text in the standard fonts and black rectangles. */
export interface PdfCanvas {
  rect(x: number, y: number, w: number, h: number, style: 'F'): unknown;
  setFillColor(r: number, g: number, b: number): unknown;
}

const BLANK_FILLS = new Set(['#ffffff', 'white', 'none', 'transparent', '#fff']);
const attribute = (tag: string, name: string): string | undefined => new RegExp(`\\s${name}="([^"]*)"`).exec(tag)?.[1];

/** The view width of an SVG text: its view box's third number, else its width, else 100. */
function viewWidth(svg: string): number {
  const root = /<svg\b[^>]*>/.exec(svg)?.[0] ?? '';
  const box = attribute(root, 'viewBox')?.trim().split(/[\s,]+/).map(Number);
  if (box && box.length >= 3 && Number.isFinite(box[2])) return box[2];
  const width = parseFloat(attribute(root, 'width') ?? '');
  return Number.isFinite(width) ? width : 100;
}

/** The placeholder bar widths for a code when no rendering exists; it does not decode. */
export function placeholderWidths(code: string): number[] {
  const widths = [2, 1, 1, 2, 3, 2];
  for (const ch of code || 'QZ-1001') {
    const c = (ch.codePointAt(0) ?? 0) % 10;
    widths.push((c % 3) + 1, ((c + 1) % 2) + 1, ((c + 2) % 3) + 1, ((c + 3) % 2) + 1);
  }
  widths.push(2, 3, 3, 1, 1, 1, 2);
  return widths;
}

/**
 * Draws a barcode SVG as black rectangles filling the box's height, scaled
 * from the SVG's view width; without an SVG, the placeholder pattern.
 */
export function drawVectorBarcode(doc: PdfCanvas, svg: string | null | undefined, box: Box, code: string): void {
  doc.setFillColor(0, 0, 0);
  const rects = svg ? svg.match(/<rect\b[^>]*>/g) ?? [] : [];
  const view = svg ? viewWidth(svg) : 0;
  if (svg && rects.length > 0 && view > 0) {
    for (const rect of rects) {
      const fill = (attribute(rect, 'fill') ?? '').trim().toLowerCase();
      if (BLANK_FILLS.has(fill)) continue;
      const x = parseFloat(attribute(rect, 'x') ?? '0') || 0;
      const w = parseFloat(attribute(rect, 'width') ?? '0') || 0;
      doc.rect(box.x + (x / view) * box.width, box.y, Math.max(0.18, (w / view) * box.width), box.height, 'F');
    }
    return;
  }
  const widths = placeholderWidths(code);
  const unit = box.width / widths.reduce((a, b) => a + b, 0);
  let x = box.x;
  widths.forEach((w, i) => {
    if (i % 2 === 0) doc.rect(x, box.y, w * unit, box.height, 'F');
    x += w * unit;
  });
}

/** "<name>_<W>x<H>mm.pdf" with every character but letters, digits, "_" and "-" as "_". */
export function labelPdfFileName(data: LabelPreviewData, width: number, height: number): string {
  const base = (data.productName || data.tagId || 'Product_Label').replace(/[^A-Za-z0-9_-]/g, '_');
  return `${base}_${plainNumber(width)}x${plainNumber(height)}mm.pdf`;
}

export interface LabelPdfInput {
  width: number;
  height: number;
  margins: Margins;
  copies: number;
  labelType: SetupLabelType;
  data: LabelPreviewData;
  /** The out-of-sight CODE128 rendering of the preview code, as SVG text. */
  barcodeSvg?: string | null;
  /** The 300 px QR image of the preview code, as a PNG data address. */
  qrPng?: string | null;
}

type Rgb = [number, number, number];
const BLACK: Rgb = [0, 0, 0];

/** The writer with every text mapped to what its fonts can draw. */
function pen(doc: jsPDF) {
  return {
    font(family: 'helvetica' | 'courier', style: 'bold' | 'normal', size: number, color: Rgb = BLACK) {
      doc.setFont(family, style);
      doc.setFontSize(size);
      doc.setTextColor(...color);
    },
    text(text: string, x: number, y: number, align: 'left' | 'center' | 'right' = 'left') {
      doc.text(toWinAnsi(text), x, y, { align });
    },
    firstLine(text: string, width: number): string {
      const lines = doc.splitTextToSize(toWinAnsi(text), Math.max(1, width)) as string[];
      return lines[0] ?? '';
    },
    width: (text: string): number => doc.getTextWidth(toWinAnsi(text)),
  };
}

const usesQr = (data: LabelPreviewData, code: string): boolean => data.barcodeFormat === 'QR_CODE' || /[|\n]/.test(code);
const money = (value: number | undefined): string => `Rs. ${indianNumber(value ?? 0)}`;

function drawJewelryPage(doc: jsPDF, input: LabelPdfInput, area: { t: number; l: number; r: number; M: number; K: number }): void {
  const { width: W, data } = input;
  const { t, l, r, M, K } = area;
  const p = pen(doc);
  const Q = Math.min(26, 0.38 * M);
  p.font('helvetica', 'bold', Math.min(7.5, Math.max(4.5, 0.45 * K)));
  p.text((data.brandName || 'TARVENIX').toUpperCase(), l + 1, t + 3.2);
  p.font('helvetica', 'bold', Math.min(6, Math.max(4, 0.36 * K)));
  p.text(p.firstLine(data.productName || 'Specialty Jewelry', Q - 2), l + 1, t + 6);
  p.font('helvetica', 'normal', Math.min(5, Math.max(3.5, 0.3 * K)), [60, 60, 60]);
  p.text((data.material || data.purity || 'Anti-Tarnish • 18K').slice(0, 24), l + 1, t + 8.4);
  const nw = data.netWeightJewelry;
  const specs = data.extraSpecs || (nw !== undefined && nw !== null && String(nw) !== '' ? `NW: ${nw}g` : '');
  if (specs && K >= 11) p.text(specs.slice(0, 24), l + 1, t + 10.6);

  doc.setDrawColor(180, 180, 180);
  doc.setLineDashPattern([0.8, 0.8], 0);
  doc.line(W / 2, t + 1, W / 2, t + K - 1);
  doc.setLineDashPattern([], 0);

  const x = W - r - Q;
  const tag = data.tagId || data.barcode || 'TAG-001';
  p.font('helvetica', 'bold', Math.min(6.5, Math.max(4, 0.38 * K)));
  p.text(tag, x + 1, t + 3.2);
  p.font('helvetica', 'bold', Math.min(5.5, Math.max(3.5, 0.32 * K)));
  p.text(data.purity ? data.purity.split('•')[0].trim() : '18K PVD', W - r - 1, t + 3.2, 'right');
  const h = Math.max(3.2, Math.min(5.5, 0.38 * K));
  if (usesQr(data, tag) && input.qrPng) {
    const side = Math.min(Q - 2, h);
    doc.addImage(input.qrPng, 'PNG', x + 1, t + 4.2, side, side);
  } else {
    drawVectorBarcode(doc, input.barcodeSvg, { x: x + 1, y: t + 4.2, width: Q - 2, height: h }, tag);
  }
  p.font('helvetica', 'bold', Math.min(7.5, Math.max(5, 0.45 * K)));
  p.text(money(data.price), W - r - 1, t + K - 1.2, 'right');
}

function drawLabelPage(doc: jsPDF, input: LabelPdfInput, area: { t: number; l: number; r: number; b: number; M: number; K: number }): void {
  const { width: W, height: H, data } = input;
  const { t, l, r, b, M, K } = area;
  const p = pen(doc);
  const c = l + M / 2;
  let y = t;
  const store = (data.storeName ?? '').trim();
  if (store) {
    const s = Math.min(7.5, Math.max(4.8, 0.16 * K, 0.11 * M));
    p.font('helvetica', 'bold', s, [30, 41, 59]);
    y += 0.35 * s + 1.2;
    p.text(p.firstLine(store.toUpperCase(), M - 2), c, y, 'center');
    y += 1.2;
  } else {
    y += 0.8;
  }
  const n = Math.min(8.2, Math.max(5.2, 0.17 * K, 0.12 * M));
  p.font('helvetica', 'bold', n);
  y += 0.35 * n + 1;
  p.text(p.firstLine(data.productName || 'Basmati Rice Premium (Loose/Bag)', M - 2), c, y, 'center');
  y += 1.2;

  const v = H - b - 1.5;
  const z = Math.min(9, Math.max(6, 0.2 * K, 0.14 * M));
  const price = money(data.price);
  const slate: Rgb = [71, 85, 105];
  if (data.mrp !== undefined && data.mrp > (data.price ?? 0)) {
    const grey: Rgb = [100, 116, 139];
    const mrp = `MRP: ${money(data.mrp)}`;
    p.font('helvetica', 'normal', Math.min(6.5, 0.75 * z), grey);
    p.text(mrp, l + 1.5, v);
    doc.setDrawColor(...grey);
    doc.setLineWidth(0.2);
    doc.line(l + 1.5, v - 0.7, l + 1.5 + p.width(mrp), v - 0.7);
    if (data.netWeight) {
      p.font('helvetica', 'bold', Math.min(6, 0.7 * z), slate);
      p.text(`Wt: ${data.netWeight}`, c, v, 'center');
    }
    p.font('helvetica', 'bold', z);
    p.text(price, W - r - 1.5, v, 'right');
  } else if (data.netWeight) {
    p.font('helvetica', 'bold', Math.min(6.5, 0.75 * z), slate);
    p.text(`Wt: ${data.netWeight}`, l + 1.5, v);
    p.font('helvetica', 'bold', z);
    p.text(price, W - r - 1.5, v, 'right');
  } else {
    p.font('helvetica', 'bold', z);
    p.text(price, c, v, 'center');
  }

  const k = Math.min(5.5, Math.max(4, 0.085 * M));
  const code = data.barcode || 'QZ-1001-9876';
  p.font('courier', 'bold', k, [51, 65, 85]);
  const codeY = v - 0.35 * z - 1.8;
  p.text(code, c, codeY, 'center');

  const top = y + 0.6;
  const boxHeight = Math.max(4, codeY - 0.35 * k - 1.2 - top);
  const w = Math.min(M - 4, Math.max(16, 0.8 * M));
  const left = l + (M - w) / 2;
  if (usesQr(data, code) && input.qrPng) {
    const side = Math.min(w, boxHeight);
    doc.addImage(input.qrPng, 'PNG', left + (w - side) / 2, top, side, side);
  } else {
    drawVectorBarcode(doc, input.barcodeSvg, { x: left, y: top, width: w, height: boxHeight }, code);
  }
}

/** The label's PDF: max(1, copies) pages of W × H mm, each drawn the same way. */
export function buildLabelPdf(input: LabelPdfInput): jsPDF {
  const { width: W, height: H } = input;
  const orientation = W >= H ? 'landscape' : 'portrait';
  const doc = new jsPDF({ unit: 'mm', format: [W, H], orientation, compress: true });
  const t = Math.max(0, input.margins.top);
  const b = Math.max(0, input.margins.bottom);
  const l = Math.max(0, input.margins.left);
  const r = Math.max(0, input.margins.right);
  const area = { t, b, l, r, M: Math.max(5, W - l - r), K: Math.max(5, H - t - b) };
  const pages = Math.max(1, Math.trunc(input.copies) || 1);
  for (let page = 0; page < pages; page += 1) {
    if (page > 0) doc.addPage([W, H], orientation);
    if (input.labelType === 'jewelry') drawJewelryPage(doc, input, area);
    else drawLabelPage(doc, input, area);
  }
  return doc;
}
