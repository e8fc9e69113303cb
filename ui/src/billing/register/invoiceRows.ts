// Stored documents as the invoice register shows them: rows with their
// numbers made numeric and their customer and place of supply filled in,
// the search over them, their tax context and the receipt of a stored
// document. Pure functions of rows already read.

import { roundTo, safeNumber } from '../../shell/money';
import { INDIAN_STATE_CODES } from '../../shell/gstStates';
import { getPlaceOfSupplyCode, isInterstateInvoice, splitGst, type TaxSplit } from '../rules/gst';
import { STORED_DOCUMENT_FOOTER, isWalkInName, type ReceiptOptions, type ReceiptSettings } from '../documents/receipt';
import { invoicePaymentState } from '../rules/settlement';

export type Row = Record<string, unknown>;

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));
const isMissing = (value: unknown): boolean => value === null || value === undefined || value === '';

/**
 * The shop's own details: what bills, receipts, the register's PDFs and the
 * report headings print. `shopProfileFromSettings` takes each from its one
 * settings key; the reports build it with fallbacks over older keys.
 */
export interface ShopProfile {
  businessName: string;
  gstin: string;
  phone: string;
  email: string;
  address: string;
  state: string;
  logo_url: string;
  fssai: string;
  cin: string;
  pan: string;
  pincode: string;
}

const PROFILE_KEYS = ['businessName', 'gstin', 'phone', 'email', 'address', 'state', 'logo_url', 'fssai', 'cin', 'pan', 'pincode'] as const;

export const EMPTY_SHOP: Readonly<ShopProfile> = Object.freeze(
  Object.fromEntries(PROFILE_KEYS.map((key) => [key, ''])) as unknown as ShopProfile,
);

export function shopProfileFromSettings(settings: ReadonlyMap<string, string>): ShopProfile {
  return Object.fromEntries(PROFILE_KEYS.map((key) => [key, settings.get(key) ?? ''])) as unknown as ShopProfile;
}

// ---- Rows -----------------------------------------------------------------------------

/** An `invoices` row as the register holds it. */
export interface RegisterRow extends Row {
  id: number;
  invoice_number: string;
  type: string;
  status: string;
  customer_id: number;
  total: number;
  subtotal: number;
  tax_total: number;
  discount: number;
  paid_amount: number;
  round_off: number | null;
  customer_name: string;
  customer_phone: string;
  customer_state: string;
  customer_gstin: string;
  place_of_supply: string;
  is_interstate: boolean;
  payment_method: string;
  created_by: string;
  created_at: string;
}

/** The parts of a `customers` row that fill a document's missing snapshot. */
export interface CustomerRow extends Row {
  id: unknown;
  name?: unknown;
  phone?: unknown;
  state?: unknown;
  gstin?: unknown;
}

/** The shop's GSTIN and state, against which a document's place of supply is judged. */
export interface ShopState {
  gstin: string;
  state: string;
}

/** The snapshot value, else the linked customer's current one, else "". */
const snapshotOr = (snapshot: unknown, current: unknown): string => (isMissing(snapshot) ? text(current) : text(snapshot));

export function normalizeInvoiceRow(raw: Row, customer: CustomerRow | undefined, shop: ShopState): RegisterRow {
  const status = text(raw.status);
  const total = safeNumber(raw.total);
  const snapshotName = text(raw.customer_name);
  const linkedName = text(customer?.name);
  const name = snapshotName !== '' && snapshotName !== 'Walk-in' ? snapshotName : linkedName || 'Walk-in';
  const row: RegisterRow = {
    ...raw,
    id: safeNumber(raw.id),
    invoice_number: text(raw.invoice_number),
    type: text(raw.type),
    status,
    customer_id: safeNumber(raw.customer_id),
    total,
    subtotal: safeNumber(raw.subtotal),
    tax_total: safeNumber(raw.tax_total),
    discount: safeNumber(raw.discount),
    paid_amount: isMissing(raw.paid_amount) ? (status === 'Paid' ? total : 0) : safeNumber(raw.paid_amount),
    round_off: isMissing(raw.round_off) ? null : safeNumber(raw.round_off),
    customer_name: name,
    customer_phone: snapshotOr(raw.customer_phone, customer?.phone),
    customer_state: snapshotOr(raw.customer_state, customer?.state),
    customer_gstin: snapshotOr(raw.customer_gstin, customer?.gstin),
    place_of_supply: '',
    is_interstate: false,
    payment_method: text(raw.payment_method),
    created_by: text(raw.created_by),
    created_at: text(raw.created_at),
  };
  // Judged on the stored place and flag: the flag decides when a state is unknown.
  const stored = { ...row, place_of_supply: text(raw.place_of_supply), is_interstate: raw.is_interstate };
  row.place_of_supply = getPlaceOfSupplyCode(stored, shop.gstin, shop.state);
  row.is_interstate = isInterstateInvoice(stored, shop.gstin, shop.state);
  return row;
}

