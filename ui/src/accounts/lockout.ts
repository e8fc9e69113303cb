// The wrong-PIN rule shared by this PC's login and the main counter's network
// login: both count misses in the settings `failedPinAttempts` and keep the end
// of a lock in `pinLockoutUntil` (unix milliseconds), for the whole database.

export const FAILED_ATTEMPTS_KEY = 'failedPinAttempts';
export const LOCKOUT_UNTIL_KEY = 'pinLockoutUntil';
export const LOCKOUT_MESSAGE = 'Too many failed attempts. Please wait.';

/** Misses allowed before the first lock. */
const FREE_MISSES = 3;

/** How long the pad stays locked after the given number of misses in a row. */
export function lockoutMsForCount(count: number): number {
  if (count >= 10) return 15 * 60_000;
  if (count >= 5) return 5 * 60_000;
  if (count >= FREE_MISSES) return 2 * 60_000;
  return 0;
}

/** The stored miss count; anything but a non-negative whole number counts as 0. */
export function parseAttemptCount(value: unknown): number {
  const t = value === null || value === undefined ? '' : String(value).trim();
  return /^\d+$/.test(t) ? Number(t) : 0;
}

/** Milliseconds left of a stored lock end, 0 when none is left or it is unreadable. */
export function remainingLockoutMs(value: unknown, now: number): number {
  const until = Number.parseInt(String(value ?? ''), 10);
  const left = until - now;
  return Number.isFinite(left) && left > 0 ? left : 0;
}

/** Whole seconds as the countdown reads them: 125 gives 2:05. */
export function formatCountdown(seconds: number): string {
  const s = Math.max(0, Math.ceil(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

/** The refusal text of a miss that did not lock the pad. */
export function missMessage(newCount: number): string {
  const left = FREE_MISSES - newCount;
  return `Invalid PIN. ${left} attempt${left === 1 ? '' : 's'} remaining.`;
}
