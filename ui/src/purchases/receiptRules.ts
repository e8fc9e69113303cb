// The purchase receipt's rules: its lines and how products join them, the
// totals, the checks before saving, what was paid, the notes, the purchase
// time and the purchase number.
import { composeDocumentNumber, monthKey, nextSequence } from '../billing';
import { formatCurrency, roundTo } from '../shell/money';

/** A product the receipt can take in: goods only, as read for the pickers. */
export interface PickerProduct {
  id: number;
  name: string;
  sku: string | null;
  barcode: string | null;
  unit: string | null;
  stock: unknown;
  purchase_price: unknown;
  selling_price?: unknown;
  gst_rate: unknown;
  is_service?: unknown;
}

export interface ReceiptLine {
  key: number;
  /** 0 while no product is chosen. */
  productId: number;
  name: string;
  quantity: string;
  unit: string;
  unitCost: string;
  taxRate: number;
  batchNo: string;
}

export type PaymentStatus = 'Paid' | 'Partial' | 'Unpaid';
export const RECEIPT_MODES = ['Bank Transfer', 'UPI', 'Cash', 'Cheque'] as const;
export const GST_RATES = [0, 3, 5, 12, 18, 28] as const;
export const PICKER_LIMIT = 12;

/** A typed number as the receipt reads it: 0 when empty or not a number. */
export function readNumber(text: string): number {
  const n = Number.parseFloat(text);
  return Number.isFinite(n) ? n : 0;
}

const numberOr0 = (value: unknown): number => {
  const n = Number(value);
  return value === null || value === '' || !Number.isFinite(n) ? 0 : n;
};

export const unitOf = (product: Pick<PickerProduct, 'unit'>): string => product.unit || 'PCS';

// ---- Product matching -------------------------------------------------------------

/** Up to 12 products whose name, SKU or barcode contains the text, ignoring case; the first 12 for an empty text. */
export function matchProducts(products: readonly PickerProduct[], text: string, limit = PICKER_LIMIT): PickerProduct[] {
  const needle = text.toLowerCase();
  const found: PickerProduct[] = [];
  for (const p of products) {
    if (found.length >= limit) break;
    if (needle === '' || [p.name, p.sku, p.barcode].some((v) => v && String(v).toLowerCase().includes(needle))) found.push(p);
  }
  return found;
}

export const pickerLabel = (p: Pick<PickerProduct, 'name' | 'sku'>): string => (p.sku ? `${p.name} [${p.sku}]` : p.name);

// ---- Lines ---------------------------------------------------------------------

export const blankLine = (key: number): ReceiptLine => ({ key, productId: 0, name: '', quantity: '1', unit: 'PCS', unitCost: '0', taxRate: 0, batchNo: '' });

function lineFor(product: PickerProduct, key: number, quantity: string): ReceiptLine {
  return {
    key,
    productId: product.id,
    name: product.name,
    quantity,
    unit: unitOf(product),
    unitCost: String(numberOr0(product.purchase_price)),
    taxRate: numberOr0(product.gst_rate),
    batchNo: '',
  };
}

const addQuantity = (line: ReceiptLine, more: number): ReceiptLine => ({ ...line, quantity: String(roundTo(readNumber(line.quantity) + more, 3)) });

export type LineChange = { lines: ReceiptLine[]; notice: { kind: 'info' | 'success'; text: string } | null };

/** Chooses a product on a line; a product another line holds is merged into that line instead. */
export function chooseProduct(lines: readonly ReceiptLine[], key: number, product: PickerProduct): LineChange {
  const line = lines.find((l) => l.key === key);
  if (!line) return { lines: [...lines], notice: null };
  const holder = lines.find((l) => l.key !== key && l.productId === product.id);
  if (holder) {
    const quantity = readNumber(line.quantity);
    return {
      lines: lines.filter((l) => l.key !== key).map((l) => (l === holder ? addQuantity(l, quantity) : l)),
      notice: { kind: 'info', text: `Merged into existing row for "${product.name}" (qty +${quantity}).` },
    };
  }
  return { lines: lines.map((l) => (l.key === key ? lineFor(product, key, l.quantity) : l)), notice: null };
}

/** Adds one unit of a product: to the line that holds it, else on a new line. */
export function quickAdd(lines: readonly ReceiptLine[], product: PickerProduct, key: number): LineChange {
  if (lines.some((l) => l.productId === product.id)) {
    return {
      lines: lines.map((l) => (l.productId === product.id ? addQuantity(l, 1) : l)),
      notice: { kind: 'info', text: `Incremented quantity for "${product.name}".` },
    };
  }
  return { lines: [...lines, lineFor(product, key, '1')], notice: { kind: 'success', text: `Added "${product.name}" to items.` } };
}

/** The rates a line offers: the GST slabs, and the line's own rate when it is none of them. */
export function rateOptions(rate: number): number[] {
  return (GST_RATES as readonly number[]).includes(rate) ? [...GST_RATES] : [...GST_RATES, rate].sort((a, b) => a - b);
}

// ---- Figures ---------------------------------------------------------------------

export interface LineFigures {
  value: number;
  tax: number;
  total: number;
}

