// Report periods as pairs of local calendar dates (YYYY-MM-DD, inclusive at both
// ends, compared as text), their on-screen labels and the date a stored row falls on.

import { dateTextBounds, formatDate, keptByText, localDayReader, toDateInputValue, type DateTextBounds } from '../shell/dates';

export const REPORT_PERIODS = [
  { code: 'TODAY', label: 'Today' },
  { code: 'YESTERDAY', label: 'Yesterday' },
  { code: 'WEEK', label: 'This Week' },
  { code: 'MONTH', label: 'This Month' },
  { code: 'LAST_MONTH', label: 'Last Month' },
  { code: 'FY', label: 'Financial Year' },
  { code: 'ALL', label: 'All Time' },
  { code: 'CUSTOM', label: 'Custom Range' },
] as const;

export type ReportPeriodCode = (typeof REPORT_PERIODS)[number]['code'];

export interface PeriodRange {
  startYmd: string;
  endYmd: string;
}

export interface CustomRange {
  from: string;
  to: string;
}

const EARLIEST_YMD = '2000-01-01';
const YMD = /^\d{4}-\d{2}-\d{2}$/;

/** The local date `days` after (or before) the given one, as YYYY-MM-DD. */
function shiftDays(date: Date, days: number): string {
  return toDateInputValue(new Date(date.getFullYear(), date.getMonth(), date.getDate() + days));
}

/** The first day of the current month and today: where a custom range starts out. */
export function initialCustomRange(now: Date): CustomRange {
  return { from: toDateInputValue(new Date(now.getFullYear(), now.getMonth(), 1)), to: toDateInputValue(now) };
}

export function getReportPeriodRange(period: string, custom: CustomRange, now: Date): PeriodRange {
  const today = toDateInputValue(now);
  const year = now.getFullYear();
  const month = now.getMonth();
  switch (period) {
    case 'TODAY':
      return { startYmd: today, endYmd: today };
    case 'YESTERDAY': {
      const day = shiftDays(now, -1);
      return { startYmd: day, endYmd: day };
    }
    case 'WEEK':
      return { startYmd: shiftDays(now, -now.getDay()), endYmd: today };
    case 'MONTH':
      return { startYmd: toDateInputValue(new Date(year, month, 1)), endYmd: today };
    case 'LAST_MONTH':
      return {
        startYmd: toDateInputValue(new Date(year, month - 1, 1)),
        endYmd: toDateInputValue(new Date(year, month, 0)),
      };
    case 'FY':
      return { startYmd: `${month >= 3 ? year : year - 1}-04-01`, endYmd: today };
    case 'CUSTOM': {
      const from = (custom.from ?? '').trim() || EARLIEST_YMD;
      const to = (custom.to ?? '').trim() || today;
      return from > to ? { startYmd: to, endYmd: from } : { startYmd: from, endYmd: to };
    }
    default:
      return { startYmd: EARLIEST_YMD, endYmd: today };
  }
}

/** A YYYY-MM-DD text as the screens write dates; read as a local date so no zone can move it. */
function formatYmd(ymd: string): string {
  if (!YMD.test(ymd)) return formatDate(ymd);
  const [y, m, d] = ymd.split('-').map(Number);
  return formatDate(new Date(y, m - 1, d));
}

export function getReportPeriodLabel(period: string, range: PeriodRange): string {
  const first = formatYmd(range.startYmd);
  const last = formatYmd(range.endYmd);
  switch (period) {
    case 'TODAY':
      return `Today (${first})`;
    case 'YESTERDAY':
      return `Yesterday (${first})`;
    case 'WEEK':
      return `This Week (${first} to ${last})`;
    case 'MONTH':
      return `This Month (${first} to ${last})`;
    case 'LAST_MONTH':
      return `Last Month (${first} to ${last})`;
    case 'FY':
      return `Financial Year (${first} to ${last})`;
    case 'CUSTOM':
      return `${first} to ${last}`;
    default:
      return `All Time (Till Date: ${last})`;
  }
}

