import { describe, expect, it, vi } from 'vitest';
import { numberToIndianWords } from './indianWords';

vi.mock('./host', () => ({ invoke: vi.fn(), isDesktopShell: vi.fn(() => false), saveDialog: vi.fn(), openUrl: vi.fn() }));

describe('numberToIndianWords', () => {
  it.each([
    [0, 'Zero Only'],
    [20, 'Twenty Only'],
    [101, 'One Hundred One Only'],
    [1020, 'One Thousand Twenty Only'],
    [20020.2, 'Twenty Thousand Twenty and Twenty Paise Only'],
    [2000000, 'Twenty Lakh Only'],
    [200000000, 'Twenty Crore Only'],
    [110, 'One Hundred Ten Only'],
    [1.999, 'Two Only'], // paise round up into the rupees
    [1250.5, 'One Thousand Two Hundred Fifty and Fifty Paise Only'],
    [0.75, 'Zero and Seventy Five Paise Only'],
    [1.005, 'One and One Paise Only'],
    [-45, 'Forty Five Only'],
    [100000, 'One Lakh Only'],
    [10000000, 'One Crore Only'],
    [1000000000, 'One Hundred Crore Only'],
    [1000000000000, 'One Lakh Crore Only'],
    [12345678.9, 'One Crore Twenty Three Lakh Forty Five Thousand Six Hundred Seventy Eight and Ninety Paise Only'],
    [Number.NaN, ''],
    [Infinity, ''],
  ])('%s → %s', (value, words) => {
    expect(numberToIndianWords(value)).toBe(words);
  });
});
