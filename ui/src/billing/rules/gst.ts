// Indian GST rules as pure functions of stored rows: place of supply,
// CGST/SGST/IGST splits (in whole paise), HSN and unit codes, the GST summaries and the GSTR-1 return file.

import { toDateInputValue } from '../../shell/dates';
import { getCustomerStateCode, getGstStateCode, isValidGstin, resolveStateText } from '../../shell/gstStates';
import { roundTo, safeNumber } from '../../shell/money';

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

/** Columns of a stored invoice that the GST rules read. */
export interface GstInvoiceRow {
  id?: number | string | null;
  invoice_number?: string | null;
  subtotal?: unknown;
  discount?: unknown;
  tax_total?: unknown;
  total?: unknown;
  round_off?: unknown;
  place_of_supply?: string | null;
  customer_gstin?: string | null;
  customer_state?: string | null;
  is_interstate?: unknown;
  created_at?: string | null;
}

/** Columns of a stored invoice item that the GST rules read. */
export interface GstItemRow {
  invoice_id?: number | string | null;
  name?: string | null;
  quantity?: unknown;
  price?: unknown;
  discount?: unknown;
  total?: unknown;
  tax_rate?: unknown;
  tax_amount?: unknown;
  hsn?: string | null;
  unit?: string | null;
  /** The sold product's kind: set for a service; absent when the product is gone. */
  is_service?: unknown;
}

/** The place-of-supply code of a stored invoice; "" when nothing resolves. */
export function getPlaceOfSupplyCode(invoice: GstInvoiceRow, shopGstin: unknown, shopState: unknown): string {
  return (
    resolveStateText(invoice.place_of_supply) ||
    getCustomerStateCode(invoice.customer_gstin, invoice.customer_state, shopGstin, shopState, '')
  );
}

export function isDifferentState(a: string, b: string): boolean {
  return a !== '' && b !== '' && a !== b;
}

/** Inter-state between the shop's code and the supply's, resolved already; the stored flag decides when either is "". */
export function isInterstateBetween(invoice: GstInvoiceRow, shopCode: string, placeCode: string): boolean {
  if (shopCode !== '' && placeCode !== '') return shopCode !== placeCode;
  return invoice.is_interstate === 1 || invoice.is_interstate === true;
}

/** Inter-state when the shop's and the supply's codes differ; the stored flag decides when either is unknown. */
export function isInterstateInvoice(invoice: GstInvoiceRow, shopGstin: unknown, shopState: unknown): boolean {
  return isInterstateBetween(invoice, getGstStateCode(shopGstin, shopState, ''), getPlaceOfSupplyCode(invoice, shopGstin, shopState));
}

// ---- Tax split ---------------------------------------------------------------------

export interface TaxSplit {
  cgst: number;
  sgst: number;
  igst: number;
  totalTax: number;
}

/** All IGST between states; within a state CGST is the lower half in paise and SGST gets the odd paisa. */
export function splitGst(tax: unknown, isInterState: boolean): TaxSplit {
  const n = roundTo(Math.max(0, safeNumber(tax)));
  if (isInterState) return { cgst: 0, sgst: 0, igst: n, totalTax: n };
  const paise = Math.round(n * 100);
  const cgst = Math.floor(paise / 2);
  return { cgst: cgst / 100, sgst: (paise - cgst) / 100, igst: 0, totalTax: paise / 100 };
}

/**
 * Spreads `amount` over weighted lines: every line but the last takes
 * `share(weight)` rounded, the last takes what is left, so the parts always add
 * up to the amount to the paisa.
 */
export function spreadByWeight(amount: number, weights: readonly number[], share: (weight: number) => number): number[] {
  let running = 0;
  return weights.map((weight, i) => {
    if (i === weights.length - 1) return roundTo(amount - running);
    const part = roundTo(share(weight));
    running = roundTo(running + part);
    return part;
  });
}

// ---- Units and HSN -----------------------------------------------------------------

const UQC_TABLE: [string, string[]][] = [
  ['PCS-PIECES', ['PCS', 'PC', 'PIECE', 'PIECES']],
  ['NOS-NUMBERS', ['NOS', 'NO', 'NUMBER', 'NUMBERS']],
  ['UNT-UNITS', ['UNIT', 'UNITS', 'UNT']],
  ['KGS-KILOGRAMS', ['KG', 'KGS', 'KILOGRAM', 'KILOGRAMS']],
  ['GMS-GRAMMES', ['GM', 'GMS', 'GRAM', 'GRAMS', 'GRAMMES']],
  ['LTR-LITRES', ['LTR', 'L', 'LITER', 'LITRE', 'LITRES']],
  ['MLT-MILLILITRES', ['ML', 'MLT']],
  ['BOX-BOX', ['BOX', 'BOXES']],
  ['PAC-PACKS', ['PAC', 'PKT', 'PACK', 'PACKS']],
  ['DOZ-DOZENS', ['DOZ', 'DZN', 'DOZEN', 'DOZENS']],
  ['SET-SETS', ['SET', 'SETS']],
  ['MTR-METRES', ['MTR', 'M', 'METER', 'METRE', 'METRES']],
  ['BAG-BAGS', ['BAG', 'BAGS']],
  ['BTL-BOTTLES', ['BTL', 'BOTTLE', 'BOTTLES']],
  ['CAN-CANS', ['CAN', 'CANS']],
  ['ROL-ROLLS', ['ROL', 'ROLL', 'ROLLS']],
  ['QTL-QUINTAL', ['QTL']],
  ['TON-TONNES', ['TON']],
  ['SQF-SQUARE FEET', ['SQF', 'SQFT']],
  ['SQM-SQUARE METERS', ['SQM']],
  ['OTH-OTHERS', ['JOB', 'SRV', 'SERVICE', 'OTH']],
];