/**
 * The local calendar date of a stored date or time text: a bare date stays as
 * it is, a time is moved into the local zone (20:00 UTC on 31 March is 1 April
 * in India), and an empty value gives "" which lies outside every period.
 */
export function getRecordDateYmd(value: unknown): string {
  if (value === null || value === undefined) return '';
  return recordDateOfText(String(value));
}

/** The local calendar date of a stored text, the day of an instant as `dayOf` gives it. */
function dayOfText(value: string, dayOf: (instant: number) => string): string {
  const trimmed = value.trim();
  if (trimmed === '') return '';
  if (YMD.test(trimmed)) return trimmed;
  const instant = Date.parse(trimmed); // as new Date(text) reads it
  return Number.isNaN(instant) ? trimmed.slice(0, 10) : dayOf(instant);
}

const recordDateOfText = keptByText((value: string): string => dayOfText(value, (instant) => toDateInputValue(new Date(instant))));

/**
 * `getRecordDateYmd` for one pass over many records, quicker over a list that
 * holds each day's records together. Each text is parsed where it is read, not
 * looked up among the texts kept: a parse costs about what a look-up does.
 */
export function recordDateReader(): (value: unknown) => string {
  const dayOf = localDayReader();
  return (value) => (value === null || value === undefined ? '' : dayOfText(String(value), dayOf));
}

/** Whether a record date lies in the range; "" never does. */
export function isYmdInRange(ymd: string, range: PeriodRange): boolean {
  return ymd !== '' && ymd >= range.startYmd && ymd <= range.endYmd;
}

export interface FilterState {
  period: string;
  search: string;
  statusFilter: string;
  taxTypeFilter: string;
  stockFilter: string;
  balanceFilter: string;
}

/** Anything beyond the screen's resting state: a search, a filter, or a period other than this month or all time. */
export function areFiltersActive(state: FilterState): boolean {
  return (
    state.search.trim() !== '' ||
    [state.statusFilter, state.taxTypeFilter, state.stockFilter, state.balanceFilter].some((f) => f !== 'ALL') ||
    (state.period !== 'MONTH' && state.period !== 'ALL')
  );
}


/** The stored instants a period's local days run between: the first instant of its first day, and of the day after its last. */
export interface PeriodInstants {
  start: string;
  end: string;
}

/** The bounds of a period's reads: the texts around its stored dates, and the instants of its local days when they can be written. */
export interface PeriodBounds extends DateTextBounds {
  instants: PeriodInstants | null;
  /** The period's first and last day. */
  days: PeriodRange;
}

const INSTANT_TEXT = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;

/** The first instant of the local day `days` after `ymd`, as the counter writes instants; null outside years 0 to 9999. */
function firstInstantOf(ymd: string, days: number): string | null {
  const [y, m, d] = ymd.split('-').map(Number);
  const date = new Date(2000, 0, 1);
  date.setFullYear(y, m - 1, d + days); // years below 100 stay as written
  date.setHours(0, 0, 0, 0); // a day that begins later than midnight (a clock moved on) begins there
  const text = Number.isNaN(date.getTime()) ? '' : date.toISOString();
  return INSTANT_TEXT.test(text) ? text : null;
}

/**
 * The instants that bound a period's local days: a record whose time is an
 * instant falls on a day of the period exactly when its instant lies from
 * `start` up to (not including) `end`. Null when either cannot be written.
 */
export function periodInstants(range: PeriodRange): PeriodInstants | null {
  if (!YMD.test(range.startYmd) || !YMD.test(range.endYmd)) return null;
  const [start, end] = [firstInstantOf(range.startYmd, 0), firstInstantOf(range.endYmd, 1)];
  return start && end ? { start, end } : null;
}

/** The bounds of the stored dates around a period (see dateTextBounds) and its instants; all time is not bounded. */
export function periodTextBounds(range: PeriodRange, isAllTime: boolean): PeriodBounds | null {
  const bounds = isAllTime ? null : dateTextBounds(range.startYmd, range.endYmd);
  return bounds ? { ...bounds, instants: periodInstants(range), days: { startYmd: range.startYmd, endYmd: range.endYmd } } : null;
}
