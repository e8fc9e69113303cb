import { describe, expect, it } from 'vitest';
import { formatCountdown, lockoutMsForCount, missMessage, parseAttemptCount, remainingLockoutMs } from './lockout';

describe('lockoutMsForCount', () => {
  it.each([
    [0, 0],
    [1, 0],
    [2, 0],
    [3, 120_000],
    [4, 120_000],
    [5, 300_000],
    [9, 300_000],
    [10, 900_000],
    [11, 900_000],
    [250, 900_000],
  ])('after %i wrong PINs the pad locks for %i ms', (count, ms) => {
    expect(lockoutMsForCount(count)).toBe(ms);
  });
});

describe('stored counters', () => {
  it.each([
    [undefined, 0],
    [null, 0],
    ['', 0],
    ['3', 3],
    [' 12 ', 12],
    ['-2', 0],
    ['2.5', 0],
    ['3 tries', 0],
    [7, 7],
  ])('the miss count %j reads as %i', (stored, count) => {
    expect(parseAttemptCount(stored)).toBe(count);
  });

  it.each([
    ['1700000120000', 1_700_000_000_000, 120_000],
    ['1700000000000', 1_700_000_000_000, 0],
    ['1699999999000', 1_700_000_000_000, 0],
    ['soon', 1_700_000_000_000, 0],
    [null, 1_700_000_000_000, 0],
  ])('a lock ending at %j leaves %i ms at %i', (stored, now, left) => {
    expect(remainingLockoutMs(stored, now)).toBe(left);
  });
});

describe('texts', () => {
  it.each([
    [120, '2:00'],
    [125, '2:05'],
    [59, '0:59'],
    [900, '15:00'],
    [0, '0:00'],
  ])('%i seconds read %s', (seconds, text) => {
    expect(formatCountdown(seconds)).toBe(text);
  });

  it('counts the attempts left, singular for one', () => {
    expect(missMessage(1)).toBe('Invalid PIN. 2 attempts remaining.');
    expect(missMessage(2)).toBe('Invalid PIN. 1 attempt remaining.');
  });
});
