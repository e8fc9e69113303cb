// The vendor book's rules: the form's values, how a balance reads, and why a
// vendor may not be deleted.
import { countOf } from '../shell/counts';
import { formatCurrency, moneySign, roundTo, safeNumber, toPaise } from '../shell/money';
import type { Refusal } from './receiptRules';

export interface VendorRow {
  id: number;
  name: string;
  email: string | null;
  phone: string | null;
  gstin: string | null;
  state: string | null;
  address: string | null;
  balance: unknown;
}

export interface VendorForm {
  name: string;
  email: string;
  phone: string;
  gstin: string;
  state: string;
  address: string;
  balance: string;
}

export function formFromVendor(v: VendorRow | null | undefined): VendorForm {
  if (!v) return { name: '', email: '', phone: '', gstin: '', state: '', address: '', balance: '' };
  const balance = roundTo(v.balance);
  return {
    name: v.name ?? '',
    email: v.email ?? '',
    phone: v.phone ?? '',
    gstin: v.gstin ?? '',
    state: v.state ?? '',
    address: v.address ?? '',
    balance: balance === 0 ? '' : String(balance),
  };
}

/** The opening balance typed: the number of the trimmed text, 0 when empty or not a number. */
export function openingBalance(text: string): number {
  const n = Number.parseFloat(text.trim());
  return Number.isFinite(n) ? n : 0;
}

export type BalanceTone = 'payable' | 'advance' | 'zero';

/** The list's "Outstanding" cell: the absolute amount and what it means. */
export function outstanding(balance: unknown): { amount: string; word: string; tone: BalanceTone } {
  // Rounded to paise first: float residue of relative updates reads as zero.
  const b = roundTo(balance);
  const amount = formatCurrency(Math.abs(b));
  if (b > 0) return { amount, word: '(Payable)', tone: 'payable' };
  if (b < 0) return { amount, word: '(Advance)', tone: 'advance' };
  return { amount, word: '', tone: 'zero' };
}

/**
 * The history's "Outstanding Balance": the amount without a sign and "Payable"
 * above ₹0.00, "Advance" below (paid ahead to the vendor), else "Cleared".
 */
export function historyBalance(balance: unknown): { amount: string; badge: 'Payable' | 'Advance' | 'Cleared'; payable: boolean } {
  const sign = moneySign(balance);
  return { amount: formatCurrency(Math.abs(roundTo(balance))), badge: sign > 0 ? 'Payable' : sign < 0 ? 'Advance' : 'Cleared', payable: sign > 0 };
}

export const vendorOptionLabel = (v: Pick<VendorRow, 'name' | 'gstin'>): string => (v.gstin ? `${v.name} (${v.gstin})` : v.name);

export const canDeleteVendors = (role: string | null | undefined): boolean => role === 'Owner' || role === 'Admin';

/** Why a vendor with this stored balance and purchase count cannot go, or null. */
export function deleteRefusal(name: string, balance: unknown, purchases: number): Refusal | null {
  const b = safeNumber(balance);
  if (toPaise(b) !== 0) {
    return {
      title: 'Vendor Has Active Balance',
      message: `Cannot delete "${name}": active ${b > 0 ? 'payable' : 'advance'} balance is ${formatCurrency(Math.abs(roundTo(b)))}. Settle balance first.`,
    };
  }
  if (purchases > 0) {
    return { title: 'Vendor Has Purchase History', message: `Cannot delete "${name}": vendor has ${countOf(purchases, 'recorded purchase receipt')}.` };
  }
  return null;
}
