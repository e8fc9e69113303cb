// Pricing and numbering of every sales document: the bill computation with
// line and bill discounts, GST and round-off, the document kinds, and the
// running number of a kind within the month.

import { roundTo, safeNumber } from '../../shell/money';
import { splitGst, spreadByWeight } from './gst';
import { NEWEST_NUMBER_READ } from '../counter/saveBillData';

// ---- Document kinds ------------------------------------------------------------

export type DocumentKind = 'GST' | 'NON_GST' | 'ESTIMATE' | 'QUOTATION';

export interface DocumentKindInfo {
  type: DocumentKind;
  prefix: string;
  title: string;
  numberLabel: string;
  posChoice: string;
  badgeLabel: string;
  badgeTooltip: string;
  registerLabel: string;
  previewTitle: string;
}

export const DOCUMENT_KINDS: Readonly<Record<DocumentKind, DocumentKindInfo>> = Object.freeze({
  GST: {
    type: 'GST', prefix: 'INV', title: 'TAX INVOICE', numberLabel: 'Inv No',
    posChoice: 'GST Invoice (Pakka Bill)', badgeLabel: 'Pakka Bill',
    badgeTooltip: 'Pakka Bill: Official Tax Invoice with GST breakdown & Input Tax Credit (ITC)',
    registerLabel: 'GST', previewTitle: 'Tax Invoice',
  },
  NON_GST: {
    type: 'NON_GST', prefix: 'BILL', title: 'RETAIL BILL / CASH MEMO', numberLabel: 'Bill No',
    posChoice: 'Non-GST Bill (Kacha Bill)', badgeLabel: 'Kacha Bill',
    badgeTooltip: 'Kacha Bill: Retail Cash Memo without GST tax breakdown',
    registerLabel: 'Non-GST', previewTitle: 'Retail Bill',
  },
  ESTIMATE: {
    type: 'ESTIMATE', prefix: 'EST', title: 'ESTIMATE / KACCHA BILL', numberLabel: 'Est No',
    posChoice: 'Estimate (Kacha Bill)', badgeLabel: 'Kacha Bill • Est',
    badgeTooltip: 'Kacha Bill: Rough Price Estimate / Quotation (Not a Tax Invoice)',
    registerLabel: 'Estimate', previewTitle: 'Estimate',
  },
  QUOTATION: {
    type: 'QUOTATION', prefix: 'QUO', title: 'QUOTATION / PROFORMA', numberLabel: 'Quo No',
    posChoice: 'Quotation', badgeLabel: 'Quotation',
    badgeTooltip: 'Quotation: Formal Price Quotation valid for 30 days',
    registerLabel: 'Quotation', previewTitle: 'Quotation',
  },
});

export const DOCUMENT_KIND_ORDER: readonly DocumentKind[] = ['GST', 'NON_GST', 'ESTIMATE', 'QUOTATION'];

/** The kind's row; any other or missing kind reads as a GST bill. */
export function documentKind(type: unknown): DocumentKindInfo {
  return typeof type === 'string' && Object.hasOwn(DOCUMENT_KINDS, type) ? DOCUMENT_KINDS[type as DocumentKind] : DOCUMENT_KINDS.GST;
}

export const documentPrefix = (type: unknown): string => documentKind(type).prefix;
export const documentTitle = (type: unknown): string => documentKind(type).title;
export const documentNumberLabel = (type: unknown): string => documentKind(type).numberLabel;
export function documentKindBadge(type: unknown): { label: string; tooltip: string } {
  const kind = documentKind(type);
  return { label: kind.badgeLabel, tooltip: kind.badgeTooltip };
}

/** GST and non-GST bills are sales: they move stock and credit. */
export function isSaleDocument(type: unknown): boolean {
  return type === 'GST' || type === 'NON_GST';
}

// ---- Bill computation ----------------------------------------------------------

export interface BillLineInput {
  quantity: unknown;
  unitPrice: unknown;
  discount?: unknown;
  /** "%" for a percentage; anything else is an amount in rupees. */
  discountType?: string;
  gstRate?: unknown;
  /** The printed MRP per unit; `unitPrice` stands in when null or absent. */
  mrp?: unknown;
}

export interface BillInput {
  items: readonly BillLineInput[];
  invoiceType: string;
  additionalDiscountValue?: unknown;
  additionalDiscountType?: string;
  isInterState?: boolean;
  roundOffEnabled?: boolean;
}

export interface BillLineResult {
  grossAmt: number;
  itemDiscAmt: number;
  addlShare: number;
  discAmt: number;
  taxableAmt: number;
  taxAmt: number;
  lineTotal: number;
}

export interface BillResult {
  grossSubtotal: number;
  itemDiscountTotal: number;
  additionalDiscount: number;
  totalDiscount: number;
  taxableAmount: number;
  taxTotal: number;
  cgst: number;
  sgst: number;
  igst: number;
  exactTotal: number;
  roundedTotal: number;
  roundOff: number;
  lineCalcs: BillLineResult[];
  totalMrp: number;
  totalSavings: number;
  savingsPercent: number;
}

const nonNegative = (value: unknown): number => Math.max(0, safeNumber(value));
const sumOf = (values: readonly number[]): number => values.reduce((a, b) => a + b, 0);

/** A discount of `value` ("%" or rupees) on `base`, never more than the base. */
function discountOn(base: number, value: number, type: string | undefined): number {
  return type === '%' ? roundTo((base * Math.min(value, 100)) / 100) : roundTo(Math.min(value, base));
}