/** Upper-case unit texts to the GST unit quantity code. */
export const UQC_MAP: Readonly<Record<string, string>> = Object.freeze(
  Object.fromEntries(UQC_TABLE.flatMap(([uqc, units]) => units.map((unit) => [unit, uqc]))),
);

/** The GST unit code of a unit text: "NOS-NUMBERS" when empty, "OTH-OTHERS" when unknown. */
export function toUqc(unit: unknown): string {
  const u = text(unit).trim().toUpperCase();
  if (u === '') return 'NOS-NUMBERS';
  if (/^[A-Z]{3}-[A-Z ]+$/.test(u)) return u;
  return Object.hasOwn(UQC_MAP, u) ? UQC_MAP[u] : 'OTH-OTHERS';
}

export const FALLBACK_HSN = '999799';

/** The digits of an HSN code when there are 4 to 8 of them and not all zeros; else the fallback code. */
export function normalizeHsn(hsn: unknown): { code: string; isMissing: boolean } {
  const digits = text(hsn).replace(/\D/g, '');
  if (digits.length >= 4 && digits.length <= 8 && !/^0+$/.test(digits)) return { code: digits, isMissing: false };
  return { code: FALLBACK_HSN, isMissing: true };
}

// ---- Rate slabs ----------------------------------------------------------------------

export interface GstRateSlab {
  rate: number;
  label: string;
  desc: string;
  core: boolean;
}

export const GST_RATE_SLABS: readonly GstRateSlab[] = Object.freeze([
  { rate: 0, label: '0% Nil / Exempt', desc: 'GSTR-3B Table 3.1(c) Nil Rated / Non-GST', core: true },
  { rate: 0.1, label: '0.1% Merchant Export', desc: 'GSTR-3B Table 3.1(a) Concessional Export Supply', core: false },
  { rate: 0.25, label: '0.25% Precious Stones', desc: 'GSTR-3B Table 3.1(a) Cut & Polished Diamonds', core: true },
  { rate: 1, label: '1% Concessional Slab', desc: 'GSTR-3B Table 3.1(a) Special Notification Rate', core: false },
  { rate: 1.5, label: '1.5% Special Goods', desc: 'GSTR-3B Table 3.1(a) Specified Affordable Rate', core: false },
  { rate: 3, label: '3% Precious Metals', desc: 'GSTR-3B Table 3.1(a) Gold, Silver & Jewelry', core: true },
  { rate: 5, label: '5% FMCG / Essentials', desc: 'GSTR-3B Table 3.1(a) Daily Groceries & Essentials', core: true },
  { rate: 6, label: '6% Specified Goods', desc: 'GSTR-3B Table 3.1(a) Concessional 6% Category', core: false },
  { rate: 7.5, label: '7.5% Hospitality / Real Estate', desc: 'GSTR-3B Table 3.1(a) Special Notification Rate', core: false },
  { rate: 12, label: '12% Processed / Apparel', desc: 'GSTR-3B Table 3.1(a) Processed Goods & Apparel', core: true },
  { rate: 18, label: '18% Standard Goods', desc: 'GSTR-3B Table 3.1(a) Standard Retail & Electronics', core: true },
  { rate: 28, label: '28% Luxury / Demerit', desc: 'GSTR-3B Table 3.1(a) Luxury & Aerated Goods', core: true },
]);

// ---- Tax lines ---------------------------------------------------------------------

export interface TaxLine {
  rate: number;
  hsn: string;
  isMissingHsn: boolean;
  /** Filed without a unit or a quantity: a service product, or a service code (SAC, "99…") the shop entered. */
  isService: boolean;
  desc: string;
  unit: string;
  qty: number;
  txval: number;
  tax: number;
}

/** What a tax line adds up: its rate, quantity, taxable value and tax. */
export interface TaxLineAmounts {
  rate: number;
  qty: number;
  txval: number;
  tax: number;
}

