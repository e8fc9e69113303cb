// The shop's user accounts as the Owner and Admins manage them: create, edit,
// a new PIN, switch off and on, delete, and everyone's own PIN change.
//
// The PIN alone identifies a user at the login pad, so a PIN may belong to
// one user only; it is compared against both the stored hash and the bare
// PIN (rows of older releases). A PIN is never stored, shown or logged as it
// is. Owner accounts are protected: this page cannot change, switch off or
// delete them, and never makes one.
import { hashPin } from '../shell/pinHash';
import { dbService, type Row } from '../shell/dbService';
import type { ToastType } from '../shell/store';
import { PIN_LENGTH } from './PinBoxes';
import {
  ACTIVE_UPDATE,
  EMAIL_TAKEN,
  EMAIL_TAKEN_BY_OTHER,
  NAME_TAKEN,
  NAME_TAKEN_BY_OTHER,
  OWN_PIN_READ,
  PICTURE_UPDATE,
  PIN_RESET,
  PIN_TAKEN,
  PIN_TAKEN_BY_OTHER,
  PIN_UPDATE,
  USER_DELETE,
  USER_INSERT,
  USER_UPDATE,
  USERS_LIST,
} from './usersData';

export interface UsersDb {
  /** On a secondary counter the calls go to the main counter, which never lets a PIN hash be read. */
  readonly isRemote?: boolean;
  select<T = Row>(query: string, values?: unknown[]): Promise<T[]>;
  execute(query: string, values?: unknown[]): Promise<{ rowsAffected?: number } | unknown>;
}

export interface UserAccount {
  id: number;
  name: string;
  email: string;
  role: string;
  is_active: number;
  created_at: string;
}

export interface Notice {
  type: ToastType;
  message: string;
}

/** What an action came to: `done` tells the screen to reset its form and reload; no notice when a read failed silently. */
export interface ActionOutcome {
  done: boolean;
  notice: Notice | null;
}

export const ASSIGNABLE_ROLES = [
  { role: 'Admin', text: 'Admin (Store Administration & Operations)' },
  { role: 'Staff', text: 'Staff (POS, Invoices & Product Inventory Management)' },
  { role: 'Accountant', text: 'Accountant (Reports, Ledgers, Expenses & Tax Audit - No Bill Creation)' },
  { role: 'Cashier', text: 'Cashier (Fast POS Billing Only)' },
] as const;
export type AssignableRole = (typeof ASSIGNABLE_ROLES)[number]['role'];
export const DEFAULT_NEW_ROLE: AssignableRole = 'Staff';


export const PIN_FORMAT = 'PIN must be exactly 4 numeric digits';
export const PIN_IN_USE = 'This PIN is already in use by another user. Each user must have a unique PIN.';
export const NAME_REQUIRED = 'Please enter the full name of the user';
export const ROLE_NOT_OFFERED = 'Please choose one of the offered roles';
export const OWNER_PROTECTED = 'The Owner account is protected and cannot be changed here.';
export const OWNER_NOT_DEACTIVATED = 'The Owner account cannot be deactivated.';
// A PIN must be unique, and only the main counter can compare it with the
// stored ones: it refuses to read PIN hashes for another counter.
export const PINS_ON_MAIN_COUNTER = 'PINs can only be set on the Main Counter PC, where each new PIN is checked against every account.';

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));
const notice = (type: ToastType, message: string): Notice => ({ type, message });
const refused = (type: ToastType, message: string): ActionOutcome => ({ done: false, notice: notice(type, message) });
const silent: ActionOutcome = { done: false, notice: null };
const isPin = (pin: string): boolean => new RegExp(`^\\d{${PIN_LENGTH}}$`).test(pin);
const isOffered = (role: string): role is AssignableRole => ASSIGNABLE_ROLES.some((r) => r.role === role);
const onSecondary = (db: UsersDb): ActionOutcome | null => (db.isRemote ? refused('warning', PINS_ON_MAIN_COUNTER) : null);

/** What a PIN field keeps of a typed text: its digits, at most four. */
export function pinDigits(typed: string): string {
  return typed.replace(/\D/g, '').slice(0, PIN_LENGTH);
}

