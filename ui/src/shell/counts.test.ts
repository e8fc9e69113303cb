import { describe, expect, it } from 'vitest';
import { countOf, countText } from './counts';

describe('countOf', () => {
  it.each([
    [1, 'Invoice', undefined, '1 Invoice'],
    [0, 'Invoice', undefined, '0 Invoices'],
    [2, 'bill', undefined, '2 bills'],
    [1, 'Entry', 'Entries', '1 Entry'],
    [3, 'Entry', 'Entries', '3 Entries'],
    [120000, 'Bill', undefined, '1,20,000 Bills'],
    [1.5, 'unit', undefined, '1.5 units'],
  ])('%s %s reads "%s"', (count, one, many, text) => {
    expect(countOf(count, one, many)).toBe(text);
  });

  it('writes a count alone in the same grouping', () => {
    expect(countText(12001)).toBe('12,001');
  });
});
