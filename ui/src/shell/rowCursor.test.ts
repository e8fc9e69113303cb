import { describe, expect, it } from 'vitest';
import { compactRows, objectRows, type RowCursor } from './rowCursor';

/** Every row of a cursor, each value read by `value` and the whole row by `values`. */
function readAll(rows: RowCursor): { byValue: unknown[][]; whole: unknown[][] } {
  const byValue: unknown[][] = [];
  const whole: unknown[][] = [];
  while (rows.next()) {
    byValue.push(rows.keys.map((_, k) => rows.value(k)));
    whole.push(rows.values());
  }
  return { byValue, whole };
}

/** Numbers compared as a kept product's fields are (Object.is: -0 is not 0). */
function expectSameNumbers(read: unknown[][], expected: unknown[][]): void {
  const numbers = (rows: unknown[][]) => rows.flat().filter((v) => typeof v === 'number');
  const want = numbers(expected);
  numbers(read).forEach((v, k) => expect(Object.is(v, want[k]), `${String(v)} for ${String(want[k])}`).toBe(true));
}

/** The rows as JSON.parse reads the same text, each as long as the keys. */
function parsed(text: string): { keys: string[]; rows: unknown[][] } {
  const [keys = [], ...rows] = JSON.parse(text) as unknown[][];
  return { keys: keys.map(String), rows: rows.map((row) => Array.from({ length: keys.length }, (_, k) => row[k])) };
}

describe('the compact rows read in place', () => {
  it.each([
    ['no rows', '[["a","b"]]'],
    ['no keys', '[[]]'],
    ['nothing at all', '[]'],
    ['texts with escapes, quotes, backslashes and other scripts', String.raw`[["t"],["a\"b"],["c:\\d\\"],["line\nnext\ttab"],["\u20b9 \u0926\u093e\u0932"],["दाल ₹"],[""],["\\"],["x\\\"y"]]`],
    ['numbers as the host writes them', '[["n"],[0],[-0],[100.0],[0.1],[-12.345],[1e+20],[1.5e-07],[9007199254740993],[123456789012345.6],[0.30000000000000004],[-2.5E3]]'],
    ['null, empty text, blobs, true and nested values', '[["a","b","c"],[null,"",[0,255,7]],[[],true,false],[{"k":"]\\""},["[x]"],null]]'],
    ['blank space between values and rows, and the host\'s chunk marks', '[ ["a" , "b"] ,[1 ,"x"]\n,[2,\t"y" ]\r\n,[3,"z"] ]'],
    ['rows shorter and longer than the keys', '[["a","b"],[1],[],[1,2,3]]'],
  ])('%s: the values JSON.parse reads', (_, text) => {
    const expected = parsed(text);
    const rows = compactRows(text);
    expect(rows.keys).toEqual(expected.keys);
    const { byValue, whole } = readAll(rows);
    expect(byValue).toEqual(expected.rows);
    expect(whole).toEqual(expected.rows);
    expectSameNumbers(byValue, expected.rows);
    expect(rows.next()).toBe(false);
  });

  it('tells a string where it lies: its whole text only, escapes read, numbers and null never', () => {
    const rows = compactRows(String.raw`[["t"],["Parle-G"],["Parle-G Biscuit"],["a\"b"],["a\\"],[12],[null],[""]]`);
    const rowTexts = ['Parle-G', 'Parle-G Biscuit', 'a"b', 'a\\', undefined, undefined, ''];
    const texts = ['Parle-G', 'Parle-G Biscuit', 'a"b', 'a\\', 'a', '12', 'null', ''];
    const answers: boolean[][] = [];
    while (rows.next()) answers.push(texts.map((t) => rows.isText(0, t)));
    expect(answers).toEqual(rowTexts.map((held) => texts.map((t) => t === held)));
  });

  it('reads random rows as JSON.parse does, in every column', () => {
    let seed = 7;
    const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
    const pieces = ['a', 'Z', ' ', '"', '\\', '\n', '\u0001', 'é', '₹', 'द', '😀', ',', ']', '[', '0'];
    const value = (): unknown => {
      const kind = Math.floor(random() * 6);
      if (kind === 0) return null;
      if (kind === 1) return Math.floor(random() * 2 ** 40) - 2 ** 39;
      if (kind === 2) return (random() - 0.5) * 10 ** Math.floor(random() * 30 - 10);
      if (kind === 3) return Math.round(random() * 1e6) / 100;
      if (kind === 4) return Array.from({ length: Math.floor(random() * 3) }, () => Math.floor(random() * 256));
      return Array.from({ length: Math.floor(random() * 6) }, () => pieces[Math.floor(random() * pieces.length)]).join('');
    };
    const keys = ['id', 'name', 'price', 'stock', 'blob', 'note'];
    const table = [keys, ...Array.from({ length: 400 }, () => keys.map(value))];
    // the host's chunk mark before every third row
    const text = '[' + table.map((row, r) => (r === 0 ? '' : r % 3 === 0 ? '\n,' : ',') + JSON.stringify(row)).join('') + ']';
    const rows = compactRows(text);
    const { byValue } = readAll(rows);
    const expected = parsed(text).rows;
    expect(byValue).toEqual(expected);
    expectSameNumbers(byValue, expected);
    const again = compactRows(text);
    for (let r = 0; again.next(); r++) {
      for (let k = 0; k < keys.length; k++) {
        const held = expected[r][k];
        if (typeof held !== 'string') continue;
        expect(again.isText(k, held)).toBe(true);
        expect(again.isText(k, held + 'x')).toBe(false);
        if (held !== '') expect(again.isText(k, held.slice(1))).toBe(false);
      }
    }
  });

  it.each([
    ['an object', '{"a":1}'],
    ['no keys array', '[1,2]'],
    ['a row not an array', '[["a"],1]'],
    ['a missing comma', '[["a"] [1]]'],
    ['an unended string', '[["a"],["abc]]'],
  ])('refuses %s', (_, text) => {
    expect(() => {
      const rows = compactRows(text);
      while (rows.next());
    }).toThrow();
  });
});

describe('row objects as a cursor', () => {
  it('reads each value by its key, in the order of the first row', () => {
    const rows = objectRows([
      { id: 1, name: 'Dal' },
      { name: 'Rice', id: 2 },
    ]);
    expect(rows.keys).toEqual(['id', 'name']);
    const { byValue, whole } = readAll(rows);
    expect(byValue).toEqual([
      [1, 'Dal'],
      [2, 'Rice'],
    ]);
    expect(whole).toEqual(byValue);
    expect(rows.next()).toBe(false);
    expect(objectRows([]).next()).toBe(false);
  });
});
