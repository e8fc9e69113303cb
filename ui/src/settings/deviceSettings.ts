// The counter's scanner, sound and keyboard settings: the forms from the
// settings rows, the rows a save writes, which shortcut keys collide, and the
// reader of the scan test, which tells a scanner's fast burst of keys from
// typing with the section's (unsaved) length and delay.
import { DEFAULT_SHORTCUTS, readShortcuts, SHORTCUTS, type ShortcutAction, type ShortcutKeys } from '../billing';
import { flagText, onUnlessFalse, storedInteger, type SettingPair } from './settingsRows';

// ---- Scanner and sound -------------------------------------------------------------

export interface ScannerForm {
  scannerBeepEnabled: boolean;
  scannerErrorBeepEnabled: boolean;
  scannerMinLength: number;
  scannerMaxDelay: number;
  /** Master volume in percent, 0 to 100. */
  scannerVolume: number;
  enforceStockOnPOS: boolean;
}

export const SCANNER_DEFAULTS = { minLength: 3, maxDelay: 80 } as const;

/**
 * The form from the settings; `storedVolume` is the stored percentage when
 * there is one, which then replaces the tone module's volume. Without one the
 * slider shows the tone module's volume.
 */
export function scannerForm(settings: ReadonlyMap<string, string>, toneVolume: number): { form: ScannerForm; storedVolume: number | null } {
  const parsed = Number.parseInt(settings.get('scannerVolume') ?? '', 10);
  const storedVolume = Number.isNaN(parsed) ? null : Math.min(100, Math.max(0, parsed));
  return {
    storedVolume,
    form: {
      scannerBeepEnabled: onUnlessFalse(settings, 'scannerBeepEnabled'),
      scannerErrorBeepEnabled: onUnlessFalse(settings, 'scannerErrorBeepEnabled'),
      scannerMinLength: storedInteger(settings.get('scannerMinLength'), SCANNER_DEFAULTS.minLength),
      scannerMaxDelay: storedInteger(settings.get('scannerMaxDelay'), SCANNER_DEFAULTS.maxDelay),
      scannerVolume: storedVolume ?? Math.round(toneVolume * 100),
      enforceStockOnPOS: onUnlessFalse(settings, 'enforceStockOnPOS'),
    },
  };
}

/** The six keys in the order they are saved. */
export function scannerRows(form: ScannerForm): SettingPair[] {
  return [
    ['scannerBeepEnabled', flagText(form.scannerBeepEnabled)],
    ['scannerErrorBeepEnabled', flagText(form.scannerErrorBeepEnabled)],
    ['scannerMinLength', String(form.scannerMinLength)],
    ['scannerMaxDelay', String(form.scannerMaxDelay)],
    ['scannerVolume', String(form.scannerVolume)],
    ['enforceStockOnPOS', flagText(form.enforceStockOnPOS)],
  ];
}

// ---- Shortcuts -------------------------------------------------------------------------

export const FUNCTION_KEYS: readonly string[] = Array.from({ length: 12 }, (_, i) => `F${i + 1}`);

const SHORTCUT_TEXTS: Readonly<Record<ShortcutAction, { label: string; hint: string }>> = {
  saveAndPrint: { label: 'Save & Print Bill', hint: 'Also supports Ctrl+P' },
  saveOnly: { label: 'Save Invoice Only', hint: 'Also supports Ctrl+S' },
  newBill: { label: 'New Bill / Clear', hint: 'Clears POS items' },
  focusCustomer: { label: 'Select Customer', hint: 'Focus customer search' },
  focusSearch: { label: 'Focus Product Search', hint: 'Also supports Ctrl+F' },
  focusDiscount: { label: 'Focus Discount Field', hint: 'Quick bill discount' },
  togglePayment: { label: 'Switch Payment Mode', hint: 'Also supports Alt+1-4' },
  holdBill: { label: 'Hold / Park Bill', hint: 'Serve next customer' },
  recallBill: { label: 'Recall Parked Bill', hint: 'Restore parked cart' },
};

/** The cards of the shortcut grid, in the counter's order. */
export const SHORTCUT_FIELDS = SHORTCUTS.map(({ action }) => ({ action, ...SHORTCUT_TEXTS[action] }));

/** The form from the settings, as the counter reads them: an absent, empty or unusable key is its default. */
export const shortcutForm = (settings: ReadonlyMap<string, string>): ShortcutKeys => readShortcuts(settings);

export const SHORTCUT_DEFAULTS = DEFAULT_SHORTCUTS;

/** The nine keys in the counter's order. */
export function shortcutRows(keys: ShortcutKeys): SettingPair[] {
  return SHORTCUTS.map(({ action }) => [`shortcut_${action}`, keys[action]]);
}

// ---- Scan test reader ------------------------------------------------------------------

export interface ScanKey {
  key: string;
  preventDefault(): void;
  stopPropagation(): void;
}

export interface ScanReader {
  keydown(event: ScanKey): void;
  dispose(): void;
}

const CLEAR_AFTER_EXTRA_MS = 120;

/**
 * Reads scanner bursts: characters typed within `maxDelay` of each other
 * and ended by Enter. A burst of at least `minLength` characters is a scan:
 * its Enter stops there and the code is handed over. A shorter one lets
 * Enter pass on; a pause longer than the delay starts afresh, and one longer
 * than the delay plus 120 ms with no key empties the buffer.
 */
export function createScanReader(
  options: { minLength: number; maxDelay: number },
  onScan: (code: string) => void,
  now: () => number = () => performance.now(),
): ScanReader {
  let buffer = '';
  let last = 0;
  let clearTimer: ReturnType<typeof setTimeout> | undefined;

  return {
    keydown(event) {
      const t = now();
      if (t - last > options.maxDelay && buffer !== '') buffer = '';
      last = t;
      clearTimeout(clearTimer);
      if (event.key === 'Enter') {
        const code = buffer.trim();
        buffer = '';
        if (code.length >= options.minLength) {
          event.preventDefault();
          event.stopPropagation();
          onScan(code);
        }
        return;
      }
      if (event.key.length === 1) {
        buffer += event.key;
        clearTimer = setTimeout(() => {
          buffer = '';
        }, options.maxDelay + CLEAR_AFTER_EXTRA_MS);
      }
    },
    dispose() {
      clearTimeout(clearTimer);
      buffer = '';
    },
  };
}

export interface ScannedProduct {
  name: string;
  price: number;
  stock: number;
}

export interface ScanRead {
  code: string;
  time: string;
  length: number;
  product: ScannedProduct | null;
}

export const SCAN_HISTORY_SIZE = 5;

/** The product a look-up row names; price and stock 0 when unusable. */
export function scannedProduct(row: Record<string, unknown> | undefined): ScannedProduct | null {
  if (!row) return null;
  const num = (v: unknown) => (Number.isFinite(Number(v)) && v !== null && v !== '' ? Number(v) : 0);
  return { name: String(row.name ?? ''), price: num(row.selling_price), stock: num(row.stock) };
}

/** The history with a new read at its head, at most five kept. */
export function addScanRead(history: readonly ScanRead[], read: ScanRead): ScanRead[] {
  return [read, ...history].slice(0, SCAN_HISTORY_SIZE);
}

export const scanTime = (at: Date): string => at.toLocaleTimeString('en-IN', { hour: '2-digit', minute: '2-digit', second: '2-digit' });
