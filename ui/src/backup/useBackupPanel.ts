// The backup panel's data and actions: the host's overview (refreshed on the
// backup event), the first automatic backup, manual backups, the JSON
// export, the extra folder, copies and restores.
import { useCallback, useEffect, useRef, useState } from 'react';
import { showConfirm } from '../shell/dialogs';
import { hostErrorText } from '../shell/hostError';
import { STORE_KEY, useAppStore, type ToastType } from '../shell/store';
import {
  buildExportFile,
  chooseBackupFile,
  chooseCopyTarget,
  chooseFolder,
  copyBackupFile,
  createManualBackup,
  isSecondaryCounter,
  readOverview,
  reloadPage,
  runFirstBackup,
  saveExportFile,
  setExtraFolder,
} from './backupData';
import { BACKUP_UPDATED_EVENT } from './autoBackup';
import {
  downloadExtension,
  needsFirstBackup,
  restoreQuestion,
  restoreSubject,
  safetyCopyLine,
  type BackupEntry,
  type BackupOverview,
} from './backupRules';
import { exportSavedNotice, SECONDARY_COUNTER_EXPORT_REFUSAL } from './portableExport';
import { restoreWithSafetyCopy } from './safeRestore';

export const RELOAD_AFTER_RESTORE_MS = 1200;

const toast = (type: ToastType, message: string) => useAppStore.getState().addToast(type, message);
const announce = () => window.dispatchEvent(new Event(BACKUP_UPDATED_EVENT));
const messageOr = (error: unknown, fallback: string) => hostErrorText(error, fallback);

export interface Busy {
  firstBackup: boolean;
  backup: boolean;
  folder: boolean;
  restore: boolean;
}

const IDLE: Busy = { firstBackup: false, backup: false, folder: false, restore: false };

export function useBackupPanel() {
  const [overview, setOverview] = useState<BackupOverview | null>(null);
  const [overviewError, setOverviewError] = useState('');
  const [busy, setBusy] = useState<Busy>(IDLE);
  const mounted = useRef(true);
  const mark = useCallback((key: keyof Busy, on: boolean) => {
    if (mounted.current) setBusy((b) => ({ ...b, [key]: on }));
  }, []);

  const load = useCallback(async () => {
    // A secondary counter's own backups are of a database the shop does not use.
    if (isSecondaryCounter()) return;
    setOverviewError('');
    try {
      let answer = await readOverview();
      if (!mounted.current) return;
      setOverview(answer);
      if (answer && needsFirstBackup(answer)) {
        mark('firstBackup', true);
        try {
          await runFirstBackup();
          answer = await readOverview();
          if (mounted.current) setOverview(answer);
        } finally {
          mark('firstBackup', false);
        }
      }
    } catch (error) {
      console.error('Failed loading backup overview:', error);
      if (mounted.current) setOverviewError(messageOr(error, 'Failed to read backup vault status.'));
    }
  }, [mark]);

  useEffect(() => {
    mounted.current = true;
    void load();
    const onUpdate = () => void load();
    window.addEventListener(BACKUP_UPDATED_EVENT, onUpdate);
    return () => {
      mounted.current = false;
      window.removeEventListener(BACKUP_UPDATED_EVENT, onUpdate);
    };
  }, [load]);

  const createBackup = async () => {
    mark('backup', true);
    try {
      const answer = await createManualBackup();
      await load();
      announce();
      if (answer?.ok === true) toast('success', answer.message || 'Safe verified backup saved across all folders!');
      else toast('error', answer?.message || 'Could not create backup. Please check folder permissions or contact support.');
    } catch (error) {
      toast('error', messageOr(error, 'Failed to create safe backup.'));
    } finally {
      mark('backup', false);
    }
  };

  const exportJson = async () => {
    if (isSecondaryCounter()) {
      toast('warning', SECONDARY_COUNTER_EXPORT_REFUSAL);
      return;
    }
    mark('backup', true);
    try {
      const { text, fileName } = await buildExportFile();
      const saved = await saveExportFile(text, fileName);
      if (saved) toast('success', exportSavedNotice(saved));
    } catch (error) {
      console.error('Backup error:', error);
      toast('error', `Failed to create backup: ${(error instanceof Error && error.message) || 'Unknown error'}`);
    } finally {
      mark('backup', false);
    }
  };

  const connectFolder = async (given?: string) => {
    mark('folder', true);
    try {
      const path = given ?? (await chooseFolder());
      if (!path) return;
      await setExtraFolder(path, true);
      const answer = await createManualBackup();
      await load();
      if (answer?.ok === true) toast('success', `Secondary backup folder connected & synced: ${path}`);
      else toast('warning', answer?.message || 'Could not create backup. Please check folder permissions or contact support.');
    } catch (error) {
      toast('error', messageOr(error, 'Selected folder cannot be written to.'));
    } finally {
      mark('folder', false);
    }
  };

  const clearFolder = async () => {
    mark('folder', true);
    try {
      await setExtraFolder('', overview?.auto_backup_enabled !== false);
      await load();
      toast('info', 'Secondary backup folder cleared. System ZidoviVuzav and Documents backups remain active.');
    } catch (error) {
      toast('error', messageOr(error, 'Failed to clear secondary backup folder.'));
    } finally {
      mark('folder', false);
    }
  };

  const download = async (entry: BackupEntry) => {
    try {
      const target = await chooseCopyTarget(entry, downloadExtension(entry));
      if (!target) return;
      await copyBackupFile(entry.file_path, target);
      toast('success', 'Backup copy saved!');
    } catch (error) {
      toast('error', `Failed saving copy: ${messageOr(error, String(error))}`);
    }
  };

  /** A listed backup, or (without one) a file chosen in the dialog. */
  const restore = async (entry?: BackupEntry) => {
    let path = entry?.file_path ?? null;
    if (!entry) {
      try {
        path = await chooseBackupFile();
      } catch {
        return;
      }
    }
    if (!path) return;
    const subject = restoreSubject(entry ? { entry } : { path });
    if (!(await showConfirm(restoreQuestion(subject), 'Restore Backup'))) return;
    mark('restore', true);
    try {
      const answer = await restoreWithSafetyCopy({ filePath: path });
      if (answer?.ok !== true) {
        toast('error', answer?.message || 'Restore failed.');
        mark('restore', false);
        return;
      }
      try {
        localStorage.removeItem(STORE_KEY);
      } catch {
        // The reload reads the restored database all the same.
      }
      toast('success', `${answer.message ?? ''} ${safetyCopyLine(answer)} Reloading Tarvenix Pro...`);
      // The restore buttons stay disabled until the page reloads.
      setTimeout(() => {
        useAppStore.getState().logout();
        reloadPage();
      }, RELOAD_AFTER_RESTORE_MS);
    } catch (error) {
      toast('error', messageOr(error, 'Failed to restore backup.'));
      mark('restore', false);
    }
  };

  return { overview, overviewError, busy, load, createBackup, exportJson, connectFolder, clearFolder, download, restore };
}

export type BackupPanelModel = ReturnType<typeof useBackupPanel>;
