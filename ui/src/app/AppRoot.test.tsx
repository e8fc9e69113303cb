// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppRoot, runStartSequence } from './AppRoot';
import { dbService, type DatabaseService } from '../shell/dbService';
import { invoke, isDesktopShell, openDialog } from '../shell/host';
import { SESSION_KEY, STORE_KEY, useAppStore } from '../shell/store';

vi.mock('../shell/host', () => ({
  invoke: vi.fn(),
  sqlLoad: vi.fn(),
  sqlExecute: vi.fn(),
  sqlSelect: vi.fn(),
  isDesktopShell: vi.fn(() => false),
  openDialog: vi.fn(),
  openUrl: vi.fn(),
  windowCommand: vi.fn(async () => {}),
  windowIsMaximized: vi.fn(async () => false),
  getVersion: vi.fn(async () => '1.0.1'),
  listen: vi.fn(async () => () => {}),
}));

const ravi = { id: 3, email: '', name: 'Ravi', business_name: 'Ravi Stores', phone: '', role: 'Cashier' };

/** A data-access object after its initialisation, answering reads from a table of queries. */
function initialised(outcome: { integrityError?: string; dbLoadError?: string }, rows: (sql: string) => unknown[] = () => []) {
  return {
    integrityError: outcome.integrityError ?? null,
    dbLoadError: outcome.dbLoadError ?? null,
    init: vi.fn(async () => {}),
    select: vi.fn(async (sql: string) => rows(sql)),
  } as unknown as DatabaseService;
}

beforeEach(() => {
  sessionStorage.clear();
  useAppStore.setState({ isAuthenticated: false, currentUser: null, businessProfileComplete: false });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.mocked(isDesktopShell).mockReturnValue(false);
  vi.mocked(invoke).mockReset();
});

describe('start sequence', () => {
  it.each([
    ['an integrity refusal', { integrityError: 'Database corruption detected: page 4' }, 'Database corruption detected: page 4'],
    ['a failed open', { dbLoadError: 'unable to open database file' }, 'unable to open database file'],
    ['both, the refusal first', { integrityError: 'refused', dbLoadError: 'not opened' }, 'refused'],
  ])('%s leads to recovery with its reason and no reads', async (_, outcome, reason) => {
    const db = initialised(outcome);
    expect(await runStartSequence(db)).toEqual({ hasError: true, reason, backups: [] });
    expect(db.select).not.toHaveBeenCalled();
  });

  it.each([
    ['Ravi Stores', true],
    ['', false],
  ])('a stored business name %j sets the profile flag: %s', async (name, complete) => {
    await runStartSequence(initialised({}, (sql) => (sql.includes('businessName') ? [{ key: 'businessName', value: name }] : [])));
    expect(useAppStore.getState().businessProfileComplete).toBe(complete);
  });

  it.each([
    ['active', 1, true],
    ['NULL counts as active', null, true],
    ['switched off', 0, false],
  ])('a remembered user whose account is %s stays logged in: %s', async (_, isActive, stays) => {
    useAppStore.getState().setCurrentUser(ravi);
    useAppStore.getState().setAuthenticated(true);
    const row = { ...ravi, name: 'Ravi Kumar', phone: null, role: '', profile_pic: null, is_active: isActive };
    await runStartSequence(initialised({}, (sql) => (sql.includes('FROM users') ? [row] : [])));
    const s = useAppStore.getState();
    expect(s.isAuthenticated).toBe(stays);
    expect(s.currentUser).toEqual(stays ? { ...ravi, name: 'Ravi Kumar', role: 'Owner' } : null);
  });

  it('a deleted remembered user is logged out; a failing read keeps the remembered record', async () => {
    useAppStore.getState().setCurrentUser(ravi);
    useAppStore.getState().setAuthenticated(true);
    const failing = initialised({});
    vi.mocked(failing.select).mockImplementation(async (sql: string) => {
      if (sql.includes('FROM users')) throw 'database is locked';
      return [];
    });
    await runStartSequence(failing);
    expect(useAppStore.getState().currentUser).toEqual(ravi);
    await runStartSequence(initialised({}));
    expect(useAppStore.getState().currentUser).toBeNull();
  });
});

