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

function emptyClassification(): GstClassification {
  const result = { invalidGstinCount: 0 } as GstClassification;
  for (const group of GROUPS) for (const ending of ENDINGS) result[GROUP_KEYS[group][ending]] = 0;
  return result;
}

function addToGroup(result: GstClassification, group: Group, bill: StoredAmounts, split: TaxSplit): void {
  const k = GROUP_KEYS[group];
  result[k.Count] += 1;
  // Added as stored, the discount taken off the running sum: the same float steps as every sum of this split.
  result[k.Taxable] = roundTo(result[k.Taxable] + bill.subtotal - bill.discount);
  result[k.Tax] = roundTo(result[k.Tax] + bill.tax);
  result[k.Cgst] = roundTo(result[k.Cgst] + split.cgst);
  result[k.Sgst] = roundTo(result[k.Sgst] + split.sgst);
  result[k.Igst] = roundTo(result[k.Igst] + split.igst);
  result[k.Gross] = roundTo(result[k.Gross] + bill.total);
}

/** A bill's stored amounts as numbers (0 for what is not one). */
export interface StoredAmounts {
  subtotal: number;
  discount: number;
  tax: number;
  total: number;
}

const storedAmountsOf = (bill: GstInvoiceRow): StoredAmounts => ({
  subtotal: safeNumber(bill.subtotal), discount: safeNumber(bill.discount), tax: safeNumber(bill.tax_total), total: safeNumber(bill.total),
});

/** Adds one bill to the GSTR-1 split, where its class places it. */
function addToClassification(result: GstClassification, { split, state, large }: BillClass, bill: StoredAmounts): void {
  if (state === 'invalid') result.invalidGstinCount += 1;
  if (state === 'valid') {
    addToGroup(result, 'b2b', bill, split);
    return;
  }
  addToGroup(result, 'b2c', bill, split);
  addToGroup(result, large ? 'b2cl' : 'b2cs', bill, split);
}

