// The statement text that bounds a read by a stored date (see dateTextBounds).

const DATE_SHAPE = "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'";

/**
 * The rows whose stored date `expr` begins within the bounds: two values, the
 * bounds' `from` and `before`. A value that does not begin with a date is
 * always read, and the page's local-day rule decides.
 */
export const inDateBounds = (expr: string): string => `((${expr} >= ? AND ${expr} < ?) OR ${expr} NOT GLOB ${DATE_SHAPE})`;

/** The values of `inDateBounds` and `datedRowsSql`. */
export const boundValues = (bounds: { from: string; before: string }): string[] => [bounds.from, bounds.before];

/** The rows whose stored date `column` does not begin with a date: the condition of a partial index of them. */
export const undatedRows = (column: string): string => `${column} NOT GLOB ${DATE_SHAPE}`;

/**
 * The rows of `select` (a SELECT … FROM one table, without WHERE) that meet
 * `where` and `inDateBounds(column)`, as two reads an index can answer: the
 * dated rows by a range of an index on `column`, and the rest by a partial
 * index whose condition is `undatedRows(column)`. The two never share a row.
 * One OR of both conditions makes the engine scan the whole table. Two
 * values, as `inDateBounds`; `orderBy` names result columns.
 */
export const datedRowsSql = (select: string, where: string, column: string, orderBy: string): string =>
  `${select} WHERE ${where} AND ${column} >= ? AND ${column} < ? AND ${column} GLOB ${DATE_SHAPE} ` +
  `UNION ALL ${select} WHERE ${where} AND ${undatedRows(column)} ORDER BY ${orderBy}`;