describe('AppRoot', () => {
  it('shows the loading screen until the start has ended, then the recovery screen with the reason', async () => {
    let finish: () => void = () => {};
    vi.spyOn(dbService, 'init').mockImplementation(() => new Promise<void>((resolve) => (finish = resolve)));
    render(<AppRoot />);
    expect(screen.getByText('Loading...')).toBeTruthy();
    dbService.integrityError = 'Database corruption detected: page 4';
    finish();
    expect(await screen.findByText('Database Recovery Required')).toBeTruthy();
    expect(screen.getByText('Details:').parentElement!.textContent).toBe('Details: Database corruption detected: page 4');
    expect(screen.queryByText('Loading...')).toBeNull();
    dbService.integrityError = null;
  });

  it('after a good start shows the title bar and, with nobody logged in, the first-run form', async () => {
    vi.mocked(isDesktopShell).mockReturnValue(true);
    vi.spyOn(dbService, 'init').mockResolvedValue();
    vi.spyOn(dbService, 'select').mockResolvedValue([]);
    render(<AppRoot />);
    expect(await screen.findByText('Setup Your Workspace', {}, { timeout: 5000 })).toBeTruthy();
    expect(window.location.pathname).toBe('/login');
    expect(screen.getByRole('button', { name: 'Minimize' })).toBeTruthy();
  });
});

describe('the update step of the start', () => {
  function goodStart(answers: Record<string, () => unknown>) {
    vi.mocked(isDesktopShell).mockReturnValue(true);
    vi.mocked(invoke).mockImplementation(async (cmd: string) => {
      const answer = { run_auto_backup_if_needed: () => ({ ok: true, message: 'skipped' }), ...answers }[cmd];
      if (!answer) throw `Command ${cmd} not found`;
      return answer();
    });
    vi.spyOn(dbService, 'init').mockResolvedValue();
    vi.spyOn(dbService, 'select').mockResolvedValue([]);
  }

  it('shows the notice of an installed update, and closing it clears it', async () => {
    goodStart({ consume_pending_update: () => ({ updated: true, from_version: '1.0.1', to_version: '1.2.0', notes: '', fixes: ['Faster search'] }) });
    render(<AppRoot />);
    expect(await screen.findByText('Updated to Tarvenix Pro v1.2.0', {}, { timeout: 5000 })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Continue to Tarvenix Pro' }));
    expect(screen.queryByText('Updated to Tarvenix Pro v1.2.0')).toBeNull();
    expect(invoke).not.toHaveBeenCalledWith('check_update_manifest');
  });

  it('offers a newer release 4 seconds on, and closing the offer puts that version off for the session', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => { throw new TypeError('offline'); }));
    goodStart({
      consume_pending_update: () => ({ updated: false, from_version: '', to_version: '', notes: '', fixes: [] }),
      check_update_manifest: () => ({
        status: 'available', current_version: '1.0.1', latest_version: '1.2.0', update_url: 'https://downloads.vantorelli.example/S.exe',
        sha256: null, release_date: null, notes: null, fixes: [], mandatory: false, error_message: null,
      }),
    });
    render(<AppRoot />);
    expect(await screen.findByText('Tarvenix Pro Update Available', {}, { timeout: 7000 })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Remind Me Later' }));
    expect(screen.queryByText('Tarvenix Pro Update Available')).toBeNull();
    expect(sessionStorage.getItem('qz_dismissed_update_ver')).toBe('1.2.0');
    vi.unstubAllGlobals();
  }, 10000);
});

const backup = (n: number) => ({
  id: `b${n}`,
  file_path: `/backups/shop_${n}.qzbackup`,
  business_name: 'Mehta Kirana Stores',
  local_date: `2026-04-${String(n).padStart(2, '0')} 21:00`,
  location_label: 'Documents',
  invoices_count: 40 + n,
  size_bytes: 1536,
});

