// Printing labels: the job the studio hands to the setup dialog, the label
// summary the dialog previews and writes into the PDF, and the print itself
// through the web view's print, with the page rules the host reads for the
// paper.

import { inTurn, printAndHear, type PrintOutcome } from '../shell/printOutcome';
import { pageStyleNonce } from '../shell/thermalPrint';
import { isJewelryLike, type LabelFields, type LabelProduct } from './labelFields';
import type { Symbology } from './codeImages';
import type { SetupLabelType } from './printSetup';

export interface LabelPreviewData {
  storeName?: string;
  productName?: string;
  barcode?: string;
  barcodeFormat?: Symbology;
  mrp?: number;
  price?: number;
  netWeight?: string;
  expiry?: string;
  fssai?: string;
  brandName?: string;
  tagId?: string;
  purity?: string;
  grossWeight?: number | null;
  netWeightJewelry?: number | null;
  huid?: string;
  stoneWeight?: string;
  material?: string;
  extraSpecs?: string;
}

/** What the markup of one print needs: its HTML for a count and its size rules. */
export interface PrintMarkup {
  html: (count: number) => string;
  css: string;
}

export interface LabelPrintJob {
  markup: PrintMarkup;
  containerId: typeof RETAIL_CONTAINER_ID | typeof JEWELRY_CONTAINER_ID;
  labelType: SetupLabelType;
  currentPageSize: string;
  copies: number;
  previewData: LabelPreviewData;
}

export const RETAIL_CONTAINER_ID = 'retail-print-container';
export const JEWELRY_CONTAINER_ID = 'jewelry-tag-print-container';
export const LABEL_PAGE_STYLE_ID = 'dynamic-label-page-size';
const RECEIPT_CONTAINER_ID = 'print-area-container';
const PRINT_DELAY_MS = 150;
const CLEANUP_AFTER_MS = 60_000;

/** The summary of a retail or pharmacy label. */
export function retailPreviewData(f: LabelFields, product: LabelProduct | null, format: Symbology): LabelPreviewData {
  const productName = (f.printName && f.productTitle) || product?.name || 'Retail Product';
  return {
    storeName: f.printStoreName ? f.storeName : '',
    productName,
    barcode: f.code || product?.barcode || 'QZ-1001-9876',
    barcodeFormat: format,
    mrp: f.showMrp ? f.mrp : undefined,
    price: f.showOfferPrice ? f.offerPrice : product?.selling_price ?? 0,
    netWeight: f.showNetWeight ? f.netWeight : undefined,
    expiry: f.showBestBefore ? f.bestBefore : undefined,
    fssai: f.showFssai ? f.fssai : undefined,
  };
}

/** The summary of a jewellery tag. */
export function jewelryPreviewData(f: LabelFields, product: LabelProduct | null): LabelPreviewData {
  const tag = f.tagId || product?.barcode || product?.sku || 'TAG-001';
  return {
    brandName: (f.printBrand && f.brand) || 'TARVENIX',
    productName: (f.printItemName && f.itemName) || product?.name || 'Jewelry Item',
    tagId: tag,
    barcode: tag,
    barcodeFormat: f.codeStyle === 'qr' ? 'QR_CODE' : 'CODE128',
    // Only a jewellery product's text is a purity; a medicine keeps its batch there.
    purity: (f.printMaterial && f.material) || (product && isJewelryLike(product) ? product.purity : '') || 'Anti-Tarnish • 18K PVD',
    price: f.printPrice ? f.jewelryPrice : product?.selling_price ?? 0,
    grossWeight: product?.gross_weight ?? null,
    netWeightJewelry: product?.net_weight ?? null,
    huid: product?.huid ?? '',
    stoneWeight: product?.stone_weight ? String(product.stone_weight) : undefined,
    material: f.printMaterial ? f.material : undefined,
    extraSpecs: f.printSpecs ? f.specs : undefined,
  };
}

/**
 * The print rules: the size rules of the markup, then the page size and
 * margin from the dialog (last, so they are the ones the host reads), and
 * nothing printed but the print area.
 */
export function labelPageCss(sizeCss: string, pageSize: string, margins: string): string {
  return (
    `${sizeCss}\n@media print {\n` +
    `  @page { size: ${pageSize} !important; margin: ${margins} !important; }\n` +
    `  body > *:not(.barcode-print-area) { display: none !important; }\n` +
    `  .barcode-print-area { display: block !important; position: absolute !important; top: 0 !important; left: 0 !important; ` +
    `width: 100% !important; background: #fff !important; padding: ${margins} !important; box-sizing: border-box !important; }\n}`
  );
}

/** Removes the print area and page rules of an earlier label print and a receipt's print area. */
let cancelEarlierPrint: (() => void) | null = null;

function clearEarlierPrints(): void {
  cancelEarlierPrint?.();
  cancelEarlierPrint = null;
  document.getElementById(LABEL_PAGE_STYLE_ID)?.remove();
  document.getElementById(RETAIL_CONTAINER_ID)?.remove();
  document.getElementById(JEWELRY_CONTAINER_ID)?.remove();
  document.getElementById(RECEIPT_CONTAINER_ID)?.remove();
}

/**
 * Puts the job's labels for the confirmed count into the page with their
 * page rules and prints the page 150 ms later, in its turn among the page's
 * prints; answers how the print ended, or null when a second print within
 * the delay took its place. The print area goes again after the print, or a
 * minute after the print call at the latest.
 */
export function dispatchLabelPrint(job: LabelPrintJob | null, pageSize: string, margins: string, copies: number): Promise<PrintOutcome | null> {
  if (!job || typeof document === 'undefined') return Promise.resolve(null);
  clearEarlierPrints();

  const style = document.createElement('style');
  style.id = LABEL_PAGE_STYLE_ID;
  const nonce = pageStyleNonce();
  if (nonce) style.nonce = nonce;
  style.textContent = labelPageCss(job.markup.css, pageSize, margins);
  document.head.appendChild(style);

  const area = document.createElement('div');
  area.id = job.containerId;
  area.className = 'barcode-print-area';
  area.innerHTML = job.markup.html(Math.max(1, Math.trunc(copies) || 1));
  document.body.appendChild(area);

  return new Promise((resolve) => {
    const pending = setTimeout(() => {
      cancelEarlierPrint = null;
      let done = false;
      let timer: ReturnType<typeof setTimeout> | undefined;
      const cleanup = () => {
        if (done) return;
        done = true;
        clearTimeout(timer);
        window.removeEventListener('afterprint', cleanup);
        area.remove();
        style.remove();
      };
      // The clean-up listens only once this print has its turn: an earlier
      // print's afterprint must not take this label away.
      const printed = inTurn(() => {
        window.addEventListener('afterprint', cleanup);
        timer = setTimeout(cleanup, CLEANUP_AFTER_MS);
        return printAndHear();
      });
      resolve(
        printed.then((outcome) => {
          if (!outcome.ok) cleanup();
          return outcome;
        }),
      );
    }, PRINT_DELAY_MS);
    // A second print within the delay takes the place of this one.
    cancelEarlierPrint = () => {
      clearTimeout(pending);
      resolve(null);
    };
  });
}
