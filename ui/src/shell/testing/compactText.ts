// Test support: rows written as the host writes a large read's rows.

/**
 * Rows in the host's compact form: one array of keys, then one array of
 * values per row, with the host's blank line before a comma here and there
 * (where it cuts its text into chunks).
 */
export function compactText(keys: readonly string[], rows: readonly (readonly unknown[])[]): string {
  let text = '[' + JSON.stringify(keys);
  rows.forEach((row, k) => (text += (k % 2 === 1 ? '\n,' : ',') + JSON.stringify(row)));
  return text + ']';
}

/** Row objects in the host's compact form, their keys taken from the first. */
export function compactTextOf(rows: readonly Record<string, unknown>[]): string {
  const keys = rows.length > 0 ? Object.keys(rows[0]) : [];
  return compactText(
    keys,
    rows.map((row) => keys.map((key) => row[key] ?? null)),
  );
}
