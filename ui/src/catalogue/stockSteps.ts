// Manual stock changes from the Products screen: the adjustment dialog's
// inward, outward and count-audit modes, and the one-unit restock by scanner.
// Each writes the product's stock, its journal row, (for the dialog) its
// adjustment-register row and an activity row in one transaction.

import { roundTo, safeNumber } from '../shell/money';
import type { TransactionStep } from '../shell/dbService';
import {
  INSERT_ADJUSTMENT,
  INSERT_MOVEMENT,
  INSERT_RESTOCK_ACTIVITY,
  INSERT_RESTOCK_MOVEMENT,
  PRODUCT_EXISTS,
  RESTOCK_ONE,
  SET_STOCK_IF_UNCHANGED,
} from './catalogueData';
import { stockChangedText } from './productSteps';
import { activityStep } from '../shell/activityLogData';

export type AdjustMode = 'ADD' | 'SUBTRACT' | 'RECONCILE';

export const ADJUSTMENT_REASONS = Object.freeze([
  { value: 'Supplier Stock Receipt', label: 'Supplier Stock Receipt / Inward Delivery' },
  { value: 'Physical Inventory Audit Discrepancy', label: 'Physical Inventory Audit Discrepancy' },
  { value: 'Damaged or Defective Items', label: 'Damaged, Broken or Defective Goods' },
  { value: 'Expired Products Written Off', label: 'Expired Medicine / FMCG Written Off' },
  { value: 'Theft or Missing Shrinkage', label: 'Theft / Unaccounted Shrinkage' },
  { value: 'Internal Store Usage', label: 'Internal Store Consumption / Sampling' },
  { value: 'Correction of Opening Balance', label: 'Correction of Opening Stock Balance' },
  { value: 'Customer Return (Direct Inward)', label: 'Customer Direct Return / Restock' },
] as const);

/** The reason each mode button selects. */
export const MODE_REASONS: Readonly<Record<AdjustMode, string>> = {
  ADD: 'Supplier Stock Receipt',
  SUBTRACT: 'Damaged or Defective Items',
  RECONCILE: 'Physical Inventory Audit Discrepancy',
};

export const ZERO_CHANGE_WARNING = 'Please enter a valid non-zero quantity.';
export const NOTHING_TO_SUBTRACT_WARNING = 'Cannot subtract stock below 0 (already at 0).';
export const PRODUCT_NOT_FOUND_TEXT = 'Product not found for stock adjustment.';
export const CANNOT_RESTOCK_TEXT = 'Product cannot be restocked.';

/** Quantities are kept to 3 decimals, as the journal's sale rows are. */
const qty = (n: number) => roundTo(n, 3);

const positive = (text: string): number => {
  const n = Number.parseFloat(text);
  return Number.isFinite(n) && n > 0 ? n : 0;
};

/** The signed change the dialog's fields ask for, against a current stock. */
export function requestedChange(mode: AdjustMode, quantity: string, counted: string, current: number): number {
  if (mode === 'ADD') return positive(quantity);
  if (mode === 'SUBTRACT') return -positive(quantity);
  const n = Number.parseFloat(counted);
  return Number.isFinite(n) ? qty(n - current) : 0;
}

export interface AdjustPreview {
  current: number;
  change: number;
  resulting: number;
}

/** What the dialog shows before saving, from the stock as listed. */
export function adjustmentPreview(mode: AdjustMode, quantity: string, counted: string, listedStock: unknown): AdjustPreview {
  const current = safeNumber(listedStock);
  const change = requestedChange(mode, quantity, counted, current);
  return { current, change, resulting: Math.max(0, qty(current + change)) };
}

/** A change with its sign: "+3", "-2", "0". */
export const signed = (n: number): string => (n > 0 ? `+${n}` : String(n));

/** The journal's kind of a dialog change. */
export function movementTypeFor(mode: AdjustMode, reason: string, applied: number): string {
  if (mode === 'ADD') return 'PURCHASE';
  if (mode === 'SUBTRACT') {
    const r = reason.toLowerCase();
    if (r.includes('expire')) return 'EXPIRY';
    if (r.includes('damage')) return 'DAMAGE';
    return 'ADJUSTMENT_OUT';
  }
  return applied >= 0 ? 'ADJUSTMENT_IN' : 'ADJUSTMENT_OUT';
}

export interface AdjustRequest {
  product: { id: number; name: string; unit: string | null; stock: unknown; purchase_price: unknown };
  mode: AdjustMode;
  quantity: string;
  counted: string;
  reason: string;
  unitCost: string;
  reference: string;
}

/** The stored row just read before writing; null when the product was not found. */
export interface StoredStock {
  stock: unknown;
  purchase_price: unknown;
}

export interface AdjustPlan {
  /** The stock as read (before flooring at 0); the write requires it unchanged. */
  read: number;
  previous: number;
  next: number;
  applied: number;
  movementType: string;
  unitCost: number;
  reference: string;
}

