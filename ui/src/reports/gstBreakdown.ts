// GST bills broken down one by one and grouped for the GSTR-1 tables
// (B2B, and B2C split into large inter-state B2CL and the rest B2CS).

import {
  GST_RATE_SLABS,
  getB2clThreshold,
  getPlaceOfSupplyCode,
  isInterstateBetween,
  isInterstateInvoice,
  slabKeyNumbering,
  slabShareOf,
  slabTexts,
  splitGst,
  summarizeGstRateSlabs,
  type GstInvoiceRow,
  type GstItemRow,
  type GstSlabRow,
  type InvoiceSlabShare,
} from '../billing/index';
import { getGstStateCode, INDIAN_STATE_CODES, isValidGstin } from '../shell/gstStates';
import { roundTo, safeNumber } from '../shell/money';

export type GstinState = 'valid' | 'invalid' | 'unregistered';

const CLASSIFICATION: Readonly<Record<GstinState, string>> = {
  valid: 'B2B Registered',
  invalid: 'Invalid GSTIN (B2C)',
  unregistered: 'B2C Retail',
};

export function gstinStateOf(gstin: unknown): GstinState {
  if (isValidGstin(gstin)) return 'valid';
  return String(gstin ?? '').trim() === '' ? 'unregistered' : 'invalid';
}

export interface StoreGst {
  gstin: string;
  state: string;
}

/** One bill's taxable value, place of supply, tax split and GSTR-1 classification. */
export function getBillGstBreakdown(bill: GstInvoiceRow, store: StoreGst) {
  const placeCode = getPlaceOfSupplyCode(bill, store.gstin, store.state);
  const interState = isInterstateInvoice({ ...bill, place_of_supply: placeCode }, store.gstin, store.state);
  const { cgst, sgst, igst } = splitGst(bill.tax_total, interState);
  const gstinState = gstinStateOf(bill.customer_gstin);
  return {
    taxable: safeNumber(bill.subtotal) - safeNumber(bill.discount),
    tax: safeNumber(bill.tax_total),
    placeCode,
    interState,
    cgst,
    sgst,
    igst,
    gstinState,
    stateName: INDIAN_STATE_CODES[placeCode] || String(bill.customer_state ?? '') || store.state || '',
    classification: CLASSIFICATION[gstinState],
  };
}

const GROUPS = ['b2b', 'b2c', 'b2cl', 'b2cs'] as const;
const ENDINGS = ['Count', 'Taxable', 'Tax', 'Cgst', 'Sgst', 'Igst', 'Gross'] as const;
export type GstClassification = Record<`${(typeof GROUPS)[number]}${(typeof ENDINGS)[number]}` | 'invalidGstinCount', number>;

type Group = (typeof GROUPS)[number];
const GROUP_KEYS = Object.fromEntries(
  GROUPS.map((group) => [group, Object.fromEntries(ENDINGS.map((ending) => [ending, `${group}${ending}` as const]))]),
) as { [G in Group]: { [E in (typeof ENDINGS)[number]]: `${G}${E}` } };

type TaxSplit = ReturnType<typeof splitGst>;

/** One bill's place in the GSTR-1 split: its tax split, its GSTIN's state and whether it is a large inter-state B2C bill. */
export interface BillClass {
  split: TaxSplit;
  state: GstinState;
  large: boolean;
}

function billClassOf(bill: GstInvoiceRow, store: StoreGst, getRecordDateYmd: (value: unknown) => string): BillClass {
  const interState = isInterstateInvoice(bill, store.gstin, store.state);
  const state = gstinStateOf(bill.customer_gstin);
  return {
    split: splitGst(bill.tax_total, interState),
    state,
    // The limit must be exceeded: a bill of exactly the threshold stays B2CS.
    large: state !== 'valid' && interState && safeNumber(bill.total) > getB2clThreshold(getRecordDateYmd(bill.created_at)),
  };
}

