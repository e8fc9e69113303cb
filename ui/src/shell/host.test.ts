import { describe, expect, it } from 'vitest';
import { rowsFromArrays } from './host';

describe('rows sent as arrays after their keys', () => {
  it.each([
    ['no rows', [['a', 'b']], '[]'],
    ['no columns', [[]], '[]'],
    ['values of every kind, in key order', [['n', 't', 'z', 'b'], [1, 'x', null, [0, 255]], [2.5, '', null, []]],
      '[{"n":1,"t":"x","z":null,"b":[0,255]},{"n":2.5,"t":"","z":null,"b":[]}]'],
    // a key named as the prototype is an own key, as reading the objects' text makes it
    ['a key named __proto__', [['__proto__', 'a'], [7, 1], [{ x: 1 }, 2]], '[{"__proto__":7,"a":1},{"__proto__":{"x":1},"a":2}]'],
  ])('%s: the objects the same text as objects reads as', (_, table, objectsText) => {
    const rows = rowsFromArrays<Record<string, unknown>>(table as unknown[][]);
    expect(rows).toEqual(JSON.parse(objectsText));
    expect(JSON.stringify(rows)).toBe(objectsText);
    for (const row of rows) expect(Object.getPrototypeOf(row)).toBe(Object.prototype);
  });
});
