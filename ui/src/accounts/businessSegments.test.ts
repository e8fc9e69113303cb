import { describe, expect, it } from 'vitest';
import { BUSINESS_SEGMENTS, formatBusinessType, parseBusinessType, toggleBusinessSegment } from './businessSegments';

describe('business segments', () => {
  it('lists the eight trades in their fixed order', () => {
    expect(BUSINESS_SEGMENTS.map((s) => s.id)).toEqual(['jewelry', 'clothing', 'kirana', 'electronics', 'pharmacy', 'cosmetics', 'footwear', 'general']);
  });

  it.each([
    [' Kirana ,, Pharmacy', ['kirana', 'pharmacy']],
    ['jewelry,legacy_shop,jewelry', ['jewelry', 'legacy_shop', 'jewelry']], // order, unknown ids and repeats kept
    ['   ', ['general']],
    [' , ,', ['general']],
    ['', ['general']],
    [null, ['general']],
    [undefined, ['general']],
  ])('parseBusinessType(%j)', (stored, ids) => {
    expect(parseBusinessType(stored)).toEqual(ids);
  });

  it.each([
    [['jewelry', 'clothing', 'jewelry'], 'jewelry,clothing'],
    [['', 'kirana', ' '], 'kirana'],
    [[], 'general'],
  ])('formatBusinessType(%j) = %j', (ids, stored) => {
    expect(formatBusinessType(ids)).toBe(stored);
  });

  it.each([
    ['general alone stays selected', ['general'], 'general', ['general']],
    ['general joins at the end', ['jewelry'], 'general', ['jewelry', 'general']],
    ['leaving the last trade but general', ['jewelry', 'general'], 'jewelry', ['general']],
    ['a trade replaces general', ['general'], 'pharmacy', ['pharmacy']],
    ['a trade is appended', ['kirana', 'general'], 'footwear', ['kirana', 'footwear']],
    ['the only trade cannot be emptied', ['pharmacy'], 'pharmacy', ['general']],
  ])('tile click: %s', (_, selected, clicked, result) => {
    expect(toggleBusinessSegment(selected, clicked)).toEqual(result);
  });
});
