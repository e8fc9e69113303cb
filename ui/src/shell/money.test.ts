import { describe, expect, it, vi } from 'vitest';
import { roundTo, safeFixed, safeNumber, safePercent } from './money';

vi.mock('./host', () => ({ invoke: vi.fn(), isDesktopShell: vi.fn(() => false), saveDialog: vi.fn(), openUrl: vi.fn() }));

describe('roundTo', () => {
  it.each([
    [1.005, 2, 1.01], // binary 1.00499… must not round down
    [-1.005, 2, -1.01],
    [8.345, 2, 8.35],
    [2.345, 2, 2.35],
    [-2.5, 0, -3], // half away from zero
    [2.5, 0.9, 3], // digits truncated
    [12.5, -3, 13], // digits below 0 count as 0
    [1.23456789012345, 12, 1.2345678901], // digits above 10 count as 10
    [1e21, 2, 1e21], // exponent text
    [1.5e-7, 10, 1.5e-7],
    [0.1 + 0.2, 2, 0.3],
  ])('roundTo(%s, %s) = %s', (value, digits, expected) => {
    expect(roundTo(value, digits)).toBe(expected);
  });

  it.each([[-0.001], [-0.004], [0], [-0]])('never returns -0 (%s)', (value) => {
    expect(Object.is(roundTo(value), 0)).toBe(true);
  });

  it.each([['abc'], [null], [undefined], [''], [Infinity], [NaN]])('unreadable or non-finite %s gives 0', (value) => {
    expect(roundTo(value)).toBe(0);
  });

  it('reads numeric text', () => {
    expect(roundTo('12.345')).toBe(12.35);
  });
});

describe('number readers', () => {
  it.each([
    ['', 0],
    [null, 0],
    [undefined, 0],
    ['abc', 0],
    ['12.5', 12.5],
    [7, 7],
  ])('safeNumber(%s) = %s', (value, expected) => {
    expect(safeNumber(value)).toBe(expected);
  });

  it('safePercent and safeFixed', () => {
    expect(safePercent(5, 0)).toBe(0);
    expect(safePercent(1, 3)).toBe(33.3);
    expect(safePercent('1', '8')).toBe(12.5);
    expect(safeFixed('abc')).toBe('0.00');
    expect(safeFixed(2.5, 0)).toBe('3');
    expect(safeFixed(1234.5, 3)).toBe('1234.500');
  });
});