describe('recovery screen', () => {
  /** A damaged database inside the desktop shell, with the host answering the given commands. */
  async function openRecovery(answers: Record<string, (args: unknown) => unknown>) {
    vi.mocked(isDesktopShell).mockReturnValue(true);
    vi.mocked(invoke).mockImplementation(async (cmd: string, args?: unknown) => {
      const answer = answers[cmd];
      if (!answer) throw `Command ${cmd} not found`;
      return answer(args);
    });
    vi.spyOn(dbService, 'init').mockImplementation(async () => {
      dbService.integrityError = 'Database integrity verification failed: file is not a database';
    });
    render(<AppRoot />);
    await screen.findByText('Database Recovery Required');
  }
  afterEach(() => {
    dbService.integrityError = null;
  });

  it('counts every backup found and lists the first six, sizes in whole KB', async () => {
    await openRecovery({ get_backup_overview: () => ({ backups: Array.from({ length: 12 }, (_, i) => backup(i + 1)) }) });
    expect(screen.getByText('Verified Backups Found on This PC (12)')).toBeTruthy();
    expect(screen.getAllByRole('button', { name: 'Restore' })).toHaveLength(6);
    expect(screen.getByText('Mehta Kirana Stores • 2026-04-01 21:00')).toBeTruthy();
    expect(screen.getByText('Documents • 41 Bills • 2 KB')).toBeTruthy();
    expect(screen.queryByText(/2026-04-07/)).toBeNull();
  });

  it('without an answer from the host lists nothing, and browsing still works', async () => {
    await openRecovery({});
    expect(screen.queryByText(/Verified Backups Found/)).toBeNull();
    vi.mocked(openDialog).mockResolvedValue(null);
    fireEvent.click(screen.getByRole('button', { name: 'Browse Backup File' }));
    await vi.waitFor(() =>
      expect(openDialog).toHaveBeenCalledWith({ multiple: false, filters: [{ name: 'Tarvenix Backups', extensions: ['qzbackup', 'db', 'json'] }] }),
    );
    expect(screen.queryByRole('status')).toBeNull();
  });

  it.each([
    ['a refusal', () => ({ ok: false, message: 'Backup file is damaged' }), 'Restore failed: Backup file is damaged'],
    ['a failing call', () => Promise.reject('Command restore_safe_backup not found'), 'Recovery error: Command restore_safe_backup not found'],
  ])('shows %s and keeps the screen usable', async (_, restore, status) => {
    await openRecovery({ get_backup_overview: () => ({ backups: [backup(1)] }), restore_safe_backup: restore });
    useAppStore.getState().setCurrentUser(ravi);
    useAppStore.getState().setAuthenticated(true);
    fireEvent.click(screen.getByRole('button', { name: 'Restore' }));
    expect(await screen.findByText(status)).toBeTruthy();
    expect(invoke).toHaveBeenCalledWith('restore_safe_backup', { filePath: '/backups/shop_1.qzbackup', rawContent: null });
    expect(screen.getByRole('button', { name: 'Retry Database' }).hasAttribute('disabled')).toBe(false);
    expect(useAppStore.getState().isAuthenticated).toBe(true);
  });

  it('after a restore forgets the login and the stored preferences, then reloads', async () => {
    let finish: (answer: unknown) => void = () => {};
    await openRecovery({
      get_backup_overview: () => ({ backups: [backup(1)] }),
      restore_safe_backup: () => new Promise((resolve) => (finish = resolve)),
    });
    useAppStore.getState().setCurrentUser(ravi);
    useAppStore.getState().setAuthenticated(true);
    localStorage.setItem(STORE_KEY, '{"state":{"businessProfileComplete":true},"version":0}');
    const reload = vi.fn();
    vi.spyOn(window, 'location', 'get').mockReturnValue({ ...window.location, reload });
    vi.useFakeTimers();
    try {
      fireEvent.click(screen.getByRole('button', { name: 'Restore' }));
      expect(screen.getByText('Restoring and verifying database...')).toBeTruthy();
      expect(screen.getByRole('button', { name: 'Browse Backup File' }).hasAttribute('disabled')).toBe(true);
      expect(screen.getByRole('button', { name: 'Support' }).hasAttribute('disabled')).toBe(false);
      finish({ ok: true, message: 'Restored', rollback_backup_path: '/vault/Tarvenix_pre_restore.qzbackup' });
      await vi.waitFor(() =>
        expect(screen.getByText('Recovery complete! Safety copy of your previous data: /vault/Tarvenix_pre_restore.qzbackup Reloading Tarvenix Pro...')).toBeTruthy(),
      );
      expect(useAppStore.getState().isAuthenticated).toBe(false);
      expect(sessionStorage.getItem(SESSION_KEY)).toBeNull();
      expect(localStorage.getItem(STORE_KEY)).toBeNull();
      expect(reload).not.toHaveBeenCalled();
      vi.advanceTimersByTime(1000);
      expect(reload).toHaveBeenCalledOnce();
    } finally {
      vi.useRealTimers();
    }
  });

  it('Retry Database opens the database afresh and leaves the screen once it opens', async () => {
    await openRecovery({});
    // The recovery screen runs no update step.
    expect(invoke).not.toHaveBeenCalledWith('consume_pending_update');
    // The file was repaired meanwhile: the fresh open succeeds.
    const reinit = vi.spyOn(dbService, 'reinit').mockImplementation(async () => {
      dbService.integrityError = null;
    });
    vi.spyOn(dbService, 'init').mockResolvedValue();
    vi.spyOn(dbService, 'select').mockResolvedValue([]);
    fireEvent.click(screen.getByRole('button', { name: 'Retry Database' }));
    expect(await screen.findByText('Setup Your Workspace', {}, { timeout: 5000 })).toBeTruthy();
    expect(reinit).toHaveBeenCalledOnce();
    expect(screen.queryByText('Database Recovery Required')).toBeNull();
  });
});
