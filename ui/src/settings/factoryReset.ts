// The factory reset: the Owner's alone, only on the main PC (a secondary
// counter works on the main counter's data), confirmed with the Owner's PIN,
// preceded by a verified safety backup of everything it is about to delete,
// and one transaction that empties every table, so it happens whole or not
// at all. The secondary counters' sessions end with it.
import { invoke } from '../shell/host';
import { hostErrorText } from '../shell/hostError';
import { hashPin } from '../shell/pinHash';
import type { Row, TransactionResult, TransactionStep } from '../shell/dbService';
import { OWNER_PIN_HOLDS, OWNER_PIN_READ, tableDelete } from './factoryResetData';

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

const two = (n: number): string => String(n).padStart(2, '0');

/** The safety backup's file name as the host writes it at a local moment: Tarvenix_pre_reset_2026-05-04_10-00-00.qzbackup. */
export function preResetFileName(at: Date): string {
  const date = `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())}`;
  const time = `${two(at.getHours())}-${two(at.getMinutes())}-${two(at.getSeconds())}`;
  return `Tarvenix_pre_reset_${date}_${time}.qzbackup`;
}

/** The question before a factory reset, naming the safety backup as it would be written at `now`. */
export function resetQuestion(now: Date): string {
  return (
    'DANGER: This will delete ALL data (Users, Customers, Products, Invoices, Settings). Before anything is deleted, a verified ' +
    `pre-reset safety backup of all of it is saved to the System ZidoviVuzav and Documents backup folders, named for the moment ` +
    `it is made (now it would be ${preResetFileName(now)}); if it cannot be saved, nothing is reset. Are you sure?`
  );
}
export const RESET_BACKUP_FAILED = 'Safety backup failed before factory reset, nothing was deleted: ';
export const resetBackupSaved = (fileName: string) => `Pre-reset safety backup saved: ${fileName}`;
export const RESET_INVALID_PIN = 'Invalid Owner PIN. Reset aborted.';
export const RESET_FAILED = 'Failed to reset application.';
export const RESET_DONE = 'Factory Reset Complete. Application will now restart.';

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
  return { allowed: true, line: 'Factory reset deletes all local data after saving a pre-reset safety backup of it.', refusal: null };
}

/**
 * The fourteen deletes. The first re-checks inside the transaction that the
 * Owner and the PIN checked just before still hold, so a PIN changed on
 * another counter meanwhile stops the reset before anything is deleted.
 */
export function factoryResetSteps(ownerId: number, pin: string, pinHash: string): TransactionStep[] {
  return FACTORY_RESET_TABLES.map((table, i) => ({
    query: tableDelete(table),
    ...(i === 0 ? { assertQuery: OWNER_PIN_HOLDS, assertValues: [ownerId, pinHash, pin], assertError: RESET_INVALID_PIN } : {}),
  }));
}

export interface ResetDb {
  select<T = Row>(query: string, values?: unknown[]): Promise<T[]>;
  executeTransaction(steps: readonly TransactionStep[]): Promise<TransactionResult>;
  readonly isRemote: boolean;
}

/** The host's answer to a safety backup: `ok` once at least one verified archive was written. */
export interface SafetyBackupAnswer {
  ok?: boolean;
  message?: string;
  file_name?: string;
  /** The folders it could not be written to, beside those it was. */
  failed_targets?: string[];
}

/**
 * "ignored": nothing to do (no PIN, a secondary counter, not an Owner);
 * "invalid": no active Owner with that PIN; "no_backup": the safety backup
 * failed, so nothing was deleted; "failed": the read or the transaction
 * failed and nothing was deleted; "done": every table is empty.
 */
export type ResetOutcome = 'ignored' | 'invalid' | 'no_backup' | 'failed' | 'done';

export interface ResetResult {
  outcome: ResetOutcome;
  /** The safety backup's failure ("no_backup") or the file it saved ("done"). */
  detail?: string;
  /** The host's word on the folders the saved copy is missing from ("done"). */
  warning?: string;
}

/** The safety backup, or its failure's text. */
async function takeSafetyBackup(backup: () => Promise<SafetyBackupAnswer | null>): Promise<{ file: string; warning?: string } | { error: string }> {
  try {
    const answer = await backup();
    if (answer?.ok === true) {
      const file = String(answer.file_name ?? '');
      return (answer.failed_targets ?? []).length > 0 ? { file, warning: String(answer.message ?? '') } : { file };
    }
    return { error: String(answer?.message ?? '') || 'Could not create backup.' };
  } catch (error) {
    return { error: hostErrorText(error, 'Could not create backup.') };
  }
}

/** Ends every secondary counter's session on this main counter: each is told that the shop's data was reset. */
export const endNetworkSessions = (): Promise<unknown> => invoke('end_lan_sessions', { reason: 'reset' });

export async function runFactoryReset(
  db: ResetDb,
  user: { id: number; role: string } | null,
  pin: string,
  backup: () => Promise<SafetyBackupAnswer | null>,
  endSessions: () => Promise<unknown> = endNetworkSessions,
): Promise<ResetResult> {
  if (pin === '' || db.isRemote || !user || user.role !== 'Owner' || !user.id) return { outcome: 'ignored' };
  try {
    const hash = await hashPin(pin);
    const [row] = await db.select<Row>(OWNER_PIN_READ, [user.id]);
    const stored = row ? String(row.pin_hash ?? '') : null;
    if (stored === null || (stored !== hash && stored !== pin)) return { outcome: 'invalid' };
    // Nothing is deleted before a verified copy of it is on disk.
    const saved = await takeSafetyBackup(backup);
    if ('error' in saved) return { outcome: 'no_backup', detail: saved.error };
    await db.executeTransaction(factoryResetSteps(user.id, pin, hash));
    // The data is gone whether or not the counters can be told.
    await endSessions().catch((error: unknown) => console.error('Ending the network sessions failed:', error));
    return saved.warning ? { outcome: 'done', detail: saved.file, warning: saved.warning } : { outcome: 'done', detail: saved.file };
  } catch (error) {
    if (error === RESET_INVALID_PIN || (error instanceof Error && error.message === RESET_INVALID_PIN)) return { outcome: 'invalid' };
    console.error('Factory reset failed:', error);
    return { outcome: 'failed' };
  }
}
