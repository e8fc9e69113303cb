// Restoring a backup from the login screen: a file chosen in the shell's
// dialog (or read by the page's own picker when the dialog fails) goes to
// the host's restore, and a success ends in the "Restore Complete" message
// and a reload on the restored data. No question is asked first: the screen
// is reached before any data is at stake, and the host keeps a safety copy;
// only when it cannot is the user asked whether to go on without one.
import { restoreWithSafetyCopy, safetyCopyLine, type RestoreAnswer } from '../backup';
import { failureMessage, readWorkspace, type LoginDb } from './pinLogin';

export const RESTORE_FAILED_TITLE = 'Restore Failed';
export const RESTORE_COMPLETE_TITLE = 'Restore Complete';
export const RESTORED_CLEANLY = 'All shop data restored cleanly! Please sign in with a restored user PIN.';
export const RESTORED_PLAIN = 'Data restored! Please sign in with your PIN.';
export const UPLOAD_FAILED = 'Failed to restore backup. The file may be corrupted or in an invalid format.';
export const PICKER_ACCEPT = '.qzbackup,.db,.sqlite,.json';

/** What the screen needs around the restore: its dialogs, the store, the reload. */
export interface RestoreSurroundings {
  db: LoginDb;
  showError(message: string, title: string): Promise<void>;
  showAlert(message: string, title: string): Promise<void>;
  /** Logs out and forgets the persisted store and session. */
  forgetSession(): void;
  markProfileComplete(): void;
  reload(): void;
  /** Asked when no safety copy could be saved; true to restore without one. */
  confirmWithoutCopy(refusal: string): Promise<boolean>;
}

export type Source = { filePath: string } | { rawContent: string };

/** After a successful restore: a fresh session on the restored data, the message, the reload. */
export async function finishRestore(s: RestoreSurroundings, answer: RestoreAnswer): Promise<void> {
  const copy = `\n\n${safetyCopyLine(answer)}`;
  try {
    const found = await readWorkspace(s.db);
    if (found.mode !== 'pin' || found.error) throw new Error(found.mode === 'pin' ? found.error : 'no user');
    s.forgetSession();
    if (found.storeName.trim() !== '') s.markProfileComplete();
    await s.showAlert(RESTORED_CLEANLY + copy, RESTORE_COMPLETE_TITLE);
  } catch {
    try {
      s.forgetSession();
    } catch {
      // The reload starts on the restored data all the same.
    }
    await s.showAlert(RESTORED_PLAIN + copy, RESTORE_COMPLETE_TITLE);
  }
  s.reload();
}

/** Restores one source and reports a refusal or failure in an error dialog. */
export async function restoreAtLogin(s: RestoreSurroundings, source: Source): Promise<boolean> {
  const fromPicker = 'rawContent' in source;
  let answer: RestoreAnswer | null;
  try {
    answer = await restoreWithSafetyCopy(source, s.confirmWithoutCopy);
  } catch (error) {
    if (fromPicker) {
      console.error('Restore error:', error);
      await s.showError(UPLOAD_FAILED, RESTORE_FAILED_TITLE);
    } else {
      await s.showError(failureMessage(error) || 'Failed to restore backup file.', RESTORE_FAILED_TITLE);
    }
    return false;
  }
  if (answer?.ok !== true) {
    const fallback = fromPicker ? 'Invalid or corrupted backup file.' : 'Backup file could not be restored.';
    await s.showError(answer?.message || fallback, RESTORE_FAILED_TITLE);
    return false;
  }
  await finishRestore(s, answer);
  return true;
}
