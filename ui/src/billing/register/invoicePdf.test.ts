import { describe, expect, it } from 'vitest';
import {
  captureScale,
  drawVectorReceipt,
  isBlankBitmap,
  pdfFileName,
  pdfPageWidth,
  rasterPageSize,
  vectorReceiptPdf,
  winAnsiText,
  type PdfWriter,
} from './invoicePdf';
import { normalizeInvoiceItem, normalizeInvoiceRows, shopProfileFromSettings } from './invoiceRows';
import { DEFAULT_RECEIPT_SETTINGS, type ReceiptSettings } from '../documents/receipt';

describe('file name', () => {
  it.each([
    ['INV-2026090012', 1, 'INV-2026090012.pdf'],
    ['inv-7', 1, 'inv-7.pdf'],
    ['EST/26:7', 1, 'Invoice_EST_26_7.pdf'],
    ['  QUO*1?  ', 1, 'Invoice_QUO_1_.pdf'],
    ['a<b>|"c%\\', 1, 'Invoice_a_b___c__.pdf'],
    ['', 42, 'INV-42.pdf'],
    [null, 42, 'INV-42.pdf'],
  ])('%j (row %d) is saved as %s', (invoice_number, id, name) => {
    expect(pdfFileName({ invoice_number, id })).toBe(name);
  });
});

describe('page', () => {
  it.each([
    ['58mm', 58],
    ['80mm', 80],
    ['110mm', 110],
    ['76mm', 76],
    ['wide', 80],
    ['0mm', 80],
  ])('width setting %j gives a %d mm page', (setting, mm) => {
    expect(pdfPageWidth(setting)).toBe(mm);
  });

  it.each([
    [100, 2.5],
    [3960, 2.5],
    [5000, 1.9],
    [7000, 1.4],
    [20000, 1.25],
  ])('a %d px receipt is captured at scale %d', (height, scale) => {
    expect(captureScale(height)).toBe(scale);
  });

  it('sizes the image by the bitmap and the page 2 mm longer, up to the next tenth', () => {
    expect(rasterPageSize(756, 1512, 80)).toEqual({ imageHeight: 160, pageHeight: 162 });
    expect(rasterPageSize(300, 1001, 58)).toEqual({ imageHeight: 193.53, pageHeight: 195.6 });
  });
});

describe('blank test', () => {
  const bitmap = (pixels: number[][], width = pixels.length, height = 1) =>
    ({
      width,
      height,
      getContext: () => ({ getImageData: () => ({ data: new Uint8ClampedArray(pixels.flat()) }) }),
    }) as unknown as HTMLCanvasElement;
  const white = [255, 255, 255, 255];
  const black = [0, 0, 0, 255];

  it.each([
    ['all white', Array(64).fill(white), true],
    ['ink on a looked-at pixel', [...Array(8).fill(white), black, ...Array(55).fill(white)], false],
    ['ink between looked-at pixels only', [...Array(9).fill(white), black, ...Array(54).fill(white)], true],
    ['faint ink', [[0, 0, 0, 40], ...Array(63).fill(white)], true],
    ['light grey', [[190, 190, 190, 255], ...Array(63).fill(white)], true],
  ])('%s', (_, pixels, blank) => {
    expect(isBlankBitmap(bitmap(pixels))).toBe(blank);
  });

  it('calls a bitmap without a side or a context blank, and one with unreadable pixels not blank', () => {
    expect(isBlankBitmap({ width: 0, height: 10, getContext: () => ({}) } as unknown as HTMLCanvasElement)).toBe(true);
    expect(isBlankBitmap({ width: 5, height: 5, getContext: () => null } as unknown as HTMLCanvasElement)).toBe(true);
    const tainted = { width: 5, height: 5, getContext: () => ({ getImageData: () => { throw new Error('tainted'); } }) };
    expect(isBlankBitmap(tainted as unknown as HTMLCanvasElement)).toBe(false);
  });
});

describe('standard-font text', () => {
  it.each([
    ['₹1,180.00', 'Rs. 1,180.00'],
    ['Café • 5 – 6', 'Cafe • 5 – 6'],
    ['Ravi दूध', 'Ravi ??'],
    ['a\nb', 'a b'],
  ])('%j is drawn as %j', (input, drawn) => {
    expect(winAnsiText(input)).toBe(drawn);
  });
});

// ---- Vector engine -------------------------------------------------------------------

interface Drawn {
  text: string;
  x: number;
  y: number;
  align: string;
  size: number;
  style: string;
}

/** A writer that records what would be drawn; lines split at 1.2 mm a character. */
function recordingWriter(width: number, height: number) {
  const texts: Drawn[] = [];
  const rules: number[] = [];
  let size = 0;
  let style = '';
  const writer: PdfWriter & { texts: Drawn[]; rules: number[]; page: [number, number] } = {
    texts,
    rules,
    page: [width, height],
    setFont: (_family, s) => (style = s),
    setFontSize: (pt) => (size = pt),
    text: (t, x, y, options) => texts.push({ text: String(t), x, y, align: options?.align ?? 'left', size, style }),
    splitTextToSize: (t, w) => t.match(new RegExp(`.{1,${Math.max(1, Math.floor(w / 1.2))}}(\\s|$)`, 'g'))?.map((s) => s.trim()) ?? [t],
    setDrawColor: () => undefined,
    setLineWidth: () => undefined,
    setLineDashPattern: () => undefined,
    line: (_x1, y) => rules.push(y),
    addImage: () => undefined,
    output: () => new Blob([JSON.stringify({ page: [width, height], texts: texts.map((t) => t.text) })]),
  };
  return writer;
}

