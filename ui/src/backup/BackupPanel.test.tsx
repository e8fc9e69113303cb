// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { showConfirm, showDialog } from '../shell/dialogs';
import { dbService } from '../shell/dbService';
import { invoke, openDialog } from '../shell/host';
import { useAppStore } from '../shell/store';
import { BackupPanel } from './BackupPanel';
import { SECONDARY_COUNTER_BACKUP_TEXT, type BackupEntry, type BackupOverview } from './backupRules';
import { SECONDARY_COUNTER_EXPORT_REFUSAL } from './portableExport';

vi.mock('../shell/host', () => ({
  invoke: vi.fn(),
  isDesktopShell: vi.fn(() => true),
  openDialog: vi.fn(),
  saveDialog: vi.fn(),
  openUrl: vi.fn(),
  sqlSelect: vi.fn(),
  sqlExecute: vi.fn(),
  sqlLoad: vi.fn(),
}));
vi.mock('../shell/dialogs', () => ({ showConfirm: vi.fn(async () => false), showDialog: vi.fn(async () => false) }));

const NOW = Date.parse('2026-05-04T12:00:00Z');
const hoursAgo = (h: number) => new Date(NOW - h * 3_600_000).toISOString();
const entry = (n: number): BackupEntry => ({
  id: n,
  file_name: `b${n}.qzbackup`,
  file_path: `/vault/b${n}.qzbackup`,
  local_date: `Backup ${n}`,
  backup_type: 'auto',
  size_bytes: 20480,
  invoices_count: n,
  location_label: 'System ZidoviVuzav',
});
const overviewWith = (over: Partial<BackupOverview>): BackupOverview => ({
  system_vault_dir: '/var/lib/Tarvenix Pro/ZidoviVuzav',
  documents_dir: '/home/shop/Documents/Tarvenix Pro Backups',
  custom_backup_dir: null,
  auto_backup_enabled: true,
  status: { last_status: 'ok', last_success_at: hoursAgo(2), last_error: null },
  backups: [entry(1)],
  suggested_locations: [],
  ...over,
});

/** The host answering the overview with `overviews` in turn (the last one repeating). */
function host(overviews: BackupOverview[]) {
  const calls: string[] = [];
  let next = 0;
  vi.mocked(invoke).mockImplementation(async (cmd: string) => {
    calls.push(cmd);
    if (cmd === 'get_backup_overview') return overviews[Math.min(next++, overviews.length - 1)];
    if (cmd === 'run_auto_backup_if_needed') return { ok: true, file_name: 'first.qzbackup' };
    return null;
  });
  return calls;
}

async function show(userCount = 1) {
  render(<BackupPanel userCount={userCount} lastAutoBackup={null} />);
  await act(async () => {});
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.mocked(invoke).mockReset();
  vi.mocked(showConfirm).mockReset();
  vi.mocked(showDialog).mockReset();
  dbService.remoteHostUrl = null;
  useAppStore.setState({ toasts: [] });
});

