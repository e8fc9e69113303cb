// Dates as the screens show them (en-IN) and as date inputs take them.

const DEFAULT_DATE_OPTIONS: Intl.DateTimeFormatOptions = { day: '2-digit', month: 'short', year: 'numeric' };
// Building a formatter for every date is what made long lists and charts
// slow, so one serves for a second at a time: long enough for a whole list,
// short enough that a change of the computer's time zone shows at once. With
// day, month and year asked for it writes exactly what toLocaleDateString does.
const FORMAT_LIFETIME_MS = 1000;
let defaultFormat: { format: Intl.DateTimeFormat; madeAt: number } | null = null;

function defaultDateFormat(): Intl.DateTimeFormat {
  const now = Date.now();
  if (!defaultFormat || now - defaultFormat.madeAt > FORMAT_LIFETIME_MS || now < defaultFormat.madeAt) {
    defaultFormat = { format: new Intl.DateTimeFormat('en-IN', DEFAULT_DATE_OPTIONS), madeAt: now };
  }
  return defaultFormat.format;
}

/** The en-IN date text; "—" for an empty, unreadable or invalid date. */
export function formatDate(value: Date | string | number | null | undefined, options?: Intl.DateTimeFormatOptions): string {
  if (value === null || value === undefined || value === '') return '—';
  try {
    const date = value instanceof Date ? value : new Date(value);
    if (Number.isNaN(date.getTime())) return '—';
    if (options === undefined) return defaultDateFormat().format(date);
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