function lineAmounts(item: GstItemRow): TaxLineAmounts {
  const rawQty = item.quantity;
  const qty = rawQty === null || rawQty === undefined || rawQty === '' ? 1 : Math.max(0, safeNumber(rawQty));
  const gross = roundTo(qty * Math.max(0, safeNumber(item.price)));
  let txval = roundTo(Math.max(0, gross - Math.max(0, safeNumber(item.discount))));
  if (txval <= 0 && safeNumber(item.total) > 0) {
    txval = roundTo(Math.max(0, safeNumber(item.total) - Math.max(0, safeNumber(item.tax_amount))));
  }
  const rate = Math.max(0, safeNumber(item.tax_rate));
  const storedTax = safeNumber(item.tax_amount);
  return { rate, qty, txval, tax: storedTax > 0 ? roundTo(storedTax) : roundTo((txval * rate) / 100) };
}

const invoiceTaxableOf = (invoice: GstInvoiceRow): number => roundTo(Math.max(0, safeNumber(invoice.subtotal) - safeNumber(invoice.discount)));

/** The one line of an invoice without items, at the invoice's own rate. */
function wholeInvoiceLine(invoice: GstInvoiceRow): TaxLine {
  const invoiceTaxable = invoiceTaxableOf(invoice);
  const invoiceTax = roundTo(Math.max(0, safeNumber(invoice.tax_total)));
  return {
    rate: invoiceTaxable > 0 ? roundTo((invoiceTax / invoiceTaxable) * 100) : 0,
    hsn: FALLBACK_HSN,
    isMissingHsn: true,
    // Nothing is known of what a bill without lines sold: it is filed without a unit or a quantity.
    isService: true,
    desc: 'Goods / Services',
    unit: 'NOS',
    qty: 1,
    txval: invoiceTaxable,
    tax: invoiceTax,
  };
}

/** The lines with the difference between their taxable sum and the invoice's spread over them by weight. */
function reconciled<T extends TaxLineAmounts>(lines: T[], invoiceTaxable: number): T[] {
  let sum = 0;
  for (const line of lines) sum += line.txval;
  const linesTaxable = roundTo(sum);
  const difference = roundTo(linesTaxable - invoiceTaxable);
  if (Math.abs(difference) <= 0.02 || linesTaxable <= 0) return lines;
  const parts = spreadByWeight(difference, lines.map((line) => line.txval), (w) => (difference * w) / linesTaxable);
  return lines.map((line, i) => {
    const txval = roundTo(Math.max(0, line.txval - parts[i]));
    return { ...line, txval, tax: roundTo((txval * line.rate) / 100) };
  });
}

/** One tax line per item, reconciled to the invoice's taxable value (its bill discount is not on the items). */
export function buildInvoiceTaxLines(invoice: GstInvoiceRow, items: readonly GstItemRow[]): TaxLine[] {
  if (items.length === 0) return [wholeInvoiceLine(invoice)];
  const lines = items.map((item): TaxLine => {
    const { rate, qty, txval, tax } = lineAmounts(item);
    const hsn = normalizeHsn(item.hsn);
    return {
      rate,
      hsn: hsn.code,
      isMissingHsn: hsn.isMissing,
      // The fallback code is a service code, but goods that fell back to it keep their unit and quantity.
      isService: safeNumber(item.is_service) !== 0 || (!hsn.isMissing && hsn.code.startsWith('99')),
      desc: text(item.name).trim() || 'Goods',
      unit: text(item.unit).trim().toUpperCase() || 'NOS',
      qty,
      txval,
      tax,
    };
  });
  return reconciled(lines, invoiceTaxableOf(invoice));
}

/** The amounts of `buildInvoiceTaxLines`' lines without their codes and texts: what the rate slabs add up. */
export function invoiceTaxLineAmounts(invoice: GstInvoiceRow, items: readonly GstItemRow[]): TaxLineAmounts[] {
  if (items.length === 0) return [wholeInvoiceLine(invoice)];
  return reconciled(items.map(lineAmounts), invoiceTaxableOf(invoice));
}

export interface LineSplit {
  cgst: number;
  sgst: number;
  igst: number;
}

/**
 * Splits each line's tax so that the CGST total is half the invoice's tax in
 * paise (largest remainder), and every line's CGST plus SGST is its own tax.
 */