describe('backup panel', { timeout: 20_000 }, () => {
  it('pages the history by five, with LATEST on the newest entry only', async () => {
    host([overviewWith({ backups: Array.from({ length: 11 }, (_, i) => entry(i + 1)) })]);
    await show();
    const entries = () => screen.getAllByRole('listitem').map((li) => li.textContent ?? '');
    expect(screen.getByText('Auto Backup History (11)')).toBeTruthy();
    expect(entries()).toHaveLength(5);
    expect(entries()[0]).toContain('LATEST');
    expect(entries().filter((t) => t.includes('LATEST'))).toHaveLength(1);
    expect(entries()[0]).toContain('20 KB • 1 Bill • System ZidoviVuzav');
    expect(screen.getByText('Page 1 of 3')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Prev' }) as HTMLButtonElement).disabled).toBe(true);

    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    expect(entries()[0]).toContain('Backup 6');
    expect(screen.queryByText('LATEST')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    expect(entries()).toHaveLength(1);
    expect(screen.getByText('Page 3 of 3')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Next' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('warns when the last success is 37 hours old although the run was ok, but not without users', async () => {
    host([overviewWith({ status: { last_status: 'ok', last_success_at: hoursAgo(37) } })]);
    await show();
    expect(screen.getByText('Check Backup')).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toContain('Auto-Backup Needs Attention on This PC');
    cleanup();

    await show(0);
    expect(screen.getByText('Protected')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('runs the first automatic backup once on a fresh install, then shows Protected', async () => {
    const calls = host([overviewWith({ status: { last_status: 'never' }, backups: [] }), overviewWith({})]);
    await show();
    expect(calls).toEqual(['get_backup_overview', 'run_auto_backup_if_needed', 'get_backup_overview']);
    expect(screen.getByText('Protected')).toBeTruthy();
  });

  it('shows an unreadable overview as the retry card and Check Backup with the reason', async () => {
    vi.mocked(invoke).mockRejectedValue('Failed reading vault: permission denied');
    await show();
    expect(screen.getByText('Unable to load desktop backup locations')).toBeTruthy();
    expect(screen.getByText('Check Backup')).toBeTruthy();
    expect(screen.getByText('Reason: Failed reading vault: permission denied')).toBeTruthy();
  });

  it('restores nothing when the question is answered No, and names the entry in it', async () => {
    const calls = host([overviewWith({ backups: [entry(4)] })]);
    await show();
    vi.mocked(showConfirm).mockResolvedValue(false);
    await act(async () => fireEvent.click(within(screen.getByRole('listitem')).getByRole('button', { name: 'Restore' })));
    expect(vi.mocked(showConfirm).mock.calls[0]).toEqual([
      'Warning: Restoring Backup 4 (4 Bills) will replace your current shop data with the backup snapshot (a safety copy of your current data will be saved automatically first). Continue?',
      'Restore Backup',
    ]);
    expect(calls).not.toContain('restore_safe_backup');
  });

  it('shows the host’s refusal of a chosen file and leaves the page as it was', async () => {
    host([overviewWith({})]);
    await show();
    vi.mocked(openDialog).mockResolvedValue('/media/usb/old.db');
    vi.mocked(showConfirm).mockResolvedValue(true);
    vi.mocked(invoke).mockImplementation(async (cmd: string) =>
      cmd === 'restore_safe_backup' ? { ok: false, message: 'Backup database contains no active user accounts.' } : overviewWith({}),
    );
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Restore Backup' })));
    expect(vi.mocked(invoke)).toHaveBeenCalledWith('restore_safe_backup', { filePath: '/media/usb/old.db', rawContent: null });
    expect(useAppStore.getState().toasts.map((t) => [t.type, t.message])).toEqual([['error', 'Backup database contains no active user accounts.']]);
    expect((screen.getByRole('button', { name: 'Restore Backup' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('names the safety copy when the restore is done', async () => {
    host([overviewWith({ backups: [entry(4)] })]);
    await show();
    vi.mocked(showConfirm).mockResolvedValue(true);
    vi.mocked(invoke).mockImplementation(async (cmd: string) =>
      cmd === 'restore_safe_backup'
        ? { ok: true, message: 'Successfully restored 9 record(s) across 14 tables cleanly!', rollback_backup_path: '/vault/pre.qzbackup' }
        : overviewWith({ backups: [entry(4)] }),
    );
    await act(async () => fireEvent.click(within(screen.getByRole('listitem')).getByRole('button', { name: 'Restore' })));
    expect(useAppStore.getState().toasts.map((t) => t.message)).toEqual([
      'Successfully restored 9 record(s) across 14 tables cleanly! Safety copy of your previous data: /vault/pre.qzbackup Reloading Tarvenix Pro...',
    ]);
  });

  it('stops when no safety copy can be saved, and restores without one only after a second question', async () => {
    host([overviewWith({ backups: [entry(4)] })]);
    await show();
    vi.mocked(showConfirm).mockResolvedValue(true);
    const refusal = 'Nothing was restored, because the safety copy of your current data could not be saved: Backup failed: disk full';
    const sent: unknown[] = [];
    vi.mocked(invoke).mockImplementation(async (cmd: string, args?: unknown) => {
      if (cmd !== 'restore_safe_backup') return overviewWith({ backups: [entry(4)] });
      sent.push(args);
      return (args as { withoutSafetyCopy?: boolean }).withoutSafetyCopy
        ? { ok: true, message: 'Successfully restored 9 record(s) across 14 tables cleanly!', rollback_backup_path: null }
        : { ok: false, safety_backup_failed: true, message: refusal };
    });
    const restoreEntry = () => act(async () => fireEvent.click(within(screen.getByRole('listitem')).getByRole('button', { name: 'Restore' })));

    vi.mocked(showDialog).mockResolvedValue(false);
    await restoreEntry();
    const question = vi.mocked(showDialog).mock.calls[0][0];
    expect(question).toMatchObject({ title: 'Restore Without Safety Copy?', confirmText: 'Restore Without Safety Copy' });
    expect(question?.message).toBe(
      `${refusal}\n\nIf you restore anyway, your current shop data will be replaced by the backup and there will be NO safety copy to go back to.`,
    );
    expect(sent).toEqual([{ filePath: '/vault/b4.qzbackup', rawContent: null }]);
    expect(useAppStore.getState().toasts.map((t) => [t.type, t.message])).toEqual([['error', refusal]]);

    useAppStore.setState({ toasts: [] });
    sent.length = 0;
    vi.mocked(showDialog).mockResolvedValue(true);
    await restoreEntry();
    expect(sent).toEqual([
      { filePath: '/vault/b4.qzbackup', rawContent: null },
      { filePath: '/vault/b4.qzbackup', rawContent: null, withoutSafetyCopy: true },
    ]);
    expect(useAppStore.getState().toasts.map((t) => t.message)).toEqual([
      'Successfully restored 9 record(s) across 14 tables cleanly! No safety copy of your previous data was made. Reloading Tarvenix Pro...',
    ]);
  });

  it('on a secondary counter says backups are made on the main counter, with create, restore and the first backup off', async () => {
    dbService.remoteHostUrl = 'http://192.168.1.10:8765';
    const calls = host([overviewWith({ status: { last_status: 'never' }, backups: [] })]);
    await show();
    expect(screen.getByRole('note').textContent).toContain(SECONDARY_COUNTER_BACKUP_TEXT);
    expect(screen.queryByText('Protected')).toBeNull();
    for (const name of ['Create Safe Backup', 'Restore Backup']) {
      const button = screen.getByRole('button', { name }) as HTMLButtonElement;
      expect(button.disabled).toBe(true);
      expect(button.title).toBe(SECONDARY_COUNTER_BACKUP_TEXT);
    }
    expect(screen.queryByText(/Auto Backup History/)).toBeNull();
    expect(calls).toEqual([]);

    // The JSON export's own refusal stays.
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Export Backup (JSON)' })));
    expect(useAppStore.getState().toasts.map((t) => t.message)).toEqual([SECONDARY_COUNTER_EXPORT_REFUSAL]);
    expect(calls).toEqual([]);
  });
});
