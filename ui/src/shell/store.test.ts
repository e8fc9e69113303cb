// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { normalizeSessionUser } from './store';

vi.mock('./host', () => ({ invoke: vi.fn(), sqlLoad: vi.fn(), sqlExecute: vi.fn(), sqlSelect: vi.fn() }));

const owner = { id: 1, email: 'owner@shop.in', name: 'Ravi', business_name: 'Ravi Stores', phone: '9800000001', role: 'Owner' };

/** A fresh page life: the store module reads storage when it loads. */
async function loadStore() {
  vi.resetModules();
  return (await import('./store')).useAppStore;
}

const sessionRecord = () => JSON.parse(sessionStorage.getItem('tarvenix-auth-session') ?? 'null');

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('normalizeSessionUser', () => {
  it.each([
    ['not an object', 'Ravi', null],
    ['a list', [owner], null],
    ['no name', { id: 3, role: 'Admin' }, null],
    ['no id', { id: 0, name: 'Ravi' }, null],
    ['an id that is no number', { id: 'abc', name: 'Ravi' }, null],
    ['the PIN hash and other fields dropped', { ...owner, pin_hash: 'ab12', is_active: 1 }, owner],
    ['missing texts become empty, no role is Staff', { id: '7', name: 'Meena', role: '' },
      { id: 7, email: '', name: 'Meena', business_name: '', phone: '', role: 'Staff' }],
    ['a picture is kept', { ...owner, profile_pic: 'data:image/png;base64,AAAA' }, { ...owner, profile_pic: 'data:image/png;base64,AAAA' }],
  ])('%s', (_, input, user) => {
    expect(normalizeSessionUser(input)).toEqual(user);
  });
});

describe('start of the store', () => {
  it.each([
    ['a valid session record starts logged in', { isAuthenticated: true, currentUser: owner }, true],
    ['a user without a name is ignored', { isAuthenticated: true, currentUser: { id: 1, role: 'Owner' } }, false],
    ['a flag that is not exactly true is ignored', { isAuthenticated: 'true', currentUser: owner }, false],
  ])('%s', async (_, record, loggedIn) => {
    sessionStorage.setItem('tarvenix-auth-session', JSON.stringify(record));
    const s = (await loadStore()).getState();
    expect([s.isAuthenticated, s.currentUser]).toEqual(loggedIn ? [true, owner] : [false, null]);
  });

  it('a damaged session record or store record starts with the defaults', async () => {
    sessionStorage.setItem('tarvenix-auth-session', '{"isAuthenticated":tru');
    localStorage.setItem('tarvenix-store', '{not json');
    const s = (await loadStore()).getState();
    expect([s.isAuthenticated, s.businessProfileComplete, s.readNotifications]).toEqual([false, false, []]);
  });

  it('unreadable storage starts logged out, and writes are skipped', async () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    const store = await loadStore();
    expect(store.getState().isAuthenticated).toBe(false);
    store.getState().setCurrentUser(owner);
    store.getState().setAuthenticated(true);
    store.getState().setBusinessProfileComplete(true);
    expect(store.getState().isAuthenticated).toBe(true);
  });

  it('the persisted record brings back only its two fields of the right kind', async () => {
    localStorage.setItem(
      'tarvenix-store',
      JSON.stringify({ state: { businessProfileComplete: true, readNotifications: ['n1', 2, { x: 1 }], isAuthenticated: true, sidebarOpen: false }, version: 0 }),
    );
    const s = (await loadStore()).getState();
    expect([s.businessProfileComplete, s.readNotifications, s.isAuthenticated, s.sidebarOpen]).toEqual([true, ['n1', 2], false, true]);
  });

  it('every change rewrites the persisted record with just the two fields', async () => {
    const store = await loadStore();
    store.getState().setBusinessProfileComplete(true);
    store.getState().markNotificationsAsRead(['n1']);
    store.getState().toggleSidebar();
    expect(JSON.parse(localStorage.getItem('tarvenix-store')!)).toEqual({
      state: { businessProfileComplete: true, readNotifications: ['n1'] },
      version: 0,
    });
  });
});

