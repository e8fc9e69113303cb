// The one reading of a failure's text, for every screen and service. Apart
// from host.ts so that tests which replace the bridge keep this rule.

/**
 * The text of a failure for the user: the host rejects with plain texts, other
 * code with errors. An empty message or a blank text gives the fallback.
 */
export function hostErrorText(error: unknown, fallback = ''): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === 'string' && error.trim() !== '') return error;
  return fallback;
}
