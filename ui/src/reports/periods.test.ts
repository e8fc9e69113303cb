import { describe, expect, it } from 'vitest';
import { areFiltersActive, getRecordDateYmd, getReportPeriodLabel, getReportPeriodRange, type FilterState } from './periods';

// Local (Asia/Kolkata) noon on the given date, so the zone never tips the day.
const at = (ymd: string, time = '12:00:00') => new Date(`${ymd}T${time}`);
const noCustom = { from: '', to: '' };

describe('getReportPeriodRange', () => {
  it.each([
    ['TODAY', '2025-03-12', '2025-03-12', '2025-03-12'],
    ['YESTERDAY', '2025-03-01', '2025-02-28', '2025-02-28'],
    ['WEEK', '2025-03-09', '2025-03-09', '2025-03-09'], // a Sunday: that day only
    ['WEEK', '2025-03-15', '2025-03-09', '2025-03-15'], // a Saturday: seven days
    ['MONTH', '2025-03-12', '2025-03-01', '2025-03-12'],
    ['LAST_MONTH', '2025-01-15', '2024-12-01', '2024-12-31'],
    ['LAST_MONTH', '2024-03-10', '2024-02-01', '2024-02-29'],
    ['LAST_MONTH', '2025-03-10', '2025-02-01', '2025-02-28'],
    ['FY', '2025-03-31', '2024-04-01', '2025-03-31'],
    ['FY', '2025-04-01', '2025-04-01', '2025-04-01'],
    ['ALL', '2025-03-12', '2000-01-01', '2025-03-12'],
    ['SOMETHING', '2025-03-12', '2000-01-01', '2025-03-12'],
  ])('%s on %s runs %s to %s', (period, today, startYmd, endYmd) => {
    expect(getReportPeriodRange(period, noCustom, at(today))).toEqual({ startYmd, endYmd });
  });

  it('takes today in the local zone, not UTC', () => {
    // 00:30 IST on 1 April is still 31 March in UTC.
    expect(getReportPeriodRange('TODAY', noCustom, at('2025-04-01', '00:30:00')).startYmd).toBe('2025-04-01');
  });

  it.each([
    [{ from: '2025-03-31', to: '2025-03-01' }, '2025-03-01', '2025-03-31'],
    [{ from: ' 2025-03-05 ', to: '2025-03-20' }, '2025-03-05', '2025-03-20'],
    [{ from: '', to: '' }, '2000-01-01', '2025-03-12'],
    [{ from: '2025-03-05', to: '  ' }, '2025-03-05', '2025-03-12'],
  ])('CUSTOM %o runs %s to %s', (custom, startYmd, endYmd) => {
    expect(getReportPeriodRange('CUSTOM', custom, at('2025-03-12'))).toEqual({ startYmd, endYmd });
  });
});

describe('getReportPeriodLabel', () => {
  const range = { startYmd: '2025-03-01', endYmd: '2025-03-12' };
  it.each([
    ['TODAY', 'Today (01 Mar 2025)'],
    ['YESTERDAY', 'Yesterday (01 Mar 2025)'],
    ['WEEK', 'This Week (01 Mar 2025 to 12 Mar 2025)'],
    ['MONTH', 'This Month (01 Mar 2025 to 12 Mar 2025)'],
    ['LAST_MONTH', 'Last Month (01 Mar 2025 to 12 Mar 2025)'],
    ['FY', 'Financial Year (01 Mar 2025 to 12 Mar 2025)'],
    ['CUSTOM', '01 Mar 2025 to 12 Mar 2025'],
    ['ALL', 'All Time (Till Date: 12 Mar 2025)'],
  ])('%s reads %s', (period, label) => {
    expect(getReportPeriodLabel(period, range)).toBe(label);
  });
});

describe('getRecordDateYmd', () => {
  it.each([
    ['2025-03-31T20:00:00.000Z', '2025-04-01'],
    ['2025-03-31T18:29:59.000Z', '2025-03-31'],
    [' 2025-03-31 ', '2025-03-31'],
    ['2025-03-31 23:10:00', '2025-03-31'], // stored local time
    ['', ''],
    [null, ''],
    [undefined, ''],
    ['31/03/2025 garbage', '31/03/2025'],
  ])('%s is %s', (value, ymd) => {
    expect(getRecordDateYmd(value)).toBe(ymd);
  });
});

describe('areFiltersActive', () => {
  const rest: FilterState = { period: 'MONTH', search: '', statusFilter: 'ALL', taxTypeFilter: 'ALL', stockFilter: 'ALL', balanceFilter: 'ALL' };
  it.each([
    [{}, false],
    [{ period: 'ALL' }, false],
    [{ search: '   ' }, false],
    [{ period: 'CUSTOM' }, true],
    [{ period: 'TODAY' }, true],
    [{ search: 'inv' }, true],
    [{ statusFilter: 'Paid' }, true],
    [{ taxTypeFilter: 'B2B' }, true],
    [{ stockFilter: 'LOW' }, true],
    [{ balanceFilter: 'DEBTORS' }, true],
  ])('%o → %s', (change, active) => {
    expect(areFiltersActive({ ...rest, ...change })).toBe(active);
  });
});
