// Dates as the screens show them (en-IN) and as date inputs take them.

const DEFAULT_DATE_OPTIONS: Intl.DateTimeFormatOptions = { day: '2-digit', month: 'short', year: 'numeric' };
// Made once: building a formatter for every date is what made long lists and
// charts slow. With day, month and year asked for it writes exactly what
// toLocaleDateString does.
const DEFAULT_DATE_FORMAT = new Intl.DateTimeFormat('en-IN', DEFAULT_DATE_OPTIONS);

/** The en-IN date text; "—" for an empty, unreadable or invalid date. */
export function formatDate(value: Date | string | number | null | undefined, options?: Intl.DateTimeFormatOptions): string {
  if (value === null || value === undefined || value === '') return '—';
  try {
    const date = value instanceof Date ? value : new Date(value);
    if (Number.isNaN(date.getTime())) return '—';
    if (options === undefined) return DEFAULT_DATE_FORMAT.format(date);
    return date.toLocaleDateString('en-IN', options);
  } catch {
    return '—';
  }
}

const pad2 = (n: number): string => String(n).padStart(2, '0');

/** The local calendar date as YYYY-MM-DD; today for a missing or invalid date. */
export function toDateInputValue(date?: Date | null): string {
  const d = date instanceof Date && !Number.isNaN(date.getTime()) ? date : new Date();
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
}
