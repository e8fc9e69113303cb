// Rules of the customer register: the duplicate-mobile check, the GSTIN and
// state stored, the balance field, the credit-ledger row a balance change
// writes, the list's search and figures, and the checks before a delete.

import { normalizePhone, quickAddState } from '../billing';
import { isValidGstin } from '../shell/gstStates';
import { countOf } from '../shell/counts';
import { formatCurrency, moneySign, roundTo, safeNumber, toPaise } from '../shell/money';

/** A `customers` row as the register reads it. */
export interface CustomerRecord {
  id: number;
  name: string;
  email?: string | null;
  phone?: string | null;
  gstin?: string | null;
  state?: string | null;
  address?: string | null;
  balance?: number | string | null;
}

/** The dialog's fields as typed. */
export interface CustomerFormFields {
  name: string;
  email: string;
  phone: string;
  gstin: string;
  state: string;
  /** The balance field's text; empty stays empty. */
  balance: string;
  address: string;
}

/** A refusal shown in the error dialog. */
export interface Refusal {
  title: string;
  message: string;
}

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

const DUPLICATE_MIN_DIGITS = 7;

/** The first other customer whose mobile has the same last ten digits, when the typed one has enough digits to tell. */
export function findDuplicateMobile(customers: readonly CustomerRecord[], phone: string, selfId?: number | null): CustomerRecord | undefined {
  const key = normalizePhone(phone);
  if (key.length < DUPLICATE_MIN_DIGITS) return undefined;
  return customers.find((c) => Number(c.id) !== Number(selfId) && normalizePhone(c.phone) === key);
}

export function duplicateMobileRefusal(duplicate: CustomerRecord): Refusal {
  return {
    title: 'Duplicate Mobile Number',
    message:
      `A customer named "${text(duplicate.name)}" is already registered with mobile number ${text(duplicate.phone)}.` +
      '\n\nDuplicate mobile numbers are not allowed to avoid duplicate ledger records.',
  };
}

export const cleanGstin = (gstin: string): string => gstin.trim().toUpperCase();

/** The saved balance: 0 for an empty or unreadable field. */
export function balanceValue(field: string): number {
  if (field.trim() === '') return 0;
  const n = Number(field);
  return Number.isNaN(n) ? 0 : n;
}

/** The values a save writes, or the refusal that stops it (the duplicate check first). */
export function prepareCustomerSave(
  fields: CustomerFormFields,
  existing: readonly CustomerRecord[],
  selfId?: number | null,
): { refusal: Refusal } | { values: CustomerValues } {
  const duplicate = findDuplicateMobile(existing, fields.phone, selfId);
  if (duplicate) return { refusal: duplicateMobileRefusal(duplicate) };
  const gstin = cleanGstin(fields.gstin);
  if (gstin !== '' && !isValidGstin(gstin)) {
    return {
      refusal: {
        title: 'Invalid Customer GSTIN',
        message: `The entered GSTIN "${gstin}" is invalid. Please verify all 15 characters and the check digit, or leave GSTIN blank for unregistered B2C customers.`,
      },
    };
  }
  return {
    values: {
      name: fields.name.trim(),
      email: fields.email.trim(),
      phone: fields.phone.trim(),
      gstin,
      // A GSTIN's state wins over a chosen state of another code.
      state: quickAddState(gstin, fields.state),
      address: fields.address.trim(),
      balance: balanceValue(fields.balance),
    },
  };
}

export interface CustomerValues {
  name: string;
  email: string;
  phone: string;
  gstin: string;
  state: string;
  address: string;
  balance: number;
}

/** The notes of the ledger rows a balance set in the dialog writes: history of the balance, never a bill's payment. */
export const BALANCE_ROW_NOTES = ['Opening Balance', 'Balance Adjustment'] as const;

export interface BalanceLedgerRow {
  type: 'CREDIT' | 'PAYMENT';
  amount: number;
  notes: (typeof BALANCE_ROW_NOTES)[number];
}

/**
 * The credit-ledger row that records a balance set by the dialog: the whole
 * balance of a new customer, the difference from the opened balance of an
 * edited one; none for less than a paisa.
 */
export function balanceLedgerRow(next: number, editedFrom?: { balance?: unknown }): BalanceLedgerRow | null {
  const isNew = editedFrom === undefined;
  const change = isNew ? next : next - safeNumber(editedFrom.balance);
  if (toPaise(change) === 0) return null;
  return {
    type: change > 0 ? 'CREDIT' : 'PAYMENT',
    amount: roundTo(Math.abs(change)),
    notes: isNew ? 'Opening Balance' : 'Balance Adjustment',
  };
}

/** The customers whose name, phone or GSTIN contains the search text (case ignored). */
export function filterCustomers<T extends CustomerRecord>(customers: readonly T[], search: string): readonly T[] {
  const needle = search.trim().toLowerCase();
  if (needle === '') return customers;
  return customers.filter((c) => [c.name, c.phone, c.gstin].some((field) => text(field).toLowerCase().includes(needle)));
}

/** The "Outstanding" column: the absolute balance as money text, and Dr, Cr or nothing. */
export function outstanding(balance: unknown): { amount: string; side: 'Dr' | 'Cr' | '' } {
  // In paise: float residue of relative updates reads as zero.
  const value = roundTo(balance);
  return {
    amount: formatCurrency(Math.abs(value)),
    side: (['Cr', '', 'Dr'] as const)[moneySign(balance) + 1],
  };
}

/** What the three dependency reads found. */
export interface DeleteFacts {
  balance: unknown;
  name: unknown;
  invoices: unknown;
  ledgerRows: unknown;
}

export const deleteName = (name: unknown): string => text(name) || 'Customer';

/** Why a customer may not be deleted, or null when nothing holds it. */
export function deleteRefusal(facts: DeleteFacts): Refusal | null {
  const name = deleteName(facts.name);
  const balance = safeNumber(facts.balance);
  // In paise, as the delete's own guard checks it: ₹0.005 reads ₹0.01 and holds the customer.
  if (toPaise(balance) !== 0) {
    return {
      title: 'Customer Has Active Balance',
      message: `Cannot delete "${name}": ${balance > 0 ? 'outstanding Udhar balance' : 'advance held for the customer'} is ${formatCurrency(Math.abs(roundTo(balance)))}. Settle or adjust balance to ₹0.00 first.`,
    };
  }
  const invoices = safeNumber(facts.invoices);
  const rows = safeNumber(facts.ledgerRows);
  if (invoices > 0 || rows > 0) {
    return {
      title: 'Customer Referenced in Records',
      message: `Cannot delete "${name}": customer has ${countOf(invoices, 'linked invoice')} and ${countOf(rows, 'ledger record')}.`,
    };
  }
  return null;
}
