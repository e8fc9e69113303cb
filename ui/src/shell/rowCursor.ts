// Rows read one at a time, each value looked at where it lies. A large read
// that is mostly the same as the one before (the counter's catalogue, read
// again after every bill) can then tell an unchanged row from a changed one
// without making its values: the tree of 20,000 row arrays, their objects and
// their strings was what each reading left for the engine to collect.

/** A read's rows, one at a time. */
export interface RowCursor {
  /** The column names, in the read's order. */
  readonly keys: readonly string[];
  /** Moves to the next row; false once there is none. */
  next(): boolean;
  /**
   * The current row's value in column `k`, as JSON.parse would give it;
   * undefined for a column the row lacks. A string is a new one of its own,
   * never a view into the text of the whole read.
   */
  value(k: number): unknown;
  /** Whether the current row's value in column `k` is the string `text`; makes no string unless the value's text has escapes. */
  isText(k: number, text: string): boolean;
  /** The current row's values in the order of the keys, as a new array. */
  values(): unknown[];
}

/** Row objects as a cursor, their keys taken from the first row. */
export function objectRows(rows: readonly Record<string, unknown>[]): RowCursor {
  const keys = rows.length > 0 ? Object.keys(rows[0]) : [];
  let at = -1;
  const cell = (k: number): unknown => (k >= 0 && k < keys.length ? rows[at][keys[k]] : undefined);
  return {
    keys,
    next: () => ++at < rows.length,
    value: cell,
    isText: (k, text) => cell(k) === text,
    values: () => keys.map((key) => rows[at][key]),
  };
}

// What a value's text is, as far as reading it goes.
const MISSING = 0;
const NULL = 1;
const NUMBER = 2;
/** A string without escapes: its characters are those between the quotes. */
const TEXT = 3;
/** A string with escapes, true, false, an array or an object: JSON.parse reads it. */
const OTHER = 4;

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COMMA = 0x2c;
const OPEN = 0x5b; // [
const CLOSE = 0x5d; // ]
const OPEN_OBJECT = 0x7b; // {
const CLOSE_OBJECT = 0x7d; // }
const MINUS = 0x2d;
const POINT = 0x2e;
const ZERO = 0x30;
const NINE = 0x39;
const LETTER_N = 0x6e;
const isSpace = (c: number) => c === 0x20 || c === 0x0a || c === 0x0d || c === 0x09;
const TENS = Array.from({ length: 16 }, (_, k) => 10 ** k);

/**
 * A cursor over the host's compact form of a read: its text, one array of
 * keys and then one array of values per row (`[["id","name"],[1,"Dal"],…]`,
 * with blank space allowed between them). Numbers are read from their digits,
 * strings are compared where they lie; only a value asked for as a string,
 * or the whole row, is made. Throws on text that is not in this form.
 */
export function compactRows(text: string): RowCursor {
  return new CompactRows(text);
}

class CompactRows implements RowCursor {
  readonly keys: readonly string[];
  private readonly starts: Int32Array;
  private readonly ends: Int32Array;
  private readonly kinds: Uint8Array;
  private rowStart = 0;
  private rowEnd = 0;
  /** Where the text's next backslash is at or after the reading place (its length when none is left). */
  private backslash: number;
  private pos: number;
  private done = false;
  /** What the value last skipped is. */
  private skipped = OTHER;

  constructor(private readonly text: string) {
    this.backslash = this.nextBackslash(0);
    const keysStart = this.skipSpace(this.expect(this.skipSpace(0), OPEN) + 1);
    // no keys at all: no rows either
    const keysEnd = text.charCodeAt(keysStart) === CLOSE ? keysStart : this.skipValue(this.expect(keysStart, OPEN));
    this.keys = keysEnd === keysStart ? [] : (JSON.parse(text.slice(keysStart, keysEnd)) as unknown[]).map(String);
    this.pos = keysEnd;
    const n = this.keys.length;
    this.starts = new Int32Array(n);
    this.ends = new Int32Array(n);
    this.kinds = new Uint8Array(n);
  }

  next(): boolean {
    if (this.done) return false;
    const t = this.text;
    let p = this.skipSpace(this.pos);
    const c = t.charCodeAt(p);
    if (c === CLOSE) {
      this.done = true;
      this.kinds.fill(MISSING);
      return false;
    }
    this.expect(p, COMMA);
    p = this.skipSpace(p + 1);
    this.rowStart = this.expect(p, OPEN);
    p = this.skipSpace(p + 1);
    const n = this.keys.length;
    let k = 0;
    if (t.charCodeAt(p) !== CLOSE) {
      for (;;) {
        const end = this.skipValue(p);
        if (k < n) {
          this.starts[k] = p;
          this.ends[k] = end;
          this.kinds[k] = this.skipped;
          k++;
        }
        p = this.skipSpace(end);
        if (t.charCodeAt(p) === CLOSE) break;
        p = this.skipSpace(this.expect(p, COMMA) + 1);
      }
    }
    this.kinds.fill(MISSING, k);
    this.rowEnd = p + 1;
    this.pos = this.rowEnd;
    return true;
  }

