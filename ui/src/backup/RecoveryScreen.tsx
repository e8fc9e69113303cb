// Shown instead of every screen when the database could not be opened: the
// reason, the verified backups the host found, a restore from one of them or
// from a chosen file, and another try.
import { FolderOpen, LifeBuoy, LoaderCircle, RotateCcw, ShieldCheck, TriangleAlert } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { openExternalUrl } from '../shell/externalLinks';
import { invoke, isDesktopShell, openDialog } from '../shell/host';
import { hostErrorText } from '../shell/hostError';
import { SUPPORT_CONTACT, SUPPORT_PAGE_URL } from '../shell/makerService';
import './recovery.css';
import { SESSION_KEY, STORE_KEY, useAppStore } from '../shell/store';
import { safetyCopyLine } from './backupRules';
import { restoreWithSafetyCopy } from './safeRestore';
import { countOf } from '../shell/counts';

/** The fields of a backup-overview entry that this screen shows. */
export interface BackupEntry {
  id?: unknown;
  file_path: string;
  business_name?: string;
  local_date?: string;
  location_label?: string;
  invoices_count?: number;
  size_bytes?: number;
}

const LISTED_BACKUPS = 6;
const RELOAD_DELAY_MS = 1000;

/** The verified backups the host lists; an empty list when it cannot say. */
export async function readBackupList(): Promise<BackupEntry[]> {
  if (!isDesktopShell()) return [];
  try {
    const overview = await invoke<{ backups?: unknown } | null>('get_backup_overview');
    return Array.isArray(overview?.backups) ? (overview.backups as BackupEntry[]) : [];
  } catch {
    return [];
  }
}

/**
 * Restores a backup file through the host (asking once more when no safety
 * copy of the damaged data could be saved). On success the remembered login
 * and the persisted store are removed, so the reloaded page starts afresh.
 * Answers the status line and whether the page should reload.
 */
export async function restoreBackupFile(filePath: string): Promise<{ restored: boolean; status: string }> {
  try {
    const answer = await restoreWithSafetyCopy({ filePath });
    if (answer?.ok !== true) return { restored: false, status: `Restore failed: ${answer?.message ?? ''}` };
    useAppStore.getState().logout();
    try {
      localStorage.removeItem(STORE_KEY);
      sessionStorage.removeItem(SESSION_KEY);
    } catch {
      // The reload still reads the restored database; only stale preferences would stay.
    }
    return { restored: true, status: `Recovery complete! ${safetyCopyLine(answer)} Reloading Tarvenix Pro...` };
  } catch (error) {
    return { restored: false, status: `Recovery error: ${hostErrorText(error, String(error))}` };
  }
}

const textOf = (value: unknown) => (value === null || value === undefined ? '' : String(value));

export function RecoveryScreen({ reason, backups, onRetry }: { reason: string; backups: readonly BackupEntry[]; onRetry(): void }) {
  const [restoring, setRestoring] = useState(false);
  const [status, setStatus] = useState<{ text: string; tone: 'busy' | 'done' | 'failed' } | null>(null);
  const reloadTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(reloadTimer.current), []);

  const restore = async (filePath: string) => {
    setRestoring(true);
    setStatus({ text: 'Restoring and verifying database...', tone: 'busy' });
    const outcome = await restoreBackupFile(filePath);
    setStatus({ text: outcome.status, tone: outcome.restored ? 'done' : 'failed' });
    setRestoring(false);
    if (outcome.restored) reloadTimer.current = setTimeout(() => window.location.reload(), RELOAD_DELAY_MS);
  };

  const browse = async () => {
    let chosen: string | string[] | null;
    try {
      chosen = await openDialog({ multiple: false, filters: [{ name: 'Tarvenix Backups', extensions: ['qzbackup', 'db', 'json'] }] });
    } catch {
      return;
    }
    const path = Array.isArray(chosen) ? chosen[0] : chosen;
    if (path) await restore(path);
  };

  return (
    <main className="recovery-screen">
      <section className="recovery-card">
        <div className="recovery-icon">
          <TriangleAlert size={32} aria-hidden="true" />
        </div>
        <h1>Database Recovery Required</h1>
        <p className="recovery-text">
          Tarvenix detected a problem opening your local database file (for example after an unexpected shutdown). Your
          verified backups outside the app folder remain safe.
        </p>
        <div className="recovery-details">
          <strong>Details: </strong>
          {reason}
        </div>

        {status && (
          <div className={`recovery-status ${status.tone}`} role="status">
            {status.tone === 'busy' && <LoaderCircle className="spin" size={16} aria-hidden="true" />}
            {status.text}
          </div>
        )}

        {backups.length > 0 && (
          <div className="recovery-backups">
            <h2>
              <ShieldCheck size={16} aria-hidden="true" />
              Verified Backups Found on This PC ({backups.length})
            </h2>
            <ul>
              {backups.slice(0, LISTED_BACKUPS).map((backup, index) => (
                <li key={textOf(backup.id) || `${backup.file_path}-${index}`}>
                  <div className="backup-lines">
                    <div className="backup-main">
                      {textOf(backup.business_name)} • {textOf(backup.local_date)}
                    </div>
                    <div className="backup-sub">
                      {textOf(backup.location_label)} • {countOf(Number(backup.invoices_count) || 0, 'Bill')} •{' '}
                      {Math.round((Number(backup.size_bytes) || 0) / 1024)} KB
                    </div>
                  </div>
                  <button type="button" className="recovery-button small" disabled={restoring} onClick={() => void restore(backup.file_path)}>
                    Restore
                  </button>
                </li>
              ))}
            </ul>
          </div>
        )}

        <div className="recovery-actions">
          <button type="button" className="recovery-button primary" disabled={restoring} onClick={onRetry}>
            <RotateCcw size={16} aria-hidden="true" />
            Retry Database
          </button>
          <button type="button" className="recovery-button" disabled={restoring} onClick={() => void browse()}>
            <FolderOpen size={16} aria-hidden="true" />
            Browse Backup File
          </button>
        </div>
      </section>

      <section className="recovery-help">
        <LifeBuoy size={22} aria-hidden="true" />
        <div className="recovery-help-text">
          <h2>Need Recovery Assistance?</h2>
          <p>Our support team helps you bring your shop data back: {SUPPORT_CONTACT}</p>
        </div>
        <button type="button" className="recovery-button" onClick={(e) => openExternalUrl(SUPPORT_PAGE_URL, e)}>
          Support
        </button>
      </section>
    </main>
  );
}
