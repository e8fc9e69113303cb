// The repair of invoices written before the customer snapshot, the place of
// supply and the interstate flag existed, as a pure rule: given an
// invoice row, its customer and the shop's state, the seven values the row
// should hold, or null when it is right as it is. The pass that applies it is
// in invoiceRepairData.ts.
import { getGstStateCode } from '../../shell/gstStates';

type Cell = string | number | null | undefined;

export interface RepairInvoiceRow {
  id: number;
  customer_id: Cell;
  customer_name: Cell;
  customer_phone: Cell;
  customer_gstin: Cell;
  customer_state: Cell;
  customer_address: Cell;
  place_of_supply: Cell;
  is_interstate: Cell;
}

export interface RepairCustomerRow {
  id: number;
  name: Cell;
  phone: Cell;
  gstin: Cell;
  state: Cell;
  address: Cell;
}

export interface ShopState {
  /** Two-digit code from the shop's GSTIN or state; "" when unknown. */
  code: string;
  /** The state setting as written, trimmed. */
  stateText: string;
}

/** The repaired values, in the order the UPDATE binds them. */
export type RepairedFields = [
  customer_name: Cell,
  customer_phone: Cell,
  customer_gstin: Cell,
  customer_state: Cell,
  customer_address: Cell,
  place_of_supply: Cell,
  is_interstate: 0 | 1,
];

const isBlank = (v: Cell): boolean => v === null || v === undefined || String(v).trim() === '';
const textOf = (v: Cell): string => (v === null || v === undefined ? '' : String(v));

/**
 * Decides one invoice: fills the snapshot's blanks from its customer, turns a
 * place-of-supply name into its code (on the first pass over a file only),
 * fills a missing place of supply and sets the flag from the states.
 */
export function repairInvoice(
  invoice: RepairInvoiceRow,
  customer: RepairCustomerRow | undefined,
  shop: ShopState,
  firstPass = true,
): RepairedFields | null {
  const posMissing = isBlank(invoice.place_of_supply);
  const flagMissing = invoice.is_interstate === null || invoice.is_interstate === undefined;

  let name = invoice.customer_name;
  let phone = invoice.customer_phone;
  let gstin = invoice.customer_gstin;
  let state = invoice.customer_state;
  let address = invoice.customer_address;
  let pos = invoice.place_of_supply;
  let flag = invoice.is_interstate;

  if (firstPass && !posMissing) {
    const code = getGstStateCode('', textOf(pos).trim());
    if (code && code !== textOf(pos)) pos = code;
  }

  if (customer) {
    const take = (own: Cell, theirs: Cell) => (isBlank(own) && !isBlank(theirs) ? theirs : own);
    if ((isBlank(name) || name === 'Walk-in') && !isBlank(customer.name)) name = customer.name;
    phone = take(phone, customer.phone);
    gstin = take(gstin, customer.gstin);
    state = take(state, customer.state);
    address = take(address, customer.address);
    if (posMissing) {
      const customerCode = getGstStateCode(gstin, state);
      if (customerCode && shop.code) {
        const interstate = customerCode !== shop.code;
        flag = interstate ? 1 : 0;
        pos = interstate ? customerCode : shop.code;
      }
    }
  }

  if (isBlank(pos)) {
    pos = shop.code || shop.stateText || '';
    if (flagMissing) flag = 0;
  }

  const code = getGstStateCode(gstin, isBlank(pos) ? state : pos);
  if (code && shop.code) flag = code !== shop.code ? 1 : 0;
  else if (flagMissing) flag = 0;

  const next: RepairedFields = [name, phone, gstin, state, address, pos, Number(flag) ? 1 : 0];
  const before = [
    invoice.customer_name,
    invoice.customer_phone,
    invoice.customer_gstin,
    invoice.customer_state,
    invoice.customer_address,
    invoice.place_of_supply,
  ];
  const textChanged = before.some((value, i) => value !== next[i]);
  const flagChanged = flagMissing || Number(invoice.is_interstate) !== Number(flag);
  return textChanged || flagChanged ? next : null;
}