/** A missing `is_active` counts as active. */
export function isActiveUser(user: Pick<UserAccount, 'is_active'>): boolean {
  return Number(user.is_active ?? 1) !== 0;
}

export function isOwner(user: Pick<UserAccount, 'role'>): boolean {
  return user.role === 'Owner';
}

/** Whether a write changed a row: a reply without a count is taken as a change. */
function changedRow(reply: unknown): boolean {
  const count = (reply as { rowsAffected?: unknown } | null)?.rowsAffected;
  return typeof count !== 'number' || count > 0;
}

export async function loadUsers(db: UsersDb): Promise<UserAccount[]> {
  const rows = await db.select<Row>(USERS_LIST);
  return rows.map((r) => ({
    id: Number(r.id),
    name: text(r.name),
    email: text(r.email),
    role: text(r.role),
    is_active: r.is_active === null || r.is_active === undefined ? 1 : Number(r.is_active),
    created_at: text(r.created_at),
  }));
}

/** Whether a query finds a row; a failing read propagates. */
async function finds(db: UsersDb, query: string, values: unknown[]): Promise<boolean> {
  return (await db.select(query, values)).length > 0;
}

export interface NewUserForm {
  name: string;
  email: string;
  pin: string;
  role: string;
}

/**
 * Adds an account: checks the PIN, that the name and e-mail are free
 * (ignoring case), that no one has the PIN, then inserts it active. Name and
 * e-mail are stored trimmed, as an edit stores them, so that the checks of
 * later accounts compare like with like.
 */
export async function createUser(db: UsersDb, form: NewUserForm, now: Date = new Date()): Promise<ActionOutcome> {
  if (!isPin(form.pin)) return refused('warning', PIN_FORMAT);
  const remote = onSecondary(db);
  if (remote) return remote;
  const name = form.name.trim();
  const email = form.email.trim();
  if (name === '') return refused('warning', NAME_REQUIRED);
  if (!isOffered(form.role)) return refused('warning', ROLE_NOT_OFFERED);
  let hash: string;
  try {
    if (await finds(db, NAME_TAKEN, [name])) {
      return refused('error', `A user named "${form.name}" already exists. Please use a different name.`);
    }
    if (email !== '' && (await finds(db, EMAIL_TAKEN, [email]))) {
      return refused('error', `A user with email "${form.email}" already exists.`);
    }
    hash = await hashPin(form.pin);
    if (await finds(db, PIN_TAKEN, [hash, form.pin])) return refused('error', PIN_IN_USE);
  } catch {
    return silent;
  }
  try {
    await db.execute(USER_INSERT, [email, name, hash, form.role, now.toISOString()]);
  } catch (error) {
    console.error('Failed to create user account:', error);
    return refused('error', 'Failed to create user account');
  }
  return { done: true, notice: notice('success', `User "${name}" created successfully with ${form.role} role!`) };
}

export interface EditUserForm {
  name: string;
  email: string;
  role: string;
}

/** Saves name, e-mail and role of an account other than an Owner's; name and e-mail stay unique. */
export async function updateUser(db: UsersDb, user: UserAccount, form: EditUserForm): Promise<ActionOutcome> {
  if (isOwner(user)) return refused('warning', OWNER_PROTECTED);
  const name = form.name.trim();
  const email = form.email.trim();
  if (name === '') return refused('warning', NAME_REQUIRED);
  if (!isOffered(form.role)) return refused('warning', ROLE_NOT_OFFERED);
  try {
    if (await finds(db, NAME_TAKEN_BY_OTHER, [name, user.id])) return refused('error', 'Another user with this name already exists.');
    if (email !== '' && (await finds(db, EMAIL_TAKEN_BY_OTHER, [email, user.id]))) {
      return refused('error', 'Another user with this email already exists.');
    }
  } catch {
    return silent;
  }
  try {
    if (!changedRow(await db.execute(USER_UPDATE, [name, email, form.role, user.id]))) return refused('warning', OWNER_PROTECTED);
  } catch (error) {
    console.error('Failed to update user:', error);
    return refused('error', 'Failed to update user');
  }
  return { done: true, notice: notice('success', 'User updated successfully!') };
}