export function allocateCgstSgst(lines: readonly { tax: number }[], invoiceTaxTotal: unknown, isInterState: boolean): LineSplit[] {
  if (lines.length === 0) return [];
  if (isInterState) return lines.map((line) => ({ cgst: 0, sgst: 0, igst: roundTo(Math.max(0, line.tax)) }));

  // Loops rather than chained maps: the reports split every line of a period's bills.
  const n = lines.length;
  const paise = new Array<number>(n);
  let linesPaise = 0;
  for (let i = 0; i < n; i++) {
    paise[i] = Math.max(0, Math.round(roundTo(lines[i].tax) * 100));
    linesPaise += paise[i];
  }
  if (linesPaise <= 0) return lines.map(() => ({ cgst: 0, sgst: 0, igst: 0 }));

  const invoicePaise = Math.max(0, Math.round(roundTo(invoiceTaxTotal) * 100));
  const target = Math.abs(invoicePaise - linesPaise) <= 2 ? invoicePaise : linesPaise;
  const cgstTotal = Math.min(linesPaise, Math.floor(target / 2));

  // Integer shares: base = floor(p × C / L) and the remainder numerator (p × C) mod L.
  const base = new Array<number>(n);
  let missing = cgstTotal;
  for (let i = 0; i < n; i++) {
    base[i] = Math.min(paise[i], Math.floor((paise[i] * cgstTotal) / linesPaise));
    missing -= base[i];
  }
  if (missing > 0) {
    const remainder = paise.map((p, i) => p * cgstTotal - base[i] * linesPaise);
    const order = paise
      .map((_, i) => i)
      .sort((a, b) => remainder[b] - remainder[a] || paise[b] - paise[a] || a - b);
    for (const i of order) {
      if (missing <= 0) break;
      if (base[i] >= paise[i]) continue;
      base[i] += 1;
      missing -= 1;
    }
  }
  const splits = new Array<LineSplit>(n);
  for (let i = 0; i < n; i++) splits[i] = { cgst: base[i] / 100, sgst: (paise[i] - base[i]) / 100, igst: 0 };
  return splits;
}

// ---- Summaries ----------------------------------------------------------------------

export interface SalesGstSummary {
  totalTaxableSales: number;
  totalGSTCollected: number;
  cgstCollected: number;
  sgstCollected: number;
  igstCollected: number;
  totalRoundOff: number;
  gstInvoices: number;
  totalGross: number;
}

/** GST collected over a set of invoices, split by each invoice's place of supply. */
export function summarizeSalesGst(invoices: readonly GstInvoiceRow[], shopGstin: unknown, shopState: unknown): SalesGstSummary {
  const sum: SalesGstSummary = {
    totalTaxableSales: 0, totalGSTCollected: 0, cgstCollected: 0, sgstCollected: 0,
    igstCollected: 0, totalRoundOff: 0, gstInvoices: invoices.length, totalGross: 0,
  };
  for (const invoice of invoices) {
    const taxable = roundTo(Math.max(0, safeNumber(invoice.subtotal) - safeNumber(invoice.discount)));
    const tax = roundTo(Math.max(0, safeNumber(invoice.tax_total)));
    const gross = roundTo(invoice.total);
    const roundOff = invoice.round_off === null || invoice.round_off === undefined ? roundTo(gross - (taxable + tax)) : safeNumber(invoice.round_off);
    const split = splitGst(tax, isInterstateInvoice(invoice, shopGstin, shopState));
    sum.totalTaxableSales = roundTo(sum.totalTaxableSales + taxable);
    sum.totalGSTCollected = roundTo(sum.totalGSTCollected + split.totalTax);
    sum.cgstCollected = roundTo(sum.cgstCollected + split.cgst);
    sum.sgstCollected = roundTo(sum.sgstCollected + split.sgst);
    sum.igstCollected = roundTo(sum.igstCollected + split.igst);
    sum.totalRoundOff = roundTo(sum.totalRoundOff + roundOff);
    sum.totalGross = roundTo(sum.totalGross + gross);
  }
  return sum;
}

export interface GstSlabRow {
  rate: number;
  label: string;
  desc: string;
  taxable: number;
  cgst: number;
  sgst: number;
  igst: number;
  tax: number;
  invoiceCount: number;
  itemCount: number;
}

/** Items by the text of their invoice id (or the key `keyOf` makes of it), each list in the items' order. */
export function groupItemsByInvoice<T extends GstItemRow>(items: readonly T[]): Map<string, T[]>;
export function groupItemsByInvoice<T extends GstItemRow, K>(items: readonly T[], keyOf: (invoiceId: unknown) => K): Map<K, T[]>;
export function groupItemsByInvoice<T extends GstItemRow>(items: readonly T[], keyOf: (invoiceId: unknown) => unknown = text): Map<unknown, T[]> {
  const groups = new Map<unknown, T[]>();
  for (const item of items) {
    const key = keyOf(item.invoice_id);
    const list = groups.get(key);
    if (list) list.push(item);
    else groups.set(key, [item]);
  }
  return groups;
}

/** A rate slab's label and description: the known slab's, else a special rate's. */
export function slabTexts(rate: number): { label: string; desc: string } {
  const known = GST_RATE_SLABS.find((slab) => slab.rate === rate);
  if (known) return { label: known.label, desc: known.desc };
  return { label: `${rate}% Special Rate`, desc: `GSTR-3B Table 3.1(a) ${rate}% Outward Supply` };
}

/** One invoice's part in the rate slabs: the key it counts under once, and its tax lines with their split. */
export interface InvoiceSlabShare {
  /** Equal for invoices of one number: the slab counts them once. A caller may put a number for the text. */
  key: string | number;
  lines: readonly { rate: number; txval: number; tax: number; cgst: number; sgst: number; igst: number }[];
}

export function invoiceSlabShare(invoice: GstInvoiceRow, items: readonly GstItemRow[], shopGstin: unknown, shopState: unknown): InvoiceSlabShare {
  return slabShareOf(invoice, items, isInterstateInvoice(invoice, shopGstin, shopState));
}

