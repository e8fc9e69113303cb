// Dates as the screens show them (en-IN) and as date inputs take them.

const DEFAULT_DATE_OPTIONS: Intl.DateTimeFormatOptions = { day: '2-digit', month: 'short', year: 'numeric' };
// Building a formatter for every date is what made long lists and charts
// slow (a third of a millisecond each in Chromium), so one serves for a
// second at a time: long enough for a whole list, short enough that a change
// of the computer's time zone shows at once.
const FORMAT_LIFETIME_MS = 1000;
const formats = new Map<string, { format: Intl.DateTimeFormat; madeAt: number }>();
const DATE_FIELDS = ['weekday', 'year', 'month', 'day'] as const;

/**
 * The en-IN formatter of `options`, kept for a second. Given a day, month,
 * year or weekday (and no date or time style), it writes exactly what
 * toLocaleDateString and toLocaleTimeString write with the same options;
 * without one, toLocaleDateString would add the date.
 */
export function dateFormat(options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const key = JSON.stringify(options);
  const now = Date.now();
  const kept = formats.get(key);
  if (kept && now - kept.madeAt <= FORMAT_LIFETIME_MS && now >= kept.madeAt) return kept.format;
  const format = new Intl.DateTimeFormat('en-IN', options);
  formats.set(key, { format, madeAt: now });
  return format;
}

const keepsDate = (options: Intl.DateTimeFormatOptions): boolean =>
  DATE_FIELDS.some((field) => options[field] !== undefined) && options.dateStyle === undefined && options.timeStyle === undefined;

/** The en-IN date text; "—" for an empty, unreadable or invalid date. */
export function formatDate(value: Date | string | number | null | undefined, options?: Intl.DateTimeFormatOptions): string {
  if (value === null || value === undefined || value === '') return '—';
  try {
    const date = value instanceof Date ? value : new Date(value);
    if (Number.isNaN(date.getTime())) return '—';
    const asked = options ?? DEFAULT_DATE_OPTIONS;
    return keepsDate(asked) ? dateFormat(asked).format(date) : date.toLocaleDateString('en-IN', asked);
  } catch {
    return '—';
  }
}

/**
 * `make` of a text, kept for a second, as the formatter is: a screen reads
 * the same date texts again within moments (a bill's period, then its GST
 * class), and a text is looked up faster than a date is worked out. What is
 * kept is let go all at once, after a second or past `limit` texts.
 */
export function keptByText<T>(make: (text: string) => T, limit = 250_000): (text: string) => T {
  let kept = new Map<string, T>();
  let madeAt = 0;
  return (text) => {
    const now = Date.now();
    if (now - madeAt > FORMAT_LIFETIME_MS || now < madeAt || kept.size >= limit) {
      kept = new Map();
      madeAt = now;
    }
    let value = kept.get(text);
    if (value === undefined) {
      value = make(text);
      kept.set(text, value);
    }
    return value;
  };
}

const pad2 = (n: number): string => String(n).padStart(2, '0');

/** The local calendar date as YYYY-MM-DD; today for a missing or invalid date. */
export function toDateInputValue(date?: Date | null): string {
  const d = date instanceof Date && !Number.isNaN(date.getTime()) ? date : new Date();
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
}

/**
 * `toDateInputValue` of instants (never NaN), for one pass over many
 * records: the local day last worked out is kept with the instants it spans,
 * so the records of one day, which a list holds together, take their day
 * from two comparisons instead of a date's worth of zone arithmetic each. A
 * day is kept only when one zone offset holds all through it, so that every
 * instant it spans has that calendar date.
 */
export function localDayReader(): (instant: number) => string {
  let start = Number.POSITIVE_INFINITY;
  let end = Number.NEGATIVE_INFINITY;
  let day = '';
  return (instant) => {
    if (instant >= start && instant < end) return day;
    const date = new Date(instant);
    day = toDateInputValue(date);
    start = new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
    end = new Date(date.getFullYear(), date.getMonth(), date.getDate() + 1).getTime();
    const oneOffset = new Date(start).getTimezoneOffset() === new Date(end - 1).getTimezoneOffset();
    // Years before 100 are read as 19xx by the constructor: such a day is never kept either.
    if (!oneOffset || !(instant >= start && instant < end)) {
      start = Number.POSITIVE_INFINITY;
      end = Number.NEGATIVE_INFINITY;
    }
    return day;
  };
}

/** The texts a statement bounds the stored dates of a range of days by; null reads every row. */
export interface DateTextBounds {
  /** The first written date read. */
  from: string;
  /** The first written date no longer read. */
  before: string;
}

const YMD_TEXT = /^\d{4}-\d{2}-\d{2}$/;
// Whatever the offset written with a time and the computer's zone (each at
// most a day), a text that begins with a date falls on a local day within two
// days of that date. So reading from two days before the range to two days
// after holds every row of the range, and the page then keeps exactly its
// rows by its own local-day rule.
const BOUND_MARGIN_DAYS = 2;

function shiftYmd(ymd: string, days: number): string {
  const [y, m, d] = ymd.split('-').map(Number);
  const date = new Date(0);
  date.setUTCFullYear(y, m - 1, d + days); // years below 100 stay as written
  return date.toISOString().slice(0, 10);
}

/** The text bounds around the local days from `startYmd` to `endYmd`; null when either is not a date. */
export function dateTextBounds(startYmd: string, endYmd: string): DateTextBounds | null {
  if (!YMD_TEXT.test(startYmd) || !YMD_TEXT.test(endYmd)) return null;
  const bounds = { from: shiftYmd(startYmd, -BOUND_MARGIN_DAYS), before: shiftYmd(endYmd, BOUND_MARGIN_DAYS + 1) };
  // At the ends of the calendar (year 0 or 9999) a bound would not be a date text: read every row.
  return YMD_TEXT.test(bounds.from) && YMD_TEXT.test(bounds.before) ? bounds : null;
}