/** Gives an account other than an Owner's a new PIN; no old PIN is asked. */
export async function resetUserPin(db: UsersDb, user: UserAccount, pin: string): Promise<ActionOutcome> {
  if (isOwner(user)) return refused('warning', OWNER_PROTECTED);
  if (!isPin(pin)) return refused('warning', PIN_FORMAT);
  const remote = onSecondary(db);
  if (remote) return remote;
  let hash: string;
  try {
    hash = await hashPin(pin);
    if (await finds(db, PIN_TAKEN_BY_OTHER, [hash, pin, user.id])) return refused('error', 'This PIN is already in use by another user.');
  } catch {
    return silent;
  }
  try {
    if (!changedRow(await db.execute(PIN_RESET, [hash, user.id]))) return refused('warning', OWNER_PROTECTED);
  } catch (error) {
    console.error('Failed to reset PIN:', error);
    return refused('error', 'Failed to reset PIN');
  }
  return { done: true, notice: notice('success', `PIN reset for ${user.name}!`) };
}

/** Switches an account off or on; never one's own, never an Owner's. */
export async function toggleUserActive(db: UsersDb, user: UserAccount, currentUserId: number | null): Promise<ActionOutcome> {
  if (user.id === currentUserId) return refused('warning', 'You cannot deactivate your own account!');
  if (isOwner(user)) return refused('warning', OWNER_NOT_DEACTIVATED);
  const active = isActiveUser(user);
  try {
    if (!changedRow(await db.execute(ACTIVE_UPDATE, [active ? 0 : 1, user.id]))) return refused('warning', OWNER_NOT_DEACTIVATED);
  } catch (error) {
    console.error('Failed to update user status:', error);
    return refused('error', 'Failed to update user status');
  }
  return { done: true, notice: notice('success', `User ${user.name} ${active ? 'deactivated' : 'activated'}`) };
}

/** Deletes an account after the question; never one's own, never an Owner's. Records naming the user keep the name. */
export async function deleteUser(
  db: UsersDb,
  user: UserAccount,
  currentUserId: number | null,
  confirm: (message: string, title: string) => Promise<boolean>,
): Promise<ActionOutcome> {
  if (user.id === currentUserId) return refused('warning', 'You cannot delete your own account while logged in!');
  if (isOwner(user)) return refused('warning', OWNER_PROTECTED);
  if (!(await confirm('Are you sure you want to delete this user account?', 'Delete User'))) return silent;
  try {
    if (!changedRow(await db.execute(USER_DELETE, [user.id]))) return refused('warning', OWNER_PROTECTED);
  } catch (error) {
    console.error('Failed to delete user:', error);
    return refused('error', 'Failed to delete user');
  }
  return { done: true, notice: notice('success', 'User account deleted') };
}

/**
 * The logged-in user's own PIN change: the current PIN must match (as hash
 * or, for an old row, bare) and the new one must be free. Wrong current PINs
 * are not counted by the login lockout.
 */
export async function changeOwnPin(db: UsersDb, userId: number | null, currentPin: string, newPin: string): Promise<ActionOutcome> {
  if (userId === null) return silent;
  if (!isPin(newPin)) return refused('warning', 'New PIN must be exactly 4 numeric digits');
  if (!isPin(currentPin)) return refused('warning', 'Current PIN must be 4 numeric digits');
  const remote = onSecondary(db);
  if (remote) return remote;
  try {
    const [currentHash, newHash] = await Promise.all([hashPin(currentPin), hashPin(newPin)]);
    const [row] = await db.select<Row>(OWN_PIN_READ, [userId]);
    const stored = text(row?.pin_hash);
    if (!row || (stored !== currentHash && stored !== currentPin)) return refused('error', 'Invalid current PIN');
    if (await finds(db, PIN_TAKEN_BY_OTHER, [newHash, newPin, userId])) return refused('error', PIN_IN_USE);
    await db.execute(PIN_UPDATE, [newHash, userId]);
  } catch (error) {
    console.error('Failed to change PIN:', error);
    return refused('error', 'Failed to change PIN');
  }
  return { done: true, notice: notice('success', 'PIN changed successfully!') };
}

/** Stores the logged-in user's own picture (a data URL). */
export async function saveProfilePicture(userId: number, dataUrl: string): Promise<void> {
  await dbService.execute(PICTURE_UPDATE, [dataUrl, userId]);
}