/** The GSTR-1 split summed over the bills, each bill placed by `classOf`. */
export function sumClassification(bills: readonly GstInvoiceRow[], classOf: (bill: GstInvoiceRow) => BillClass): GstClassification {
  const result = { invalidGstinCount: 0 } as GstClassification;
  for (const group of GROUPS) for (const ending of ENDINGS) result[GROUP_KEYS[group][ending]] = 0;
  const add = (group: Group, bill: GstInvoiceRow, split: TaxSplit) => {
    const k = GROUP_KEYS[group];
    result[k.Count] += 1;
    result[k.Taxable] = roundTo(result[k.Taxable] + safeNumber(bill.subtotal) - safeNumber(bill.discount));
    result[k.Tax] = roundTo(result[k.Tax] + safeNumber(bill.tax_total));
    result[k.Cgst] = roundTo(result[k.Cgst] + split.cgst);
    result[k.Sgst] = roundTo(result[k.Sgst] + split.sgst);
    result[k.Igst] = roundTo(result[k.Igst] + split.igst);
    result[k.Gross] = roundTo(result[k.Gross] + safeNumber(bill.total));
  };
  for (const bill of bills) {
    const { split, state, large } = classOf(bill);
    if (state === 'invalid') result.invalidGstinCount += 1;
    if (state === 'valid') {
      add('b2b', bill, split);
      continue;
    }
    add('b2c', bill, split);
    add(large ? 'b2cl' : 'b2cs', bill, split);
  }
  return result;
}

export function classifyGstBills(
  bills: readonly GstInvoiceRow[],
  store: StoreGst,
  getRecordDateYmd: (value: unknown) => string,
): GstClassification {
  return sumClassification(bills, (bill) => billClassOf(bill, store, getRecordDateYmd));
}

/** The slab rows with their column totals. */
export function withSlabTotals(rows: GstSlabRow[]) {
  const totals = { taxable: 0, cgst: 0, sgst: 0, igst: 0, tax: 0 };
  for (const row of rows) {
    for (const key of Object.keys(totals) as (keyof typeof totals)[]) totals[key] = roundTo(totals[key] + row[key]);
  }
  return { rows, totals };
}

/** The rate slabs of the period's bills and their column totals. */
export function summarizeSlabs(bills: readonly GstInvoiceRow[], items: readonly GstItemRow[], store: StoreGst) {
  return withSlabTotals(summarizeGstRateSlabs(bills, items, store.gstin, store.state));
}

// The summary's and the slabs' values of a bill are whole paise (each was
// rounded to paise, or split in paise), and a sum of whole paise rounded to
// paise at every step, as the plain sums do, is their sum in integers: so a
// bill's parts hold integers and a selection adds them without rounding. The
// B2B/B2C split's taxable value, tax and total are the stored ones, which may
// hold fractions of a paisa: their sums stay rounded at every step.
const toPaise = (amount: number): number => Math.round(amount * 100);

/** Where the GSTR-1 split places a bill: B2B, B2CL (large inter-state B2C) or B2CS. */
type Place = 'b2b' | 'b2cl' | 'b2cs';

/** One bill's place in the GST summary, the GSTR-1 split and the rate slabs, worked out once. */
export interface BillGstParts {
  /** The summary's values in paise: negatives count as 0, each rounded to paise as the summary rounds it. */
  taxable: number;
  tax: number;
  cgst: number;
  sgst: number;
  igst: number;
  gross: number;
  /** The GSTR-1 split's: the bill's place, its GSTIN's state, its stored values and its tax split in paise. */
  place: Place;
  invalidGstin: boolean;
  subtotal: number;
  discount: number;
  storedTax: number;
  total: number;
  splitCgst: number;
  splitSgst: number;
  splitIgst: number;
  /** Whether the supply is inter-state, which splits its lines' tax too. */
  interState: boolean;
  /** The number the rate slabs count the bill under, the same for bills of one number. */
  slabKey: number;
}

/** A bill's lines as the rate slabs count them. */
export type SlabLines = InvoiceSlabShare['lines'];

