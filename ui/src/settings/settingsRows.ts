// How the Settings page reads and writes the settings table: every option is
// a text row; a section is saved as one transaction of upserts, so a failed
// save leaves the stored section as it was.
export type SettingPair = readonly [key: string, value: string];

/** A switch as stored. */
export const flagText = (on: boolean): string => (on ? 'true' : 'false');

/** Switches are on unless stored as "false". */
export const onUnlessFalse = (settings: ReadonlyMap<string, string>, key: string): boolean => settings.get(key) !== 'false';

/** A stored whole number; one that does not parse, or parses to 0, gives the fallback. */
export function storedInteger(value: string | undefined, fallback: number): number {
  const n = Number.parseInt(value ?? '', 10);
  return Number.isFinite(n) && n !== 0 ? n : fallback;
}

/** A number typed into a field: at least `min`; `fallback` when it is not a number. */
export function typedInteger(text: string, min: number, fallback: number): number {
  const n = Number.parseInt(text, 10);
  return Number.isNaN(n) ? fallback : Math.max(min, n);
}

/** The message of a failed save: the error's own text, else the section's fallback. */
export function saveFailureText(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === 'string' && error.trim() !== '') return error;
  return fallback;
}
