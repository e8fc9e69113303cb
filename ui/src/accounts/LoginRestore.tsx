// The login screen's restore offers: the link under the PIN pad, the card
// under the first-run form, and the card of a backup this PC already holds.
// None is shown on a secondary counter: the shop's data lie on the main
// counter, and a restore here would replace only this PC's unused file.
import { ArchiveRestore, History, LoaderCircle } from 'lucide-react';
import { useRef, useState } from 'react';
import type { BackupEntry } from '../backup';
import { showAlert, showError } from '../shell/dialogs';
import { askToRestoreWithoutCopy, chooseBackupFile } from '../backup';
import { dbService } from '../shell/dbService';
import { SESSION_KEY, STORE_KEY, useAppStore } from '../shell/store';
import {
  PICKER_ACCEPT,
  RESTORE_FAILED_TITLE,
  restoreAtLogin,
  UPLOAD_FAILED,
  type RestoreSurroundings,
  type Source,
} from './loginRestore';
import { countOf } from '../shell/counts';

const surroundings: RestoreSurroundings = {
  db: dbService,
  showError,
  showAlert,
  forgetSession() {
    useAppStore.getState().logout();
    localStorage.removeItem(STORE_KEY);
    sessionStorage.removeItem(SESSION_KEY);
  },
  markProfileComplete: () => useAppStore.getState().setBusinessProfileComplete(true),
  reload: () => window.location.reload(),
  confirmWithoutCopy: askToRestoreWithoutCopy,
};

/** The file's text, as UTF-8. */
function readText(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result ?? ''));
    reader.onerror = () => reject(reader.error);
    reader.readAsText(file);
  });
}

/** One restore at a time, from a given path, the dialog or the page's own picker. */
export function useLoginRestore() {
  const [restoring, setRestoring] = useState(false);
  const running = useRef(false);
  const picker = useRef<HTMLInputElement>(null);

  const run = async (source: Source) => {
    if (running.current) return;
    running.current = true;
    setRestoring(true);
    try {
      await restoreAtLogin(surroundings, source);
    } finally {
      running.current = false;
      setRestoring(false);
    }
  };

  const restore = async (filePath?: string) => {
    if (running.current) return;
    let path = filePath ?? null;
    if (path === null) {
      try {
        path = await chooseBackupFile();
      } catch {
        picker.current?.click();
        return;
      }
    }
    if (path) await run({ filePath: path });
  };

  const pickerInput = (
    <input
      ref={picker}
      type="file"
      hidden
      accept={PICKER_ACCEPT}
      data-testid="restore-file-picker"
      onChange={(e) => {
        const file = e.target.files?.[0];
        e.target.value = '';
        if (file) {
          void readText(file).then(
            (rawContent) => run({ rawContent }),
            (error) => {
              console.error('Restore error:', error);
              void showError(UPLOAD_FAILED, RESTORE_FAILED_TITLE);
            },
          );
        }
      }}
    />
  );

  return { restoring, restore, pickerInput };
}

export type LoginRestore = ReturnType<typeof useLoginRestore>;

const offeredHere = (): boolean => !dbService.isRemote;

/** The link under the PIN pad. */
export function RestoreLink({ restore }: { restore: LoginRestore }) {
  if (!offeredHere()) return null;
  return (
    <>
      <button type="button" className="link-button restore-link" disabled={restore.restoring} onClick={() => void restore.restore()}>
        <ArchiveRestore size={14} aria-hidden="true" />
        {restore.restoring ? 'Restoring...' : 'Restore Account with Backup (.qzbackup / .json)'}
      </button>
      {restore.pickerInput}
    </>
  );
}

/** The card under the first-run form. */
export function RestoreCard({ restore }: { restore: LoginRestore }) {
  if (!offeredHere()) return null;
  return (
    <>
      <div className="restore-divider">
        <span>OR RESTORE DATA</span>
      </div>
      <div className="restore-card">
        <div className="restore-card-title">Restore Account with Backup</div>
        <p>Already have a backup? Restore all your users, products, invoices, and settings in one click.</p>
        <button type="button" className="secondary-button" disabled={restore.restoring} onClick={() => void restore.restore()}>
          {restore.restoring ? 'Restoring...' : 'Select Backup (.qzbackup / .db / .json)'}
        </button>
      </div>
      {restore.pickerInput}
    </>
  );
}

/** The newest backup the host found on this PC, offered before the first-run form. */
export function PreviousBackupCard({ backup, restore }: { backup: BackupEntry; restore: LoginRestore }) {
  if (!offeredHere()) return null;
  return (
    <div className="previous-backup-card">
      <div className="restore-card-title">
        <History size={16} aria-hidden="true" /> Previous Shop Backup Found on This PC
      </div>
      <div className="previous-backup-line">
        {backup.business_name ?? ''} • {countOf(Number(backup.invoices_count) || 0, 'Invoice')} • {backup.local_date ?? ''}
      </div>
      <div className="previous-backup-line muted">Saved in: {backup.location_label ?? ''}</div>
      <button type="button" className="primary-button" disabled={restore.restoring} onClick={() => void restore.restore(backup.file_path)}>
        {restore.restoring && <LoaderCircle className="spin" size={16} aria-hidden="true" />}
        {restore.restoring ? 'Restoring All Data...' : 'Restore Latest Shop Backup'}
      </button>
    </div>
  );
}
