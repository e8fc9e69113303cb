// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { inDesktopShell } from '../shell/testing/desktopShell';
import { invoke, isDesktopShell } from '../shell/host';
import { BACKUP_UPDATED_EVENT, runAutoBackupIfNeeded } from './autoBackup';

vi.mock('../shell/host', () => import('../shell/testing/desktopShell').then((door) => door.hostDoorMocks()));

const mockedInvoke = vi.mocked(invoke);
const mockedShell = vi.mocked(isDesktopShell);

inDesktopShell();

describe('runAutoBackupIfNeeded', () => {
  const db = () => ({ execute: vi.fn().mockResolvedValue({ rowsAffected: 1, lastInsertId: 0 }) });

  function countBackupEvents() {
    const seen = { count: 0 };
    const listener = () => void seen.count++;
    window.addEventListener(BACKUP_UPDATED_EVENT, listener);
    afterEach(() => window.removeEventListener(BACKUP_UPDATED_EVENT, listener));
    return seen;
  }

  it('asks the host and tells the backup screen', async () => {
    const events = countBackupEvents();
    const info = vi.spyOn(console, 'info').mockImplementation(() => {});
    mockedInvoke.mockResolvedValue({ ok: true, message: 'done', file_name: 'tarvenix_auto_2026.qzbackup' });
    const writer = db();

    await runAutoBackupIfNeeded(writer);

    expect(mockedInvoke).toHaveBeenCalledWith('run_auto_backup_if_needed');
    expect(info).toHaveBeenCalledWith('[Backup] Native Safe Auto-Backup Completed:', 'tarvenix_auto_2026.qzbackup');
    expect(writer.execute).not.toHaveBeenCalled();
    expect(events.count).toBe(1);
  });

  it('logs a reported issue without recording a failure', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    mockedInvoke.mockResolvedValue({ ok: false, message: 'No backup folder is writable' });
    const writer = db();
    await runAutoBackupIfNeeded(writer);
    expect(warn).toHaveBeenCalledWith('[Backup] Native auto-backup reported issue:', 'No backup folder is writable');
    expect(writer.execute).not.toHaveBeenCalled();
  });

  it.each([
    ['Backup task failed: cancelled', 'Backup task failed: cancelled'], // the bridge rejects with plain text
    [new Error('boom'), 'boom'],
    [undefined, 'Automatic backup failed on this device'],
  ])('records a failed command (%s) in the settings', async (failure, text) => {
    const events = countBackupEvents();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    mockedInvoke.mockRejectedValue(failure);
    const writer = db();

    await runAutoBackupIfNeeded(writer);

    const upsert = 'INSERT OR REPLACE INTO settings ([key], value) VALUES (?, ?)';
    expect(writer.execute.mock.calls).toEqual([
      [upsert, ['lastAutoBackupStatus', 'failed']],
      [upsert, ['lastAutoBackupError', text]],
    ]);
    expect(events.count).toBe(1);
  });

  it('never rejects, even when recording the failure fails', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    mockedInvoke.mockRejectedValue('down');
    await expect(runAutoBackupIfNeeded({ execute: vi.fn().mockRejectedValue(new Error('database is locked')) })).resolves.toBeUndefined();
  });

  it('does nothing outside the desktop shell, nor on a secondary counter', async () => {
    mockedShell.mockReturnValue(false);
    const writer = db();
    await runAutoBackupIfNeeded(writer);
    mockedShell.mockReturnValue(true);
    await runAutoBackupIfNeeded({ ...writer, isRemote: true });
    expect(mockedInvoke).not.toHaveBeenCalled();
    expect(writer.execute).not.toHaveBeenCalled();
  });
});
