// Money as the screens must all compute it: reading numbers, rounding half away
// from zero without binary error, percentages and rupee formatting.

/** The value as a number; null, undefined, "" and anything unreadable give 0. */
export function safeNumber(value: unknown): number {
  if (typeof value === 'number') return Number.isNaN(value) ? 0 : value;
  if (value === null || value === undefined || value === '') return 0;
  try {
    const n = Number(value);
    return Number.isNaN(n) ? 0 : n;
  } catch {
    return 0; // symbols and objects whose conversion throws
  }
}

/** Moves the decimal point of a non-negative number by editing its shortest decimal text. */
function shiftDecimal(magnitude: number, digits: number): number {
  const [mantissa, exponent] = String(magnitude).split('e');
  return Number(`${mantissa}e${Number(exponent ?? 0) + digits}`);
}

/** The exact rounding through decimal text, for values the quick path cannot decide. */
function roundByText(magnitude: number, d: number, sign: number): number {
  const shifted = shiftDecimal(magnitude, d);
  if (!Number.isFinite(shifted)) {
    const scale = 10 ** d;
    const fallback = (Math.round(magnitude * scale) / scale) * sign;
    return fallback === 0 ? 0 : fallback;
  }
  const whole = Math.round(shifted);
  if (whole === 0) return 0;
  const result = shiftDecimal(whole, -d) * sign;
  return result === 0 ? 0 : result;
}

const POWERS_OF_TEN = [1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10];
// The product in binary and the shifted decimal text differ by a few units in
// the last place; a generous multiple of that keeps the quick path's rounding
// on the same side of every half. It also keeps the quick path below 2^45,
// where a whole number's text is its exact digits and dividing it by a power
// of ten gives the same double as moving the point in its text.
const QUICK_MARGIN = 2 ** -46;

/**
 * Rounds half away from zero at `digits` decimals (0..10), as if the point were
 * moved in the number's shortest decimal text, so binary error stays out: 1.005
 * gives 1.01. A value whose scaled product lies clearly away from a half rounds
 * the same either way and skips the text. Unreadable and non-finite values give
 * 0, and -0 never comes back.
 */
export function roundTo(value: unknown, digits: unknown = 2): number {
  const n = safeNumber(value);
  if (n === 0 || !Number.isFinite(n)) return 0;
  const d = digits === 2 ? 2 : Math.min(10, Math.max(0, Math.trunc(safeNumber(digits))));
  const sign = n < 0 ? -1 : 1;
  const magnitude = Math.abs(n);
  const scale = POWERS_OF_TEN[d];
  const scaled = magnitude * scale;
  if (Math.abs(scaled - Math.floor(scaled) - 0.5) > scaled * QUICK_MARGIN) {
    const whole = Math.round(scaled);
    return whole === 0 ? 0 : (whole / scale) * sign;
  }
  return roundByText(magnitude, d, sign);
}

/**
 * An amount in whole paise, rounded as the database's `ROUND(x * 100)`
 * rounds it (the product in binary, half away from zero), so that a check in
 * the page and the same check in a statement's guard always agree. Every
 * comparison that decides something about money compares these: a stored
 * 33.333 is 3333 paise, 0.1 + 0.2 is 30, float residue such as 1e-12 is 0.
 */
export function toPaise(value: unknown): number {
  const n = safeNumber(value);
  if (!Number.isFinite(n)) return 0;
  const product = n * 100;
  const paise = Math.trunc(product + (product < 0 ? -0.5 : 0.5));
  return paise === 0 ? 0 : paise;
}

/**
 * The sign of an amount as it reads in paise: 1, -1, or 0 when it rounds to
 * ₹0.00. Relative updates of a stored balance leave float residue (1.8e-12)
 * that must read as settled, never as payable or due.
 */
export function moneySign(value: unknown): -1 | 0 | 1 {
  return Math.sign(toPaise(value)) as -1 | 0 | 1;
}

/**
 * `safeNumber` of the value written with exactly `digits` decimals, rounded as
 * `roundTo` rounds (and as the screens' money text reads): 1.005 gives 1.01,
 * and a residue such as -1.8e-12 gives 0.00, never -0.00.
 */
export function safeFixed(value: unknown, digits = 2): string {
  const d = Math.min(100, Math.max(0, Math.trunc(safeNumber(digits))));
  const n = safeNumber(value);
  return (d <= 10 && Number.isFinite(n) ? roundTo(n, d) : n).toFixed(d);
}

/** part / whole as a percentage with one decimal; 0 when the whole is 0. */
export function safePercent(part: unknown, whole: unknown): number {
  const w = safeNumber(whole);
  if (w === 0) return 0;
  return roundTo((safeNumber(part) / w) * 100, 1);
}

const INR_DIGITS = new Intl.NumberFormat('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

/** "₹" and the amount in Indian digit grouping with two decimals: ₹12,34,567.50. */
export function formatCurrency(value: unknown): string {
  return `₹${INR_DIGITS.format(safeNumber(value))}`;
}

/** The sign before the rupee: -₹500.00 below zero, else the money text (+₹0.50 with `plus`). */
export function formatSignedCurrency(value: unknown, { plus = false } = {}): string {
  const n = roundTo(value);
  if (n < 0) return `-${formatCurrency(-n)}`;
  return `${plus && n > 0 ? '+' : ''}${formatCurrency(n)}`;
}
