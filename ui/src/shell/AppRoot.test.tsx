// @vitest-environment jsdom
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppRoot, runStartSequence } from './AppRoot';
import { dbService, type DatabaseService } from './dbService';
import { useAppStore } from './store';

vi.mock('./host', () => ({ invoke: vi.fn(), sqlLoad: vi.fn(), sqlExecute: vi.fn(), sqlSelect: vi.fn() }));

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
});

describe('start sequence', () => {
  it.each([
    ['an integrity refusal', { integrityError: 'Database corruption detected: page 4' }, 'Database corruption detected: page 4'],
    ['a failed open', { dbLoadError: 'unable to open database file' }, 'unable to open database file'],
    ['both, the refusal first', { integrityError: 'refused', dbLoadError: 'not opened' }, 'refused'],
  ])('%s leads to recovery with its reason and no reads', async (_, outcome, reason) => {
    const db = initialised(outcome);
    expect(await runStartSequence(db)).toEqual({ hasError: true, reason });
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

  it('after a good start shows the product name without the spinner', async () => {
    vi.spyOn(dbService, 'init').mockResolvedValue();
    vi.spyOn(dbService, 'select').mockResolvedValue([]);
    render(<AppRoot />);
    await vi.waitFor(() => expect(screen.queryByText('Loading...')).toBeNull());
    expect(screen.getByRole('status').textContent).toBe('Tarvenix Pro');
    expect(document.querySelector('svg.ring')).toBeNull();
  });
});
