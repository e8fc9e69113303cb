import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { hashPin } from '../shell/pinHash';
import type { ConnectionTestResult, RemoteLoginResult, Row } from '../shell/dbService';
import {
  checkPin,
  currentLockout,
  DEACTIVATED_ERROR,
  loginErrorText,
  readWorkspace,
  unreachableText,
  USERS_READ_ERROR,
  type LoginDb,
} from './pinLogin';

const NOW = 1_767_225_600_000;

/** The users and settings tables as far as the login reads and writes them. */
class FakeShop implements LoginDb {
  isRemote = false;
  remoteHost: string | null = null;
  remoteToken: string | null = null;
  /** What the main counter answers, when this PC is a secondary counter. */
  connection: ConnectionTestResult | Error = { ok: true, storeName: 'Main Shop', usersCount: 2, securityWarning: '' };
  login: RemoteLoginResult = { ok: false, error: 'no main counter' };
  logins: Array<[string, string | null | undefined]> = [];
  settings = new Map<string, string>();
  users: Row[] = [];
  /** Failures to throw once, for the first statement that contains the text. */
  failures: Array<{ on: string; error: unknown }> = [];

  private maybeFail(query: string): void {
    const index = this.failures.findIndex((f) => query.includes(f.on));
    if (index < 0) return;
    const [failure] = this.failures.splice(index, 1);
    throw failure.error;
  }

  async select<T = Row>(query: string, values: unknown[] = []): Promise<T[]> {
    this.maybeFail(query);
    if (query.includes('FROM users')) {
      const rows = query.includes('WHERE name = ?') ? this.users.filter((u) => u.name === values[0]) : this.users;
      return rows.map((r) => ({ ...r })) as T[];
    }
    const key = /\[key\] = '(\w+)'/.exec(query)![1];
    const value = this.settings.get(key);
    return (value === undefined ? [] : [{ key, value }]) as T[];
  }

  async execute(query: string, values: unknown[] = []): Promise<unknown> {
    this.maybeFail(query);
    if (query.startsWith('INSERT OR REPLACE INTO settings')) this.settings.set(String(values[0]), String(values[1]));
    else if (query.startsWith('DELETE FROM settings')) for (const [, key] of query.matchAll(/'(\w+)'/g)) this.settings.delete(key);
    else if (query.startsWith('UPDATE users SET pin_hash')) this.users.find((u) => u.id === values[1])!.pin_hash = values[0];
    else throw new Error(`unexpected statement ${query}`);
    return { rowsAffected: 1, lastInsertId: 0 };
  }

  async testHostConnection(): Promise<ConnectionTestResult> {
    if (this.connection instanceof Error) throw this.connection;
    return this.connection;
  }

  async authenticateRemoteHost(pin: string, name?: string | null): Promise<RemoteLoginResult> {
    this.logins.push([pin, name]);
    return this.login;
  }

  /** Makes this PC a secondary counter of a main counter whose users are this shop's. */
  asSecondary(): this {
    this.isRemote = true;
    this.remoteHost = 'http://192.168.1.20:8765';
    this.remoteToken = 'QZ-ABCD-EFGH-JKLM';
    return this;
  }

  async addUser(id: number, name: string, pin: string, extra: Row = {}): Promise<void> {
    this.users.push({ id, email: '', name, business_name: '', phone: '', profile_pic: null, role: 'Staff', is_active: 1, pin_hash: await hashPin(pin), ...extra });
  }
}

let shop: FakeShop;
beforeEach(async () => {
  vi.useFakeTimers({ now: NOW, toFake: ['Date'] });
  shop = new FakeShop();
  await shop.addUser(1, 'Asha', '1234', { role: 'Owner' });
  await shop.addUser(2, 'Ravi', '4321');
});
afterEach(() => {
  vi.useRealTimers();
});