/** The text an invoice counts under once in the rate slabs: its number, else its id. */
function slabKeyText(invoice: GstInvoiceRow): string {
  const number = text(invoice.invoice_number).trim();
  return number ? `n:${number}` : `id:${text(invoice.id)}`;
}

/**
 * Gives each invoice its slab key as a number, the same for invoices of one
 * key text, without writing the text: a report numbers a period's bills once
 * and counts them by number each time it sums the slabs.
 */
export function slabKeyNumbering(): (invoice: GstInvoiceRow) => number {
  const byNumber = new Map<string, number>();
  const byId = new Map<string, number>();
  let next = 0;
  const numberIn = (keys: Map<string, number>, key: string): number => {
    let found = keys.get(key);
    if (found === undefined) {
      found = next++;
      keys.set(key, found);
    }
    return found;
  };
  return (invoice) => {
    const number = text(invoice.invoice_number).trim();
    return number ? numberIn(byNumber, number) : numberIn(byId, text(invoice.id));
  };
}

/** `invoiceSlabShare` of an invoice whose inter-state test is already known, under `key` when given. */
export function slabShareOf(invoice: GstInvoiceRow, items: readonly GstItemRow[], interState: boolean, key: string | number = slabKeyText(invoice)): InvoiceSlabShare {
  const lines = invoiceTaxLineAmounts(invoice, items);
  const splits = allocateCgstSgst(lines, invoice.tax_total, interState);
  const shares = new Array<InvoiceSlabShare['lines'][number]>(lines.length);
  for (let i = 0; i < lines.length; i++) {
    const { rate, txval, tax } = lines[i];
    const { cgst, sgst, igst } = splits[i];
    shares[i] = { rate: roundTo(Math.max(0, rate)), txval, tax, cgst, sgst, igst };
  }
  return { key, lines: shares };
}

/** The rate slabs from the invoices' parts, ascending by rate; the core slabs are always present. */
export function sumSlabShares(shares: Iterable<InvoiceSlabShare>): GstSlabRow[] {
  const slabs = new Map<number, GstSlabRow & { invoices: Set<string | number> }>();
  const slabFor = (rate: number) => {
    let slab = slabs.get(rate);
    if (!slab) {
      slab = { rate, ...slabTexts(rate), taxable: 0, cgst: 0, sgst: 0, igst: 0, tax: 0, invoiceCount: 0, itemCount: 0, invoices: new Set() };
      slabs.set(rate, slab);
    }
    return slab;
  };
  for (const slab of GST_RATE_SLABS) if (slab.core) slabFor(slab.rate);

  for (const share of shares) {
    for (const line of share.lines) {
      const slab = slabFor(line.rate);
      slab.taxable = roundTo(slab.taxable + line.txval);
      slab.tax = roundTo(slab.tax + line.tax);
      slab.cgst = roundTo(slab.cgst + line.cgst);
      slab.sgst = roundTo(slab.sgst + line.sgst);
      slab.igst = roundTo(slab.igst + line.igst);
      slab.itemCount += 1;
      slab.invoices.add(share.key);
    }
  }
  return [...slabs.values()]
    .sort((a, b) => a.rate - b.rate)
    .map(({ invoices: seen, ...row }) => ({ ...row, invoiceCount: seen.size }));
}

/** GST per rate slab, ascending by rate; the core slabs are always present. */
export function summarizeGstRateSlabs(
  invoices: readonly GstInvoiceRow[],
  items: readonly GstItemRow[],
  shopGstin: unknown,
  shopState: unknown,
): GstSlabRow[] {
  const itemsByInvoice = groupItemsByInvoice(items);
  return sumSlabShares(invoices.map((invoice) => invoiceSlabShare(invoice, itemsByInvoice.get(text(invoice.id)) ?? [], shopGstin, shopState)));
}

// ---- GSTR-1 -----------------------------------------------------------------------

/** The B2C large-invoice limit on a date: ₹2.5 lakh before October 2024, ₹1 lakh from then on. */
export function getB2clThreshold(ymd?: string | null): number {
  if (ymd && ymd < '2024-10-01') return 250000;
  return 100000;
}

/** A document number's series (its text before the trailing digits) and its sequence (those digits). */
export function parseInvoiceSeries(invoiceNumber: unknown): { series: string; seq: number | null } {
  const t = text(invoiceNumber).trim();
  const match = /^(.*?)(\d+)$/s.exec(t);
  if (!match) return { series: t || 'DEFAULT', seq: null };
  return { series: match[1] || 'DEFAULT', seq: Number(match[2]) };
}

/**
 * The order in which a plain JavaScript object would list these keys: keys that
 * are array indexes ("5", "27") ascending, then the others ("0.25", "07") in
 * order of first appearance. The return file keeps the layout the GST offline
 * tool has always been given.
 */
