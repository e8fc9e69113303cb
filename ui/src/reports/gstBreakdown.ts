// GST bills broken down one by one and grouped for the GSTR-1 tables
// (B2B, and B2C split into large inter-state B2CL and the rest B2CS).

import {
  getB2clThreshold,
  getPlaceOfSupplyCode,
  isInterstateBetween,
  isInterstateInvoice,
  slabShareOf,
  splitGst,
  sumSlabShares,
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

/** One bill's place in the GST summary, the GSTR-1 split and the rate slabs, worked out once. */
export interface BillGstParts {
  /** The summary's values: negatives count as 0, each rounded to paise before it is added. */
  taxable: number;
  gross: number;
  split: TaxSplit;
  class: BillClass;
  /** The values the GSTR-1 split adds, as stored. */
  stored: StoredAmounts;
  share: InvoiceSlabShare;
}

/**
 * Each loaded bill's GST parts, worked out the first time a selection needs
 * them and kept with the bill: a search, a filter or the tab shown again sums
 * the kept parts and works none of them out anew. The shop's state code is
 * resolved once, each bill's inter-state test once, and a bill's slab key is
 * a number, equal for bills of one number.
 */
export function gstBillParts(
  itemsByBill: ReadonlyMap<string, readonly GstItemRow[]>,
  store: StoreGst,
  getRecordDateYmd: (value: unknown) => string,
) {
  const shopCode = getGstStateCode(store.gstin, store.state, '');
  const parts = new WeakMap<GstInvoiceRow, BillGstParts>();
  const slabKeys = new Map<string, number>();
  const slabKeyOf = (text: string): number => {
    let key = slabKeys.get(text);
    if (key === undefined) {
      key = slabKeys.size;
      slabKeys.set(text, key);
    }
    return key;
  };
  function workOut(bill: GstInvoiceRow): BillGstParts {
    const interState = isInterstateBetween(bill, shopCode, getPlaceOfSupplyCode(bill, store.gstin, store.state));
    const state = gstinStateOf(bill.customer_gstin);
    const stored = storedAmountsOf(bill);
    const id = bill.id === null || bill.id === undefined ? '' : String(bill.id);
    const share = slabShareOf(bill, itemsByBill.get(id) ?? [], interState);
    return {
      taxable: roundTo(Math.max(0, stored.subtotal - stored.discount)),
      gross: roundTo(bill.total),
      split: splitGst(roundTo(Math.max(0, stored.tax)), interState),
      class: {
        split: splitGst(bill.tax_total, interState),
        state,
        // The limit must be exceeded: a bill of exactly the threshold stays B2CS.
        large: state !== 'valid' && interState && stored.total > getB2clThreshold(getRecordDateYmd(bill.created_at)),
      },
      stored,
      share: { key: slabKeyOf(String(share.key)), lines: share.lines },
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

/**
 * The GST summary record (as `summarizeGst`), the GSTR-1 split (as
 * `classifyGstBills`) and the rate slabs (as `summarizeSlabs`) of the
 * selected bills, summed in one pass over their kept parts, in the same order
 * and with the same rounding as those.
 */
export function sumGstParts(bills: readonly GstInvoiceRow[], parts: GstBillParts) {
  const summary = {
    totalTaxableSales: 0, totalGSTCollected: 0, cgstCollected: 0, sgstCollected: 0, igstCollected: 0, gstInvoices: bills.length, totalGross: 0,
  };
  const classification = emptyClassification();
  const shares: InvoiceSlabShare[] = new Array<InvoiceSlabShare>(bills.length);
  for (let i = 0; i < bills.length; i++) {
    const p = parts.partsOf(bills[i]);
    summary.totalTaxableSales = roundTo(summary.totalTaxableSales + p.taxable);
    summary.totalGSTCollected = roundTo(summary.totalGSTCollected + p.split.totalTax);
    summary.cgstCollected = roundTo(summary.cgstCollected + p.split.cgst);
    summary.sgstCollected = roundTo(summary.sgstCollected + p.split.sgst);
    summary.igstCollected = roundTo(summary.igstCollected + p.split.igst);
    summary.totalGross = roundTo(summary.totalGross + p.gross);
    addToClassification(classification, p.class, p.stored);
    shares[i] = p.share;
  }
  return { summary, classification, slabs: withSlabTotals(sumSlabShares(shares)) };
}
