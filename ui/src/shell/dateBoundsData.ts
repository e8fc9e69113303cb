// The statement text that bounds a read by a stored date (see dateTextBounds).

const DATE_SHAPE = "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'";

/**
 * The rows whose stored date `expr` begins within the bounds: two values, the
 * bounds' `from` and `before`. A value that does not begin with a date is
 * always read, and the page's local-day rule decides.
 */
export const inDateBounds = (expr: string): string => `((${expr} >= ? AND ${expr} < ?) OR ${expr} NOT GLOB ${DATE_SHAPE})`;

/** The values of `inDateBounds`. */
export const boundValues = (bounds: { from: string; before: string }): string[] => [bounds.from, bounds.before];
