// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { invoke, listen, type HostEvent } from '../shell/host';
import type { UpdateManifest } from './manifest';
import { UpdateModal } from './UpdateModal';
import { UpdatedNotice } from './UpdatedNotice';
import { updateRecord } from './testRecords';

vi.mock('../shell/host', () => ({ invoke: vi.fn(), listen: vi.fn() }));

const manifest = (extra: Partial<UpdateManifest> = {}) =>
  updateRecord({ release_date: '2026-12-01', notes: 'Line one\nLine two', fixes: ['<b>bold</b> fix'], ...extra });

let progress: ((e: HostEvent<Record<string, unknown>>) => void) | undefined;
const unlisten = vi.fn();

beforeEach(() => {
  vi.mocked(invoke).mockReset();
  vi.mocked(listen).mockImplementation(async (_name, handler) => {
    progress = handler as typeof progress;
    return unlisten;
  });
});
afterEach(() => cleanup());

/** Host commands answered by name; a pending promise keeps the dialog in that step. */
function host(answers: Record<string, () => Promise<unknown>>) {
  vi.mocked(invoke).mockImplementation(((cmd: string) => (answers[cmd] ?? (() => Promise.reject(`unexpected ${cmd}`)))()) as typeof invoke);
}

describe('UpdateModal', () => {
  it('walks backup, download with progress and installation with the exact arguments', async () => {
    let finishDownload!: (v: unknown) => void;
    host({
      create_safe_backup: async () => ({ ok: false, message: 'Database file does not exist yet' }),
      download_update_installer: () => new Promise((done) => (finishDownload = done)),
      apply_update_and_restart: () => new Promise(() => {}),
    });
    render(<UpdateModal isOpen manifest={manifest({ sha256: 'a'.repeat(64) })} onClose={() => {}} />);
    expect(screen.getByText('Installed: v1.0.1 • Released 2026-12-01')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: /Install v1.2.0 & Restart/ }));
    await screen.findByText('Step 2 of 3: Downloading Update Package...');
    expect(screen.getByText('0.0 MB')).toBeTruthy();
    expect(screen.queryByRole('button')).toBeNull();
    act(() => progress?.({ event: 'update-download-progress', payload: { downloaded_bytes: 1572864, total_bytes: 10485760, percent: 15 } }));
    expect(screen.getByText('1.5 MB / 10.0 MB')).toBeTruthy();
    expect(screen.getByText('15%')).toBeTruthy();
    expect(screen.getByText('Source: downloads.vantorelli.example')).toBeTruthy();
    await act(async () => finishDownload({ installer_path: '/tmp/Tarvenix_Updates/Setup.exe', sha256: 'a'.repeat(64), size_bytes: 10 }));
    await screen.findByText('Step 3 of 3: Installing Update & Restarting...');
    expect(invoke).toHaveBeenCalledWith('create_safe_backup', { backupType: 'pre_update' });
    expect(invoke).toHaveBeenCalledWith('download_update_installer', {
      url: manifest().update_url,
      version: '1.2.0',
      expectedSha256: 'a'.repeat(64),
    });
    expect(invoke).toHaveBeenCalledWith('apply_update_and_restart', {
      installerPath: '/tmp/Tarvenix_Updates/Setup.exe',
      targetVersion: '1.2.0',
      notes: 'Line one\nLine two',
      fixes: ['<b>bold</b> fix'],
    });
  });

  it('stops at a refused safety backup, downloads nothing, and retries from the backup', async () => {
    host({ create_safe_backup: async () => ({ ok: false, message: 'Disk full' }) });
    const onClose = vi.fn();
    render(<UpdateModal isOpen manifest={manifest()} onClose={onClose} />);
    fireEvent.click(screen.getByRole('button', { name: /Install v1.2.0/ }));
    await screen.findByText('Safety backup failed before update: Disk full');
    expect(screen.getByText('Update Interrupted (Shop Data Safe)')).toBeTruthy();
    expect(invoke).not.toHaveBeenCalledWith('download_update_installer', expect.anything());
    host({ create_safe_backup: () => Promise.reject('') });
    fireEvent.click(screen.getByRole('button', { name: 'Retry Update' }));
    await screen.findByText('Update could not be completed. Your shop data is safe.');
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('a mandatory release has no close and no postpone, also after a failure', async () => {
    host({ create_safe_backup: () => Promise.reject('Backup engine busy') });
    render(<UpdateModal isOpen manifest={manifest({ mandatory: true })} onClose={() => {}} />);
    expect(screen.queryByRole('button', { name: 'Close' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Remind Me Later' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: /Install/ }));
    await screen.findByText('Backup engine busy');
    expect(screen.queryByRole('button', { name: 'Close' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Remind Me Later' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Retry Update' })).toBeTruthy();
  });

  it('shows markup in notes and fixes as text and stops listening when closed', () => {
    const { container, rerender } = render(<UpdateModal isOpen manifest={manifest({ notes: '<img src=x onerror=alert(1)>' })} onClose={() => {}} />);
    expect(container.querySelector('img')).toBeNull();
    expect(screen.getByText('<img src=x onerror=alert(1)>')).toBeTruthy();
    expect(screen.getByText('<b>bold</b> fix')).toBeTruthy();
    rerender(<UpdateModal isOpen={false} manifest={manifest()} onClose={() => {}} />);
    expect(unlisten).toHaveBeenCalled();
    expect(container.innerHTML).toBe('');
  });

  it('without notes or fixes shows the standing text', () => {
    render(<UpdateModal isOpen manifest={manifest({ notes: null, fixes: [] })} onClose={() => {}} />);
    expect(screen.getByText(/Performance improvements, bug fixes/)).toBeTruthy();
  });
});

describe('UpdatedNotice', () => {
  it('shows the versions and the fixes as plain text, and only for an update', () => {
    const onClose = vi.fn();
    const notice = { updated: true, from_version: '1.0.1', to_version: '1.2.0', notes: 'A\nB', fixes: ['<script>x</script>'] };
    const { container, rerender } = render(<UpdatedNotice notice={notice} onClose={onClose} />);
    expect(screen.getByText('Updated to Tarvenix Pro v1.2.0')).toBeTruthy();
    expect(screen.getByText('Upgraded from v1.0.1 • Store database verified')).toBeTruthy();
    expect(screen.getByText('A B')).toBeTruthy();
    expect(screen.getByText('<script>x</script>')).toBeTruthy();
    expect(container.querySelector('script')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Continue to Tarvenix Pro' }));
    expect(onClose).toHaveBeenCalled();
    rerender(<UpdatedNotice notice={{ ...notice, updated: false }} onClose={onClose} />);
    expect(container.innerHTML).toBe('');
  });
});