export function objectKeyOrder<K>(keys: readonly K[], keyText: (key: K) => string): K[] {
  const isIndex = (t: string) => /^(?:0|[1-9]\d*)$/.test(t) && Number(t) < 2 ** 32 - 1;
  const indexes = keys.filter((k) => isIndex(keyText(k))).sort((a, b) => Number(keyText(a)) - Number(keyText(b)));
  return [...indexes, ...keys.filter((k) => !isIndex(keyText(k)))];
}

export interface Gstr1Input {
  invoices: readonly GstInvoiceRow[];
  cancelledInvoices?: readonly GstInvoiceRow[];
  gstInvoiceItems: readonly GstItemRow[];
  supplierGstin?: string | null;
  supplierState?: string | null;
  startYmd?: string | null;
  endYmd: string;
  /** The local date (YYYY-MM-DD) of a row's `created_at`. */
  getRecordDateYmd: (createdAt: string | null | undefined) => string;
  /** The clock for invoices without a readable date; the current time by default. */
  now?: () => Date;
}

export interface Gstr1Warnings {
  invalidSupplierGstin: boolean;
  multiMonthPeriod: boolean;
  invalidCustomerGstinInvoices: string[];
  missingHsnCount: number;
  /** HSN codes of summary rows whose description or quantity was cut to the offline tool's limits. */
  cutHsnRows: string[];
}

interface B2bItem { num: number; itm_det: { rt: number; txval: number; iamt: number; camt: number; samt: number; csamt: 0 } }
interface B2clItem { num: number; itm_det: { rt: number; txval: number; iamt: number; csamt: 0 } }
interface B2bInvoice { inum: string; idt: string; val: number; pos: string; rchrg: 'N'; inv_typ: 'R'; itms: B2bItem[] }
interface B2clInvoice { inum: string; idt: string; val: number; itms: B2clItem[] }
interface B2csRow { sply_ty: 'INTER' | 'INTRA'; pos: string; rt: number; typ: 'OE'; txval: number; iamt: number; camt: number; samt: number; csamt: 0 }
interface HsnRow { num: number; hsn_sc: string; desc: string; uqc: string; rt: number; qty: number; val: number; txval: number; iamt: number; camt: number; samt: number; csamt: 0 }
interface DocRow { num: number; from: string; to: string; totnum: number; cancel: number; net_issue: number }

export interface Gstr1Payload {
  gstin: string;
  fp: string;
  gt: 0;
  cur_gt: number;
  b2b: { ctin: string; inv: B2bInvoice[] }[];
  b2cl: { pos: string; inv: B2clInvoice[] }[];
  b2cs: B2csRow[];
  hsn: { data?: HsnRow[]; hsn_b2b?: HsnRow[]; hsn_b2c?: HsnRow[] };
  doc_issue?: { doc_det: { doc_num: 1; doc_typ: 'Invoices for outward supply'; docs: DocRow[] }[] };
}

/** Taxable value and tax of an invoice's lines summed per rate, in the return file's rate order. */
function sumPerRate(lines: readonly TaxLine[]): { rate: number; txval: number; tax: number }[] {
  const byRate = new Map<number, { rate: number; txval: number; tax: number }>();
  for (const line of lines) {
    const entry = byRate.get(line.rate) ?? { rate: line.rate, txval: 0, tax: 0 };
    entry.txval = roundTo(entry.txval + line.txval);
    entry.tax = roundTo(entry.tax + line.tax);
    byRate.set(line.rate, entry);
  }
  return objectKeyOrder([...byRate.values()], (entry) => String(entry.rate));
}

/** The unit code the return file takes: the code part of the unit text ("KGS" of "KGS-KILOGRAMS"); "NA" for a service. */
function uqcCode(line: TaxLine): string {
  return line.isService ? 'NA' : toUqc(line.unit).split('-')[0];
}

const HSN_DESC_MAX = 30;

/** Rows keyed by HSN code, unit code and rate, summed line by line. */
class HsnSummary {
  private readonly rows = new Map<string, HsnRow>();

  add(line: TaxLine, split: LineSplit): void {
    const uqc = uqcCode(line);
    const key = `${line.hsn}\u0000${uqc}\u0000${line.rate}`;
    let row = this.rows.get(key);
    if (!row) {
      row = { num: this.rows.size + 1, hsn_sc: line.hsn, desc: line.desc, uqc, rt: line.rate, qty: 0, val: 0, txval: 0, iamt: 0, camt: 0, samt: 0, csamt: 0 };
      this.rows.set(key, row);
    }
    if (uqc !== 'NA') row.qty = roundTo(row.qty + line.qty, 3);
    row.val = roundTo(row.val + line.txval + line.tax);
    row.txval = roundTo(row.txval + line.txval);
    row.iamt = roundTo(row.iamt + split.igst);
    row.camt = roundTo(row.camt + split.cgst);
    row.samt = roundTo(row.samt + split.sgst);
  }

