// GST bills broken down one by one and grouped for the GSTR-1 tables
// (B2B, and B2C split into large inter-state B2CL and the rest B2CS).

import {
  getB2clThreshold,
  getPlaceOfSupplyCode,
  isInterstateInvoice,
  splitGst,
  invoiceSlabShare,
  summarizeGstRateSlabs,
  type GstInvoiceRow,
  type GstItemRow,
  type GstSlabRow,
  type InvoiceSlabShare,
} from '../billing/index';
import { INDIAN_STATE_CODES, isValidGstin } from '../shell/gstStates';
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

/**
 * Each loaded bill's GST parts (its split and class, its slab lines), worked
 * out the first time a selection needs them and kept with the bill: a search
 * or a filter sums the kept parts again and works none of them out anew.
 */
export function gstBillParts(
  itemsByBill: ReadonlyMap<string, readonly GstItemRow[]>,
  store: StoreGst,
  getRecordDateYmd: (value: unknown) => string,
) {
  const classes = new WeakMap<GstInvoiceRow, BillClass>();
  const shares = new WeakMap<GstInvoiceRow, InvoiceSlabShare>();
  return {
    classOf(bill: GstInvoiceRow): BillClass {
      let found = classes.get(bill);
      if (!found) {
        found = billClassOf(bill, store, getRecordDateYmd);
        classes.set(bill, found);
      }
      return found;
    },
    shareOf(bill: GstInvoiceRow): InvoiceSlabShare {
      let found = shares.get(bill);
      if (!found) {
        const id = bill.id === null || bill.id === undefined ? '' : String(bill.id);
        found = invoiceSlabShare(bill, itemsByBill.get(id) ?? [], store.gstin, store.state);
        shares.set(bill, found);
      }
      return found;
    },
  };
}

export type GstBillParts = ReturnType<typeof gstBillParts>;