/** The value rounded, then the tax on the rounded value. */
export function lineFigures(quantity: number, cost: number, rate: number): LineFigures {
  const value = roundTo(quantity * cost);
  const tax = roundTo((value * rate) / 100);
  return { value, tax, total: roundTo(value + tax) };
}

/** The line's total as the table shows it while typing. */
export const lineShownTotal = (line: ReceiptLine): string =>
  formatCurrency(readNumber(line.quantity) * readNumber(line.unitCost) * (1 + line.taxRate / 100));

export interface ReceiptTotals {
  subtotal: number;
  taxTotal: number;
  total: number;
}

export function receiptTotals(lines: readonly ReceiptLine[]): ReceiptTotals {
  let values = 0;
  let taxes = 0;
  for (const line of lines) {
    if (!line.productId) continue;
    const f = lineFigures(readNumber(line.quantity), readNumber(line.unitCost), line.taxRate);
    values += f.value;
    taxes += f.tax;
  }
  const subtotal = roundTo(values);
  const taxTotal = roundTo(taxes);
  return { subtotal, taxTotal, total: roundTo(subtotal + taxTotal) };
}

/** What is paid at receipt: the total, the typed partial amount, or nothing. */
export function paidAtReceipt(status: PaymentStatus, total: number, partialText: string): number {
  if (status === 'Paid') return total;
  if (status === 'Partial') return roundTo(readNumber(partialText));
  return 0;
}

/**
 * The hint under a partial payment: what stays payable, or, at the bill's
 * total or above it, what to choose instead (an amount above the bill is an
 * advance to the vendor, recorded through the vendor's settlement).
 */
export function partialHint(total: number, partialText: string): string {
  const rest = roundTo(total - readNumber(partialText));
  if (rest > 0) return `Remaining ${formatCurrency(rest)} will be added to vendor's payable balance.`;
  if (rest === 0) return 'This pays the whole bill: choose Fully Paid.';
  return `This is ${formatCurrency(-rest)} more than the bill: choose Fully Paid, and record the extra ${formatCurrency(-rest)} as an advance to the vendor with Settle Balance.`;
}

// ---- Checks -----------------------------------------------------------------------

export interface Refusal {
  title: string;
  message: string;
}

export interface ReceiptDraft {
  vendorId: number | null;
  lines: readonly ReceiptLine[];
  status: PaymentStatus;
  partialText: string;
}

/** The first reason not to save, in the order the user meets them; null when the receipt can be saved. */
export function checkReceipt(draft: ReceiptDraft): Refusal | null {
  if (!draft.vendorId) return { title: 'Vendor Required', message: 'Please select a vendor/supplier for this purchase receipt.' };
  if (draft.lines.length === 0) return { title: 'Items Required', message: 'Please add at least one physical product to record stock-in.' };
  const held = draft.lines.filter((l) => l.productId);
  if (held.length === 0) {
    return { title: 'Items Required', message: 'Please select a product for at least one row. Use the search field to pick products.' };
  }
  for (const line of held) {
    const quantity = Number.parseFloat(line.quantity);
    if (!(quantity > 0)) return { title: 'Invalid Quantity', message: `Please enter a valid positive quantity for "${line.name}".` };
    const cost = line.unitCost.trim() === '' ? 0 : Number(line.unitCost);
    if (!Number.isFinite(cost) || cost < 0) return { title: 'Invalid Cost', message: `Unit cost cannot be negative for "${line.name}".` };
  }
  if (draft.status === 'Partial') {
    const { total } = receiptTotals(held);
    const paid = paidAtReceipt('Partial', total, draft.partialText);
    if (!(paid > 0) || !(paid < total)) {
      return {
        title: 'Invalid Partial Payment',
        message: `For Partial Payment, enter an amount strictly between ₹0.01 and ${formatCurrency(Math.max(0, total - 0.01))}. Use Fully Paid or Credit/Unpaid otherwise.`,
      };
    }
  }
  return null;
}

// ---- Notes, time, number --------------------------------------------------------------

/** The remarks and "Initial <mode>: ₹<paid>" when something was paid, joined by " • ". */
export function receiptNotes(remarks: string, paid: number, mode: string): string {
  const parts = [remarks.trim(), paid > 0 ? `Initial ${mode}: ₹${paid.toFixed(2)}` : ''].filter((p) => p !== '');
  return parts.join(' • ');
}

/** The chosen date (YYYY-MM-DD) at the local time of day of `now`, as UTC ISO text; `now` itself for no date. */
export function purchaseTime(date: string, now: Date): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date.trim());
  if (!m) return now.toISOString();
  const at = new Date(now.getTime());
  at.setFullYear(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return at.toISOString();
}

export const PURCHASE_PREFIX = 'PUR';

/** The running number after the stored numbers of the month: the largest next value, at least 1. */
export function nextPurchaseSequence(numbers: readonly (string | null)[], month: string): number {
  return numbers.reduce((best, n) => Math.max(best, nextSequence(n, PURCHASE_PREFIX, month)), 1);
}

export const purchaseNumber = (month: string, sequence: number): string => composeDocumentNumber(PURCHASE_PREFIX, month, sequence);

/** The numbering month: the local year and month of saving, not the purchase date. */
export const purchaseMonth = (now: Date): string => monthKey(now);