/** Normalises every row, filling snapshots from the customers read beside them. */
export function normalizeInvoiceRows(rows: readonly Row[], customers: readonly CustomerRow[], shop: ShopState): RegisterRow[] {
  const byId = new Map(customers.map((c) => [safeNumber(c.id), c]));
  return rows.map((raw) => {
    const id = safeNumber(raw.customer_id);
    return normalizeInvoiceRow(raw, id > 0 ? byId.get(id) : undefined, shop);
  });
}

/** An `invoice_items` row with its numbers and defaults. */
export interface InvoiceItem extends Row {
  product_id: number;
  name: string;
  quantity: number;
  price: number;
  mrp: number;
  hsn: string;
  discount: number;
  discount_type: string;
  unit: string;
  tax_rate: number;
  tax_amount: number;
  total: number;
  cost_price: number;
}

export function normalizeInvoiceItem(raw: Row): InvoiceItem {
  const price = safeNumber(raw.price);
  const mrp = safeNumber(raw.mrp);
  return {
    ...raw,
    product_id: safeNumber(raw.product_id),
    name: text(raw.name),
    quantity: safeNumber(raw.quantity),
    price,
    mrp: mrp > 0 ? mrp : price,
    hsn: text(raw.hsn),
    discount: safeNumber(raw.discount),
    discount_type: text(raw.discount_type) || '₹',
    unit: text(raw.unit) || 'PCS',
    tax_rate: safeNumber(raw.tax_rate),
    tax_amount: safeNumber(raw.tax_amount),
    total: safeNumber(raw.total),
    cost_price: safeNumber(raw.cost_price),
  };
}

// ---- List --------------------------------------------------------------------------------

/** Rows whose number, customer or status contains the text, ignoring case; all rows for an empty text. */
export function filterInvoices(rows: readonly RegisterRow[], search: string): RegisterRow[] {
  const needle = search.trim().toLowerCase();
  if (needle === '') return [...rows];
  return rows.filter((row) =>
    [row.invoice_number, row.customer_name, row.status].some((field) => field.toLowerCase().includes(needle)),
  );
}

/** The page that stays in range once the list holds `total` rows. */
export function clampPage(page: number, total: number, size: number): number {
  const pages = Math.max(1, Math.ceil(total / Math.max(1, size)));
  return Math.min(Math.max(1, page), pages);
}

/** The document a text opens: the one whose number equals it, else the first whose number contains it. */
export function findByNumber(rows: readonly RegisterRow[], number: string): RegisterRow | undefined {
  const needle = number.trim().toLowerCase();
  if (needle === '') return undefined;
  return (
    rows.find((row) => row.invoice_number.toLowerCase() === needle) ??
    rows.find((row) => row.invoice_number.toLowerCase().includes(needle))
  );
}

/** What Enter in the search field opens: an exact number, else the first match. */
export function documentForEnter(filtered: readonly RegisterRow[], search: string): { row: RegisterRow; exact: boolean } | null {
  const needle = search.trim().toLowerCase();
  const exact = filtered.find((row) => row.invoice_number.toLowerCase() === needle);
  if (exact) return { row: exact, exact: true };
  return filtered[0] ? { row: filtered[0], exact: false } : null;
}

export const REGISTER_KIND_LABELS: Readonly<Record<string, string>> = { GST: 'GST', NON_GST: 'Non-GST', ESTIMATE: 'Estimate', QUOTATION: 'Quotation' };

/** The status column: "Partial" with what is paid and due for a partly paid bill, else the stored status. */
export function statusDisplay(row: RegisterRow): { label: string; partial: { paid: number; due: number } | null } {
  const state = invoicePaymentState(row);
  if (state.isPartiallyPaid) return { label: 'Partial', partial: { paid: state.paidAmount, due: state.remainingDue } };
  return { label: row.status, partial: null };
}