export type PlanOutcome = { ok: true; plan: AdjustPlan } | { ok: false; warning: string };

/** The warning that stops the dialog before anything is read; null when it may go on. */
export function checkBeforeRead(request: Pick<AdjustRequest, 'mode' | 'quantity' | 'counted' | 'product'>): string | null {
  if (request.mode === 'RECONCILE') return null;
  return requestedChange(request.mode, request.quantity, request.counted, safeNumber(request.product.stock)) === 0 ? ZERO_CHANGE_WARNING : null;
}

/**
 * The change to apply, computed from the stock just read (so a sale since the
 * list was loaded is not undone): never below 0, a count audit sets the
 * counted quantity.
 */
export function planAdjustment(request: AdjustRequest, stored: StoredStock | null): PlanOutcome {
  const read = stored ? safeNumber(stored.stock) : safeNumber(request.product.stock);
  const previous = Math.max(0, read);
  const change = request.mode === 'RECONCILE' ? requestedChange('RECONCILE', '', request.counted, previous) : requestedChange(request.mode, request.quantity, '', previous);
  const next = Math.max(0, qty(previous + change));
  const applied = qty(next - previous);
  if (request.mode !== 'RECONCILE' && applied === 0) return { ok: false, warning: NOTHING_TO_SUBTRACT_WARNING };

  const entered = request.unitCost.trim() === '' ? Number.NaN : Number(request.unitCost);
  const storedCost = stored ? stored.purchase_price : request.product.purchase_price;
  const fallbackCost = storedCost === null || storedCost === undefined || storedCost === '' ? request.product.purchase_price : storedCost;
  const unitCost = Number.isFinite(entered) && entered >= 0 ? entered : safeNumber(fallbackCost);
  const reference = request.reference.trim() || (request.mode === 'RECONCILE' ? 'PHYSICAL_AUDIT' : 'MANUAL_ADJUST');
  return { ok: true, plan: { read, previous, next, applied, movementType: movementTypeFor(request.mode, request.reason, applied), unitCost, reference } };
}

export interface AdjustStepsInput {
  request: AdjustRequest;
  plan: AdjustPlan;
  userName: string | null | undefined;
  now: string;
}

export function adjustmentActivity(name: string, plan: AdjustPlan, unit: string | null, reason: string): string {
  return `${name}: ${plan.previous} -> ${plan.next} (${signed(plan.applied)} ${unit || 'units'}) - ${reason}`;
}

/**
 * The journal row (on the condition that the product is still there), the
 * stock (on the condition that it is still what was read: another counter's
 * sale in between refuses the adjustment rather than being undone), the
 * register row and the activity row.
 */
export function buildAdjustmentSteps({ request, plan, userName, now }: AdjustStepsInput): TransactionStep[] {
  const { product, mode, reason } = request;
  const user = userName || 'User';
  return [
    {
      query: INSERT_MOVEMENT,
      values: [product.id, plan.movementType, plan.applied, plan.previous, plan.next, plan.unitCost, mode === 'RECONCILE' ? 'PHYSICAL_AUDIT' : 'MANUAL', plan.reference, reason, user, now],
      assertQuery: PRODUCT_EXISTS,
      assertValues: [product.id],
      assertError: PRODUCT_NOT_FOUND_TEXT,
    },
    {
      query: SET_STOCK_IF_UNCHANGED,
      values: [plan.next, product.id, plan.read],
      assertMinChanges: 1,
      assertError: stockChangedText(product.name),
    },
    { query: INSERT_ADJUSTMENT, values: [product.id, plan.applied, mode, reason, null, user, now] },
    activityStep('Stock Adjusted', adjustmentActivity(product.name, plan, product.unit, reason), now),
  ];
}

// ---- Scan-to-Stock -----------------------------------------------------------------------------

export const serviceRestockWarning = (name: string) => `"${name}" is marked as a Service and does not track inventory stock.`;

export interface RestockInput {
  product: { id: number; name: string; purchase_price: unknown };
  code: string;
  userName: string | null | undefined;
  now: string;
}

/**
 * One unit more, added in the statement itself; the journal and activity rows
 * take the stock from inside the transaction, so they hold whatever another
 * counter sold or received meanwhile.
 */
export function buildRestockSteps({ product, code, userName, now }: RestockInput): TransactionStep[] {
  return [
    {
      query: INSERT_RESTOCK_MOVEMENT,
      values: [safeNumber(product.purchase_price), code, userName || 'User', now, product.id],
      assertMinChanges: 1,
      assertError: CANNOT_RESTOCK_TEXT,
    },
    { query: RESTOCK_ONE, values: [product.id], assertMinChanges: 1, assertError: CANNOT_RESTOCK_TEXT },
    { query: INSERT_RESTOCK_ACTIVITY, values: [product.name, code, now, product.id] },
  ];
}
