// Every SQL text of the label studio: the settings and products it reads and
// the user's saved label presets of the print setup. A secondary counter
// sends these same texts to the main counter, so each must pass the network
// SQL guard as written.

import { readSettings, SETTINGS_UPSERT } from '../shell/settings';
import { normalizeLabelProduct, type LabelProduct } from './labelFields';
import { parseSavedPresets, type SavedLabelPreset } from './printSetup';

type Row = Record<string, unknown>;

export interface LabelsDb {
  select<T = Row>(query: string, values?: unknown[]): Promise<T[]>;
  execute(query: string, values?: unknown[]): Promise<unknown>;
}

export const READ_LABEL_PRODUCTS = 'SELECT * FROM products ORDER BY id DESC';
export const READ_SAVED_PRESETS = 'SELECT value FROM settings WHERE [key] = ?';
export const SAVED_PRESETS_KEY = 'labelSavedPresets';

/** Every setting as key → text. */
export const loadStudioSettings = (db: Pick<LabelsDb, 'select'>): Promise<Map<string, string>> => readSettings(db);

/** The catalogue, newest first. */
export const loadLabelProducts = async (db: Pick<LabelsDb, 'select'>): Promise<LabelProduct[]> =>
  (await db.select(READ_LABEL_PRODUCTS)).map(normalizeLabelProduct);

/** The saved presets, or null when none are stored or they cannot be read. */
export async function loadSavedPresets(db: Pick<LabelsDb, 'select'>): Promise<SavedLabelPreset[] | null> {
  const rows = await db.select<{ value?: unknown }>(READ_SAVED_PRESETS, [SAVED_PRESETS_KEY]);
  const value = rows[0]?.value;
  return parseSavedPresets(typeof value === 'string' ? value : undefined);
}

/** Stores the whole list of saved presets. */
export async function storeSavedPresets(db: Pick<LabelsDb, 'execute'>, presets: readonly SavedLabelPreset[]): Promise<void> {
  await db.execute(SETTINGS_UPSERT, [SAVED_PRESETS_KEY, JSON.stringify(presets)]);
}