  value(k: number): unknown {
    const kind = k >= 0 && k < this.kinds.length ? this.kinds[k] : MISSING;
    if (kind === MISSING) return undefined;
    if (kind === NULL) return null;
    const t = this.text;
    const start = this.starts[k];
    const end = this.ends[k];
    if (kind === NUMBER) return this.numberAt(start, end);
    // JSON.parse makes the string afresh: a slice may stay a view into the
    // whole text, which a product kept for many bills would keep alive.
    return JSON.parse(t.slice(start, end));
  }

  isText(k: number, text: string): boolean {
    if (k < 0 || k >= this.kinds.length) return false;
    if (this.kinds[k] === OTHER) return this.value(k) === text;
    if (this.kinds[k] !== TEXT) return false;
    const from = this.starts[k] + 1;
    return this.ends[k] - 1 - from === text.length && this.text.startsWith(text, from);
  }

  values(): unknown[] {
    const row = JSON.parse(this.text.slice(this.rowStart, this.rowEnd)) as unknown[];
    row.length = this.keys.length;
    return row;
  }

  // ---- reading the text ----

  private fail(at: number): never {
    throw new Error(`Unexpected text in the rows at ${at}`);
  }

  private expect(at: number, code: number): number {
    if (this.text.charCodeAt(at) !== code) this.fail(at);
    return at;
  }

  private skipSpace(p: number): number {
    while (isSpace(this.text.charCodeAt(p))) p++;
    return p;
  }

  private nextBackslash(from: number): number {
    const at = this.text.indexOf('\\', from);
    return at < 0 ? this.text.length : at;
  }

  /** The end of the string whose opening quote is at `p`. */
  private skipString(p: number): number {
    const t = this.text;
    const close = t.indexOf('"', p + 1);
    if (close < 0) this.fail(p);
    if (this.backslash > close) {
      this.skipped = TEXT;
      return close + 1;
    }
    this.skipped = OTHER;
    let q = p + 1;
    for (;;) {
      const c = t.charCodeAt(q);
      if (c === BACKSLASH) q += 2;
      else if (c === QUOTE) break;
      else if (q >= t.length) this.fail(p);
      else q++;
    }
    this.backslash = this.nextBackslash(q);
    return q + 1;
  }

  /** The end of the value that starts at `p`. */
  private skipValue(p: number): number {
    const t = this.text;
    const c = t.charCodeAt(p);
    if (c === QUOTE) return this.skipString(p);
    if (c === OPEN || c === OPEN_OBJECT) {
      // an array or an object (a blob is an array of its bytes); strings inside are skipped whole
      let depth = 0;
      for (let q = p; q < t.length; ) {
        const d = t.charCodeAt(q);
        if (d === QUOTE) {
          q = this.skipString(q);
          continue;
        }
        if (d === OPEN || d === OPEN_OBJECT) depth++;
        else if ((d === CLOSE || d === CLOSE_OBJECT) && --depth === 0) {
          this.skipped = OTHER;
          return q + 1;
        }
        q++;
      }
      this.fail(p);
    }
    let q = p;
    for (;;) {
      const d = t.charCodeAt(q);
      if (d === COMMA || d === CLOSE || isSpace(d) || q >= t.length) break;
      q++;
    }
    if (q === p) this.fail(p);
    this.skipped = c === LETTER_N && q - p === 4 ? NULL : c === MINUS || (c >= ZERO && c <= NINE) ? NUMBER : OTHER;
    return q;
  }

  /** A number's value; from its digits when they are few enough to give it exactly. */
  private numberAt(start: number, end: number): number {
    const t = this.text;
    let p = start;
    const negative = t.charCodeAt(p) === MINUS;
    if (negative) p++;
    let digits = 0;
    let mantissa = 0;
    let scale = 0;
    let point = false;
    for (; p < end; p++) {
      const d = t.charCodeAt(p);
      if (d === POINT && !point) {
        point = true;
        continue;
      }
      if (d < ZERO || d > NINE) return Number(t.slice(start, end));
      mantissa = mantissa * 10 + (d - ZERO);
      digits++;
      if (point) scale++;
    }
    // Up to 15 digits the whole digits and the power of ten are both exact,
    // and one division of exact numbers rounds as reading the text does.
    if (digits === 0 || digits > 15) return Number(t.slice(start, end));
    const magnitude = scale === 0 ? mantissa : mantissa / TENS[scale];
    return negative ? -magnitude : magnitude;
  }
}
