// A restore that stops when no safety copy of the current data could be
// saved first, and goes on without one only when the user says so to a
// second question that says there will be no copy.
import { showDialog } from '../shell/dialogs';
import { restoreBackup, type RestoreAnswer } from './backupData';
import { NO_SAFETY_COPY_CONFIRM, NO_SAFETY_COPY_TITLE, noSafetyCopyQuestion } from './backupRules';

export type RestoreSource = { filePath: string } | { rawContent: string };

/** The second question; true to restore without a safety copy. */
export function askToRestoreWithoutCopy(refusal: string): Promise<boolean> {
  return showDialog({
    type: 'confirm',
    title: NO_SAFETY_COPY_TITLE,
    message: noSafetyCopyQuestion(refusal),
    confirmText: NO_SAFETY_COPY_CONFIRM,
    cancelText: 'Cancel',
    showCancel: true,
    isDanger: true,
  });
}

const send = (source: RestoreSource, withoutSafetyCopy: boolean) =>
  'filePath' in source ? restoreBackup(source.filePath, null, withoutSafetyCopy) : restoreBackup(null, source.rawContent, withoutSafetyCopy);

/**
 * The host's answer to the restore. When it could save no safety copy, the
 * user is asked whether to restore without one: No keeps the host's refusal
 * as the answer, Yes restores anyway.
 */
export async function restoreWithSafetyCopy(
  source: RestoreSource,
  confirmWithoutCopy: (refusal: string) => Promise<boolean> = askToRestoreWithoutCopy,
): Promise<RestoreAnswer | null> {
  const answer = await send(source, false);
  if (answer?.safety_backup_failed !== true) return answer;
  if (!(await confirmWithoutCopy(answer.message ?? ''))) return answer;
  return send(source, true);
}