describe('login in the store and the session record', () => {
  it('setCurrentUser while not authenticated writes no session record; setAuthenticated then does, without the PIN hash', async () => {
    const store = await loadStore();
    store.getState().setCurrentUser({ ...owner, pin_hash: 'secret' });
    expect(store.getState().currentUser).toEqual(owner);
    expect(sessionRecord()).toBeNull();
    store.getState().setAuthenticated(true);
    expect(sessionRecord()).toEqual({ isAuthenticated: true, currentUser: owner });
    expect(sessionStorage.getItem('tarvenix-auth-session')).not.toContain('secret');
  });

  it('authenticated without a user remembers nothing', async () => {
    const store = await loadStore();
    store.getState().setAuthenticated(true);
    expect(store.getState().isAuthenticated).toBe(true);
    expect(sessionRecord()).toBeNull();
  });

  it('logout forgets the login and the network session token, in storage and in the data-access object', async () => {
    sessionStorage.setItem('tarvenix-auth-session', JSON.stringify({ isAuthenticated: true, currentUser: owner }));
    sessionStorage.setItem('tarvenix_host_session', '1.Owner.1700000000.sig');
    const store = await loadStore();
    const { dbService } = await import('./dbService');
    expect(dbService.remoteSessionToken).toBe('1.Owner.1700000000.sig');
    store.getState().logout();
    expect([store.getState().isAuthenticated, store.getState().currentUser]).toEqual([false, null]);
    expect(sessionRecord()).toBeNull();
    expect(sessionStorage.getItem('tarvenix_host_session')).toBeNull();
    expect(dbService.remoteSessionToken).toBeNull();
  });

  it('a session the main counter ended logs out and keeps why until the next login', async () => {
    localStorage.setItem('tarvenix_host_server', 'http://192.168.1.20:8765');
    sessionStorage.setItem('tarvenix-auth-session', JSON.stringify({ isAuthenticated: true, currentUser: owner }));
    sessionStorage.setItem('tarvenix_host_session', '1.Owner.1700000000.sig');
    const store = await loadStore();
    const { dbService } = await import('./dbService');
    const because = 'The shop\'s data was restored from a backup on the main counter. Sign in again.';
    vi.stubGlobal('fetch', vi.fn(async () => new Response(JSON.stringify({ error: because, sessionEnded: true }), { status: 401 })));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await expect(dbService.select('SELECT id FROM products')).rejects.toThrow(because);
    expect(store.getState()).toMatchObject({ isAuthenticated: false, currentUser: null, signedOutBecause: because });
    expect(sessionRecord()).toBeNull();
    store.getState().setCurrentUser(owner);
    store.getState().setAuthenticated(true);
    expect(store.getState().signedOutBecause).toBeNull();
    vi.unstubAllGlobals();
  });
});

describe('read notifications', () => {
  it('are the union in first-seen order; ids already read change nothing', async () => {
    const store = await loadStore();
    store.getState().markNotificationsAsRead(['a', 'b']);
    store.getState().markNotificationsAsRead(['b', 'c', 'a']);
    const list = store.getState().readNotifications;
    expect(list).toEqual(['a', 'b', 'c']);
    store.getState().markNotificationsAsRead(['c']);
    expect(store.getState().readNotifications).toBe(list);
  });
});

describe('notices', () => {
  it('each disappears 3,500 ms after it was added, in the order they came; ids count from 1', async () => {
    vi.useFakeTimers();
    const store = await loadStore();
    const messages = () => store.getState().toasts.map((t) => t.message);
    store.getState().addToast('success', 'Bill saved');
    vi.advanceTimersByTime(1_000);
    store.getState().addToast('error', 'Printer not found');
    expect(store.getState().toasts.map((t) => t.id)).toEqual([1, 2]);
    vi.advanceTimersByTime(2_499);
    expect(messages()).toEqual(['Bill saved', 'Printer not found']);
    vi.advanceTimersByTime(1);
    expect(messages()).toEqual(['Printer not found']);
    vi.advanceTimersByTime(1_000);
    expect(messages()).toEqual([]);
  });

  it("a notice removed early does not take a later notice's place in the timers", async () => {
    vi.useFakeTimers();
    const store = await loadStore();
    store.getState().addToast('info', 'first');
    store.getState().removeToast(1);
    vi.advanceTimersByTime(3_000);
    store.getState().addToast('info', 'second');
    vi.advanceTimersByTime(500);
    expect(store.getState().toasts.map((t) => t.message)).toEqual(['second']);
  });
});
