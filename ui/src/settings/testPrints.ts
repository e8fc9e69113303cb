// The printers' test prints, made from the forms as they stand (saved or
// not): a sample receipt in the counter's receipt styles, and a sample label
// on a page of the label's size. Every text from the forms is escaped, and the
// markup carries classes only: the page's policy refuses inline styles.
import { receiptDateTime, STANDARD_TERMS } from '../billing';
import { numberToIndianWords } from '../shell/indianWords';
import { formatCurrency } from '../shell/money';
import { escapeHtml, sanitizeImageSrc } from '../shell/sanitize';
import { inTurn, printAndHear } from '../shell/printOutcome';
import { dispatchThermalPrint, pageStyleNonce, type PrintOutcome } from '../shell/thermalPrint';
import { labelPage, type LabelPrinterForm, type ReceiptPrinterForm } from './printerSettings';
import type { ShopProfileForm } from './profileForm';

const SAMPLE_TOTAL = 106;
const SAMPLE_MRP = 120;

const when = (condition: unknown, html: string): string => (condition ? html : '');
const line = (label: string, value: string, cls = 'sub'): string =>
  when(value.trim(), `<div class="${cls}">${label}${escapeHtml(value.trim())}</div>`);
const totalsRow = (label: string, amount: string, bold = false): string =>
  `<div class="totals-row${bold ? ' bold' : ''}"><span>${label}</span><span>${amount}</span></div>`;

const DIVIDER = '<div class="dashed-divider"></div>';
const COLUMNS = [
  ['sno', 'S.No'],
  ['desc', 'Description'],
  ['qty', 'Qty'],
  ['mrp', 'MRP'],
  ['rate', 'Our Rate'],
  ['amt', 'Amt'],
] as const;

