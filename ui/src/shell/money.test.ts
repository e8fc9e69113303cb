import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { openMemoryDb, type MemoryDb } from './testing/memoryDb';
import { formatCurrency, formatSignedCurrency, moneySign, roundTo, safeFixed, safeNumber, safePercent, toPaise } from './money';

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

/** The text-only rounding the quick path must agree with, to the last bit. */
function textRoundTo(value: unknown, digits: unknown = 2): number {
  const n = safeNumber(value);
  if (n === 0 || !Number.isFinite(n)) return 0;
  const d = Math.min(10, Math.max(0, Math.trunc(safeNumber(digits))));
  const shift = (m: number, by: number) => {
    const [mantissa, exponent] = String(m).split('e');
    return Number(`${mantissa}e${Number(exponent ?? 0) + by}`);
  };
  const sign = n < 0 ? -1 : 1;
  const magnitude = Math.abs(n);
  const shifted = shift(magnitude, d);
  if (!Number.isFinite(shifted)) {
    const fallback = (Math.round(magnitude * 10 ** d) / 10 ** d) * sign;
    return fallback === 0 ? 0 : fallback;
  }
  const whole = Math.round(shifted);
  if (whole === 0) return 0;
  const result = shift(whole, -d) * sign;
  return result === 0 ? 0 : result;
}

/** A small seeded generator, so a failure names a case that comes back. */
function generator(seed: number) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

describe('roundTo agrees with rounding through decimal text', () => {
  const awkward: unknown[] = [
    1.005, 2.675, 1.045, 8.345, 0.125, 0.375, 1.255, 10.235, 1234.565, 4.35, 0.5, 1.5, 2.5, -0.5, -1.005, -2.675,
    0.1 + 0.2, 0.7 + 0.1, 1.1 * 3, 236 * 0.18, 99.995, 9.995, 0.045, 0.0005, 0.00049999999999999, 5e-11, 4.9999999999e-11,
    1e21, -1e21, 1e15 + 0.5, 2 ** 52 + 0.5, 2 ** 53, 2 ** 53 + 2, 4503599627370495.5, 123456789012.345, 9007199254740.993,
    1.7976931348623157e308, -1.7976931348623157e308, Number.MIN_VALUE, -Number.MIN_VALUE, 2.2250738585072014e-308,
    NaN, Infinity, -Infinity, 0, -0, '1.005', ' 2.675 ', '1e3', '0x10', 'abc', '', null, undefined, true, [], [2.675], {},
  ];
  it('on the awkward values at every digit count', () => {
    for (const value of awkward) {
      for (const digits of [0, 1, 2, 3, 4, 6, 10, -1, 11, 2.7, '2', null, undefined, NaN]) {
        const expected = textRoundTo(value, digits);
        const got = digits === undefined ? roundTo(value) : roundTo(value, digits);
        expect(Object.is(got, expected), `roundTo(${String(value)}, ${String(digits)}) = ${got}, expected ${expected}`).toBe(true);
      }
    }
  });

  it('on many random amounts, halves and their neighbours', () => {
    const random = generator(20240601);
    const bits = new DataView(new ArrayBuffer(8));
    const mismatches: string[] = [];
    const check = (value: number, digits: number) => {
      const expected = textRoundTo(value, digits);
      const got = roundTo(value, digits);
      if (!Object.is(got, expected)) mismatches.push(`roundTo(${value}, ${digits}) = ${got}, expected ${expected}`);
    };
    for (let i = 0; i < 200_000; i++) {
      const digits = Math.floor(random() * 11);
      const places = Math.floor(random() * 8);
      const magnitude = 10 ** Math.floor(random() * 16 - 4);
      const amount = (Math.round(random() * 1e7) / 10 ** places) * magnitude * (random() < 0.3 ? -1 : 1);
      check(amount, digits);
      // A half at the rounding place and the doubles on either side of it.
      const half = (Math.floor(random() * 1e9) + 0.5) / 10 ** digits;
      check(half, digits);
      check(half * (1 + Number.EPSILON), digits);
      check(half * (1 - Number.EPSILON), digits);
      // Sums and products as the reports make them.
      check(amount + random() * 1000, digits);
      check(amount * 0.18, 2);
      // Past the point where whole numbers stop being written digit for digit.
      check(Math.round(2 ** (50 + random() * 20)) / 10 ** digits, digits);
      // Any double at all.
      bits.setUint32(0, Math.floor(random() * 2 ** 32));
      bits.setUint32(4, Math.floor(random() * 2 ** 32));
      check(bits.getFloat64(0), digits);
    }
    expect(mismatches.slice(0, 10)).toEqual([]);
    // About 1.6 million values: a few seconds alone, many times that on a
    // machine whose every core is busy.
  }, 180_000);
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

  it.each([
    [1.005, '1.01', 1], // the binary 1.00499… reads 1.01 on screen, so in files too
    [652172.4500000001, '652172.45', 1],
    [1.82e-12, '0.00', 0],
    [-1.82e-12, '0.00', 0], // never -0.00
    [-0.004, '0.00', 0],
    [-0.005, '-0.01', -1],
    [-12.5, '-12.50', -1],
    ['abc', '0.00', 0],
  ])('%s is written %s in a file and has the money sign %i', (value, written, sign) => {
    expect(safeFixed(value)).toBe(written);
    expect(moneySign(value)).toBe(sign);
  });
});

