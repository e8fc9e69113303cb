import { beforeEach, describe, expect, it, vi } from 'vitest';
import { hashPin } from '../shell/pinHash';
import type { Row } from '../shell/dbService';
import {
  changeOwnPin,
  createUser,
  deleteUser,
  NAME_REQUIRED,
  OWNER_PROTECTED,
  PIN_FORMAT,
  PIN_IN_USE,
  PINS_ON_MAIN_COUNTER,
  pinDigits,
  resetUserPin,
  ROLE_NOT_OFFERED,
  toggleUserActive,
  updateUser,
  loadUsers,
  type UserAccount,
  type UsersDb,
} from './userAccounts';
import {
  ACTIVE_UPDATE,
  EMAIL_TAKEN,
  NAME_TAKEN,
  OWN_PIN_READ,
  PIN_RESET,
  PIN_TAKEN,
  PIN_TAKEN_BY_OTHER,
  PIN_UPDATE,
  USERS_LIST,
  USER_DELETE,
  USER_INSERT,
  USER_UPDATE,
} from './usersData';

/** The users table as far as these statements read and write it. */
class FakeUsers implements UsersDb {
  rows: Row[] = [];
  failOn: string | null = null;
  private nextId = 1;

  add(name: string, pin_hash: string, extra: Row = {}): number {
    const id = this.nextId++;
    this.rows.push({ id, name, email: `${name.split(' ')[0].toLowerCase()}@shop.in`, pin_hash, role: 'Staff', is_active: 1, created_at: '2026-01-05T10:00:00.000Z', ...extra });
    return id;
  }

  row(id: number): Row | undefined {
    return this.rows.find((r) => r.id === id);
  }

  private fail(query: string): void {
    if (this.failOn && query.startsWith(this.failOn)) throw new Error('database is locked');
  }

  async select<T = Row>(query: string, v: unknown[] = []): Promise<T[]> {
    this.fail(query);
    const lower = (x: unknown) => String(x ?? '').toLowerCase();
    const pick = (test: (r: Row) => boolean) => this.rows.filter(test).map((r) => ({ ...r })) as T[];
    switch (query) {
      case USERS_LIST: return pick(() => true);
      case NAME_TAKEN: return pick((r) => lower(r.name) === lower(v[0]));
      case `${NAME_TAKEN} AND id != ?`: return pick((r) => lower(r.name) === lower(v[0]) && r.id !== v[1]);
      case EMAIL_TAKEN: return pick((r) => r.email !== null && lower(r.email) === lower(v[0]));
      case `${EMAIL_TAKEN} AND id != ?`: return pick((r) => r.email !== null && lower(r.email) === lower(v[0]) && r.id !== v[1]);
      case PIN_TAKEN: return pick((r) => r.pin_hash === v[0] || r.pin_hash === v[1]);
      case PIN_TAKEN_BY_OTHER: return pick((r) => (r.pin_hash === v[0] || r.pin_hash === v[1]) && r.id !== v[2]);
      case OWN_PIN_READ: return pick((r) => r.id === v[0]);
      default: throw new Error(`unexpected read ${query}`);
    }
  }

  async execute(query: string, v: unknown[] = []): Promise<unknown> {
    this.fail(query);
    // The writes on another's account carry "AND role != 'Owner'": an Owner's row is not matched.
    const others = (id: unknown) => this.rows.filter((r) => r.id === id && r.role !== 'Owner');
    const set = (matched: Row[], change: Row) => (matched.forEach((r) => Object.assign(r, change)), matched.length);
    let changed: number;
    switch (query) {
      case USER_INSERT:
        this.rows.push({ id: this.nextId++, email: v[0], name: v[1], pin_hash: v[2], role: v[3], is_active: 1, created_at: v[4] });
        changed = 1;
        break;
      case USER_UPDATE: changed = set(others(v[3]), { name: v[0], email: v[1], role: v[2] }); break;
      case PIN_RESET: changed = set(others(v[1]), { pin_hash: v[0] }); break;
      case PIN_UPDATE: changed = set(this.rows.filter((r) => r.id === v[1]), { pin_hash: v[0] }); break;
      case ACTIVE_UPDATE: changed = set(others(v[1]), { is_active: v[0] }); break;
      case USER_DELETE: {
        const before = this.rows.length;
        this.rows = this.rows.filter((r) => !(r.id === v[0] && r.role !== 'Owner'));
        changed = before - this.rows.length;
        break;
      }
      default: throw new Error(`unexpected write ${query}`);
    }
    return { rowsAffected: changed, lastInsertId: 0 };
  }
}