/** The sample receipt: one product at ₹100 (MRP ₹120), 10 % off, 18 % GST inside the state, ₹106 to pay. */
export function buildTestReceiptHtml(printer: ReceiptPrinterForm, profile: ShopProfileForm, billedBy: string, now: Date): string {
  const shop = profile.businessName.trim() || 'Your Business Name';
  const logo = printer.showLogoOnReceipt ? sanitizeImageSrc(profile.logo_url) : '';
  const { date, time } = receiptDateTime(now);
  const custom = printer.showCustomTermsOnReceipt ? printer.receiptTermsText.trim() : '';
  const footer = printer.receiptFooterText.trim() || 'Thank you for shopping with us!';

  const header =
    `<div class="receipt-header center">` +
    when(logo, `<img class="logo" src="${escapeHtml(logo)}" alt="Logo">`) +
    `<div class="title">${escapeHtml(shop)}</div>` +
    line('', profile.address) +
    line('Ph: ', profile.phone) +
    line('GSTIN: ', profile.gstin) +
    line('FSSAI: ', profile.fssai) +
    line('CIN: ', profile.cin) +
    `<div class="doc-title">TEST RECEIPT</div></div>`;

  const details =
    `<div class="receipt-details sub">` +
    `<div class="row"><span>Inv: <span class="bold">TEST-0001</span></span><span>${escapeHtml(`${date} ${time}`.trim())}</span></div>` +
    `<div>Bill To: <span class="bold">Sample Customer</span></div><div>Mode: Cash</div></div>`;

  const table =
    `<table class="receipt-items"><colgroup>${COLUMNS.map(([c]) => `<col class="test-col-${c}">`).join('')}</colgroup>` +
    `<thead><tr>${COLUMNS.map(([c, head]) => `<th class="col-${c}">${head}</th>`).join('')}</tr>` +
    `<tr class="head-divider"><td colspan="${COLUMNS.length}">${DIVIDER}</td></tr></thead>` +
    `<tbody><tr class="item-row"><td class="item-sno">1</td>` +
    `<td class="item-desc"><div class="item-name">Sample Product</div><div class="item-meta">HSN: 998877</div></td>` +
    `<td class="item-qty">1.00</td><td class="item-mrp">120.00</td><td class="item-rate">100.00</td><td class="item-amt">100.00</td></tr></tbody></table>`;

  const counts =
    `<div class="row receipt-counts"><span>Serial Item: <span class="bold">1.00</span></span>` +
    `<span>Total Qty : <span class="bold">1.00</span></span><span>FOC Qty : </span></div>`;

  const totals =
    `<div class="receipt-totals">` +
    totalsRow('Subtotal (Pre-Tax)', formatCurrency(100)) +
    totalsRow('Add. Discount (10%)', `-${formatCurrency(10)}`) +
    totalsRow('Taxable Amount', formatCurrency(90)) +
    totalsRow('CGST (9%)', formatCurrency(8.1)) +
    totalsRow('SGST (9%)', formatCurrency(8.1)) +
    totalsRow('Total Tax (GST)', formatCurrency(16.2), true) +
    totalsRow('Net Bill Value', formatCurrency(106.2), true) +
    totalsRow('Round Off', `-${formatCurrency(0.2)}`) +
    `</div>`;

  const grand =
    `<div class="receipt-grand center"><div class="grand-amount">${formatCurrency(SAMPLE_TOTAL)}</div>` +
    `<div class="grand-words">₹ ${escapeHtml(numberToIndianWords(SAMPLE_TOTAL))}</div></div>`;

  const savings =
    `${DIVIDER}<div class="savings-badge">YOU HAVE SAVED&nbsp;&nbsp;${formatCurrency(SAMPLE_MRP - SAMPLE_TOTAL)}&nbsp;&nbsp;ON MRP</div>${DIVIDER}`;

  const terms =
    `<div class="receipt-terms center">` +
    when(custom, `<div class="terms-custom">${escapeHtml(custom.toUpperCase()).replace(/\r?\n/g, '<br>')}</div>`) +
    when(printer.showTermsOnReceipt, STANDARD_TERMS.map((t) => `<div class="terms-line">${t}</div>`).join('')) +
    `<div class="footer-quote">${escapeHtml(footer)}</div></div>`;

  const signature =
    `<div class="footer-sign"><div class="footer-sign-eoe">E &amp; O E</div>` +
    `<div class="footer-sign-right"><div class="footer-sign-brand">For ${escapeHtml(shop)}</div>` +
    `<div class="footer-sign-label">Authorized Signatory</div></div></div>` +
    `<div class="footer-billed-by">Billed By: ${escapeHtml(billedBy.trim() || 'Admin')}</div>`;

  return `<div class="print-container">${header}${DIVIDER}${details}${DIVIDER}${table}${DIVIDER}${counts}${DIVIDER}${totals}${DIVIDER}${grand}${savings}${terms}${DIVIDER}${signature}</div>`;
}

/** Prints the sample receipt at the chosen width, saved or not; answers how the print ended. */
export function printTestReceipt(printer: ReceiptPrinterForm, profile: ShopProfileForm, billedBy: string): Promise<PrintOutcome> {
  return dispatchThermalPrint(buildTestReceiptHtml(printer, profile, billedBy, new Date()), printer.printerWidth);
}

// ---- Test label ------------------------------------------------------------------------

export const TEST_LABEL_CONTAINER_ID = 'test-label-print-container';
export const TEST_LABEL_STYLE_ID = 'dynamic-label-test-page';
const LABEL_PRINT_DELAY_MS = 150;
const LABEL_CLEANUP_AFTER_MS = 60_000;

/** The print rules of the test label: its page, and nothing printed but the label. */
export function testLabelCss(form: LabelPrinterForm): string {
  const { width, height, margins } = labelPage(form);
  const id = `#${TEST_LABEL_CONTAINER_ID}`;
  return (
    `@media print { @page { size: ${width}mm ${height}mm; margin: ${margins.map((m) => `${m}mm`).join(' ')}; } ` +
    `body * { visibility: hidden !important; } ${id}, ${id} * { visibility: visible !important; } ` +
    `${id} { display: flex !important; position: fixed; top: 0; left: 0; width: ${width}mm; height: ${height}mm; ` +
    `flex-direction: column; align-items: center; justify-content: center; margin: 0; padding: 2mm; box-sizing: border-box; background: #fff; } ` +
    labelFrameCss(width, height) +
    ` }`
  );
}

/**
 * The sample label's own layout, sized from its page so that it stays on a
 * narrow label: every line is kept to the frame's width, long texts end in
 * an ellipsis, the type grows and shrinks with the label.
 */
