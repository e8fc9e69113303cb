// The text of a failed call as screens show it. The host rejects with a plain
// string, a secondary counter with an Error whose message is the text.

/** The failure's own text, else the fallback when it carries none. */
export function failureText(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message.trim() !== '') return error.message;
  if (typeof error === 'string' && error.trim() !== '') return error;
  return fallback;
}