let db: FakeUsers;
let owner: number;
let ravi: number;
let meena: number;
beforeEach(async () => {
  db = new FakeUsers();
  owner = db.add('Asha Mehta', await hashPin('1111'), { role: 'Owner' });
  ravi = db.add('Ravi Kumar', await hashPin('2222'), { role: 'Cashier' });
  // Switched off, and still holding the bare PIN as rows of older releases do.
  meena = db.add('Meena Shah', '3333', { is_active: 0, email: null });
});

const account = async (id: number): Promise<UserAccount> => (await loadUsers(db)).find((u) => u.id === id)!;

describe('pinDigits', () => {
  it.each([
    ['12a3', '123'],
    ['123456', '1234'],
    [' 9 8 ', '98'],
  ])('%j keeps %j', (typed, kept) => expect(pinDigits(typed)).toBe(kept));
});

describe('createUser', () => {
  const form = { name: 'Priya Nair', email: 'priya@shop.in', pin: '4444', role: 'Cashier' };

  it.each([
    ['a PIN of three digits', { pin: '444' }, 'warning', PIN_FORMAT],
    ['a PIN with a letter', { pin: '44a4' }, 'warning', PIN_FORMAT],
    ['a name of blanks', { name: '   ' }, 'warning', NAME_REQUIRED],
    ['the Owner role', { role: 'Owner' }, 'warning', ROLE_NOT_OFFERED],
    ['a name differing only in case', { name: 'ravi KUMAR' }, 'error', 'A user named "ravi KUMAR" already exists. Please use a different name.'],
    ['a name with blanks around it', { name: '  Ravi Kumar ' }, 'error', 'A user named "  Ravi Kumar " already exists. Please use a different name.'],
    ['an e-mail differing only in case', { email: 'RAVI@Shop.in' }, 'error', 'A user with email "RAVI@Shop.in" already exists.'],
    ['the PIN of another user', { pin: '2222' }, 'error', PIN_IN_USE],
    ['the PIN of a switched-off user', { pin: '3333' }, 'error', PIN_IN_USE],
  ])('refuses %s and writes nothing', async (_, change, type, message) => {
    const before = structuredClone(db.rows);
    expect(await createUser(db, { ...form, ...change })).toEqual({ done: false, notice: { type, message } });
    expect(db.rows).toEqual(before);
  });

  it('stores the account active with the PIN only as its hash, name and e-mail trimmed', async () => {
    const now = new Date('2026-03-01T09:30:00.000Z');
    const outcome = await createUser(db, { ...form, name: ' Priya Nair ', email: ' ' }, now);
    expect(outcome).toEqual({ done: true, notice: { type: 'success', message: 'User "Priya Nair" created successfully with Cashier role!' } });
    const row = db.rows.at(-1)!;
    expect(row).toEqual({ id: 4, name: 'Priya Nair', email: '', pin_hash: await hashPin('4444'), role: 'Cashier', is_active: 1, created_at: '2026-03-01T09:30:00.000Z' });
    expect(JSON.stringify(row)).not.toContain('"4444"');
  });

  it('an empty e-mail is not compared with other empty e-mails', async () => {
    db.rows.find((r) => r.id === ravi)!.email = '';
    expect((await createUser(db, { ...form, email: '' })).done).toBe(true);
  });

  it('a failing duplicate read says nothing and writes nothing', async () => {
    db.failOn = 'SELECT id FROM users WHERE pin_hash';
    expect(await createUser(db, form)).toEqual({ done: false, notice: null });
    expect(db.rows).toHaveLength(3);
  });

  it('a failing insert is logged without the PIN and reported', async () => {
    db.failOn = 'INSERT INTO users';
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(await createUser(db, form)).toEqual({ done: false, notice: { type: 'error', message: 'Failed to create user account' } });
    expect(JSON.stringify(log.mock.calls.map((call) => call.map(String)))).not.toContain('4444');
    log.mockRestore();
  });
});