function labelFrameCss(width: number, height: number): string {
  const points = Math.min(12, Math.max(4, Math.min(width / 6, height / 3.2)));
  const frame = `#${TEST_LABEL_CONTAINER_ID} .test-label-frame`;
  return (
    `${frame} { width: 100%; height: 100%; box-sizing: border-box; border: 0.3mm dashed #000; padding: 0.8mm; overflow: hidden; ` +
    `display: flex; flex-direction: column; align-items: center; justify-content: center; gap: 0.4mm; color: #000; font-size: ${points.toFixed(1)}pt; line-height: 1.15; text-align: center; } ` +
    `${frame} > div { max-width: 100%; overflow: hidden; white-space: nowrap; text-overflow: ellipsis; } ` +
    `${frame} .test-label-shop { font-weight: 700; } ` +
    `${frame} .test-label-kind { font-size: 0.8em; } ` +
    `${frame} .test-label-bars { font-family: monospace; letter-spacing: -0.05em; text-overflow: clip; } ` +
    `${frame} .test-label-code { font-family: monospace; font-size: 0.8em; }`
  );
}

export function testLabelHtml(businessName: string): string {
  const name = (businessName.trim() || 'TARVENIX STORE').toUpperCase();
  return (
    `<div class="test-label-frame"><div class="test-label-shop">${escapeHtml(name)}</div>` +
    `<div class="test-label-kind">TEST BARCODE LABEL</div>` +
    `<div class="test-label-bars">|||||| | ||||| || ||||||</div><div class="test-label-code">8901234567890</div>` +
    `<div class="test-label-price">MRP: <s>₹149</s> <b>₹99.00</b></div></div>`
  );
}

interface WaitingLabel {
  block: HTMLElement;
  style: HTMLStyleElement;
  outcome: Promise<PrintOutcome>;
}

/** The label asked for and not printed yet: a newer one takes its place on the same print. */
let waitingLabel: WaitingLabel | null = null;

/**
 * Prints one sample label on a page of the label's size, in its turn among
 * the page's prints; the page is cleaned up once, after the print or a
 * minute. Resolves with how the print ended.
 */
export function printTestLabel(form: LabelPrinterForm, businessName: string): Promise<PrintOutcome> {
  document.getElementById(TEST_LABEL_CONTAINER_ID)?.remove();
  document.getElementById(TEST_LABEL_STYLE_ID)?.remove();

  const style = document.createElement('style');
  style.id = TEST_LABEL_STYLE_ID;
  const nonce = pageStyleNonce();
  if (nonce) style.nonce = nonce;
  style.textContent = testLabelCss(form);
  document.head.appendChild(style);

  const block = document.createElement('div');
  block.id = TEST_LABEL_CONTAINER_ID;
  block.innerHTML = testLabelHtml(businessName);
  document.body.appendChild(block);

  if (waitingLabel) {
    waitingLabel.block = block;
    waitingLabel.style = style;
    return waitingLabel.outcome;
  }
  const label: WaitingLabel = { block, style, outcome: Promise.resolve({ ok: true }) };
  waitingLabel = label;
  label.outcome = inTurn(
    () =>
      new Promise<PrintOutcome>((resolve) => {
        setTimeout(() => {
          if (waitingLabel === label) waitingLabel = null;
          const cleanup = labelCleanup(label.block, label.style);
          resolve(
            printAndHear().then((outcome) => {
              if (!outcome.ok) cleanup();
              return outcome;
            }),
          );
        }, LABEL_PRINT_DELAY_MS);
      }),
  );
  return label.outcome;
}

/** Takes the label and its page rule away after the print, or a minute at the latest (once); answers the clean-up. */
function labelCleanup(block: HTMLElement, style: HTMLStyleElement): () => void {
  let done = false;
  const cleanup = () => {
    if (done) return;
    done = true;
    clearTimeout(timer);
    window.removeEventListener('afterprint', cleanup);
    block.remove();
    style.remove();
  };
  window.addEventListener('afterprint', cleanup);
  const timer = setTimeout(cleanup, LABEL_CLEANUP_AFTER_MS);
  return cleanup;
}
