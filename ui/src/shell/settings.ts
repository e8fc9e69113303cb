// The settings table's one door: every screen reads and writes its settings
// here, so the statements (and what the network guard must let through) are
// written once.

import type { TransactionStep } from './dbService';

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

export interface SettingsReader {
  select<T = Record<string, unknown>>(query: string, values?: unknown[]): Promise<T[]>;
}

export interface SettingsWriter {
  execute(query: string, values?: unknown[]): Promise<unknown>;
}

export interface SettingsTransactor {
  executeTransaction(steps: readonly TransactionStep[]): Promise<unknown>;
}

export const SETTINGS_UPSERT = 'INSERT OR REPLACE INTO settings ([key], value) VALUES (?, ?)';
// Keys are the program's own names; they are written into the statement, so
// anything else is refused rather than sent.
const SETTING_KEY = /^\w+$/;

function quotedKeys(keys: readonly string[]): string[] {
  return keys.map((key) => {
    if (!SETTING_KEY.test(key)) throw new Error(`Not a settings key: ${key}`);
    return `'${key}'`;
  });
}

/** Settings rows ({key, value}) as a map of texts. */
export function settingsMap(rows: readonly { key?: unknown; value?: unknown }[]): Map<string, string> {
  return new Map(rows.map((row) => [text(row.key), text(row.value)]));
}

/** The statement that reads every setting, or only the keys named. */
export function settingsQuery(keys?: readonly string[]): string {
  if (keys === undefined) return 'SELECT * FROM settings';
  const quoted = quotedKeys(keys);
  if (quoted.length === 1) return `SELECT * FROM settings WHERE [key] = ${quoted[0]}`;
  return `SELECT [key] as key, value FROM settings WHERE [key] IN (${quoted.join(', ')})`;
}

/** The settings as key → text: all of them, or only the keys named. */
export async function readSettings(db: SettingsReader, keys?: readonly string[]): Promise<Map<string, string>> {
  return settingsMap(await db.select<{ key?: unknown; value?: unknown }>(settingsQuery(keys)));
}

/** One setting's text; undefined when it is not stored. */
export async function readSetting(db: SettingsReader, key: string): Promise<string | undefined> {
  return (await readSettings(db, [key])).get(key);
}

/** Stores the entries one write at a time, in order; a failed write stops there and rejects. */
export async function writeSettings(db: SettingsWriter, entries: Iterable<readonly [string, string]>): Promise<void> {
  for (const [key, value] of entries) await db.execute(SETTINGS_UPSERT, [key, value]);
}

/** Removes the settings of the keys named. */
export async function deleteSettings(db: SettingsWriter, keys: readonly string[]): Promise<void> {
  const quoted = quotedKeys(keys);
  await db.execute(quoted.length === 1 ? `DELETE FROM settings WHERE [key] = ${quoted[0]}` : `DELETE FROM settings WHERE [key] IN (${quoted.join(', ')})`);
}

/** One upsert step per entry, in the order given. */
export function settingsWriteSteps(entries: Iterable<readonly [string, string]>): TransactionStep[] {
  return Array.from(entries, ([key, value]) => ({ query: SETTINGS_UPSERT, values: [key, value] }));
}

/** Stores the entries in one transaction: all of them or, on a failure, none. */
export async function writeSettingsTogether(db: SettingsTransactor, entries: Iterable<readonly [string, string]>): Promise<void> {
  await db.executeTransaction(settingsWriteSteps(entries));
}

/** Removes every setting whose key begins with the prefix (a word: no pattern characters of its own). */
export async function deleteSettingsWithPrefix(db: SettingsWriter, prefix: string): Promise<void> {
  if (!SETTING_KEY.test(prefix)) throw new Error(`Not a settings key prefix: ${prefix}`);
  await db.execute('DELETE FROM settings WHERE [key] LIKE ?', [`${prefix}%`]);
}
