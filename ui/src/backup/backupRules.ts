// What the backup panel shows, worked out from the host's overview: the
// panel's state badge and warning, the history pages, and the texts of its
// questions. Pure, so every rule is tested without a window.

import { countOf } from '../shell/counts';

/** One backup as the host's overview lists it. */
export interface BackupEntry {
  id?: unknown;
  file_name?: string;
  file_path: string;
  local_date?: string;
  backup_type?: string;
  size_bytes?: number;
  invoices_count?: number;
  location_label?: string;
  business_name?: string;
  format?: string;
}

export interface SuggestedLocation {
  label?: string;
  path?: string;
  category?: string;
  writable?: boolean;
}

export interface BackupOverview {
  system_vault_dir?: string;
  documents_dir?: string;
  custom_backup_dir?: string | null;
  auto_backup_enabled?: boolean;
  status?: { last_status?: string; last_success_at?: string | null; last_error?: string | null } | null;
  backups?: BackupEntry[];
  suggested_locations?: SuggestedLocation[];
}

export const HISTORY_PAGE_SIZE = 5;
export const STALE_AFTER_HOURS = 36;
const NO_SUCCESS_HOURS = 999;
const QUICK_ADD_LIMIT = 4;

export interface PanelFacts {
  overview: BackupOverview | null;
  overviewError: string;
  /** The setting `lastAutoBackup`, read by the settings screen. */
  lastAutoBackup: string | null;
  userCount: number;
  firstBackupRunning: boolean;
  now: number;
}

export interface PanelState {
  status: string;
  lastSuccess: string | null;
  reason: string;
  hoursSince: number;
  syncing: boolean;
  failed: boolean;
  hasBackups: boolean;
  stale: boolean;
  needsAttention: boolean;
}

export function panelState(facts: PanelFacts): PanelState {
  const { overview, overviewError } = facts;
  const status = overview?.status?.last_status || 'never';
  const lastSuccess = overview?.status?.last_success_at || facts.lastAutoBackup || null;
  const reason = overviewError || overview?.status?.last_error || '';
  const successTime = lastSuccess ? new Date(lastSuccess).getTime() : Number.NaN;
  const hoursSince = Number.isNaN(successTime) ? NO_SUCCESS_HOURS : (facts.now - successTime) / 3_600_000;
  const syncing = (overview === null && !overviewError) || facts.firstBackupRunning;
  const failed = status === 'failed' || status === 'warning' || overviewError !== '';
  const hasBackups = (overview?.backups?.length ?? 0) > 0;
  const stale = !syncing && facts.userCount > 0 && (!hasBackups || !lastSuccess || hoursSince > STALE_AFTER_HOURS);
  return { status, lastSuccess, reason, hoursSince, syncing, failed, hasBackups, stale, needsAttention: !syncing && (failed || stale) };
}

export function stateBadge(state: PanelState): string {
  if (state.syncing) return 'Syncing Backup...';
  return state.needsAttention ? 'Check Backup' : 'Protected';
}

/** Whether opening the panel should run the first automatic backup. */
export function needsFirstBackup(overview: BackupOverview): boolean {
  return overview.auto_backup_enabled !== false && (overview.status?.last_status ?? 'never') === 'never' && !(overview.backups?.length);
}

export function pageCount(total: number): number {
  return Math.max(1, Math.ceil(total / HISTORY_PAGE_SIZE));
}

/** The page kept within the pages there are, when the list shrinks. */
export function clampPage(page: number, total: number): number {
  return Math.min(Math.max(1, page), pageCount(total));
}

/** The entries of one page, each with its place in the whole list. */
export function historyPage(entries: readonly BackupEntry[], page: number): { entry: BackupEntry; index: number }[] {
  const start = (clampPage(page, entries.length) - 1) * HISTORY_PAGE_SIZE;
  return entries.slice(start, start + HISTORY_PAGE_SIZE).map((entry, offset) => ({ entry, index: start + offset }));
}

export const sizeInKb = (entry: BackupEntry): string => String(Math.round((Number(entry.size_bytes) || 0) / 1024));

/** The writable suggestions other than the extra folder already chosen. */
export function quickAddLocations(overview: BackupOverview): SuggestedLocation[] {
  const current = overview.custom_backup_dir ?? '';
  return (overview.suggested_locations ?? [])
    .filter((location) => location.writable !== false && location.path && location.path !== current)
    .slice(0, QUICK_ADD_LIMIT);
}

/** The file part of a path with either kind of slash. */
export const fileNameOf = (path: string): string => path.split(/[\\/]/).pop() ?? path;

/** What a restore question names: a listed backup by date and bills, a chosen file by its name. */
export function restoreSubject(choice: { entry: BackupEntry } | { path: string }): string {
  if ('entry' in choice) return `${choice.entry.local_date ?? ''} (${countOf(Number(choice.entry.invoices_count) || 0, 'Bill')})`;
  return `"${fileNameOf(choice.path)}"`;
}

export const restoreQuestion = (subject: string): string =>
  `Warning: Restoring ${subject} will replace your current shop data with the backup snapshot (a safety copy of your current data will be saved automatically first). Continue?`;

/** Where a backup would be made or restored on a secondary counter, which works on the main counter's data. */
export const SECONDARY_COUNTER_BACKUP_TEXT =
  "This PC is a secondary counter: the shop's backups are made on the Main Counter PC. Creating, restoring and automatic backups are off here.";

export const NO_SAFETY_COPY_TITLE = 'Restore Without Safety Copy?';
export const NO_SAFETY_COPY_CONFIRM = 'Restore Without Safety Copy';

/** The second question, asked only when the host could not save a safety copy (its refusal says why). */
export const noSafetyCopyQuestion = (refusal: string): string =>
  `${refusal}\n\nIf you restore anyway, your current shop data will be replaced by the backup and there will be NO safety copy to go back to.`;

/** What a finished restore says about the copy of the data it replaced. */
export const safetyCopyLine = (answer: { rollback_backup_path?: string | null }): string =>
  answer.rollback_backup_path ? `Safety copy of your previous data: ${answer.rollback_backup_path}` : 'No safety copy of your previous data was made.';

/** The save dialog's filter for a copy of a listed backup. */
export const downloadExtension = (entry: BackupEntry): string => (entry.format === 'raw_db' ? 'db' : 'qzbackup');
