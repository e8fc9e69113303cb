// A stored document as a PDF that looks like its thermal receipt: one page as
// wide as the receipt paper and as long as the receipt. The receipt HTML is
// rendered off screen and captured as an image; when the capture fails or
// comes out blank, the same receipt is drawn as text and lines with the
// writer's standard Helvetica fonts.

import { formatDate } from '../../shell/dates';
import { numberToIndianWords } from '../../shell/indianWords';
import { roundTo, safeNumber } from '../../shell/money';
import { pageStyleNonce } from '../../shell/thermalPrint';
import { buildThermalReceiptHtml, formatTotalQuantity, receiptFigures, receiptKind, signedAmount, STANDARD_TERMS, type ReceiptSettings } from '../documents/receipt';
import { isWalkInDocument, storedReceiptOptions, type InvoiceItem, type RegisterRow, type ShopProfile } from './invoiceRows';

// ---- Page and file ----------------------------------------------------------------------

/** The page width in mm: the first run of digits of the width setting, 80 without one. */
export function pdfPageWidth(printerWidth: string): number {
  const digits = /\d+/.exec(printerWidth)?.[0];
  const width = digits === undefined ? 0 : Number.parseInt(digits, 10);
  return width > 0 ? width : 80;
}

/** The document number made safe as a file name, "Invoice_" in front unless it starts with "INV". */
export function pdfFileName(doc: { invoice_number?: unknown; id?: unknown }): string {
  const number = String(doc.invoice_number ?? '').trim() || `INV-${String(doc.id ?? '')}`;
  const safe = number.replace(/[/\\?%*:|"<>]/g, '_').trim();
  return /^inv/i.test(safe) ? `${safe}.pdf` : `Invoice_${safe}.pdf`;
}

/** The capture scale: 2.5 for short receipts, falling with length, never below 1.25. */
export function captureScale(heightPx: number): number {
  return Math.min(2.5, Math.max(1.25, Math.floor((10000 / Math.max(400, heightPx + 40)) * 10) / 10));
}

/** The image height in mm at page width `widthMm`, and the page height that holds it. */
export function rasterPageSize(bitmapWidth: number, bitmapHeight: number, widthMm: number): { imageHeight: number; pageHeight: number } {
  const imageHeight = Math.round((bitmapHeight / bitmapWidth) * widthMm * 100) / 100;
  return { imageHeight, pageHeight: Math.ceil((imageHeight + 2) * 10) / 10 };
}

// ---- The writer ---------------------------------------------------------------------------

/** What the export needs of a PDF writer (jsPDF's own method names). */
export interface PdfWriter {
  setFont(family: string, style: 'normal' | 'bold'): unknown;
  setFontSize(points: number): unknown;
  text(text: string | string[], x: number, y: number, options?: { align?: 'left' | 'center' | 'right' }): unknown;
  splitTextToSize(text: string, widthMm: number): string[];
  setDrawColor(r: number, g: number, b: number): unknown;
  setLineWidth(widthMm: number): unknown;
  setLineDashPattern(pattern: number[], phase: number): unknown;
  line(x1: number, y1: number, x2: number, y2: number): unknown;
  addImage(data: string, format: string, x: number, y: number, w: number, h: number, alias?: string, compression?: string): unknown;
  output(type: 'blob'): Blob;
}

export type WriterFactory = (widthMm: number, heightMm: number) => PdfWriter | Promise<PdfWriter>;

/**
 * A one-page compressed document of that size. The writer swaps the sides of
 * a "portrait" page that is wider than long, so the orientation follows the
 * page's real sides, or short receipts would come out rotated.
 */
export const jsPdfWriter: WriterFactory = async (widthMm, heightMm) => {
  const { jsPDF } = await import('jspdf');
  return new jsPDF({ orientation: widthMm > heightMm ? 'landscape' : 'portrait', unit: 'mm', format: [widthMm, heightMm], compress: true });
};

// The standard fonts cover WinAnsi only: Latin-1 and these.
const WIN_ANSI_EXTRA = new Set('€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ');

/** Text the standard fonts can draw: the rupee sign as "Rs.", accents dropped, anything else "?". */
export function winAnsiText(value: unknown): string {
  return String(value ?? '')
    .replace(/₹\s?/g, 'Rs. ')
    .normalize('NFKD')
    .replace(/\p{M}/gu, '')
    .replace(/[\t\r\n]/g, ' ')
    .replace(/[^\x20-\x7e\xa0-\xff]/g, (ch) => (WIN_ANSI_EXTRA.has(ch) ? ch : '?'));
}

// ---- Vector engine ----------------------------------------------------------------------------

export interface PdfSource {
  doc: RegisterRow;
  items: readonly InvoiceItem[];
  shop: ShopProfile;
  settings: ReceiptSettings;
}

const INR = new Intl.NumberFormat('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
const rs = (amount: number): string => `Rs. ${INR.format(safeNumber(amount))}`;
const fixed2 = (amount: number): string => INR.format(safeNumber(amount));

type Align = 'left' | 'center' | 'right';
type ReceiptOptions = ReturnType<typeof storedReceiptOptions>;
type Figures = ReturnType<typeof receiptFigures>;

/** The pen over the receipt: the page's margins, the line it is on, and the receipt's ways of writing. */
class ReceiptPen {
  readonly pdf: PdfWriter;
  readonly narrow: boolean;
  // Margin, column width, centre and right edge, and the line's baseline, in mm.
  readonly m: number;
  readonly c: number;
  readonly cx: number;
  readonly r: number;
  y: number;

  constructor(pdf: PdfWriter, printerWidth: string) {
    const w = pdfPageWidth(printerWidth);
    this.pdf = pdf;
    this.narrow = printerWidth === '58mm';
    this.m = this.narrow ? 2 : 3;
    this.c = w - 2 * this.m;
    this.cx = w / 2;
    this.r = w - this.m;
    this.y = this.m + 3;
  }

  font(style: 'normal' | 'bold', narrowPt: number, normalPt: number): void {
    this.pdf.setFont('helvetica', style);
    this.pdf.setFontSize(this.narrow ? narrowPt : normalPt);
  }

  put(t: string, x: number, align: Align = 'left'): void {
    this.pdf.text(winAnsiText(t), x, this.y, { align });
  }

  lines(t: string, width: number): string[] {
    return this.pdf.splitTextToSize(winAnsiText(t), width);
  }

  /** Lines already fitted to the column, centred, `step` mm apart. */
  centred(lines: readonly string[], step: number): void {
    for (const line of lines) {
      this.pdf.text(line, this.cx, this.y, { align: 'center' });
      this.y += step;
    }
  }

  rule(): void {
    this.pdf.setDrawColor(0, 0, 0);
    this.pdf.setLineWidth(0.2);
    this.pdf.setLineDashPattern([1, 1], 0);
    this.pdf.line(this.m, this.y, this.r, this.y);
    this.pdf.setLineDashPattern([], 0);
  }

  pair(left: string, right: string, advance: number): void {
    this.put(left, this.m);
    this.put(right, this.r, 'right');
    this.y += advance;
  }

  /** One left-aligned line, 3.2 mm deep. */
  detail(t: string): void {
    this.put(t, this.m);
    this.y += 3.2;
  }
}

function drawShopHeader(pen: ReceiptPen, doc: RegisterRow, shop: ShopProfile): void {
  pen.font('bold', 9.5, 12);
  pen.put((shop.businessName.trim() || 'My Store').toUpperCase(), pen.cx, 'center');
  pen.y += 4;
  pen.font('normal', 6.5, 7.5);
  if (shop.address.trim()) pen.centred(pen.lines(shop.address.trim(), pen.c), 3);
  if (shop.phone.trim()) {
    pen.put(`Ph: ${shop.phone.trim()}`, pen.cx, 'center');
    pen.y += 3.2;
  }
  if (shop.gstin.trim()) {
    pen.put(`GSTIN: ${shop.gstin.trim()}`, pen.cx, 'center');
    pen.y += 3.2;
  }
  pen.y += 1;
  pen.font('bold', 8.5, 9.5);
  pen.put(receiptKind(doc.type).title, pen.cx, 'center');
  pen.y += 3.5;
  pen.rule();
  pen.y += 3.5;
}

function drawDetails(pen: ReceiptPen, doc: RegisterRow, options: ReceiptOptions): void {
  const walkIn = isWalkInDocument(doc);
  pen.font('normal', 6.5, 7.5);
  const created = doc.created_at ? new Date(doc.created_at) : null;
  const valid = created !== null && !Number.isNaN(created.getTime());
  const when = valid ? `${formatDate(created)} ${created.toLocaleTimeString('en-IN', { hour: '2-digit', minute: '2-digit' })}` : '—';
  pen.pair(`Inv No: ${doc.invoice_number}`, when, 3.2);
  const status = doc.status || 'Paid';
  const mode = doc.payment_method ? `Mode: ${doc.payment_method} (${status})` : status;
  pen.pair(`Bill To: ${walkIn ? 'Walk-in' : doc.customer_name}`, mode, 3.2);
  if (!walkIn && doc.customer_phone.trim()) pen.detail(`Ph: ${doc.customer_phone.trim()}`);
  const place = options.placeOfSupplyLabel ?? '';
  if ((!walkIn || options.isInterState) && place) pen.detail(`Place of Supply: ${place}`);
  if (!walkIn && doc.customer_gstin.trim()) pen.detail(`GSTIN: ${doc.customer_gstin.trim()}`);
  pen.rule();
  pen.y += 3.2;
}

/** The item table's columns: where each starts, in mm. */
function itemColumns(pen: ReceiptPen) {
  return { name: pen.m + 0.1 * pen.c, qty: pen.m + 0.49 * pen.c, mrp: pen.m + 0.69 * pen.c, rate: pen.m + 0.85 * pen.c };
}

function drawItemHeading(pen: ReceiptPen): void {
  const x = itemColumns(pen);
  pen.font('bold', 5.5, 7);
  pen.put('S.No', pen.m);
  pen.put('Description', x.name);
  pen.put('Qty', x.qty, 'center');
  pen.put('MRP', x.mrp, 'right');
  pen.put('Our Rate', x.rate, 'right');
  pen.put('Amt', pen.r, 'right');
  pen.y += 1.5;
  pen.rule();
  pen.y += 3.8;
}

function drawItemRow(pen: ReceiptPen, item: InvoiceItem, index: number, isGst: boolean): void {
  const x = itemColumns(pen);
  const { pdf } = pen;
  const amount = Math.round(item.price * item.quantity * 100) / 100;
  const quantity = Number.isInteger(item.quantity) ? String(item.quantity) : item.quantity.toFixed(2);
  const nameLines = pen.lines(item.name.toUpperCase(), Math.max(12, x.qty - x.name - 2));
  pdf.setFont('helvetica', 'bold');
  pen.put(String(index + 1), pen.m);
  pdf.text(nameLines[0] ?? '', x.name, pen.y);
  pdf.setFont('helvetica', 'normal');
  pen.put(quantity, x.qty, 'center');
  pen.put(fixed2(item.mrp || item.price), x.mrp, 'right');
  pen.put(fixed2(item.price), x.rate, 'right');
  pdf.setFont('helvetica', 'bold');
  pen.put(fixed2(amount), pen.r, 'right');
  pen.y += 3;
  for (const more of nameLines.slice(1)) {
    pdf.text(more, x.name, pen.y);
    pen.y += 2.8;
  }
  const notes = [
    item.hsn.trim() ? `HSN: ${item.hsn.trim()}` : '',
    isGst && item.tax_rate > 0 ? `GST ${item.tax_rate}%` : '',
    item.discount > 0 ? `Disc: -Rs.${fixed2(item.discount)}` : '',
  ].filter(Boolean);
  if (notes.length > 0) {
    pen.font('normal', 5, 5.5);
    pen.put(notes.join(' • '), x.name);
    pen.y += 2.5;
    pen.font('normal', 5.8, 7);
  }
}

function drawItems(pen: ReceiptPen, items: readonly InvoiceItem[], isGst: boolean): void {
  drawItemHeading(pen);
  pen.font('normal', 5.8, 7);
  items.forEach((item, i) => drawItemRow(pen, item, i, isGst));
}

function drawTaxLines(pen: ReceiptPen, options: ReceiptOptions, f: Figures): void {
  pen.pair('Taxable Amount', rs(options.taxableAmount), 3);
  if (options.isInterState) pen.pair('Integrated GST (IGST)', rs(f.split.igst), 3);
  else {
    pen.pair('Central GST (CGST)', rs(f.split.cgst), 3);
    pen.pair('State GST (SGST)', rs(f.split.sgst), 3);
  }
  pen.pdf.setFont('helvetica', 'bold');
  const totalTax = options.isInterState ? f.split.igst : roundTo(f.split.cgst + f.split.sgst);
  pen.pair(`Total Tax (${options.isInterState ? 'IGST' : 'CGST+SGST'})`, rs(totalTax), 3);
}

function drawCountsAndTotals(pen: ReceiptPen, itemCount: number, options: ReceiptOptions, f: Figures, isGst: boolean): void {
  pen.rule();
  pen.y += 3;
  pen.font('normal', 6.5, 7.5);
  pen.pair('Serial Item:', String(itemCount), 3);
  pen.pair('Total Qty :', formatTotalQuantity(f.totalQuantity), 3);
  pen.rule();
  pen.y += 3;
  pen.pair('Subtotal', rs(options.grossSubtotal), 3);
  if (options.totalDiscount > 0) pen.pair('Discount', `-${rs(options.totalDiscount)}`, 3);
  if (isGst) drawTaxLines(pen, options, f);
  pen.pdf.setFont('helvetica', 'bold');
  pen.pair('Net Bill Value', rs(f.netBillValue), 3);
  pen.pdf.setFont('helvetica', 'normal');
  if (f.showRoundOff) pen.pair('Round Off', signedAmount(f.roundOff, 'Rs. '), 3);
}

function drawGrandTotal(pen: ReceiptPen, options: ReceiptOptions, f: Figures): void {
  pen.y += 0.5;
  pen.rule();
  pen.y += 4;
  pen.font('bold', 11, 14);
  pen.put(rs(options.grandTotal), pen.cx, 'center');
  pen.y += 4;
  pen.font('normal', 6.5, 7.5);
  pen.centred(pen.lines(`Rs. ${numberToIndianWords(roundTo(options.grandTotal, 0))}`, pen.c), 2.8);
  if (f.mrpTotal > options.grandTotal) {
    pen.rule();
    pen.y += 4;
    pen.font('bold', 6.8, 8);
    pen.put(`YOU HAVE SAVED ${rs(f.savings)} ON MRP`, pen.cx, 'center');
    pen.y += 2.5;
  }
  pen.rule();
  pen.y += 3.5;
}

function drawTermsAndFooter(pen: ReceiptPen, settings: ReceiptSettings, options: ReceiptOptions): void {
  const { pdf } = pen;
  pdf.setFontSize(pen.narrow ? 5.5 : 6.5);
  if (settings.showCustomTerms && settings.termsText.trim()) {
    pdf.setFont('helvetica', 'bold');
    for (const termLine of settings.termsText.split(/\r?\n/).map((t) => t.trim()).filter(Boolean)) {
      pen.centred(pen.lines(termLine.toUpperCase(), pen.c), 2.6);
    }
  }
  pdf.setFont('helvetica', 'normal');
  if (settings.showStandardTerms) {
    for (const term of STANDARD_TERMS) {
      pen.put(term, pen.cx, 'center');
      pen.y += 2.8;
    }
  }
  pdf.setFont('helvetica', 'bold');
  pen.put(options.business.invoiceFooter ?? '', pen.cx, 'center');
  pen.y += 3.5;
  pen.rule();
  pen.y += 4;
}

function drawSignature(pen: ReceiptPen, doc: RegisterRow, shop: ShopProfile): void {
  pen.font('bold', 6, 7);
  pen.pair('E & O E', `For ${shop.businessName.trim() || 'Store'}`, 6);
  pen.put('Authorized Signatory', pen.r, 'right');
  pen.y += 3;
  pen.font('normal', 5.2, 6);
  pen.put(`Billed By: ${doc.created_by || 'Admin'}`, pen.cx, 'center');
}

/** Draws the receipt from the top, one section after another; answers the height reached, in mm. */
export function drawVectorReceipt(pdf: PdfWriter, { doc, items, shop, settings }: PdfSource): number {
  const pen = new ReceiptPen(pdf, settings.printerWidth);
  const options = storedReceiptOptions(doc, items, shop, settings);
  const figures = receiptFigures(options);
  const isGst = doc.type === 'GST';
  drawShopHeader(pen, doc, shop);
  drawDetails(pen, doc, options);
  drawItems(pen, items, isGst);
  drawCountsAndTotals(pen, items.length, options, figures, isGst);
  drawGrandTotal(pen, options, figures);
  drawTermsAndFooter(pen, settings, options);
  drawSignature(pen, doc, shop);
  return pen.y;
}

/** The vector PDF: drawn once on a long page to learn its height, then on a page of that height. */
export async function vectorReceiptPdf(source: PdfSource, makeWriter: WriterFactory = jsPdfWriter): Promise<Blob> {
  const w = pdfPageWidth(source.settings.printerWidth);
  const height = drawVectorReceipt(await makeWriter(w, 1500), source);
  const pdf = await makeWriter(w, Math.max(55, Math.ceil(height + 8)));
  drawVectorReceipt(pdf, source);
  return pdf.output('blob');
}

// ---- Raster capture ---------------------------------------------------------------------------

/** A bitmap without a readable drawing or without a single inked pixel among every eighth. */
export function isBlankBitmap(canvas: HTMLCanvasElement): boolean {
  const { width, height } = canvas;
  if (!width || !height) return true;
  const context = canvas.getContext('2d');
  if (!context) return true;
  let data: Uint8ClampedArray;
  try {
    data = context.getImageData(0, 0, width, height).data;
  } catch {
    return false; // unreadable pixels are not evidence of a blank capture
  }
  let ink = 0;
  for (let offset = 0; offset < data.length && ink < 26; offset += 8 * 4) {
    const [r, g, b, a] = [data[offset], data[offset + 1], data[offset + 2], data[offset + 3]];
    if (a > 50 && (r < 180 || g < 180 || b < 180)) ink++;
  }
  return ink === 0;
}

export const CAPTURE_ROLL_ID = 'qz-pdf-export-roll';
export const CAPTURE_STAGE_ID = 'qz-pdf-export-stage';

/** The paper class of a width setting, only for the exact texts "58mm" and "110mm". */
const paperClass = (printerWidth: string): string | null =>
  printerWidth === '58mm' || printerWidth === '110mm' ? `print-${printerWidth}` : null;

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

function settleImages(root: HTMLElement): Promise<unknown> {
  return Promise.all(
    [...root.querySelectorAll('img')]
      .filter((img) => !img.complete)
      .map((img) => Promise.race([new Promise((done) => ((img.onload = done), (img.onerror = done))), wait(400)])),
  );
}

function captureContainer(html: string, widthMm: number, paper: string | null): { roll: HTMLDivElement; stage: HTMLDivElement } {
  const roll = document.createElement('div');
  roll.id = CAPTURE_ROLL_ID;
  Object.assign(roll.style, {
    position: 'fixed', top: '0', left: '0',
    width: `${widthMm}mm`, minWidth: `${widthMm}mm`, maxWidth: `${widthMm}mm`,
    height: 'auto', maxHeight: 'none', overflow: 'visible',
    background: '#ffffff', color: '#000000',
    padding: '0 0 8px 0', margin: '0', boxSizing: 'border-box',
    zIndex: '99999', opacity: '0.01', pointerEvents: 'none',
  } satisfies Partial<CSSStyleDeclaration>);
  const stage = document.createElement('div');
  stage.id = CAPTURE_STAGE_ID;
  stage.className = paper ? `print-area ${paper}` : 'print-area';
  Object.assign(stage.style, { margin: '0 auto', background: '#ffffff', height: 'auto', overflow: 'visible' });
  stage.innerHTML = html;
  roll.appendChild(stage);
  return { roll, stage };
}

function measure(roll: HTMLElement, stage: HTMLElement): { width: number; height: number } {
  const top = roll.getBoundingClientRect().top;
  const last = stage.querySelector('.print-container')?.lastElementChild;
  const bottom = last ? last.getBoundingClientRect().bottom - top + 12 : 0;
  const height = Math.ceil(Math.max(roll.scrollHeight, roll.offsetHeight, stage.scrollHeight, stage.offsetHeight, bottom));
  return { width: roll.getBoundingClientRect().width, height };
}

/** The renderer's copy of the page: only the receipt, fully visible, at the top left. */
function prepareClone(clone: Document, paper: string | null): void {
  const { documentElement: root, body } = clone;
  if (paper) body.classList.add(paper);
  for (const el of [root, body]) Object.assign(el.style, { margin: '0', padding: '0', height: 'auto', maxHeight: 'none', overflow: 'visible' });
  Object.assign(body.style, { minHeight: '0', background: '#ffffff' });
  for (const child of [...body.children] as HTMLElement[]) if (child.id !== CAPTURE_ROLL_ID) child.style.display = 'none';
  const roll = clone.getElementById(CAPTURE_ROLL_ID);
  if (roll) {
    Object.assign(roll.style, {
      position: 'static', transform: 'none', margin: '0', padding: '0 0 8px 0',
      display: 'block', visibility: 'visible', opacity: '1', background: '#ffffff', height: 'auto',
    });
  }
  const stage = clone.getElementById(CAPTURE_STAGE_ID);
  if (stage) stage.style.height = 'auto';
}

type Render = (element: HTMLElement, options: Record<string, unknown>) => Promise<HTMLCanvasElement>;

const html2canvasRender: Render = async (element, options) => {
  const { default: html2canvas } = await import('html2canvas-pro');
  return html2canvas(element, options);
};

/** The raster PDF, or null when the capture failed or came out blank. The capture elements are always removed. */
export async function rasterReceiptPdf(source: PdfSource, render: Render = html2canvasRender, makeWriter: WriterFactory = jsPdfWriter): Promise<Blob | null> {
  const w = pdfPageWidth(source.settings.printerWidth);
  const paper = paperClass(source.settings.printerWidth);
  const html = buildThermalReceiptHtml(storedReceiptOptions(source.doc, source.items, source.shop, source.settings));
  const { roll, stage } = captureContainer(html, w, paper);
  document.body.appendChild(roll);
  try {
    await Promise.race([document.fonts?.ready, wait(250)]);
    await settleImages(roll);
    await nextFrame();
    await wait(100);
    const { width, height } = measure(roll, stage);
    let canvas: HTMLCanvasElement;
    try {
      canvas = await render(roll, {
        scale: captureScale(height),
        useCORS: true,
        allowTaint: false,
        backgroundColor: '#ffffff',
        logging: false,
        x: 0, y: 0, scrollX: 0, scrollY: 0,
        width,
        windowWidth: Math.max(width + 80, 900),
        windowHeight: Math.max(2400, height + 500),
        cspNonce: pageStyleNonce(),
        onclone: (clone: Document) => prepareClone(clone, paper),
      });
    } catch (error) {
      console.warn('Canvas capture error, activating vector engine fallback:', error);
      return null;
    }
    if (!(canvas.width > 0 && canvas.height > 0) || isBlankBitmap(canvas)) {
      console.warn('Canvas produced blank pixels, activating vector engine fallback.');
      return null;
    }
    const { imageHeight, pageHeight } = rasterPageSize(canvas.width, canvas.height, w);
    const pdf = await makeWriter(w, pageHeight);
    pdf.addImage(canvas.toDataURL('image/png', 1.0), 'PNG', 0, 0, w, imageHeight, undefined, 'FAST');
    return pdf.output('blob');
  } finally {
    roll.remove();
  }
}

/** The PDF of a stored document: the captured receipt, else the drawn one. */
export async function buildInvoicePdf(source: PdfSource): Promise<Blob> {
  return (await rasterReceiptPdf(source)) ?? vectorReceiptPdf(source);
}
