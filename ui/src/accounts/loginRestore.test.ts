import { afterEach, describe, expect, it, vi } from 'vitest';
import { invoke } from '../shell/host';
import { restoreAtLogin, type RestoreSurroundings, type Source } from './loginRestore';

vi.mock('../shell/host', () => ({ invoke: vi.fn(), openDialog: vi.fn() }));

/** Surroundings that record what the screen did, on a database answering `rows`; `goOn` answers the no-copy question. */
function surroundings(rows: (sql: string) => unknown[], goOn = false) {
  const did: string[] = [];
  const s: RestoreSurroundings = {
    db: {
      isRemote: false,
      remoteHost: null,
      remoteToken: null,
      select: async (sql: string) => rows(sql) as never[],
      execute: async () => ({}),
      testHostConnection: async () => ({ ok: false, error: 'standalone' }),
      authenticateRemoteHost: async () => ({ ok: false, error: 'standalone' }),
    },
    showError: async (message, title) => void did.push(`error ${title}: ${message}`),
    showAlert: async (message, title) => void did.push(`alert ${title}: ${message}`),
    forgetSession: () => void did.push('forget session'),
    markProfileComplete: () => void did.push('profile complete'),
    reload: () => void did.push('reload'),
    confirmWithoutCopy: async (refusal) => {
      did.push(`asked: ${refusal}`);
      return goOn;
    },
  };
  return { s, did };
}

const shop = (sql: string) =>
  sql.includes('FROM users') ? [{ id: 1, name: 'Asha', role: 'Owner', is_active: 1 }] : [{ key: 'businessName', value: 'Mehta Kirana' }];

afterEach(() => vi.mocked(invoke).mockReset());

describe('restore at the login screen', () => {
  const file: Source = { filePath: '/media/usb/shop.qzbackup' };
  const text: Source = { rawContent: '{"data":{}}' };

  it('sends the file or the text and ends a success with Restore Complete, naming the safety copy, and a reload', async () => {
    vi.mocked(invoke).mockResolvedValue({
      ok: true,
      message: 'Successfully restored 3 record(s) across 14 tables cleanly!',
      rollback_backup_path: '/vault/Tarvenix_pre_restore_2026-05-04_10-00-00.qzbackup',
    });
    const { s, did } = surroundings(shop);
    await expect(restoreAtLogin(s, file)).resolves.toBe(true);
    expect(vi.mocked(invoke)).toHaveBeenCalledWith('restore_safe_backup', { filePath: '/media/usb/shop.qzbackup', rawContent: null });
    expect(did).toEqual([
      'forget session',
      'profile complete',
      'alert Restore Complete: All shop data restored cleanly! Please sign in with a restored user PIN.\n\n' +
        'Safety copy of your previous data: /vault/Tarvenix_pre_restore_2026-05-04_10-00-00.qzbackup',
      'reload',
    ]);

    await restoreAtLogin(surroundings(shop).s, text);
    expect(vi.mocked(invoke)).toHaveBeenLastCalledWith('restore_safe_backup', { filePath: null, rawContent: '{"data":{}}' });
  });

  it('still reloads with the plain message when the restored data cannot be read, and without a name leaves the profile open', async () => {
    vi.mocked(invoke).mockResolvedValue({ ok: true });
    const unreadable = surroundings(() => {
      throw new Error('database is locked');
    });
    await restoreAtLogin(unreadable.s, file);
    expect(unreadable.did).toEqual([
      'forget session',
      'alert Restore Complete: Data restored! Please sign in with your PIN.\n\nNo safety copy of your previous data was made.',
      'reload',
    ]);

    const nameless = surroundings((sql) => (sql.includes('FROM users') ? shop(sql) : []));
    await restoreAtLogin(nameless.s, file);
    expect(nameless.did).not.toContain('profile complete');
  });

  it('asks before restoring without a safety copy, and restores only when told to', async () => {
    const refusal = {
      ok: false,
      safety_backup_failed: true,
      message: 'Nothing was restored, because the safety copy of your current data could not be saved: Backup failed: disk full',
    };
    vi.mocked(invoke).mockResolvedValueOnce(refusal);
    const no = surroundings(shop, false);
    await expect(restoreAtLogin(no.s, file)).resolves.toBe(false);
    expect(no.did).toEqual([`asked: ${refusal.message}`, `error Restore Failed: ${refusal.message}`]);
    expect(vi.mocked(invoke)).toHaveBeenCalledTimes(1);

    vi.mocked(invoke).mockResolvedValueOnce(refusal).mockResolvedValueOnce({ ok: true, rollback_backup_path: null });
    const yes = surroundings(shop, true);
    await expect(restoreAtLogin(yes.s, file)).resolves.toBe(true);
    expect(vi.mocked(invoke)).toHaveBeenLastCalledWith('restore_safe_backup', {
      filePath: '/media/usb/shop.qzbackup',
      rawContent: null,
      withoutSafetyCopy: true,
    });
    expect(yes.did.at(-2)).toContain('No safety copy of your previous data was made.');
  });

  it.each([
    ['a refused file', file, { ok: false, message: 'Selected backup file does not exist.' }, 'Selected backup file does not exist.'],
    ['a refusal without a text', file, { ok: false }, 'Backup file could not be restored.'],
    ['a refused upload', text, { ok: false }, 'Invalid or corrupted backup file.'],
    ['a failed call', file, new Error('Command restore_safe_backup not found'), 'Command restore_safe_backup not found'],
    ['a failed upload', text, 'task ended', 'Failed to restore backup. The file may be corrupted or in an invalid format.'],
  ])('shows %s in an error dialog and does not reload', async (_what, source, answer, message) => {
    if (answer instanceof Error || typeof answer === 'string') vi.mocked(invoke).mockRejectedValue(answer);
    else vi.mocked(invoke).mockResolvedValue(answer);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { s, did } = surroundings(shop);
    await expect(restoreAtLogin(s, source)).resolves.toBe(false);
    expect(did).toEqual([`error Restore Failed: ${message}`]);
  });
});
