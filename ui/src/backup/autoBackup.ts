// The daily automatic backup: the host makes it when one is due; a failure is
// recorded in the settings and the backup screen is told.

import { invoke, isDesktopShell } from '../shell/host';
import { hostErrorText } from '../shell/hostError';
import { dbService } from '../shell/dbService';
import { writeSettings } from '../shell/settings';

/** The part of the data-access object the backup start needs. */
export interface SettingsWriter {
  execute(query: string, values: unknown[]): Promise<unknown>;
  /** A secondary counter: the shop's backups are made on the main counter. */
  readonly isRemote?: boolean;
}

interface AutoBackupAnswer {
  ok?: boolean;
  message?: string;
  file_name?: string;
}

export const BACKUP_UPDATED_EVENT = 'tarvenix-backup-updated';

function announceBackupUpdate(): void {
  if (typeof window !== 'undefined') window.dispatchEvent(new Event(BACKUP_UPDATED_EVENT));
}

/**
 * Lets the host make the daily automatic backup when one is due and tells the
 * backup screen; nothing on a secondary counter, whose own database file the
 * shop does not use. A failure is logged and recorded in the settings; this
 * never rejects.
 */
export async function runAutoBackupIfNeeded(db: SettingsWriter): Promise<void> {
  if (!isDesktopShell() || db.isRemote) return;
  try {
    const answer = (await invoke<AutoBackupAnswer | null>('run_auto_backup_if_needed')) ?? {};
    if (answer.ok === false) {
      console.warn('[Backup] Native auto-backup reported issue:', answer.message);
    } else if (answer.file_name) {
      console.info('[Backup] Native Safe Auto-Backup Completed:', answer.file_name);
    }
    announceBackupUpdate();
  } catch (error) {
    console.error('Auto backup check failed:', error);
    try {
      await writeSettings(db, [
        ['lastAutoBackupStatus', 'failed'],
        ['lastAutoBackupError', hostErrorText(error, 'Automatic backup failed on this device')],
      ]);
    } catch {
      // Recording the failure is best-effort.
    }
    announceBackupUpdate();
  }
}

/** Starts the check without waiting for it; the helper logs and records its own failures. */
export function startAutoBackup(): void {
  void runAutoBackupIfNeeded(dbService);
}