describe('checkPin', () => {
  it('logs in the user whose hash matches, without the hash, and clears both counters', async () => {
    shop.settings.set('failedPinAttempts', '2');
    shop.settings.set('pinLockoutUntil', String(NOW - 5));
    const outcome = await checkPin(shop, '4321', null);
    expect(outcome).toEqual({
      kind: 'success',
      user: { id: 2, email: '', name: 'Ravi', business_name: '', phone: '', profile_pic: null, role: 'Staff', is_active: 1 },
    });
    expect([...shop.settings.keys()]).toEqual([]);
  });

  it('accepts a row holding the bare PIN once and stores its hash', async () => {
    shop.users[1].pin_hash = '4321';
    expect((await checkPin(shop, '4321', null)).kind).toBe('success');
    expect(shop.users[1].pin_hash).toBe(await hashPin('4321'));
  });

  it('refuses a deactivated account without counting', async () => {
    shop.users[1].is_active = 0;
    shop.settings.set('failedPinAttempts', '1');
    expect(await checkPin(shop, '4321', null)).toEqual({ kind: 'refused', error: DEACTIVATED_ERROR });
    expect(shop.settings.get('failedPinAttempts')).toBe('1');
  });

  it('treats a NULL active flag as active', async () => {
    shop.users[1].is_active = null;
    expect((await checkPin(shop, '4321', null)).kind).toBe('success');
  });

  it('with an account chosen, compares only that account', async () => {
    expect(await checkPin(shop, '1234', 'Ravi')).toEqual({ kind: 'refused', error: 'Invalid PIN. 2 attempts remaining.' });
    expect((await checkPin(shop, '1234', 'Asha')).kind).toBe('success');
  });

  it.each([
    ['a first miss', undefined, { kind: 'refused', error: 'Invalid PIN. 2 attempts remaining.' }, '1', undefined],
    ['a second miss', '1', { kind: 'refused', error: 'Invalid PIN. 1 attempt remaining.' }, '2', undefined],
    ['the third', '2', { kind: 'locked', until: NOW + 120_000 }, '3', String(NOW + 120_000)],
    ['the fifth', '4', { kind: 'locked', until: NOW + 300_000 }, '5', String(NOW + 300_000)],
    ['the tenth', '9', { kind: 'locked', until: NOW + 900_000 }, '10', String(NOW + 900_000)],
    ['a miss after an unreadable count', 'many', { kind: 'refused', error: 'Invalid PIN. 2 attempts remaining.' }, '1', undefined],
  ])('%s is counted and locks as the rule says', async (_, before, outcome, count, until) => {
    if (before !== undefined) shop.settings.set('failedPinAttempts', before);
    expect(await checkPin(shop, '0000', null)).toEqual(outcome);
    expect(shop.settings.get('failedPinAttempts')).toBe(count);
    expect(shop.settings.get('pinLockoutUntil')).toBe(until);
  });

  it('checks nothing while a lock runs, even the right PIN', async () => {
    shop.settings.set('failedPinAttempts', '3');
    shop.settings.set('pinLockoutUntil', String(NOW + 30_000));
    expect(await checkPin(shop, '1234', null)).toEqual({ kind: 'locked', until: NOW + 30_000 });
    expect(shop.settings.get('failedPinAttempts')).toBe('3');
  });

  it('a lock that has ended is removed, and the count stays, so the next miss locks again', async () => {
    shop.settings.set('failedPinAttempts', '3');
    shop.settings.set('pinLockoutUntil', String(NOW - 1));
    expect(await checkPin(shop, '0000', null)).toEqual({ kind: 'locked', until: NOW + 120_000 });
    expect(shop.settings.get('failedPinAttempts')).toBe('4');
  });

  it('reads the users once more after a busy database, and only once', async () => {
    vi.useRealTimers();
    shop.failures.push({ on: 'pin_hash FROM users', error: 'database is locked' });
    expect((await checkPin(shop, '1234', null)).kind).toBe('success');
    shop.failures.push({ on: 'pin_hash FROM users', error: 'database is busy' }, { on: 'pin_hash FROM users', error: 'database is busy' });
    expect(await checkPin(shop, '1234', null)).toEqual({ kind: 'refused', error: 'Database is temporarily busy. Please try again in a moment.' });
  });

  it('a failed write of the miss count is reported, not taken as a plain miss', async () => {
    shop.failures.push({ on: 'INSERT OR REPLACE', error: new Error('database disk image is malformed') });
    expect(await checkPin(shop, '0000', null)).toEqual({
      kind: 'refused',
      error: 'Database integrity error detected. Please restore from backup below.',
    });
  });
});

describe('loginErrorText', () => {
  it.each([
    [new Error('Failed to fetch'), true, 'Main Counter PC disconnected. Check Wi-Fi or run Standalone.'],
    [new Error('Failed to fetch'), false, 'Login failed due to database error. Please restart app or restore backup.'],
    [new TypeError('Load failed'), true, 'Main Counter PC disconnected. Check Wi-Fi or run Standalone.'],
    ['SQLITE_BUSY: database is locked', false, 'Database is temporarily busy. Please try again in a moment.'],
    ['database disk image is malformed', false, 'Database integrity error detected. Please restore from backup below.'],
    ['File is CORRUPT', false, 'Database integrity error detected. Please restore from backup below.'],
    [new Error('no such table: users'), false, 'Login failed due to database error. Please restart app or restore backup.'],
  ])('%j (secondary counter %s) reads %j', (error, remote, text) => {
    expect(loginErrorText(error, remote)).toBe(text);
  });
});