/** The GSTR-1 split summed over the bills, each bill placed by `classOf`. */
export function sumClassification(bills: readonly GstInvoiceRow[], classOf: (bill: GstInvoiceRow) => BillClass): GstClassification {
  const result = emptyClassification();
  for (const bill of bills) {
    addToClassification(result, classOf(bill), storedAmountsOf(bill));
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
// paise at every step, as the plain sums do, is their sum in integers: so the
// kept parts hold integers and a selection is summed without rounding.
const toPaise = (amount: number): number => Math.round(amount * 100);

/** One tax line of a bill in the rate slabs, in paise. */
interface SlabLinePaise {
  rate: number;
  txval: number;
  tax: number;
  cgst: number;
  sgst: number;
  igst: number;
}

/** One bill's place in the GST summary, the GSTR-1 split and the rate slabs, worked out once. */
export interface BillGstParts {
  /** The summary's values in paise: negatives count as 0, each rounded to paise as the summary rounds it. */
  taxable: number;
  tax: number;
  cgst: number;
  sgst: number;
  igst: number;
  gross: number;
  class: BillClass;
  /** The values the GSTR-1 split adds, as stored: fractions of a paisa stay in its running sums. */
  stored: StoredAmounts;
  /** The number the rate slabs count the bill under, the same for bills of one number. */
  slabKey: number;
  slabLines: readonly SlabLinePaise[];
}

/**
 * Each loaded bill's GST parts, worked out the first time a selection needs
 * them and kept with the bill: a search, a filter or the tab shown again sums
 * the kept parts and works none of them out anew. The shop's state code is
 * resolved once, each bill's inter-state test once, and a bill's slab key is
 * a number.
 */
export function gstBillParts(
  itemsByBill: ReadonlyMap<string, readonly GstItemRow[]>,
  store: StoreGst,
  getRecordDateYmd: (value: unknown) => string,
) {
  const shopCode = getGstStateCode(store.gstin, store.state, '');
  const parts = new WeakMap<GstInvoiceRow, BillGstParts>();
  const slabKeyOf = slabKeyNumbering();
  function workOut(bill: GstInvoiceRow): BillGstParts {
    const interState = isInterstateBetween(bill, shopCode, getPlaceOfSupplyCode(bill, store.gstin, store.state));
    const state = gstinStateOf(bill.customer_gstin);
    const stored = storedAmountsOf(bill);
    const split = splitGst(roundTo(Math.max(0, stored.tax)), interState);
    const id = bill.id === null || bill.id === undefined ? '' : String(bill.id);
    const slabKey = slabKeyOf(bill);
    const share = slabShareOf(bill, itemsByBill.get(id) ?? [], interState, slabKey);
    const slabLines = new Array<SlabLinePaise>(share.lines.length);
    for (let i = 0; i < slabLines.length; i++) {
      const line = share.lines[i];
      slabLines[i] = {
        rate: line.rate, txval: toPaise(line.txval), tax: toPaise(line.tax), cgst: toPaise(line.cgst), sgst: toPaise(line.sgst), igst: toPaise(line.igst),
      };
    }
    return {
      taxable: toPaise(roundTo(Math.max(0, stored.subtotal - stored.discount))),
      tax: toPaise(split.totalTax),
      cgst: toPaise(split.cgst),
      sgst: toPaise(split.sgst),
      igst: toPaise(split.igst),
      gross: toPaise(roundTo(bill.total)),
      class: {
        split: splitGst(bill.tax_total, interState),
        state,
        // The limit must be exceeded: a bill of exactly the threshold stays B2CS.
        large: state !== 'valid' && interState && stored.total > getB2clThreshold(getRecordDateYmd(bill.created_at)),
      },
      stored,
      slabKey,
      slabLines,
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

interface SlabSum {
  taxable: number;
  cgst: number;
  sgst: number;
  igst: number;
  tax: number;
  itemCount: number;
  bills: Set<number>;
}

const emptySlabSum = (): SlabSum => ({ taxable: 0, cgst: 0, sgst: 0, igst: 0, tax: 0, itemCount: 0, bills: new Set() });

/** The slab rows of the sums, ascending by rate, as `sumSlabShares` writes them. */
function slabRowsOf(sums: ReadonlyMap<number, SlabSum>): GstSlabRow[] {
  return [...sums]
    .sort(([a], [b]) => a - b)
    .map(([rate, sum]) => ({
      rate,
      ...slabTexts(rate),
      taxable: sum.taxable / 100,
      cgst: sum.cgst / 100,
      sgst: sum.sgst / 100,
      igst: sum.igst / 100,
      tax: sum.tax / 100,
      invoiceCount: sum.bills.size,
      itemCount: sum.itemCount,
    }));
}

/**
 * The GST summary record (as `summarizeGst`), the GSTR-1 split (as
 * `classifyGstBills`) and the rate slabs (as `summarizeSlabs`) of the
 * selected bills, summed in one pass over their kept parts: the same numbers
 * as those, the summary's and the slabs' summed in paise.
 */
export function sumGstParts(bills: readonly GstInvoiceRow[], parts: GstBillParts) {
  let taxable = 0, tax = 0, cgst = 0, sgst = 0, igst = 0, gross = 0;
  const classification = emptyClassification();
  // The core slabs are shown even when no line falls in them.
  const slabs = new Map<number, SlabSum>();
  for (const slab of GST_RATE_SLABS) if (slab.core) slabs.set(slab.rate, emptySlabSum());
  for (const bill of bills) {
    const p = parts.partsOf(bill);
    taxable += p.taxable;
    tax += p.tax;
    cgst += p.cgst;
    sgst += p.sgst;
    igst += p.igst;
    gross += p.gross;
    addToClassification(classification, p.class, p.stored);
    for (const line of p.slabLines) {
      let slab = slabs.get(line.rate);
      if (!slab) {
        slab = emptySlabSum();
        slabs.set(line.rate, slab);
      }
      slab.taxable += line.txval;
      slab.tax += line.tax;
      slab.cgst += line.cgst;
      slab.sgst += line.sgst;
      slab.igst += line.igst;
      slab.itemCount += 1;
      slab.bills.add(p.slabKey);
    }
  }
  const summary = {
    totalTaxableSales: taxable / 100,
    totalGSTCollected: tax / 100,
    cgstCollected: cgst / 100,
    sgstCollected: sgst / 100,
    igstCollected: igst / 100,
    gstInvoices: bills.length,
    totalGross: gross / 100,
  };
  return { summary, classification, slabs: withSlabTotals(slabRowsOf(slabs)) };
}
