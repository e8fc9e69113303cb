// The installation road of the update dialog: safety backup, download,
// hand-over. Each step reports where it stands so the dialog can show it.
import { invoke } from '../shell/host';
import { hostErrorText } from '../shell/hostError';
import type { UpdateManifest } from './manifest';

export type InstallStep = 'ready' | 'backing_up' | 'downloading' | 'installing' | 'error';

export const BACKUP_FAILED_PREFIX = 'Safety backup failed before update: ';
export const INSTALL_FALLBACK_MESSAGE = 'Update could not be completed. Your shop data is safe.';

interface BackupReply {
  ok?: boolean;
  message?: string;
}

interface DownloadReply {
  installer_path: string;
  sha256: string;
  size_bytes: number;
}

/**
 * Runs backup, download and hand-over in order. Resolves with the error text
 * when a step failed, or null once the host has taken the installer (it then
 * ends the program shortly).
 */
export async function installUpdate(manifest: UpdateManifest, onStep: (step: InstallStep) => void): Promise<string | null> {
  if (!manifest.update_url) return null;
  try {
    onStep('backing_up');
    const backup = await invoke<BackupReply>('create_safe_backup', { backupType: 'pre_update' });
    const message = String(backup?.message ?? '');
    // A shop without a database file yet has nothing to lose: the update goes on.
    if (backup?.ok === false && !message.includes('does not exist')) return BACKUP_FAILED_PREFIX + message;
    onStep('downloading');
    const download = await invoke<DownloadReply>('download_update_installer', {
      url: manifest.update_url,
      version: manifest.latest_version,
      expectedSha256: manifest.sha256 || null,
    });
    onStep('installing');
    await invoke('apply_update_and_restart', {
      installerPath: download.installer_path,
      targetVersion: manifest.latest_version,
      notes: manifest.notes || '',
      fixes: manifest.fixes || [],
    });
    return null;
  } catch (error) {
    return hostErrorText(error, error == null ? '' : String(error)) || INSTALL_FALLBACK_MESSAGE;
  }
}