describe('updateUser', () => {
  it.each([
    ['another name differing only in case', { name: 'MEENA shah' }, 'Another user with this name already exists.'],
    ['another e-mail differing only in case', { email: 'Asha@Shop.IN' }, 'Another user with this email already exists.'],
    ['a blank name', { name: '  ' }, NAME_REQUIRED],
    ['the Owner role', { role: 'Owner' }, ROLE_NOT_OFFERED],
  ])('refuses %s', async (_, change, message) => {
    const outcome = await updateUser(db, await account(ravi), { name: 'Ravi Kumar', email: 'ravi@shop.in', role: 'Cashier', ...change });
    expect(outcome.notice?.message).toBe(message);
    expect(db.row(ravi)).toMatchObject({ name: 'Ravi Kumar', role: 'Cashier' });
  });

  it('keeps its own name in another case and stores the trimmed values', async () => {
    const outcome = await updateUser(db, await account(ravi), { name: ' ravi kumar ', email: ' ravi.k@shop.in ', role: 'Staff' });
    expect(outcome).toEqual({ done: true, notice: { type: 'success', message: 'User updated successfully!' } });
    expect(db.row(ravi)).toMatchObject({ name: 'ravi kumar', email: 'ravi.k@shop.in', role: 'Staff' });
  });

  it('leaves an Owner as it is', async () => {
    expect((await updateUser(db, await account(owner), { name: 'X', email: '', role: 'Cashier' })).notice?.message).toBe(OWNER_PROTECTED);
    expect(db.row(owner)).toMatchObject({ name: 'Asha Mehta', role: 'Owner' });
  });
});

describe('resetUserPin', () => {
  it.each([
    ['the PIN of another user', '1111', 'This PIN is already in use by another user.'],
    ['the bare PIN of a switched-off user', '3333', 'This PIN is already in use by another user.'],
    ['five digits', '12345', PIN_FORMAT],
  ])('refuses %s', async (_, pin, message) => {
    expect((await resetUserPin(db, await account(ravi), pin)).notice?.message).toBe(message);
    expect(db.row(ravi)!.pin_hash).toBe(await hashPin('2222'));
  });

  it('stores the hash of the new PIN, also when it is the user\'s own current one', async () => {
    expect(await resetUserPin(db, await account(ravi), '2222')).toEqual({ done: true, notice: { type: 'success', message: 'PIN reset for Ravi Kumar!' } });
    expect((await resetUserPin(db, await account(ravi), '5555')).done).toBe(true);
    expect(db.row(ravi)!.pin_hash).toBe(await hashPin('5555'));
  });

  it('gives no Owner a new PIN', async () => {
    expect((await resetUserPin(db, await account(owner), '5555')).notice?.message).toBe(OWNER_PROTECTED);
    expect(db.row(owner)!.pin_hash).toBe(await hashPin('1111'));
  });
});

describe('toggleUserActive', () => {
  it.each([
    ['an active user', () => ravi, 0, 'User Ravi Kumar deactivated'],
    ['a switched-off user', () => meena, 1, 'User Meena Shah activated'],
  ])('switches %s', async (_, id, stored, message) => {
    expect(await toggleUserActive(db, await account(id()), owner)).toEqual({ done: true, notice: { type: 'success', message } });
    expect(db.row(id())!.is_active).toBe(stored);
  });

  it('counts a missing flag as active', async () => {
    db.row(ravi)!.is_active = null;
    await toggleUserActive(db, await account(ravi), owner);
    expect(db.row(ravi)!.is_active).toBe(0);
  });

  it.each([
    ['one\'s own account', () => ravi, () => ravi, 'You cannot deactivate your own account!'],
    ['an Owner', () => owner, () => ravi, 'The Owner account cannot be deactivated.'],
  ])('refuses %s', async (_, id, self, message) => {
    expect(await toggleUserActive(db, await account(id()), self())).toEqual({ done: false, notice: { type: 'warning', message } });
    expect(db.row(id())!.is_active).toBe(1);
  });
});

describe('deleteUser', () => {
  it('asks first and deletes only on Yes', async () => {
    const confirm = vi.fn().mockResolvedValueOnce(false).mockResolvedValueOnce(true);
    expect(await deleteUser(db, await account(ravi), owner, confirm)).toEqual({ done: false, notice: null });
    expect(db.row(ravi)).toBeDefined();
    expect(await deleteUser(db, await account(ravi), owner, confirm)).toEqual({ done: true, notice: { type: 'success', message: 'User account deleted' } });
    expect(db.row(ravi)).toBeUndefined();
    expect(confirm).toHaveBeenCalledWith('Are you sure you want to delete this user account?', 'Delete User');
  });

  it.each([
    ['one\'s own account', () => ravi, () => ravi, 'You cannot delete your own account while logged in!'],
    ['an Owner', () => owner, () => ravi, OWNER_PROTECTED],
  ])('refuses %s without asking', async (_, id, self, message) => {
    const confirm = vi.fn().mockResolvedValue(true);
    expect((await deleteUser(db, await account(id()), self(), confirm)).notice).toEqual({ type: 'warning', message });
    expect(confirm).not.toHaveBeenCalled();
    expect(db.rows).toHaveLength(3);
  });
});

