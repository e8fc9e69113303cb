// The thermal receipt of every sales document: one HTML fragment that the
// terminal prints, the register reprints and the PDF export captures. Its
// look comes from the print-area rules in receipt.css; the fragment itself
// carries classes only (the page's policy refuses inline styles), and every
// text taken from data is escaped.

import './receipt.css';
import { formatDate } from '../../shell/dates';
import { numberToIndianWords } from '../../shell/indianWords';
import { formatCurrency, roundTo, safeNumber } from '../../shell/money';
import { escapeHtml, sanitizeImageSrc } from '../../shell/sanitize';
import { type ThermalPaper } from '../../shell/thermalPrint';
import { DOCUMENT_KINDS, type DocumentKindInfo } from '../rules/billing';
import { splitGst, type TaxSplit } from '../rules/gst';
import { readSettings, settingsMap } from '../../shell/settings';

// ---- Options ----------------------------------------------------------------------

export interface ReceiptItem {
  name: string;
  quantity: number;
  price: number;
  unit?: string | null;
  hsn?: string | null;
  /** The printed MRP per unit; the price stands in when null or absent. */
  mrp?: number | null;
  taxRate?: number;
  taxAmt?: number;
  discAmt?: number;
  lineTotal?: number;
}

export interface ReceiptBusiness {
  name?: string | null;
  logo?: string | null;
  address?: string | null;
  phone?: string | null;
  gstin?: string | null;
  fssai?: string | null;
  cin?: string | null;
  invoiceFooter?: string | null;
}

export interface ReceiptCustomer {
  name?: string | null;
  phone?: string | null;
  gstin?: string | null;
}

export interface ReceiptOptions {
  invoiceNumber: string;
  invoiceType: string;
  /** A date or a date text; missing means now. */
  createdAt?: Date | string | null;
  status?: string | null;
  paymentMode?: string | null;
  isInterState?: boolean;
  /** "27 - Maharashtra", or empty to leave the line out. */
  placeOfSupplyLabel?: string | null;
  /** Absent: walk-in when the customer has no name or is called walk-in. */
  isWalkIn?: boolean;
  billedBy?: string | null;
  business: ReceiptBusiness;
  customer?: ReceiptCustomer | null;
  items: readonly ReceiptItem[];
  grossSubtotal: number;
  totalDiscount: number;
  taxableAmount: number;
  taxTotal: number;
  roundOff: number;
  grandTotal: number;
  /** Absent: computed from the items. */
  totalMrp?: number | null;
  showLogo?: boolean;
  showStandardTerms?: boolean;
  showCustomTerms?: boolean;
  customTermsText?: string | null;
}

// ---- Settings ---------------------------------------------------------------------

export const DEFAULT_RECEIPT_TERMS = 'GOODS ONCE SOLD WILL NOT BE RETURNED\nONLY EXCHANGE AFTER 12 PM TO 5 PM';
export const STORED_DOCUMENT_FOOTER = 'Thank you for your business!';
export const STANDARD_TERMS = ['1. Goods once sold will not be taken back.', '2. Subject to local jurisdiction.'] as const;

/** The receipt printer settings as read at each print. */
export interface ReceiptSettings {
  /** The stored text: the PDF page width is read from it as it is. */
  printerWidth: string;
  showLogo: boolean;
  showStandardTerms: boolean;
  showCustomTerms: boolean;
  footerText: string;
  termsText: string;
}

export const DEFAULT_RECEIPT_SETTINGS: Readonly<ReceiptSettings> = Object.freeze({
  printerWidth: '80mm',
  showLogo: true,
  showStandardTerms: true,
  showCustomTerms: true,
  footerText: '',
  termsText: DEFAULT_RECEIPT_TERMS,
});

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

/** The receipt settings from `settings` rows ({key, value}); missing keys keep their defaults. */
export function receiptSettingsFromRows(rows: readonly { key?: unknown; value?: unknown }[]): ReceiptSettings {
  return receiptSettingsFromMap(settingsMap(rows));
}

