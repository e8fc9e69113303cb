// Shop data for the end-to-end tests: the page creates the database on its
// first start, the tests then seed rows through the harness's own SQL and
// log in through the PIN pad.
import { createHash } from 'node:crypto';
import { join } from 'node:path';
import { expect } from 'vitest';
import type { Session } from './harness';
import { patient } from './patience';

export const DB = 'sqlite:tarvenix.db';

/** Where the host keeps the shop database of this session. */
export const dbFilePath = (s: Session) => join(s.harness.dataDir, 'com.vantorelli.tarvenixpro', 'tarvenix.db');
export type Row = Record<string, unknown>;

/** The stored form of a PIN, computed here independently of the page. */
export const pinHash = (pin: string) => createHash('sha256').update(`qzpinmx_${pin}`).digest('hex');

export async function sql(s: Session, query: string, values: unknown[] = []): Promise<Row[]> {
  await s.harness.ipc('plugin:sql|load', { db: DB });
  const reply = await s.harness.ipc<Row[]>('plugin:sql|select', { db: DB, query, values });
  if (!reply.ok) throw new Error(`${query}: ${reply.error}`);
  return reply.value!;
}

export async function write(s: Session, query: string, values: unknown[] = []): Promise<void> {
  await s.harness.ipc('plugin:sql|load', { db: DB });
  const reply = await s.harness.ipc('plugin:sql|execute', { db: DB, query, values });
  if (!reply.ok) throw new Error(`${query}: ${reply.error}`);
}

export const settings = async (s: Session): Promise<Record<string, string>> =>
  Object.fromEntries((await sql(s, 'SELECT [key] AS k, value FROM settings')).map((r) => [r.k, String(r.value)]));

/** Opens the page on a fresh data folder and waits until the database is set up. */
export async function firstStart(s: Session): Promise<void> {
  await s.page.goto(s.harness.url + '/');
  await s.page.getByText('Setup Your Workspace').waitFor({ timeout: patient(20_000) });
}

export interface SeedUser {
  name: string;
  role: string;
  pin: string;
  /** Store the PIN itself, as rows of older releases did. */
  bare?: boolean;
  active?: 0 | 1 | null;
}

export async function seedUsers(s: Session, users: readonly SeedUser[]): Promise<void> {
  for (const u of users) {
    await write(s, 'INSERT INTO users (email, name, business_name, phone, pin_hash, role, is_active, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)', [
      `${u.name.toLowerCase().replace(/\s+/g, '.')}@shop.in`,
      u.name,
      'Mehta Kirana Stores',
      '',
      u.bare ? u.pin : pinHash(u.pin),
      u.role,
      u.active === undefined ? 1 : u.active,
      new Date().toISOString(),
    ]);
  }
}

/** A shop with a finished profile and these users, showing the PIN pad. */
export async function shopWithUsers(s: Session, users: readonly SeedUser[]): Promise<void> {
  await firstStart(s);
  await write(s, "INSERT OR REPLACE INTO settings ([key], value) VALUES ('businessName', 'Mehta Kirana Stores')");
  await seedUsers(s, users);
  await s.page.reload();
  await s.page.getByText('Welcome Back').waitFor();
}

/** Types a PIN into the pad; the fourth digit submits it. */
export async function typePin(s: Session, pin: string): Promise<void> {
  const first = s.page.getByLabel('PIN digit 1', { exact: true });
  await expect.poll(() => first.isEnabled()).toBe(true);
  await first.click();
  await s.page.keyboard.type(pin);
}

/**
 * Sends the keys (Enter as "\n") as key-downs in one task, all to the element
 * that has the focus now: on a busy PC keys can reach a box the focus is
 * already leaving, before the page has drawn anything in between.
 */
export async function keysInOneTask(s: Session, keys: string): Promise<void> {
  await s.page.evaluate((text) => {
    const target = document.activeElement ?? document.body;
    for (const ch of text) {
      const key = ch === '\n' ? 'Enter' : ch;
      target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, composed: true }));
    }
  }, keys);
}

export async function chooseAccount(s: Session, name: string): Promise<void> {
  await s.page.getByRole('button', { name: /Show Account List/ }).click();
  await s.page.locator('.account-entry', { hasText: name }).click();
}

/** Logs in with the PIN and waits for the guard to settle on a guarded page. */
export async function login(s: Session, pin: string, account?: string): Promise<void> {
  if (account) await chooseAccount(s, account);
  await typePin(s, pin);
  await s.page.locator('.app-layout').waitFor();
}

export const path = (s: Session) => new URL(s.page.url()).pathname;
