import { describe, expect, it, vi } from 'vitest';
import { dateTextBounds, formatDate, keptByText, localDayReader, toDateInputValue } from './dates';
import { formatCurrency } from './money';

vi.mock('./host', () => ({ invoke: vi.fn(), isDesktopShell: vi.fn(() => false), saveDialog: vi.fn(), openUrl: vi.fn() }));

describe('formatting', () => {
  it('formats rupees in Indian digit grouping', () => {
    expect(formatCurrency(1234567.5)).toBe('₹12,34,567.50');
    expect(formatCurrency(-1234.5)).toBe('₹-1,234.50');
    expect(formatCurrency('abc')).toBe('₹0.00');
  });

  it.each([[''], ['not a date'], [null], [undefined], [new Date(Number.NaN)]])('formatDate(%s) is a dash', (value) => {
    expect(formatDate(value)).toBe('—');
  });

  it('formats a date with day, short month and year by default', () => {
    const expected = new Intl.DateTimeFormat('en-IN', { day: '2-digit', month: 'short', year: 'numeric' }).format(new Date(2026, 8, 5));
    expect(formatDate(new Date(2026, 8, 5))).toBe(expected);
    expect(formatDate(new Date(2026, 8, 5))).toMatch(/^05\D+Sept?\D+2026$/);
  });

  it('writes exactly what toLocaleDateString writes, for times, bare dates, numbers and far years', () => {
    const values: (string | number | Date)[] = [
      '2025-03-31T20:00:00.000Z', '2025-03-31T18:29:59.999Z', '2025-03-31T18:30:00.000Z', '2024-02-29', '2025-04-01 10:00:00',
      '1999-12-31T23:59:59+05:30', 0, 1_700_000_000_000, -62_198_755_200_000, new Date(9999, 11, 31), new Date(1, 0, 1), new Date(-50, 5, 1),
    ];
    for (const value of values) {
      const expected = new Date(value).toLocaleDateString('en-IN', { day: '2-digit', month: 'short', year: 'numeric' });
      expect(formatDate(value), String(value)).toBe(expected);
    }
    expect(formatDate('2025-03-31T20:00:00.000Z', { month: 'short' })).toBe(new Date('2025-03-31T20:00:00.000Z').toLocaleDateString('en-IN', { month: 'short' }));
  });

  // The screens' own option sets, a time with its date, and a time alone (toLocaleDateString then adds the date).
  it.each<Intl.DateTimeFormatOptions>([
    { day: '2-digit', month: 'short' },
    { weekday: 'short' },
    { month: 'short' },
    { weekday: 'short', day: '2-digit', month: 'short', year: 'numeric' },
    { day: '2-digit', month: 'short', year: 'numeric', hour: '2-digit', minute: '2-digit', hour12: true },
    { day: '2-digit', month: '2-digit', year: 'numeric', hour12: true },
    { hour: '2-digit', minute: '2-digit' },
    { dateStyle: 'medium' },
  ])('with %o writes what toLocaleDateString writes, again and again', (options) => {
    for (const value of ['2025-03-31T20:00:00.000Z', '2024-02-29', 0, new Date(9999, 11, 31), new Date(-50, 5, 1)]) {
      const expected = new Date(value).toLocaleDateString('en-IN', options);
      expect(formatDate(value, options), String(value)).toBe(expected);
      expect(formatDate(value, { ...options }), String(value)).toBe(expected);
    }
  });

  it('follows a change of the time zone within a second', () => {
    const options: Intl.DateTimeFormatOptions = { day: '2-digit', month: 'short', year: 'numeric' };
    const late = '2025-03-31T20:00:00.000Z';
    const zone = process.env.TZ;
    vi.useFakeTimers({ now: new Date('2026-01-01T00:00:00Z') });
    try {
      expect(formatDate(late)).toBe(new Date(late).toLocaleDateString('en-IN', options));
      process.env.TZ = 'America/New_York';
      vi.advanceTimersByTime(1500);
      expect(formatDate(late)).toBe(new Date(late).toLocaleDateString('en-IN', options));
      expect(formatDate(late)).toMatch(/^31/);
    } finally {
      process.env.TZ = zone;
      vi.useRealTimers();
    }
  });

  it('toDateInputValue uses the local calendar date, today when invalid', () => {
    vi.useFakeTimers({ now: new Date('2026-03-31T20:00:00Z') }); // 1 April 01:30 in India
    try {
      expect(toDateInputValue(new Date(2026, 0, 5, 23, 59))).toBe('2026-01-05');
      expect(toDateInputValue()).toBe('2026-04-01');
      expect(toDateInputValue(new Date('garbage'))).toBe('2026-04-01');
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('keptByText', () => {
  it('works a text out once within a second, anew after it (a change of the zone shows) and past its limit', () => {
    vi.useFakeTimers({ now: new Date('2026-01-01T00:00:00Z') });
    let zone = 'IST';
    const made: string[] = [];
    const of = keptByText((text) => {
      made.push(text);
      return `${text} ${zone}`;
    }, 3);
    expect([of('a'), of('b'), of('a')]).toEqual(['a IST', 'b IST', 'a IST']);
    expect(made).toEqual(['a', 'b']);
    zone = 'UTC';
    vi.advanceTimersByTime(1001);
    expect(of('a')).toBe('a UTC');
    of('b');
    of('c');
    of('d'); // past three texts: all let go
    expect(of('a')).toBe('a UTC');
    expect(made).toEqual(['a', 'b', 'a', 'b', 'c', 'd', 'a']);
    vi.useRealTimers();
  });
});

describe('dateTextBounds', () => {
  it.each([
    ['2026-03-01', '2026-03-31', { from: '2026-02-27', before: '2026-04-03' }],
    ['2024-02-28', '2024-02-28', { from: '2024-02-26', before: '2024-03-02' }],
    ['0001-01-05', '0001-01-05', { from: '0001-01-03', before: '0001-01-08' }],
    ['2026-03-01', '9999-12-30', null],
    ['', '2026-03-31', null],
    ['2026-3-1', '2026-03-31', null],
  ])('%s to %s', (start, end, bounds) => {
    expect(dateTextBounds(start, end)).toEqual(bounds);
  });
});

describe('localDayReader', () => {
  // Zones whose offset changes at or across midnight (São Paulo's summer time
  // began and ended at midnight; Apia skipped 30 December 2011), one with a
  // half-hour shift, and India's own: every instant, read in order, in
  // reverse and at random, gets the day toDateInputValue gives it.
  const zones = ['Asia/Kolkata', 'America/Sao_Paulo', 'Pacific/Apia', 'Australia/Lord_Howe', 'Europe/London'];
  const around = ['2018-11-03T12:00:00Z', '2019-02-16T12:00:00Z', '2011-12-29T00:00:00Z', '2026-04-04T12:00:00Z', '2026-10-24T12:00:00Z'];
  const instants = around.flatMap((text) => Array.from({ length: 700 }, (_, i) => Date.parse(text) + i * 7 * 60_000));
  const early = new Date(Date.UTC(2000, 0, 1, 12));
  early.setUTCFullYear(50);
  instants.push(early.getTime(), early.getTime() + 3_600_000, Date.UTC(1950, 0, 1, 12), Date.UTC(1899, 11, 31, 23, 30), 0, -1);
  const shuffled = [...instants].sort((a, b) => ((a * 7919) % 1009) - ((b * 7919) % 1009));

  it.each(zones)('in %s', (zone) => {
    const saved = process.env.TZ;
    process.env.TZ = zone;
    try {
      for (const order of [instants, [...instants].reverse(), shuffled]) {
        const dayOf = localDayReader();
        for (const instant of order) expect(dayOf(instant), `${zone} ${new Date(instant).toISOString()}`).toBe(toDateInputValue(new Date(instant)));
      }
    } finally {
      process.env.TZ = saved;
    }
  });
});