describe('opening the screen', () => {
  it('keeps the active accounts and the store name', async () => {
    await shop.addUser(3, 'Off Duty', '1111', { is_active: 0 });
    shop.settings.set('businessName', 'Mehta Kirana Stores');
    expect(await readWorkspace(shop)).toEqual({
      mode: 'pin',
      accounts: [
        { id: 1, name: 'Asha', role: 'Owner' },
        { id: 2, name: 'Ravi', role: 'Staff' },
      ],
      storeName: 'Mehta Kirana Stores',
    });
  });

  it('opens the first-run form without users, and the pad with the read error when the users cannot be read', async () => {
    shop.users = [];
    expect(await readWorkspace(shop)).toEqual({ mode: 'setup' });
    shop.failures.push({ on: 'FROM users', error: 'no such table: users' });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(await readWorkspace(shop)).toEqual({ mode: 'pin', accounts: [], storeName: '', error: USERS_READ_ERROR });
  });

  it('shows a running lock and removes one that has passed', async () => {
    shop.settings.set('pinLockoutUntil', String(NOW + 61_500));
    expect(await currentLockout(shop, NOW)).toBe(NOW + 61_500);
    shop.settings.set('pinLockoutUntil', String(NOW - 1));
    expect(await currentLockout(shop, NOW)).toBe(0);
    expect(shop.settings.has('pinLockoutUntil')).toBe(false);
  });
});

describe('on a secondary counter', () => {
  const DISCONNECTED = 'Main Counter PC disconnected. Check Wi-Fi or run Standalone.';

  it('lists the main counter\'s active accounts with its store name', async () => {
    await shop.addUser(3, 'Off Duty', '1111', { is_active: 0 });
    expect(await readWorkspace(shop.asSecondary())).toEqual({
      mode: 'pin',
      accounts: [
        { id: 1, name: 'Asha', role: 'Owner' },
        { id: 2, name: 'Ravi', role: 'Staff' },
      ],
      storeName: 'Main Shop',
    });
  });

  it.each<[string, ConnectionTestResult | Error, string]>([
    ['a refused code', { ok: false, error: 'Invalid or missing Host Access Code.' }, 'Invalid or missing Host Access Code.'],
    ['a refusal without text', { ok: false, error: '' }, unreachableText('http://192.168.1.20:8765')],
    ['an exception', new Error('Load failed'), 'Load failed'],
  ])('a main counter that cannot be reached (%s) gives the pad with the unreachable text', async (_, connection, unreachable) => {
    shop.asSecondary().connection = connection;
    expect(await readWorkspace(shop)).toEqual({ mode: 'pin', accounts: [], storeName: '', unreachable });
  });

  it.each<[string, RemoteLoginResult, unknown]>([
    ['a success', { ok: true, user: { id: 2, name: 'Ravi', role: 'Staff' }, sessionToken: 't' }, { kind: 'success', user: { id: 2, name: 'Ravi', role: 'Staff' } }],
    [
      'a lockout with its seconds and text',
      { ok: false, error: 'Too many failed attempts. Please wait.', lockoutSeconds: 90 },
      { kind: 'locked', until: NOW + 90_000, message: 'Too many failed attempts. Please wait.' },
    ],
    ['a miss, in the main counter\'s words', { ok: false, error: 'Invalid PIN. 1 attempt remaining.' }, { kind: 'refused', error: 'Invalid PIN. 1 attempt remaining.' }],
    ['a refusal without text', { ok: false, error: '' }, { kind: 'refused', error: 'Invalid PIN.' }],
    ['a lost connection', { ok: false, error: 'Failed to fetch' }, { kind: 'refused', error: DISCONNECTED }],
    ['a lost connection in the desktop window', { ok: false, error: 'Load failed' }, { kind: 'refused', error: DISCONNECTED }],
    ['no answer', { ok: false, error: 'Unable to reach Host PC for PIN authentication.' }, { kind: 'refused', error: DISCONNECTED }],
  ])('the main counter decides the PIN: %s', async (_, login, outcome) => {
    shop.asSecondary().login = login;
    shop.settings.set('failedPinAttempts', '1');
    expect(await checkPin(shop, '0000', 'Ravi')).toEqual(outcome);
    expect(shop.logins).toEqual([['0000', 'Ravi']]);
    expect(shop.settings.get('failedPinAttempts')).toBe('1'); // nothing counted on this PC
    expect(shop.settings.has('pinLockoutUntil')).toBe(false);
  });
});
