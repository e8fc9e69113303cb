// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { dbService } from '../shell/dbService';
import { showError } from '../shell/dialogs';
import { invoke, openDialog } from '../shell/host';
import { RestoreLink, useLoginRestore } from './LoginRestore';

vi.mock('../shell/host', () => ({
  invoke: vi.fn(),
  openDialog: vi.fn(),
  isDesktopShell: vi.fn(() => true),
  sqlSelect: vi.fn(),
  sqlExecute: vi.fn(),
  sqlLoad: vi.fn(),
}));
vi.mock('../shell/dialogs', () => ({ showError: vi.fn(async () => {}), showAlert: vi.fn(async () => {}), showDialog: vi.fn(async () => false) }));

function Link() {
  const restore = useLoginRestore();
  return <RestoreLink restore={restore} />;
}

afterEach(() => {
  cleanup();
  vi.mocked(invoke).mockReset();
  vi.mocked(openDialog).mockReset();
  vi.mocked(showError).mockClear();
});

describe('login restore link', () => {
  it('falls back to the page’s own picker when the dialog fails, and sends the file’s text', async () => {
    vi.mocked(openDialog).mockRejectedValue('dialog unavailable');
    vi.mocked(invoke).mockResolvedValue({ ok: false, message: 'Backup file contains no data.' });
    render(<Link />);
    const picker = screen.getByTestId('restore-file-picker') as HTMLInputElement;
    const opened = vi.spyOn(picker, 'click');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Restore Account with Backup (.qzbackup / .json)' })));
    expect(opened).toHaveBeenCalled();

    const file = new File(['{"data": {}}'], 'shop.json', { type: 'application/json' });
    await act(async () => fireEvent.change(picker, { target: { files: [file] } }));
    await vi.waitFor(() => expect(vi.mocked(showError)).toHaveBeenCalledWith('Backup file contains no data.', 'Restore Failed'));
    expect(vi.mocked(invoke)).toHaveBeenCalledWith('restore_safe_backup', { filePath: null, rawContent: '{"data": {}}' });
    // Emptied, so the same file can be chosen again.
    expect(picker.value).toBe('');
  });

  it('is not offered on a secondary counter', async () => {
    dbService.remoteHostUrl = 'http://192.168.1.10:8765';
    try {
      render(<Link />);
      expect(screen.queryByRole('button', { name: /Restore Account with Backup/ })).toBeNull();
      expect(screen.queryByTestId('restore-file-picker')).toBeNull();
    } finally {
      dbService.remoteHostUrl = null;
    }
  });

  it('does nothing when the dialog is cancelled', async () => {
    vi.mocked(openDialog).mockResolvedValue(null);
    render(<Link />);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: /Restore Account with Backup/ })));
    expect(vi.mocked(invoke)).not.toHaveBeenCalled();
    expect(vi.mocked(showError)).not.toHaveBeenCalled();
  });
});