/**
 * A bill id (or a line's bill id) as a map key that matches where the ids'
 * texts match: a number as it is, a text that a number writes as that number,
 * any other text as it is. Numbers, as the file gives ids, need no text.
 */
export function billKey(id: unknown): number | string {
  if (typeof id === 'number') return id;
  const t = id === null || id === undefined ? '' : String(id);
  const n = Number(t);
  return t !== '' && String(n) === t ? n : t;
}

/**
 * Each loaded bill's GST parts, worked out the first time a selection needs
 * them and kept with the bill: a search, a filter or the tab shown again sums
 * the kept parts and works none of them out anew. The shop's state code is
 * resolved once, each bill's inter-state test once, and a bill's slab key is
 * a number. The bill's lines are apart (`gstSlabLines`): its own parts serve
 * before its lines are read and after.
 */
export function gstBillParts(store: StoreGst, getRecordDateYmd: (value: unknown) => string) {
  const shopCode = getGstStateCode(store.gstin, store.state, '');
  const parts = new WeakMap<GstInvoiceRow, BillGstParts>();
  const slabKeyOf = slabKeyNumbering();
  function workOut(bill: GstInvoiceRow): BillGstParts {
    const interState = isInterstateBetween(bill, shopCode, getPlaceOfSupplyCode(bill, store.gstin, store.state));
    const state = gstinStateOf(bill.customer_gstin);
    const subtotal = safeNumber(bill.subtotal);
    const discount = safeNumber(bill.discount);
    const storedTax = safeNumber(bill.tax_total);
    const total = safeNumber(bill.total);
    const split = splitGst(roundTo(Math.max(0, storedTax)), interState);
    const classSplit = splitGst(bill.tax_total, interState);
    const slabKey = slabKeyOf(bill);
    // The limit must be exceeded: a bill of exactly the threshold stays B2CS.
    const large = state !== 'valid' && interState && total > getB2clThreshold(getRecordDateYmd(bill.created_at));
    return {
      taxable: toPaise(roundTo(Math.max(0, subtotal - discount))),
      tax: toPaise(split.totalTax),
      cgst: toPaise(split.cgst),
      sgst: toPaise(split.sgst),
      igst: toPaise(split.igst),
      gross: toPaise(roundTo(total)),
      place: state === 'valid' ? 'b2b' : large ? 'b2cl' : 'b2cs',
      invalidGstin: state === 'invalid',
      subtotal,
      discount,
      storedTax,
      total,
      splitCgst: toPaise(classSplit.cgst),
      splitSgst: toPaise(classSplit.sgst),
      splitIgst: toPaise(classSplit.igst),
      interState,
      slabKey,
    };
  }
  return {
    partsOf(bill: GstInvoiceRow): BillGstParts {
      let found = parts.get(bill);
      if (!found) {
        found = workOut(bill);
        parts.set(bill, found);
      }
      return found;
    },
  };
}

export type GstBillParts = ReturnType<typeof gstBillParts>;

/** Each bill's lines as the rate slabs count them, worked out once from its lines in `itemsByBill` and its parts. */
export function gstSlabLines(itemsByBill: ReadonlyMap<number | string, readonly GstItemRow[]>, parts: GstBillParts) {
  const kept = new WeakMap<GstInvoiceRow, SlabLines>();
  return {
    linesOf(bill: GstInvoiceRow): SlabLines {
      let found = kept.get(bill);
      if (!found) {
        const p = parts.partsOf(bill);
        found = slabShareOf(bill, itemsByBill.get(billKey(bill.id)) ?? [], p.interState, p.slabKey).lines;
        kept.set(bill, found);
      }
      return found;
    },
  };
}

export type GstSlabLines = ReturnType<typeof gstSlabLines>;

/** One group's running sums in the GSTR-1 split, of one fixed shape. */
class GroupSum {
  count = 0;
  taxable = 0;
  tax = 0;
  cgst = 0;
  sgst = 0;
  igst = 0;
  gross = 0;