/** The receipt settings of the settings map; missing ones take their defaults. */
export function receiptSettingsFromMap(map: ReadonlyMap<string, string>): ReceiptSettings {
  const onUnlessFalse = (key: string) => map.get(key) !== 'false';
  return {
    printerWidth: map.get('printerWidth') || DEFAULT_RECEIPT_SETTINGS.printerWidth,
    showLogo: onUnlessFalse('showLogoOnReceipt'),
    showStandardTerms: onUnlessFalse('showTermsOnReceipt'),
    showCustomTerms: onUnlessFalse('showCustomTermsOnReceipt'),
    footerText: map.get('receiptFooterText') ?? '',
    termsText: map.get('receiptTermsText') || DEFAULT_RECEIPT_TERMS,
  };
}

/** The part of the data-access object that reads rows. */
export interface SettingsReader {
  select<T = Record<string, unknown>>(query: string, values?: unknown[]): Promise<T[]>;
}

/** Reads the receipt settings; a failed read keeps the defaults. */
export async function loadReceiptSettings(db: SettingsReader): Promise<ReceiptSettings> {
  try {
    return receiptSettingsFromMap(await readSettings(db));
  } catch {
    return { ...DEFAULT_RECEIPT_SETTINGS };
  }
}

/** The paper of a width setting: "58mm" and "110mm" as they are, anything else 80 mm. */
export function paperForWidth(width: unknown): ThermalPaper {
  return width === '58mm' || width === '110mm' ? width : '80mm';
}

/** The closing lines the counter picks from when the shop set none. */
export const COUNTER_FOOTER_LINES = [
  'Thank you for shopping with us! Have a great day!',
  'Your satisfaction is our priority!',
  'We appreciate your business. See you again!',
  'Quality products, everyday savings!',
  'Thank you for your trust in our brand.',
] as const;

/** The counter's closing line: the shop's own text, else one of the five at random. */
export function counterFooter(footerText: string, random: () => number = Math.random): string {
  if (footerText.trim() !== '') return footerText;
  const index = Math.min(COUNTER_FOOTER_LINES.length - 1, Math.floor(random() * COUNTER_FOOTER_LINES.length));
  return COUNTER_FOOTER_LINES[index];
}

// ---- Rules shared with the PDF engine ----------------------------------------------

const RETAIL_KINDS = ['GST', 'ESTIMATE', 'QUOTATION'] as const;

/** Title and number label of a kind; any kind other than GST, estimate and quotation is a retail bill. */
export function receiptKind(type: unknown): DocumentKindInfo {
  return (RETAIL_KINDS as readonly unknown[]).includes(type) ? DOCUMENT_KINDS[type as (typeof RETAIL_KINDS)[number]] : DOCUMENT_KINDS.NON_GST;
}

const NOTICES: Readonly<Record<string, string>> = {
  ESTIMATE: '*** ESTIMATE ONLY (KACHA BILL): NOT A TAX INVOICE ***',
  NON_GST: '*** RETAIL CASH MEMO (NON-GST BILL) ***',
  QUOTATION: '*** VALID FOR 30 DAYS ***',
};

const WALK_IN_NAMES = ['walk-in', 'walk-in customer'];

/** A customer without a name, or one called "walk-in" or "walk-in customer" (any case, outer spaces). */
export function isWalkInName(name: unknown): boolean {
  const trimmed = text(name).trim().toLowerCase();
  return trimmed === '' || WALK_IN_NAMES.includes(trimmed);
}

const MEASURED_UNITS = ['KG', 'LTR', 'GM', 'ML'];

/** Weights and volumes with three decimals, whole counts as they are, other counts with two. */
export function formatQuantity(quantity: number, unit?: string | null): string {
  const q = safeNumber(quantity);
  if (MEASURED_UNITS.includes(text(unit).toUpperCase())) return q.toFixed(3);
  return Number.isInteger(q) ? String(q) : q.toFixed(2);
}

/** A summed quantity: whole, or with three decimals. */
export function formatTotalQuantity(total: number): string {
  const q = roundTo(total, 3);
  return Number.isInteger(q) ? String(q) : q.toFixed(3);
}

