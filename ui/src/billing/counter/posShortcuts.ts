// The counter's keyboard: the nine re-mappable function keys from the
// settings, the fixed Ctrl, Alt and Escape combinations and the quantity keys,
// and which action a key press stands for.

import { PAYMENT_MODES, type PaymentMode } from './saveBill';

export type ShortcutAction =
  | 'saveAndPrint'
  | 'saveOnly'
  | 'newBill'
  | 'focusCustomer'
  | 'focusSearch'
  | 'focusDiscount'
  | 'togglePayment'
  | 'holdBill'
  | 'recallBill';

export interface ShortcutInfo {
  action: ShortcutAction;
  defaultKey: string;
  legend: string;
}

/** In legend order; each is stored under "shortcut_" + its action. */
export const SHORTCUTS: readonly ShortcutInfo[] = [
  { action: 'saveAndPrint', defaultKey: 'F12', legend: 'Print' },
  { action: 'saveOnly', defaultKey: 'F5', legend: 'Save' },
  { action: 'newBill', defaultKey: 'F2', legend: 'New' },
  { action: 'focusCustomer', defaultKey: 'F3', legend: 'Cust' },
  { action: 'focusSearch', defaultKey: 'F4', legend: 'Search' },
  { action: 'focusDiscount', defaultKey: 'F6', legend: 'Disc' },
  { action: 'togglePayment', defaultKey: 'F7', legend: 'PayMode' },
  { action: 'holdBill', defaultKey: 'F8', legend: 'Hold' },
  { action: 'recallBill', defaultKey: 'F9', legend: 'Recall' },
];

export type ShortcutKeys = Readonly<Record<ShortcutAction, string>>;

export const DEFAULT_SHORTCUTS: ShortcutKeys = Object.freeze(
  Object.fromEntries(SHORTCUTS.map((s) => [s.action, s.defaultKey])) as Record<ShortcutAction, string>,
);

const FUNCTION_KEY = /^F([1-9]|1[0-2])$/i;

/**
 * The keys from the settings rows. Only F1 to F12 are taken (the settings
 * screen offers nothing else): a stored letter would fire while the cashier
 * types in a field, since configured keys act there too.
 */
export function readShortcuts(settings: ReadonlyMap<string, string>): ShortcutKeys {
  const keys = { ...DEFAULT_SHORTCUTS } as Record<ShortcutAction, string>;
  for (const { action } of SHORTCUTS) {
    const stored = settings.get(`shortcut_${action}`)?.trim() ?? '';
    if (FUNCTION_KEY.test(stored)) keys[action] = stored.toUpperCase();
  }
  return keys;
}

/** What a key press asks of the terminal. */
export type KeyCommand =
  | { kind: 'shortcut'; action: ShortcutAction }
  | { kind: 'payment'; mode: PaymentMode }
  | { kind: 'escape' }
  | { kind: 'quantity'; change: 'raise' | 'lower' | 'remove' };

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  /** The focus is in an input, text area or select. */
  inField: boolean;
}

const CTRL_KEYS: Readonly<Record<string, ShortcutAction>> = { p: 'saveAndPrint', s: 'saveOnly', f: 'focusSearch', d: 'focusDiscount' };
const ALT_KEYS: Readonly<Record<string, PaymentMode>> = Object.fromEntries(PAYMENT_MODES.map((mode, i) => [String(i + 1), mode]));

/** Alt+digit as a key code: with Alt held some layouts report another character as the key. */
function altDigit(press: KeyPress & { code?: string }): string {
  return press.code && /^Digit[1-4]$/.test(press.code) ? press.code.slice(5) : press.key;
}

/** The command of a key press, or null for a key the terminal leaves alone. */
export function commandForKey(press: KeyPress & { code?: string }, keys: ShortcutKeys): KeyCommand | null {
  const name = press.key.toUpperCase();
  const configured = SHORTCUTS.find(({ action }) => keys[action].toUpperCase() === name);
  if (configured) return { kind: 'shortcut', action: configured.action };
  if (press.ctrlKey || press.metaKey) {
    const action = CTRL_KEYS[press.key.toLowerCase()];
    return action ? { kind: 'shortcut', action } : null;
  }
  if (press.altKey) {
    const mode = ALT_KEYS[altDigit(press)];
    return mode ? { kind: 'payment', mode } : null;
  }
  if (press.key === 'Escape') return { kind: 'escape' };
  if (press.inField) return null;
  if (press.key === '+') return { kind: 'quantity', change: 'raise' };
  if (press.key === '-') return { kind: 'quantity', change: 'lower' };
  if (press.key === 'Delete') return { kind: 'quantity', change: 'remove' };
  return null;
}

/** Cash, UPI, Card, Credit, then Cash again. */
export function nextPaymentMode(mode: PaymentMode): PaymentMode {
  return PAYMENT_MODES[(PAYMENT_MODES.indexOf(mode) + 1) % PAYMENT_MODES.length];
}