  add(p: BillGstParts): void {
    this.count += 1;
    // As the plain split adds them: the stored values, the discount taken off the running sum.
    this.taxable = roundTo(this.taxable + p.subtotal - p.discount);
    this.tax = roundTo(this.tax + p.storedTax);
    this.gross = roundTo(this.gross + p.total);
    this.cgst += p.splitCgst;
    this.sgst += p.splitSgst;
    this.igst += p.splitIgst;
  }

  /** The group's fields of the classification record, in its order. */
  writeTo(result: GstClassification, group: Group): void {
    const k = GROUP_KEYS[group];
    result[k.Count] = this.count;
    result[k.Taxable] = this.taxable;
    result[k.Tax] = this.tax;
    result[k.Cgst] = this.cgst / 100;
    result[k.Sgst] = this.sgst / 100;
    result[k.Igst] = this.igst / 100;
    result[k.Gross] = this.gross;
  }
}

/** One rate slab's running sums, in paise. */
class SlabSum {
  taxable = 0;
  cgst = 0;
  sgst = 0;
  igst = 0;
  tax = 0;
  itemCount = 0;
  readonly bills = new Set<number>();

  row(rate: number): GstSlabRow {
    return {
      rate,
      ...slabTexts(rate),
      taxable: this.taxable / 100,
      cgst: this.cgst / 100,
      sgst: this.sgst / 100,
      igst: this.igst / 100,
      tax: this.tax / 100,
      invoiceCount: this.bills.size,
      itemCount: this.itemCount,
    };
  }
}

/**
 * The GST summary record (as `summarizeGst`), the GSTR-1 split (as
 * `classifyGstBills`) and the rate slabs (as `summarizeSlabs`) of the
 * selected bills, summed in one pass over their kept parts: the same numbers
 * as those. Without `lines` (not yet read) the slabs hold nothing.
 */
export function sumGstParts(bills: readonly GstInvoiceRow[], parts: GstBillParts, lines: GstSlabLines | null) {
  let taxable = 0, tax = 0, cgst = 0, sgst = 0, igst = 0, gross = 0, invalidGstin = 0;
  const places = { b2b: new GroupSum(), b2c: new GroupSum(), b2cl: new GroupSum(), b2cs: new GroupSum() };
  // The core slabs are shown even when no line falls in them.
  const slabs = new Map<number, SlabSum>();
  for (const slab of GST_RATE_SLABS) if (slab.core) slabs.set(slab.rate, new SlabSum());
  for (const bill of bills) {
    const p = parts.partsOf(bill);
    taxable += p.taxable;
    tax += p.tax;
    cgst += p.cgst;
    sgst += p.sgst;
    igst += p.igst;
    gross += p.gross;
    if (p.invalidGstin) invalidGstin += 1;
    if (p.place !== 'b2b') places.b2c.add(p);
    places[p.place].add(p);
    if (!lines) continue;
    for (const line of lines.linesOf(bill)) {
      let slab = slabs.get(line.rate);
      if (!slab) {
        slab = new SlabSum();
        slabs.set(line.rate, slab);
      }
      slab.taxable += toPaise(line.txval);
      slab.tax += toPaise(line.tax);
      slab.cgst += toPaise(line.cgst);
      slab.sgst += toPaise(line.sgst);
      slab.igst += toPaise(line.igst);
      slab.itemCount += 1;
      slab.bills.add(p.slabKey);
    }
  }
  const classification = { invalidGstinCount: invalidGstin } as GstClassification;
  for (const group of GROUPS) places[group].writeTo(classification, group);
  const summary = {
    totalTaxableSales: taxable / 100,
    totalGSTCollected: tax / 100,
    cgstCollected: cgst / 100,
    sgstCollected: sgst / 100,
    igstCollected: igst / 100,
    gstInvoices: bills.length,
    totalGross: gross / 100,
  };
  const slabRows = [...slabs].sort(([a], [b]) => a - b).map(([rate, sum]) => sum.row(rate));
  return { summary, classification, slabs: withSlabTotals(slabRows) };
}