const DATE_OPTIONS: Intl.DateTimeFormatOptions = { day: '2-digit', month: 'short', year: 'numeric' };
const TIME_OPTIONS: Intl.DateTimeFormatOptions = { hour: '2-digit', minute: '2-digit' };

/** The Indian English date and time of a moment; an unreadable text is its own date with no time. */
export function receiptDateTime(createdAt: Date | string | null | undefined, now: () => Date = () => new Date()): { date: string; time: string } {
  const missing = createdAt === null || createdAt === undefined || createdAt === '';
  const moment = missing ? now() : createdAt instanceof Date ? createdAt : new Date(createdAt);
  if (Number.isNaN(moment.getTime())) return { date: text(createdAt), time: '' };
  return { date: formatDate(moment, DATE_OPTIONS), time: moment.toLocaleTimeString('en-IN', TIME_OPTIONS) };
}

/** The figures a receipt prints beyond those it is given. */
export interface ReceiptFigures {
  split: TaxSplit;
  netBillValue: number;
  roundOff: number;
  showRoundOff: boolean;
  mrpTotal: number;
  savings: number;
  totalQuantity: number;
  /** The bill discount as a whole percentage of the subtotal, or null when it is not shown. */
  discountPercent: number | null;
}

const NO_TAX: TaxSplit = Object.freeze({ cgst: 0, sgst: 0, igst: 0, totalTax: 0 });

export function receiptFigures(o: ReceiptOptions): ReceiptFigures {
  const split = o.invoiceType === 'GST' ? splitGst(o.taxTotal, o.isInterState === true) : NO_TAX;
  const netBillValue = roundTo(safeNumber(o.taxableAmount) + split.totalTax);
  const roundOff = Math.abs(safeNumber(o.roundOff)) > 0.001 ? roundTo(o.roundOff) : roundTo(safeNumber(o.grandTotal) - netBillValue);
  const mrpTotal =
    o.totalMrp !== null && o.totalMrp !== undefined
      ? roundTo(o.totalMrp)
      : roundTo(o.items.reduce((sum, item) => sum + Math.max(0, safeNumber(item.mrp ?? item.price)) * Math.max(0, safeNumber(item.quantity)), 0));
  const gross = safeNumber(o.grossSubtotal);
  const discount = safeNumber(o.totalDiscount);
  const percent = gross > 0 && discount > 0 ? Math.round((discount / gross) * 100) : null;
  return {
    split,
    netBillValue,
    roundOff,
    showRoundOff: Math.abs(roundOff) > 0.001,
    mrpTotal,
    savings: roundTo(Math.max(0, mrpTotal - safeNumber(o.grandTotal))),
    totalQuantity: o.items.reduce((sum, item) => sum + safeNumber(item.quantity), 0),
    discountPercent: percent !== null && percent >= 1 && percent <= 100 ? percent : null,
  };
}

