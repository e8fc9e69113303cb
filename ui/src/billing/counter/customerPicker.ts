// Rules of the counter's customer picker: mobile numbers compared by their
// last ten digits, the search matches, the quick-add form's prefill, its
// duplicate-mobile guard and the state a new customer is stored with.

import { formatCurrency, moneySign, roundTo } from '../../shell/money';
import { getStateCodeByName, getStateFromGstin } from '../../shell/gstStates';

/** A `customers` row as the picker reads it. */
export interface CustomerRow {
  id: number;
  name: string;
  phone?: string | null;
  gstin?: string | null;
  state?: string | null;
  address?: string | null;
  balance?: number | string | null;
}

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

/** The digits of a phone text, only the last 10 when there are more (+91 and a leading 0 fall away). */
export function normalizePhone(phone: unknown): string {
  const digits = text(phone).replace(/\D/g, '');
  return digits.length > 10 ? digits.slice(-10) : digits;
}

const EMPTY_QUERY_LIMIT = 8;
const MATCH_LIMIT = 15;

/** The list under the search field, in list order. */
export function matchCustomers(customers: readonly CustomerRow[], query: string): CustomerRow[] {
  const needle = query.trim().toLowerCase();
  if (needle === '') return customers.slice(0, EMPTY_QUERY_LIMIT);
  const digits = query.replace(/\D/g, '');
  const phoneDigits = digits.length >= 3 ? normalizePhone(digits) : '';
  const found: CustomerRow[] = [];
  for (const c of customers) {
    const hit =
      text(c.name).toLowerCase().includes(needle) ||
      text(c.gstin).toLowerCase().includes(needle) ||
      text(c.phone).toLowerCase().includes(needle) ||
      (phoneDigits !== '' && normalizePhone(c.phone).includes(phoneDigits));
    if (hit) {
      found.push(c);
      if (found.length >= MATCH_LIMIT) break;
    }
  }
  return found;
}

export interface QuickAddForm {
  name: string;
  phone: string;
  gstin: string;
  state: string;
  address: string;
}

export const EMPTY_QUICK_ADD: QuickAddForm = Object.freeze({ name: '', phone: '', gstin: '', state: '', address: '' });

/** A typed text that looks like a mobile number fills the phone, anything else the name. */
export function quickAddPrefill(typed: string): QuickAddForm {
  const digits = typed.replace(/\D/g, '');
  if (digits.length >= 5 && digits.length * 2 >= typed.length) return { ...EMPTY_QUICK_ADD, phone: digits };
  return { ...EMPTY_QUICK_ADD, name: typed.trim() };
}

const DUPLICATE_MIN_DIGITS = 7;

/** The customer already registered with this mobile number, when it has enough digits to tell. */
export function findDuplicateByPhone(customers: readonly CustomerRow[], phone: string): CustomerRow | undefined {
  const wanted = normalizePhone(phone);
  if (wanted.length < DUPLICATE_MIN_DIGITS) return undefined;
  return customers.find((c) => normalizePhone(c.phone) === wanted);
}

/** The state stored for a new customer: the GSTIN's state wins over a chosen state of another code. */
export function quickAddState(gstin: string, chosenState: string): string {
  const fromGstin = getStateFromGstin(gstin);
  if (fromGstin && (chosenState.trim() === '' || getStateCodeByName(chosenState) !== fromGstin.code)) return fromGstin.name;
  return chosenState;
}

/** The row of a customer just added: by its id, else by name and mobile, else the last row. */
export function findCreatedCustomer(rows: readonly CustomerRow[], id: number | null, name: string, phone: string): CustomerRow | undefined {
  if (id) {
    const byId = rows.find((r) => Number(r.id) === id);
    if (byId) return byId;
  }
  const wantedName = name.trim().toLowerCase();
  const wantedPhone = normalizePhone(phone);
  const byName = rows.find(
    (r) => text(r.name).trim().toLowerCase() === wantedName && (wantedPhone === '' || normalizePhone(r.phone) === wantedPhone),
  );
  return byName ?? rows[rows.length - 1];
}

/** "Due: ₹…" for money owed, "Adv: ₹…" for an advance, "" when settled. */
export function balanceLabel(balance: unknown): string {
  // In paise: float residue of relative updates reads as settled.
  const value = roundTo(balance);
  const sign = moneySign(balance);
  if (sign > 0) return `Due: ${formatCurrency(value)}`;
  if (sign < 0) return `Adv: ${formatCurrency(Math.abs(value))}`;
  return '';
}
