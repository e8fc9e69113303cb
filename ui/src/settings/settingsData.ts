// What the Settings page reads and writes: the settings rows (through the
// shell's settings door), the product a scan test names, and the factory
// reset's statements (in factoryResetData.ts).
import { dbService, type Row } from '../shell/dbService';
import { deleteSettingsWithPrefix, readSetting, readSettings, writeSettingsTogether } from '../shell/settings';
import { scannedProduct, type ScannedProduct } from './deviceSettings';
import type { SettingPair } from './settingsRows';

const SCAN_LOOKUP = 'SELECT name, selling_price, stock FROM products WHERE barcode = ? OR sku = ? LIMIT 1';

/** Every stored setting; each section takes its own keys from it. */
export function loadPageSettings(): Promise<Map<string, string>> {
  return readSettings(dbService);
}

/** When the last automatic backup was made; empty when never. */
export async function loadLastBackup(): Promise<string> {
  return (await readSetting(dbService, 'lastAutoBackup')) ?? '';
}

/** Saves one section's keys in one transaction. */
export function saveSection(pairs: readonly SettingPair[]): Promise<void> {
  return writeSettingsTogether(dbService, pairs);
}

/** Forgets every stored shortcut, so each action has its default key again. */
export function removeStoredShortcuts(): Promise<void> {
  return deleteSettingsWithPrefix(dbService, 'shortcut_');
}

/** The product whose barcode or SKU is the code; null when none. */
export async function findScannedProduct(code: string): Promise<ScannedProduct | null> {
  return scannedProduct((await dbService.select<Row>(SCAN_LOOKUP, [code, code]))[0]);
}