const INR = new Intl.NumberFormat('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
/** An amount in Indian digit grouping with two decimals, without the rupee sign. */
const digits2 = (value: unknown): string => INR.format(safeNumber(value));

/** A signed round-off: "+₹0.40", "-₹0.20". */
export function signedAmount(amount: number, currency = '₹'): string {
  return `${amount > 0 ? '+' : amount < 0 ? '-' : ''}${currency}${digits2(Math.abs(amount))}`;
}

// ---- The fragment -------------------------------------------------------------------

const NBSP2 = '&nbsp;&nbsp;';

function lineIf(condition: unknown, html: string): string {
  return condition ? html : '';
}

function labelled(label: string, value: unknown, cls = 'sub'): string {
  const v = text(value).trim();
  return lineIf(v, `<div class="${cls}">${label}${escapeHtml(v)}</div>`);
}

function totalsRow(label: string, value: string, bold = false): string {
  return `<div class="totals-row${bold ? ' bold' : ''}"><span>${label}</span><span>${value}</span></div>`;
}

function itemMeta(item: ReceiptItem, isGst: boolean): string {
  const notes: string[] = [];
  const hsn = text(item.hsn).trim();
  if (hsn) notes.push(`HSN: ${escapeHtml(hsn)}`);
  const rate = safeNumber(item.taxRate);
  if (isGst && rate > 0) {
    const tax = safeNumber(item.taxAmt);
    notes.push(`GST ${escapeHtml(rate)}%${tax > 0 ? ` (${formatCurrency(tax)})` : ''}`);
  }
  const disc = safeNumber(item.discAmt);
  if (disc > 0) notes.push(`Disc: -${formatCurrency(disc)}`);
  return notes.length > 0 ? `<div class="item-meta">${notes.join(' • ')}</div>` : '';
}

function itemRow(item: ReceiptItem, index: number, isGst: boolean): string {
  const quantity = safeNumber(item.quantity);
  const price = safeNumber(item.price);
  const mrp = item.mrp === null || item.mrp === undefined ? price : safeNumber(item.mrp);
  return (
    `<tr class="item-row"><td class="item-sno">${index + 1}</td>` +
    `<td class="item-desc"><div class="item-name">${escapeHtml(item.name)}</div>${itemMeta(item, isGst)}</td>` +
    `<td class="item-qty">${formatQuantity(quantity, item.unit)}</td>` +
    `<td class="item-mrp">${digits2(mrp)}</td>` +
    `<td class="item-rate">${digits2(price)}</td>` +
    `<td class="item-amt">${digits2(roundTo(quantity * price))}</td></tr>`
  );
}

const ITEM_COLUMNS = [
  ['col-sno', 'S.No'],
  ['col-desc', 'Description'],
  ['col-qty', 'Qty'],
  ['col-mrp', 'MRP'],
  ['col-rate', 'Our Rate'],
  ['col-amt', 'Amt'],
] as const;

const DIVIDER = '<div class="dashed-divider"></div>';

/**
 * The receipt of a document as an HTML fragment for the print area. Pure:
 * it reads nothing but its options (and the clock when `createdAt` is
 * missing), and never fails.
 */
export function buildThermalReceiptHtml(o: ReceiptOptions): string {
  const kind = receiptKind(o.invoiceType);
  const isGst = o.invoiceType === 'GST';
  const f = receiptFigures(o);
  const business = o.business ?? {};
  const shopName = text(business.name).trim() || 'Your Business Name';
  const walkIn = o.isWalkIn ?? isWalkInName(o.customer?.name);
  const customer = walkIn ? null : (o.customer ?? null);
  const { date, time } = receiptDateTime(o.createdAt);
  const logo = o.showLogo === false ? '' : sanitizeImageSrc(business.logo);
  const mode = text(o.paymentMode).trim() || text(o.status).trim();
  const notice = NOTICES[kind.type];

  const header =
    `<div class="receipt-header center">` +
    lineIf(logo, `<img class="logo" src="${escapeHtml(logo)}" alt="Logo">`) +
    `<div class="title">${escapeHtml(shopName)}</div>` +
    labelled('', business.address) +
    labelled('Ph: ', business.phone) +
    labelled('GSTIN: ', business.gstin) +
    labelled('FSSAI: ', business.fssai) +
    labelled('CIN: ', business.cin) +
    `<div class="doc-title">${kind.title}</div>` +
    lineIf(notice, `<div class="doc-notice">${notice}</div>`) +
    `</div>`;

  const details =
    `<div class="receipt-details sub">` +
    `<div class="row"><span>${kind.numberLabel}: <span class="bold">${escapeHtml(o.invoiceNumber)}</span></span>` +
    `<span>${escapeHtml(date)}${time ? ` ${escapeHtml(time)}` : ''}</span></div>` +
    `<div>Bill To: <span class="bold">${customer ? escapeHtml(text(customer.name).trim()) : 'Walk-in'}</span></div>` +
    (customer ? labelled('Ph: ', customer.phone, 'detail-line') + labelled('GSTIN: ', customer.gstin, 'detail-line') : '') +
    labelled('Place of Supply: ', o.placeOfSupplyLabel, 'detail-line') +
    labelled('Mode: ', mode, 'detail-line') +
    `</div>`;

  const table =
    `<table class="receipt-items"><colgroup>${ITEM_COLUMNS.map(([cls]) => `<col class="${cls}">`).join('')}</colgroup>` +
    `<thead><tr>${ITEM_COLUMNS.map(([cls, head]) => `<th class="${cls}">${head}</th>`).join('')}</tr>` +
    `<tr class="head-divider"><td colspan="${ITEM_COLUMNS.length}">${DIVIDER}</td></tr></thead>` +
    `<tbody>${o.items.map((item, i) => itemRow(item, i, isGst)).join('')}</tbody></table>`;

  const counts =
    `<div class="row receipt-counts"><span>Serial Item: <span class="bold">${o.items.length}</span></span>` +
    `<span>Total Qty : <span class="bold">${formatTotalQuantity(f.totalQuantity)}</span></span></div>`;

  const discount = safeNumber(o.totalDiscount);
  const taxLabel = o.isInterState ? 'IGST' : 'CGST+SGST';
  const totals =
    `<div class="receipt-totals">` +
    totalsRow('Subtotal', formatCurrency(o.grossSubtotal)) +
    lineIf(discount > 0, totalsRow(`Discount${f.discountPercent !== null ? ` (${f.discountPercent}%)` : ''}`, `-${formatCurrency(discount)}`)) +
    (isGst
      ? totalsRow('Taxable Amount', formatCurrency(o.taxableAmount)) +
        (o.isInterState
          ? totalsRow('Integrated GST (IGST)', formatCurrency(f.split.igst))
          : totalsRow('Central GST (CGST)', formatCurrency(f.split.cgst)) + totalsRow('State GST (SGST)', formatCurrency(f.split.sgst))) +
        totalsRow(`Total Tax (${taxLabel})`, formatCurrency(f.split.totalTax), true)
      : '') +
    totalsRow('Net Bill Value', formatCurrency(f.netBillValue), true) +
    lineIf(f.showRoundOff, totalsRow('Round Off', signedAmount(f.roundOff))) +
    `</div>`;

  const grandWhole = roundTo(o.grandTotal, 0);
  const grand =
    `<div class="receipt-grand center"><div class="grand-amount">${formatCurrency(o.grandTotal)}</div>` +
    `<div class="grand-words">₹ ${escapeHtml(numberToIndianWords(grandWhole))}</div></div>`;

  const savings = lineIf(
    f.savings > 0,
    `${DIVIDER}<div class="savings-badge">YOU HAVE SAVED${NBSP2}${formatCurrency(f.savings)}${NBSP2}ON MRP</div>${DIVIDER}`,
  );

  const customTerms = o.showCustomTerms === false ? '' : text(o.customTermsText).trim();
  const footer = text(business.invoiceFooter).trim() || STORED_DOCUMENT_FOOTER;
  const terms =
    `<div class="receipt-terms center">` +
    lineIf(customTerms, `<div class="terms-custom">${escapeHtml(customTerms.toUpperCase()).replace(/\r?\n/g, '<br>')}</div>`) +
    (o.showStandardTerms === false ? '' : STANDARD_TERMS.map((line) => `<div class="terms-line">${line}</div>`).join('')) +
    `<div class="footer-quote">${escapeHtml(footer)}</div>` +
    `</div>`;

  const billedBy = text(o.billedBy).trim();
  const signature =
    `<div class="footer-sign">` +
    `<div class="footer-sign-eoe">E &amp; O E</div>` +
    `<div class="footer-sign-right"><div class="footer-sign-brand">For ${escapeHtml(shopName)}</div>` +
    `<div class="footer-sign-label">Authorized Signatory</div></div></div>` +
    lineIf(billedBy, `<div class="footer-billed-by">Billed By: ${escapeHtml(billedBy)}</div>`);

  return (
    `<div class="print-container">` +
    header +
    DIVIDER +
    details +
    DIVIDER +
    table +
    DIVIDER +
    counts +
    DIVIDER +
    totals +
    DIVIDER +
    grand +
    savings +
    terms +
    DIVIDER +
    signature +
    `</div>`
  );
}