describe('the Owner\'s row, reached through a record that no longer says Owner', () => {
  // A list loaded before the roles changed, or a call made up by hand: the
  // write itself leaves the Owner's row alone and the action counts as refused.
  const stale = async (): Promise<UserAccount> => ({ ...(await account(owner)), role: 'Staff' });
  it.each([
    ['an edit', async () => updateUser(db, await stale(), { name: 'X', email: '', role: 'Cashier' }), OWNER_PROTECTED],
    ['a new PIN', async () => resetUserPin(db, await stale(), '5555'), OWNER_PROTECTED],
    ['switching off', async () => toggleUserActive(db, await stale(), ravi), 'The Owner account cannot be deactivated.'],
    ['deleting', async () => deleteUser(db, await stale(), ravi, vi.fn().mockResolvedValue(true)), OWNER_PROTECTED],
  ])('refuses %s', async (_, act, message) => {
    expect(await act()).toEqual({ done: false, notice: { type: 'warning', message } });
    expect(db.row(owner)).toMatchObject({ name: 'Asha Mehta', role: 'Owner', is_active: 1, pin_hash: await hashPin('1111') });
  });
});

describe('changeOwnPin', () => {
  it.each([
    ['a short new PIN (tested before the current one)', '1', '99', 'warning', 'New PIN must be exactly 4 numeric digits'],
    ['a short current PIN', '11', '9999', 'warning', 'Current PIN must be 4 numeric digits'],
    ['a wrong current PIN', '1112', '9999', 'error', 'Invalid current PIN'],
    ['a new PIN someone else has', '1111', '2222', 'error', PIN_IN_USE],
    ['a new PIN a switched-off user has, bare', '1111', '3333', 'error', PIN_IN_USE],
  ])('refuses %s', async (_, current, next, type, message) => {
    expect(await changeOwnPin(db, owner, current, next)).toEqual({ done: false, notice: { type, message } });
    expect(db.row(owner)!.pin_hash).toBe(await hashPin('1111'));
  });

  it('takes a bare stored PIN as the current one and stores the hash of the new one', async () => {
    expect(await changeOwnPin(db, meena, '3333', '7777')).toEqual({ done: true, notice: { type: 'success', message: 'PIN changed successfully!' } });
    expect(db.row(meena)!.pin_hash).toBe(await hashPin('7777'));
  });

  it('does nothing without a logged-in user, and reports a failing read', async () => {
    expect(await changeOwnPin(db, null, '1111', '7777')).toEqual({ done: false, notice: null });
    db.failOn = OWN_PIN_READ;
    vi.spyOn(console, 'error').mockImplementationOnce(() => {});
    expect((await changeOwnPin(db, owner, '1111', '7777')).notice).toEqual({ type: 'error', message: 'Failed to change PIN' });
  });
});

describe('on a secondary counter', () => {
  // The main counter never lets another counter read a PIN hash, so the
  // uniqueness of a PIN cannot be checked from here.
  it.each([
    ['a new account', () => createUser(db, { name: 'Priya Nair', email: '', pin: '4444', role: 'Cashier' })],
    ['a PIN reset', async () => resetUserPin(db, await account(ravi), '4444')],
    ['one\'s own PIN change', () => changeOwnPin(db, owner, '1111', '4444')],
  ])('refuses %s before sending anything', async (_, action) => {
    const remote = Object.assign(db, { isRemote: true });
    const select = vi.spyOn(remote, 'select');
    const execute = vi.spyOn(remote, 'execute');
    const before = structuredClone(db.rows);
    select.mockClear();
    expect(await action()).toEqual({ done: false, notice: { type: 'warning', message: PINS_ON_MAIN_COUNTER } });
    expect(select.mock.calls.filter(([q]) => q !== USERS_LIST)).toEqual([]);
    expect(execute).not.toHaveBeenCalled();
    expect(db.rows).toEqual(before);
  });

  it('still edits, switches off and deletes accounts', async () => {
    Object.assign(db, { isRemote: true });
    expect((await updateUser(db, await account(ravi), { name: 'Ravi K', email: '', role: 'Staff' })).done).toBe(true);
    expect((await toggleUserActive(db, await account(ravi), owner)).done).toBe(true);
    expect((await deleteUser(db, await account(ravi), owner, async () => true)).done).toBe(true);
  });
});