/** Savings as a whole percentage of the MRP total, halves up, in exact paise arithmetic. */
function wholePercent(savings: number, mrpTotal: number): number {
  const savingsPaise = Math.round(savings * 100);
  const mrpPaise = Math.round(mrpTotal * 100);
  if (mrpPaise <= 0) return 0;
  return Math.floor((savingsPaise * 200 + mrpPaise) / (2 * mrpPaise));
}

/**
 * Prices a bill: line discounts, the bill discount spread over the lines, GST
 * per line (only for the kind `GST`), the CGST/SGST or IGST split and the
 * round-off to whole rupees. Bad numbers count as 0; it never fails.
 */
export function computeBill(input: BillInput): BillResult {
  const items = input.items ?? [];
  const isGst = input.invoiceType === 'GST';

  const lines = items.map((item) => {
    const gross = roundTo(nonNegative(item.quantity) * nonNegative(item.unitPrice));
    const itemDisc = discountOn(gross, nonNegative(item.discount), item.discountType);
    return { gross, itemDisc, taxable: roundTo(Math.max(0, gross - itemDisc)) };
  });
  const grossSubtotal = roundTo(sumOf(lines.map((l) => l.gross)));
  const itemDiscountTotal = roundTo(sumOf(lines.map((l) => l.itemDisc)));
  const preliminaryTaxable = roundTo(sumOf(lines.map((l) => l.taxable)));

  const billDiscount = discountOn(preliminaryTaxable, nonNegative(input.additionalDiscountValue), input.additionalDiscountType);
  const additionalDiscount = roundTo(Math.min(billDiscount, preliminaryTaxable));
  const shares =
    additionalDiscount > 0 && preliminaryTaxable > 0
      ? spreadByWeight(additionalDiscount, lines.map((l) => l.taxable), (w) => additionalDiscount * (w / preliminaryTaxable))
      : lines.map(() => 0);

  const lineCalcs = lines.map((line, i): BillLineResult => {
    const discAmt = roundTo(line.itemDisc + shares[i]);
    const taxableAmt = roundTo(Math.max(0, line.gross - discAmt));
    const rate = nonNegative(items[i].gstRate);
    const taxAmt = isGst ? roundTo(taxableAmt * (rate / 100)) : 0;
    return {
      grossAmt: line.gross,
      itemDiscAmt: line.itemDisc,
      addlShare: shares[i],
      discAmt,
      taxableAmt,
      taxAmt,
      lineTotal: roundTo(taxableAmt + taxAmt),
    };
  });

  const taxableAmount = roundTo(sumOf(lineCalcs.map((l) => l.taxableAmt)));
  const taxSum = roundTo(sumOf(lineCalcs.map((l) => l.taxAmt)));
  const split = isGst ? splitGst(taxSum, input.isInterState === true) : { cgst: 0, sgst: 0, igst: 0, totalTax: 0 };

  const exactTotal = roundTo(taxableAmount + split.totalTax);
  const roundedTotal = input.roundOffEnabled === false ? exactTotal : roundTo(exactTotal, 0);
  const totalMrp = roundTo(
    sumOf(items.map((item) => Math.max(0, safeNumber(item.mrp ?? item.unitPrice)) * nonNegative(item.quantity))),
  );
  const totalSavings = roundTo(Math.max(0, totalMrp - roundedTotal));

  return {
    grossSubtotal,
    itemDiscountTotal,
    additionalDiscount,
    totalDiscount: roundTo(itemDiscountTotal + additionalDiscount),
    taxableAmount,
    taxTotal: split.totalTax,
    cgst: split.cgst,
    sgst: split.sgst,
    igst: split.igst,
    exactTotal,
    roundedTotal,
    roundOff: roundTo(roundedTotal - exactTotal),
    lineCalcs,
    totalMrp,
    totalSavings,
    savingsPercent: wholePercent(totalSavings, totalMrp),
  };
}

// ---- Document numbers ----------------------------------------------------------

/** The local year and month as YYYYMM. */
export function monthKey(date: Date = new Date()): string {
  return `${date.getFullYear()}${String(date.getMonth() + 1).padStart(2, '0')}`;
}

/**
 * The running number that follows `lastNumber` in this month: 1 for a new
 * month, a first document or a number of another shape.
 */
export function nextSequence(lastNumber: string | null | undefined, prefix: string, month: string): number {
  if (!lastNumber) return 1;
  const head = `${prefix}-${month}`;
  if (!lastNumber.startsWith(head)) return 1;
  let rest = lastNumber.slice(head.length);
  // A number whose month key was written twice continues from its true running number.
  if (rest.startsWith(month) && rest.length > month.length) rest = rest.slice(month.length);
  if (!/^\d+$/.test(rest)) return 1;
  const n = Number.parseInt(rest, 10);
  return Number.isFinite(n) && n >= 0 ? n + 1 : 1;
}

/** prefix-YYYYMM and the running number with at least four digits: INV-2026090001. */
export function composeDocumentNumber(prefix: string, month: string, sequence: number): string {
  return `${prefix}-${month}${String(sequence).padStart(4, '0')}`;
}

/** The part of the data-access object that reads rows. */
export interface RowReader {
  /** `large`: many rows are expected, and the host may send them in its compact form (the same rows). */
  select<T = Record<string, unknown>>(query: string, values?: unknown[], options?: { large?: boolean }): Promise<T[]>;
}

/** The number the next document of a kind gets, from the newest stored one of that kind. */
export async function nextDocumentNumber(db: RowReader, type: string, now: Date = new Date()): Promise<string> {
  const rows = await db.select<{ invoice_number: string | null }>(NEWEST_NUMBER_READ, [type]);
  const prefix = documentPrefix(type);
  const month = monthKey(now);
  return composeDocumentNumber(prefix, month, nextSequence(rows[0]?.invoice_number, prefix, month));
}