  /**
   * The rows within the offline tool's limits: a description of at most 30
   * characters and a quantity of at most 2 decimals. The HSN code of each row
   * that had to be cut goes to `cut`, so the user can check it before filing.
   */
  list(cut: string[]): HsnRow[] {
    return [...this.rows.values()].map((row) => {
      const chars = Array.from(row.desc);
      const desc = chars.length > HSN_DESC_MAX ? chars.slice(0, HSN_DESC_MAX).join('') : row.desc;
      const qty = roundTo(row.qty, 2);
      if (desc !== row.desc || qty !== row.qty) cut.push(row.hsn_sc);
      return { ...row, desc, qty };
    });
  }

  get size(): number {
    return this.rows.size;
  }
}

/** The first return period (YYYY-MM) whose HSN summary is split into B2B and B2C. */
const HSN_SPLIT_FROM = '2025-05';

const ddmmyyyy = (ymd: string): string => `${ymd.slice(8, 10)}-${ymd.slice(5, 7)}-${ymd.slice(0, 4)}`;

interface DocNumber {
  number: string;
  cancelled: boolean;
  /** The month key of a number of the form <prefix>YYYYMM<running number>, else "". */
  block: string;
  /** The running number within its month, else the trailing digits; null without any. */
  run: number | null;
}

/**
 * Where a number stands in its series: a document number's month key and
 * running number (the running number starts at 1 each month; a month key
 * written twice is read as the numbering reads it), else its trailing digits.
 */
function docNumberOf(number: string, cancelled: boolean): DocNumber {
  const digits = /(\d+)$/.exec(number)?.[1];
  if (digits === undefined) return { number, cancelled, block: '', run: null };
  const dated = /^(\d{4}(?:0[1-9]|1[0-2]))(\d{4,})$/.exec(digits);
  if (!dated) return { number, cancelled, block: '', run: Number(digits) };
  const [, month, tail] = dated;
  const rest = tail.startsWith(month) && tail.length > month.length ? tail.slice(month.length) : tail;
  return { number, cancelled, block: month, run: Number(rest) };
}

const byText = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

function docOrder(a: DocNumber, b: DocNumber): number {
  if (a.run === null || b.run === null) return byText(a.number, b.number);
  return byText(a.block, b.block) || a.run - b.run || byText(a.number, b.number);
}

/**
 * How many numbers of the range from the first to the last document no
 * stored bill carries: deleted bills, which the return files as cancelled.
 * Only the program's own numbering is known to leave no gap: a running
 * number per month, from 1 in each month after the first; the first month's
 * range starts at its first number. Numbers of another shape count as found.
 */
function missingNumbers(docs: readonly DocNumber[]): number {
  const blocks = new Map<string, { low: number; high: number; runs: Set<number> }>();
  for (const doc of docs) {
    if (doc.run === null || doc.block === '') continue;
    const block = blocks.get(doc.block) ?? { low: doc.run, high: doc.run, runs: new Set<number>() };
    block.low = Math.min(block.low, doc.run);
    block.high = Math.max(block.high, doc.run);
    block.runs.add(doc.run);
    blocks.set(doc.block, block);
  }
  let missing = 0;
  [...blocks.values()].forEach((block, i) => {
    const from = i === 0 ? block.low : Math.min(1, block.low);
    missing += block.high - from + 1 - block.runs.size;
  });
  return missing;
}

function docIssueRows(invoices: readonly GstInvoiceRow[], cancelled: readonly GstInvoiceRow[]): DocRow[] {
  const series = new Map<string, DocNumber[]>();
  const collect = (rows: readonly GstInvoiceRow[], isCancelled: boolean) => {
    for (const row of rows) {
      const number = text(row.invoice_number).trim();
      if (number === '') continue;
      const name = parseInvoiceSeries(number).series;
      const list = series.get(name) ?? [];
      list.push(docNumberOf(number, isCancelled));
      series.set(name, list);
    }
  };
  collect(invoices, false);
  collect(cancelled, true);

  return [...series.keys()].sort(byText).map((name, i) => {
    const docs = series.get(name)!.sort(docOrder);
    const missing = missingNumbers(docs);
    const totnum = docs.length + missing;
    const cancel = docs.filter((d) => d.cancelled).length + missing;
    return { num: i + 1, from: docs[0].number, to: docs[docs.length - 1].number, totnum, cancel, net_issue: totnum - cancel };
  });
}

