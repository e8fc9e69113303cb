// The code images the studio shows and prints, kept in step with the label:
// barcodes are drawn at once, QR codes as soon as the generator answers.

import { useEffect, useMemo, useState } from 'react';
import { pageStyleNonce } from '../shell/thermalPrint';
import { barcodeSvg, codeImageSpec, PLAIN_BARCODE, qrPng, qrSvg, type Symbology } from './codeImages';
import type { LabelKind } from './labelMarkup';

/** A QR code of the text as SVG (or PNG with `png`), "" until it is made. */
export function useQr(text: string, size: number, png = false): string {
  const [made, setMade] = useState<{ key: string; image: string }>({ key: '', image: '' });
  const key = `${png}|${size}|${text}`;
  useEffect(() => {
    let live = true;
    void (png ? qrPng(text, size) : qrSvg(text, size)).then((image) => live && setMade({ key, image }));
    return () => {
      live = false;
    };
  }, [key, png, size, text]);
  return made.key === key ? made.image : '';
}

/**
 * The retail preview's code image: a QR code of the QR text or a barcode of
 * the code, with the settings of the kind; when the preview draws none, the
 * plain rendering that printing falls back to.
 */
export function useRetailCodeImage(kind: LabelKind, code: string, qrText: string, symbology: Symbology, barHeight: number, moduleWidth: number) {
  const spec = codeImageSpec(kind, barHeight, moduleWidth);
  const qrPreview = useQr(symbology === 'QR_CODE' && spec ? qrText : '', spec?.qrSize ?? 0);
  const qrFallback = useQr(symbology === 'QR_CODE' ? qrText : '', 90);
  const bars = useMemo(() => {
    const options = codeImageSpec(kind, barHeight, moduleWidth)?.barcode;
    if (symbology === 'QR_CODE' || !options) return { preview: '', fallback: '' };
    return { preview: barcodeSvg(code, symbology, options), fallback: barcodeSvg(code, symbology, PLAIN_BARCODE) };
  }, [kind, code, symbology, barHeight, moduleWidth]);
  const preview = symbology === 'QR_CODE' ? qrPreview : bars.preview;
  const fallback = symbology === 'QR_CODE' ? qrFallback : bars.fallback;
  return { preview: spec ? preview : '', forPrint: spec ? preview || fallback : '' };
}

/** A style element with the page's nonce, holding `css` while the component is shown. */
export function useNonceStyle(id: string, css: string): void {
  useEffect(() => {
    const style = document.createElement('style');
    style.id = id;
    const nonce = pageStyleNonce();
    if (nonce) style.nonce = nonce;
    style.textContent = css;
    document.head.appendChild(style);
    return () => style.remove();
  }, [id, css]);
}