describe('money text', () => {
  it.each([
    [1234567.5, '₹12,34,567.50'],
    [7090, '₹7,090.00'],
    [28350.5, '₹28,350.50'],
    [0, '₹0.00'],
    [null, '₹0.00'],
  ])('formatCurrency(%s) reads %s', (value, text) => {
    expect(formatCurrency(value)).toBe(text);
  });

  it.each([
    [-500, false, '-₹500.00'],
    [-0.04, true, '-₹0.04'],
    [0.5, true, '+₹0.50'],
    [0.5, false, '₹0.50'],
    [0, true, '₹0.00'],
    [-0.001, false, '₹0.00'], // a residue reads as nothing, never -₹0.00
    [1250.5, false, '₹1,250.50'],
  ])('formatSignedCurrency(%s, plus %s) reads %s', (value, plus, text) => {
    expect(formatSignedCurrency(value, { plus })).toBe(text);
  });
});

describe('toPaise: money compared in whole paise, as the guards\' ROUND(x * 100) compares it', () => {
  // Values that do not round-trip through two decimals, and the edges of rounding.
  const TABLE: [unknown, number][] = [
    [33.333, 3333], // a stored paid amount after a JSON restore or an older counter's write
    [0.1 + 0.2, 30],
    [1e-12, 0], // float residue of relative updates
    [-1e-12, 0], // never -0
    [-0.004, 0],
    [0.005, 1],
    [-0.005, -1],
    [1.005, 100], // the binary 1.00499…: the engine rounds the product, and so does the page
    [2.675, 268], // the binary 2.67499…, whose product is 267.5
    [1234567.89, 123456789],
    [-250.5, -25050],
    ['33.333', 3333],
    [null, 0],
    ['abc', 0],
    [Infinity, 0],
  ];

  it.each(TABLE)('%s is %i paise', (value, paise) => {
    expect(toPaise(value)).toBe(paise);
  });

  it('agrees with the database engine on every value of the table', async () => {
    const numbers = TABLE.map(([value]) => value).filter((v): v is number => typeof v === 'number' && Number.isFinite(v));
    const read = await db.select(`SELECT ${numbers.map((_, i) => `ROUND(? * 100) AS p${i}`).join(', ')}`, numbers);
    expect(Object.values(read[0])).toEqual(numbers.map(toPaise));
  });

  it('gives the sign a badge shows', () => {
    expect([33.333, 1e-12, -0.004, -0.005].map(moneySign)).toEqual([1, 0, 0, -1]);
  });

  let db: MemoryDb;
  beforeAll(async () => {
    db = await openMemoryDb();
  });
  afterAll(() => db.close());
});
