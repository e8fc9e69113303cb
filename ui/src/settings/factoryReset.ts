// The factory reset: the Owner's alone, only on the main PC (a secondary
// counter works on the main counter's data), confirmed with the Owner's PIN,
// and one transaction that empties every table, so it happens whole or not
// at all.
import { hashPin } from '../shell/pinHash';
import type { Row, TransactionResult, TransactionStep } from '../shell/dbService';

/** Every table of the schema, children before parents. */
export const FACTORY_RESET_TABLES = [
  'purchase_items',
  'purchases',
  'stock_adjustments',
  'stock_movements',
  'udhar_ledger',
  'activity_logs',
  'expenses',
  'invoice_items',
  'invoices',
  'products',
  'vendors',
  'customers',
  'settings',
  'users',
] as const;

export const RESET_BLOCKED_REMOTE = 'Factory Reset is blocked on secondary terminals. Perform it only on the Main Host PC.';
export const RESET_OWNER_ONLY = 'Only the Store Owner can perform a Factory Reset.';
export const RESET_QUESTION =
  'DANGER: This will delete ALL data (Users, Customers, Products, Invoices, Settings). This cannot be undone. Are you sure?';
export const RESET_INVALID_PIN = 'Invalid Owner PIN. Reset aborted.';
export const RESET_FAILED = 'Failed to reset application.';
export const RESET_DONE = 'Factory Reset Complete. Application will now restart.';

export const OWNER_PIN_READ = "SELECT id, pin_hash, role FROM users WHERE id = ? AND role = 'Owner' AND is_active = 1";
const OWNER_PIN_HOLDS =
  "SELECT COUNT(*) FROM users WHERE id = ? AND role = 'Owner' AND is_active = 1 AND (pin_hash = ? OR pin_hash = ?)";

export interface ResetGate {
  /** Whether the button can be pressed. */
  allowed: boolean;
  /** The Danger Zone's line. */
  line: string;
  /** Why a press is refused, null when it is not. */
  refusal: string | null;
}

export function factoryResetGate(isRemote: boolean, role: string | null | undefined): ResetGate {
  if (isRemote) return { allowed: false, line: 'Factory reset is only available on the Main Host PC.', refusal: RESET_BLOCKED_REMOTE };
  if (role !== 'Owner') return { allowed: false, line: 'Only the Store Owner can perform a factory reset.', refusal: RESET_OWNER_ONLY };
  return { allowed: true, line: 'Factory reset deletes all local data. This cannot be undone.', refusal: null };
}

/**
 * The fourteen deletes. The first re-checks inside the transaction that the
 * Owner and the PIN checked just before still hold, so a PIN changed on
 * another counter meanwhile stops the reset before anything is deleted.
 */
export function factoryResetSteps(ownerId: number, pin: string, pinHash: string): TransactionStep[] {
  return FACTORY_RESET_TABLES.map((table, i) => ({
    query: `DELETE FROM ${table}`,
    ...(i === 0 ? { assertQuery: OWNER_PIN_HOLDS, assertValues: [ownerId, pinHash, pin], assertError: RESET_INVALID_PIN } : {}),
  }));
}

export interface ResetDb {
  select<T = Row>(query: string, values?: unknown[]): Promise<T[]>;
  executeTransaction(steps: readonly TransactionStep[]): Promise<TransactionResult>;
  readonly isRemote: boolean;
}

/**
 * "ignored": nothing to do (no PIN, a secondary counter, not an Owner);
 * "invalid": no active Owner with that PIN; "failed": the read or the
 * transaction failed and nothing was deleted; "done": every table is empty.
 */
export type ResetOutcome = 'ignored' | 'invalid' | 'failed' | 'done';

export async function runFactoryReset(db: ResetDb, user: { id: number; role: string } | null, pin: string): Promise<ResetOutcome> {
  if (pin === '' || db.isRemote || !user || user.role !== 'Owner' || !user.id) return 'ignored';
  try {
    const hash = await hashPin(pin);
    const [row] = await db.select<Row>(OWNER_PIN_READ, [user.id]);
    const stored = row ? String(row.pin_hash ?? '') : null;
    if (stored === null || (stored !== hash && stored !== pin)) return 'invalid';
    await db.executeTransaction(factoryResetSteps(user.id, pin, hash));
    return 'done';
  } catch (error) {
    if (error === RESET_INVALID_PIN || (error instanceof Error && error.message === RESET_INVALID_PIN)) return 'invalid';
    console.error('Factory reset failed:', error);
    return 'failed';
  }
}
