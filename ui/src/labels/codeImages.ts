// The code images of the studio: barcodes (CODE128, EAN-13, UPC-A) and QR
// codes as SVG text, and the QR image that the PDF places. The barcode
// renderer writes presentation attributes, no style attributes, so the
// images survive the page's policy.

import JsBarcode from 'jsbarcode';
import QRCode from 'qrcode';
import type { LabelKind } from './labelMarkup';

export type Symbology = 'CODE128' | 'EAN13' | 'UPC' | 'QR_CODE';

export const SYMBOLOGY_CHOICES: readonly (readonly [Symbology, string])[] = [
  ['CODE128', '1D Code128 (Standard)'],
  ['EAN13', '1D EAN-13 (Retail)'],
  ['UPC', '1D UPC-A'],
  ['QR_CODE', '2D QR Code (Offline Phone)'],
];

export interface BarcodeOptions {
  width: number;
  height: number;
  margin: number;
  /** Font size in px of the human-readable text; none without text. */
  fontSize?: number;
}

/** How a preview draws its code: the QR side in px, or the barcode's settings; none for the dosage sticker. */
export function codeImageSpec(kind: LabelKind, barHeight: number, moduleWidth: number): { qrSize: number; barcode: BarcodeOptions } | null {
  switch (kind) {
    case 'standard':
      return { qrSize: barHeight * 1.6, barcode: { width: moduleWidth, height: barHeight, margin: 10, fontSize: 11 } };
    case 'kirana':
      return { qrSize: barHeight * 1.4, barcode: { width: moduleWidth, height: barHeight, margin: 4, fontSize: 10 } };
    case 'medicine_strip':
      return { qrSize: 36, barcode: { width: 1.1, height: 22, margin: 0 } };
    case 'syrup_bottle':
      return { qrSize: 34, barcode: { width: 1.1, height: 20, margin: 0 } };
    case 'pharmacy_rack':
      return { qrSize: 34, barcode: { width: 1.1, height: 22, margin: 0 } };
    case 'talker':
      return { qrSize: 42, barcode: { width: 1.2, height: 28, margin: 0 } };
    default:
      return null;
  }
}

/** The preview's module width for a code: narrower bars for longer codes. */
export const moduleWidthFor = (code: string): number => (code.length > 16 ? 1 : code.length > 11 ? 1.5 : 2);

/** The out-of-sight barcode settings (PDF and fallbacks): module 1.2, height 30, no quiet zone, no text. */
export const PLAIN_BARCODE: BarcodeOptions = { width: 1.2, height: 30, margin: 0 };

/** The code as barcode SVG text; "" when the symbology refuses the code. */
export function barcodeSvg(code: string, format: Exclude<Symbology, 'QR_CODE'>, options: BarcodeOptions): string {
  if (!code || typeof document === 'undefined') return '';
  const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
  let valid = true;
  try {
    JsBarcode(svg, code, {
      format,
      width: options.width,
      height: options.height,
      margin: options.margin,
      displayValue: options.fontSize !== undefined,
      fontSize: options.fontSize ?? 10,
      background: '#ffffff',
      lineColor: '#000000',
      valid: (ok: boolean) => {
        valid = ok;
      },
    });
  } catch {
    return '';
  }
  return valid ? new XMLSerializer().serializeToString(svg) : '';
}

const QR_OPTIONS = { errorCorrectionLevel: 'M', margin: 0 } as const;

/** The text as QR SVG of the given side in px; "" for an empty text or a failure. */
export async function qrSvg(text: string, size: number): Promise<string> {
  if (!text) return '';
  try {
    return await QRCode.toString(text, { ...QR_OPTIONS, type: 'svg', width: Math.round(size) });
  } catch {
    return '';
  }
}

/** The text as a QR PNG data address of the given side in px; "" for an empty text or a failure. */
export async function qrPng(text: string, size: number): Promise<string> {
  if (!text) return '';
  try {
    return await QRCode.toDataURL(text, { ...QR_OPTIONS, width: Math.round(size) });
  } catch {
    return '';
  }
}