// ---- Tax context and the stored receipt ------------------------------------------------------

export interface TaxContext {
  placeOfSupplyCode: string;
  placeOfSupplyLabel: string;
  isInterState: boolean;
  split: TaxSplit;
}

/** "27 - Maharashtra"; the code alone when its name is unknown; "" without a code. */
export function stateLabel(code: string): string {
  if (code === '') return '';
  const name = Object.hasOwn(INDIAN_STATE_CODES, code) ? INDIAN_STATE_CODES[code] : '';
  return name ? `${code} - ${name}` : code;
}

export function taxContext(doc: RegisterRow, shop: ShopState): TaxContext {
  const code = getPlaceOfSupplyCode(doc, shop.gstin, shop.state);
  const isInterState = isInterstateInvoice({ ...doc, place_of_supply: code }, shop.gstin, shop.state);
  return {
    placeOfSupplyCode: code,
    placeOfSupplyLabel: stateLabel(code),
    isInterState,
    split: doc.type === 'GST' ? splitGst(doc.tax_total, isInterState) : { cgst: 0, sgst: 0, igst: 0, totalTax: 0 },
  };
}

/** A stored document's customer counts as walk-in without a name or under a walk-in name. */
export const isWalkInDocument = (doc: RegisterRow): boolean => isWalkInName(doc.customer_name);

const MODE_BY_STATUS: Readonly<Record<string, string>> = { Paid: 'Paid', Cancelled: 'Cancelled' };

/** The figures a stored document prints, from its stored values. */
export function storedDocumentFigures(doc: RegisterRow, items: readonly InvoiceItem[], tax: TaxContext) {
  const taxableAmount = roundTo(Math.max(0, doc.subtotal - doc.discount));
  const taxTotal = tax.split.totalTax;
  const grandTotal = roundTo(doc.total, 0);
  return {
    grossSubtotal: roundTo(doc.subtotal),
    totalDiscount: roundTo(doc.discount),
    taxableAmount,
    taxTotal,
    roundOff: doc.round_off !== null ? doc.round_off : roundTo(grandTotal - (taxableAmount + taxTotal)),
    grandTotal,
    totalMrp: roundTo(items.reduce((sum, item) => sum + (item.mrp || item.price) * item.quantity, 0)),
  };
}

/** The receipt options of a stored document. */
export function storedReceiptOptions(
  doc: RegisterRow,
  items: readonly InvoiceItem[],
  shop: ShopProfile,
  settings: ReceiptSettings,
): ReceiptOptions {
  const tax = taxContext(doc, shop);
  const walkIn = isWalkInDocument(doc);
  return {
    invoiceNumber: doc.invoice_number,
    invoiceType: doc.type,
    createdAt: doc.created_at,
    status: doc.status,
    paymentMode: doc.payment_method || MODE_BY_STATUS[doc.status] || 'Credit',
    isInterState: tax.isInterState,
    placeOfSupplyLabel: !walkIn || tax.isInterState ? tax.placeOfSupplyLabel : '',
    isWalkIn: walkIn,
    billedBy: doc.created_by || 'Admin',
    business: {
      name: shop.businessName || 'Your Business Name',
      logo: shop.logo_url,
      address: shop.address,
      phone: shop.phone,
      gstin: shop.gstin,
      fssai: shop.fssai,
      cin: shop.cin,
      invoiceFooter: settings.footerText || STORED_DOCUMENT_FOOTER,
    },
    customer: walkIn ? null : { name: doc.customer_name, phone: doc.customer_phone, gstin: doc.customer_gstin },
    items: items.map((item) => ({
      name: item.name,
      quantity: item.quantity,
      price: item.price,
      unit: item.unit,
      hsn: item.hsn,
      mrp: item.mrp,
      taxRate: item.tax_rate,
      taxAmt: item.tax_amount,
      discAmt: item.discount,
      lineTotal: item.total || roundTo(item.price * item.quantity),
    })),
    ...storedDocumentFigures(doc, items, tax),
    showLogo: settings.showLogo,
    showStandardTerms: settings.showStandardTerms,
    showCustomTerms: settings.showCustomTerms,
    customTermsText: settings.termsText,
  };
}
