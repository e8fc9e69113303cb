// What other parts of the page use of billing: the receipt settings and print
// classes (the Settings page's test receipt), the counter's shortcut table and
// its tones (the Settings page's shortcut and sound sections).
export { commandForKey, DEFAULT_SHORTCUTS, readShortcuts, SHORTCUTS, type ShortcutAction, type ShortcutKeys } from './counter/posShortcuts';
export { getAudioVolume, playCashRegister, playErrorBuzz, playScanChime, setAudioVolume } from './counter/tones';
export { DEFAULT_RECEIPT_TERMS, paperForWidth, receiptDateTime, receiptSettingsFromRows, STANDARD_TERMS } from './documents/receipt';