const shop = shopProfileFromSettings(
  new Map([['businessName', 'Mehta Kirana'], ['gstin', '27AAPFU0939F1ZV'], ['state', 'Maharashtra'], ['address', '12 Market Road, Pune']]),
);
const [gstDoc] = normalizeInvoiceRows(
  [{
    id: 9, invoice_number: 'INV-2026090009', type: 'GST', status: 'Unpaid', customer_id: 3, customer_name: 'Ravi Traders',
    customer_phone: '98200', customer_state: 'Maharashtra', subtotal: 1000, discount: 0, tax_total: 179.6, total: 1180,
    round_off: 0.4, paid_amount: 0, payment_method: 'Credit', created_by: 'Asha', created_at: '2026-09-05T05:00:00.000Z',
  }],
  [],
  shop,
);
const items = [normalizeInvoiceItem({ name: 'Basmati Rice 5kg', quantity: 2, price: 500, mrp: 550, hsn: '1006', tax_rate: 18, tax_amount: 179.6, discount: 0 })];
const source = (settings: Partial<ReceiptSettings> = {}, over = {}) => ({
  doc: { ...gstDoc, ...over },
  items,
  shop,
  settings: { ...DEFAULT_RECEIPT_SETTINGS, ...settings },
});

describe('vector engine', () => {
  it('writes the rupee as "Rs." and lays amounts against the right margin', () => {
    const pdf = recordingWriter(80, 1500);
    drawVectorReceipt(pdf, source());
    const at = (label: string) => pdf.texts.find((t) => t.text === label)!;
    const valueBeside = (label: string) => pdf.texts.find((t) => t.y === at(label).y && t.align === 'right')!;
    expect(pdf.texts.some((t) => t.text.includes('₹'))).toBe(false);
    expect(valueBeside('Central GST (CGST)')).toMatchObject({ text: 'Rs. 89.80', x: 77 });
    expect(valueBeside('State GST (SGST)').text).toBe('Rs. 89.80');
    expect(valueBeside('Total Tax (CGST+SGST)')).toMatchObject({ text: 'Rs. 179.60', style: 'bold' });
    expect(valueBeside('Net Bill Value').text).toBe('Rs. 1,179.60');
    expect(valueBeside('Round Off').text).toBe('+Rs. 0.40');
    expect(at('Rs. 1,180.00')).toMatchObject({ x: 40, align: 'center', size: 14, style: 'bold' });
    expect(pdf.texts.some((t) => t.text.startsWith('YOU HAVE SAVED'))).toBe(false);
    expect(pdf.texts.map((t) => t.text)).toEqual(
      expect.arrayContaining(['MEHTA KIRANA', 'TAX INVOICE', 'Inv No: INV-2026090009', 'Bill To: Ravi Traders', 'Mode: Credit (Unpaid)', 'HSN: 1006 • GST 18%', 'Billed By: Asha']),
    );
  });

  it('places the columns by the content width and uses the narrow sizes on 58 mm', () => {
    const pdf = recordingWriter(58, 1500);
    drawVectorReceipt(pdf, source({ printerWidth: '58mm' }));
    const head = (label: string) => pdf.texts.find((t) => t.text === label)!;
    // margin 2, content 54
    expect(head('S.No').x).toBe(2);
    expect(head('Qty')).toMatchObject({ x: 2 + 0.49 * 54, align: 'center', size: 5.5 });
    expect(head('Amt')).toMatchObject({ x: 56, align: 'right' });
    expect(head('MEHTA KIRANA').size).toBe(9.5);
  });

  it('prints a walk-in bill at home without customer lines or place of supply', () => {
    const pdf = recordingWriter(80, 1500);
    drawVectorReceipt(pdf, source({}, { customer_id: 0, customer_name: 'Walk-in', customer_phone: '', payment_method: '', status: 'Paid' }));
    const texts = pdf.texts.map((t) => t.text);
    expect(texts).toContain('Bill To: Walk-in');
    expect(texts).toContain('Paid');
    expect(texts.some((t) => t.startsWith('Place of Supply') || t.startsWith('Ph: 98200'))).toBe(false);
  });

  it('draws twice and sizes the final page by the height reached, at least 55 mm', async () => {
    const made: ReturnType<typeof recordingWriter>[] = [];
    const factory = (w: number, h: number) => {
      const writer = recordingWriter(w, h);
      made.push(writer);
      return writer;
    };
    await vectorReceiptPdf(source({ printerWidth: '110mm' }), factory);
    expect(made.map((m) => m.page[0])).toEqual([110, 110]);
    expect(made[0].page[1]).toBe(1500);
    const reached = Math.max(...made[1].texts.map((t) => t.y));
    expect(made[1].page[1]).toBe(Math.max(55, Math.ceil(reached + 8)));
    expect(made[1].texts).toEqual(made[0].texts);

    made.length = 0;
    const short = { ...source(), items: [], shop: { ...shop, address: '', gstin: '' } };
    await vectorReceiptPdf({ ...short, settings: { ...short.settings, showCustomTerms: false, showStandardTerms: false } }, factory);
    expect(made[1].page[1]).toBeGreaterThanOrEqual(55);
  });
});
