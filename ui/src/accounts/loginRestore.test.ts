import { afterEach, describe, expect, it, vi } from 'vitest';
import { invoke } from '../shell/host';
import { restoreAtLogin, type RestoreSurroundings, type Source } from './loginRestore';

vi.mock('../shell/host', () => ({ invoke: vi.fn(), openDialog: vi.fn() }));

/** Surroundings that record what the screen did, on a database answering `rows`. */
function surroundings(rows: (sql: string) => unknown[]) {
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
  };
  return { s, did };
}

const shop = (sql: string) =>
  sql.includes('FROM users') ? [{ id: 1, name: 'Asha', role: 'Owner', is_active: 1 }] : [{ key: 'businessName', value: 'Mehta Kirana' }];

afterEach(() => vi.mocked(invoke).mockReset());

describe('restore at the login screen', () => {
  const file: Source = { filePath: '/media/usb/shop.qzbackup' };
  const text: Source = { rawContent: '{"data":{}}' };

  it('sends the file or the text and ends a success with Restore Complete and a reload', async () => {
    vi.mocked(invoke).mockResolvedValue({ ok: true, message: 'Successfully restored 3 record(s) across 14 tables cleanly!' });
    const { s, did } = surroundings(shop);
    await expect(restoreAtLogin(s, file)).resolves.toBe(true);
    expect(vi.mocked(invoke)).toHaveBeenCalledWith('restore_safe_backup', { filePath: '/media/usb/shop.qzbackup', rawContent: null });
    expect(did).toEqual([
      'forget session',
      'profile complete',
      'alert Restore Complete: All shop data restored cleanly! Please sign in with a restored user PIN.',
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
    expect(unreadable.did).toEqual(['forget session', 'alert Restore Complete: Data restored! Please sign in with your PIN.', 'reload']);

    const nameless = surroundings((sql) => (sql.includes('FROM users') ? shop(sql) : []));
    await restoreAtLogin(nameless.s, file);
    expect(nameless.did).not.toContain('profile complete');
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