/** The GSTR-1 return of a period in the GST offline tool's JSON layout, with what the user should be warned about. */
export function buildGstr1Json(input: Gstr1Input): { payload: Gstr1Payload; warnings: Gstr1Warnings } {
  const gstin = text(input.supplierGstin).trim().toUpperCase();
  const shopCode = getGstStateCode(gstin, input.supplierState, '');
  const start = text(input.startYmd);
  const end = text(input.endYmd);
  const now = input.now ?? (() => new Date());
  const warnings: Gstr1Warnings = {
    invalidSupplierGstin: !isValidGstin(gstin),
    multiMonthPeriod: start !== '' && end !== '' && start.slice(0, 7) !== end.slice(0, 7),
    invalidCustomerGstinInvoices: [],
    missingHsnCount: 0,
    cutHsnRows: [],
  };

  const itemsByInvoice = groupItemsByInvoice(input.gstInvoiceItems);
  const b2b = new Map<string, B2bInvoice[]>();
  const b2cl = new Map<string, B2clInvoice[]>();
  const b2cs = new Map<string, B2csRow & { tax: number }>();
  const hsnAll = new HsnSummary();
  const hsnB2b = new HsnSummary();
  const hsnB2c = new HsnSummary();

  for (const invoice of input.invoices) {
    const recorded = input.getRecordDateYmd(invoice.created_at ?? null);
    const ymd = /^\d{4}-\d{2}-\d{2}$/.test(text(recorded)) ? recorded : toDateInputValue(now());
    const idt = ddmmyyyy(ymd);
    const inum = text(invoice.invoice_number).trim();
    const val = roundTo(invoice.total);
    const ctin = text(invoice.customer_gstin).trim().toUpperCase();
    const isB2b = isValidGstin(ctin);
    if (!isB2b && ctin !== '') warnings.invalidCustomerGstinInvoices.push(inum || `#${text(invoice.id)}`);

    const pos = getPlaceOfSupplyCode(invoice, gstin, input.supplierState) || shopCode;
    const interState = isInterstateBetween(invoice, shopCode, pos);
    const lines = buildInvoiceTaxLines(invoice, itemsByInvoice.get(text(invoice.id)) ?? []);
    const rates = sumPerRate(lines);

    if (isB2b) {
      const splits = allocateCgstSgst(rates, invoice.tax_total, interState);
      const itms = rates.map((r, i): B2bItem => ({
        num: i + 1,
        itm_det: { rt: r.rate, txval: r.txval, iamt: splits[i].igst, camt: splits[i].cgst, samt: splits[i].sgst, csamt: 0 },
      }));
      const list = b2b.get(ctin) ?? [];
      list.push({ inum, idt, val, pos, rchrg: 'N', inv_typ: 'R', itms });
      b2b.set(ctin, list);
    } else if (interState && val > getB2clThreshold(ymd)) {
      const itms = rates.map((r, i): B2clItem => ({ num: i + 1, itm_det: { rt: r.rate, txval: r.txval, iamt: r.tax, csamt: 0 } }));
      const list = b2cl.get(pos) ?? [];
      list.push({ inum, idt, val, itms });
      b2cl.set(pos, list);
    } else {
      const supplyType = interState ? 'INTER' : 'INTRA';
      for (const line of lines) {
        const key = `${supplyType}\u0000${pos}\u0000${line.rate}`;
        const row = b2cs.get(key) ?? { sply_ty: supplyType, pos, rt: line.rate, typ: 'OE', txval: 0, iamt: 0, camt: 0, samt: 0, csamt: 0, tax: 0 };
        row.txval = roundTo(row.txval + line.txval);
        row.tax = roundTo(row.tax + line.tax);
        b2cs.set(key, row);
      }
    }

    const splits = allocateCgstSgst(lines, invoice.tax_total, interState);
    lines.forEach((line, i) => {
      if (line.isMissingHsn) warnings.missingHsnCount += 1;
      hsnAll.add(line, splits[i]);
      (isB2b ? hsnB2b : hsnB2c).add(line, splits[i]);
    });
  }

  // From the May 2025 return period the HSN summary is filed split by B2B and
  // B2C only; a `data` list beside the split would report every value twice.
  const hsn: Gstr1Payload['hsn'] = {};
  if (end.slice(0, 7) < HSN_SPLIT_FROM) hsn.data = hsnAll.list(warnings.cutHsnRows);
  else {
    if (hsnB2b.size > 0) hsn.hsn_b2b = hsnB2b.list(warnings.cutHsnRows);
    if (hsnB2c.size > 0) hsn.hsn_b2c = hsnB2c.list(warnings.cutHsnRows);
  }

  const payload: Gstr1Payload = {
    gstin: gstin || 'UNREGISTERED',
    fp: end.slice(5, 7) + end.slice(0, 4),
    gt: 0,
    cur_gt: roundTo(input.invoices.reduce((sum, invoice) => sum + safeNumber(invoice.total), 0)),
    b2b: [...b2b].map(([ctinKey, inv]) => ({ ctin: ctinKey, inv })),
    b2cl: objectKeyOrder([...b2cl.keys()], (key) => key).map((key) => ({ pos: key, inv: b2cl.get(key)! })),
    b2cs: [...b2cs.values()].map(({ tax, ...row }) => {
      const split = splitGst(tax, row.sply_ty === 'INTER');
      return { ...row, iamt: split.igst, camt: split.cgst, samt: split.sgst };
    }),
    hsn,
  };
  const docs = docIssueRows(input.invoices, input.cancelledInvoices ?? []);
  if (docs.length > 0) payload.doc_issue = { doc_det: [{ doc_num: 1, doc_typ: 'Invoices for outward supply', docs }] };
  return { payload, warnings };
}
