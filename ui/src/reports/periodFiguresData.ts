// The figures of a report over a period summed in the engine, read before the
// period's rows: the cards show them while the rows are still coming. They
// are the page's own figures exactly when every bill (and line, and expense)
// about the period is as the program writes it: a time that is the counter's
// UTC instant, which the instants of the period's first moments bound
// exactly, and amounts in whole paise, whose sum in paise any order gives and
// the page's rounded steps give too. Each statement also counts what is not
// (ODD_BILL, through the index of only such bills), and a period holding any
// is summed by the page from its rows, as before.

import { EXPENSE_DATE, idsInDateBounds, undatedRows } from '../shell/dateBoundsData';
import { ODD_BILL } from '../shell/figureIndexes';
import type { PeriodBounds, PeriodInstants } from './periods';
import type { ReportRow } from './recordFilters';

/** An amount in paise: exact, as its column holds whole paise on every bill the figures sum. */
const paise = (column: string) => `ROUND(COALESCE(${column}, 0) * 100)`;

// The bills of the period by the instants of its days, through the date index; the kind tested with a plus,
// as the period reads do, so that the engine starts from the period's bills.
const BILLS_IN = 'created_at >= ? AND created_at < ?';
const SALE = "status != 'Cancelled' AND +type IN ('GST', 'NON_GST')";

/**
 * Whether odd bills are about the period (0 when none): within its text
 * bounds, through the index of only odd bills, or of a date that is not a
 * date, through the index of only those (one OR of both would scan all the
 * odd bills). Bound: the text bounds.
 */
const ODD_BILLS_ABOUT =
  `SELECT (SELECT COUNT(*) FROM invoices WHERE ${ODD_BILL} AND created_at >= ? AND created_at < ?) + ` +
  `(SELECT COUNT(*) FROM invoices WHERE ${ODD_BILL} AND ${undatedRows('created_at')})`;

/**
 * The sales cards: how many bills, their subtotals, totals and discounts in
 * paise, what the unpaid ones still owe (a bill's total less its paid amount
 * within 0 and the total, as a bill's due is worked out), and the odd bills
 * about the period. Bound: the text bounds, then the instants.
 */
export const SALES_FIGURES_SQL =
  `SELECT (${ODD_BILLS_ABOUT}) AS odd, COUNT(*) AS n, SUM(${paise('subtotal')}) AS subtotal, SUM(${paise('total')}) AS total, ` +
  `SUM(${paise('discount')}) AS discount, SUM(CASE WHEN status = 'Unpaid' THEN MAX(0, ${paise('total')} - MAX(0, ${paise('paid_amount')})) END) AS due ` +
  `FROM invoices WHERE ${BILLS_IN} AND ${SALE}`;

/**
 * The GST cards by the bills' place of supply and stored inter-state flag, so
 * that the page reads each place as it reads a bill's: how many, their
 * taxable values (never below 0), tax, the lower half of each bill's tax (its
 * CGST within the state) and totals, in paise; then a row (`odd` 1) whose
 * `n` counts the odd bills about the period. Bound: the instants, then the
 * text bounds.
 */
export const GST_FIGURES_SQL =
  `SELECT 0 AS odd, place_of_supply AS place, is_interstate AS flag, COUNT(*) AS n, ` +
  `SUM(MAX(0, ${paise('subtotal')} - ${paise('discount')})) AS taxable, SUM(MAX(0, ${paise('tax_total')})) AS tax, ` +
  `SUM(CAST(MAX(0, ${paise('tax_total')}) AS INTEGER) / 2) AS cgst, SUM(${paise('total')}) AS gross ` +
  `FROM invoices WHERE ${BILLS_IN} AND +type = 'GST' AND status != 'Cancelled' GROUP BY place_of_supply, is_interstate ` +
  `UNION ALL SELECT 1, NULL, NULL, (${ODD_BILLS_ABOUT}), NULL, NULL, NULL, NULL`;

// A line's cost as the statement takes it: its own when above 0, else what its product costs now (0 for
// none). A value the page would read otherwise than the engine (text, a blob) makes the line odd: its unit
// cost is then the text 'odd', which no number equals.
const PLAIN = (value: string) => `${value} IS ${value} + 0.0`;
const LINE_UNIT =
  'CASE WHEN ii.cost_price > 0 THEN ii.cost_price ELSE COALESCE((SELECT CASE WHEN p.purchase_price IS p.purchase_price + 0.0 ' +
  "THEN COALESCE(p.purchase_price, 0) ELSE 'odd' END FROM products p WHERE p.id = ii.product_id), 0) END";
// Each line's quantity and unit cost once (LIMIT -1 keeps the engine from working the unit cost out again
// in every sum that uses it).
const COST_LINES =
  `SELECT ii.quantity AS q, CASE WHEN ${PLAIN('ii.cost_price')} THEN ${LINE_UNIT} ELSE 'odd' END AS unit ` +
  `FROM invoices i JOIN invoice_items ii ON ii.invoice_id = i.id WHERE i.created_at >= ? AND i.created_at < ? AND i.status != 'Cancelled' AND +i.type IN ('GST', 'NON_GST') LIMIT -1`;

/** An expense of a period as the page reads it at once: a date written YYYY-MM-DD (its day as written), an amount in whole paise. */
const PLAIN_EXPENSE =
  `${EXPENSE_DATE} GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' AND (amount IS NULL OR (typeof(amount) IN ('integer', 'real') ` +
  'AND abs(amount) < 1e9 AND ROUND(amount * 100) / 100 = amount))';

/**
 * The profit and loss statement's sums, one row each `part`: the period's
 * sales (how many; subtotals `a`, discounts `b` and tax `c` in paise), the
 * odd bills about it (`n`), its bills' cost lines (how many, the sum of
 * quantity times unit cost `a` and of its size `b`, and the odd lines `c`),
 * each expense category of the period (its sum in paise `a`, its first
 * expense's id `c`), and the expenses about it the page must read (`n`).
 * Bound: the instants, the text bounds, the instants, the first and last day,
 * the text bounds.
 */
export const PNL_FIGURES_SQL =
  `SELECT 'sales' AS part, NULL AS category, COUNT(*) AS n, SUM(${paise('subtotal')}) AS a, SUM(${paise('discount')}) AS b, ` +
  `SUM(${paise('tax_total')}) AS c FROM invoices WHERE ${BILLS_IN} AND ${SALE} ` +
  `UNION ALL SELECT 'odd', NULL, (${ODD_BILLS_ABOUT}), NULL, NULL, NULL ` +
  `UNION ALL SELECT 'lines', NULL, COUNT(*), TOTAL(q * unit), TOTAL(abs(q * unit)), COUNT(CASE WHEN NOT (${PLAIN('q')} AND unit IS unit + 0.0) THEN 1 END) ` +
  `FROM (${COST_LINES}) ` +
  `UNION ALL SELECT 'expenses', COALESCE(NULLIF(CAST(category AS TEXT), ''), 'Miscellaneous'), COUNT(*), SUM(${paise('amount')}), NULL, MIN(id) ` +
  `FROM expenses WHERE ${EXPENSE_DATE} BETWEEN ? AND ? AND ${PLAIN_EXPENSE} GROUP BY 2 ` +
  `UNION ALL SELECT 'oddExpenses', NULL, COUNT(*), NULL, NULL, NULL FROM expenses WHERE id IN (${idsInDateBounds('expenses', EXPENSE_DATE)}) AND NOT (${PLAIN_EXPENSE})`;

export const PERIOD_FIGURE_STATEMENTS: readonly string[] = [SALES_FIGURES_SQL, GST_FIGURES_SQL, PNL_FIGURES_SQL];

type Select = (query: string, values?: unknown[]) => Promise<ReportRow[]>;

/** What each report's figures statement is bound with, from the period's bounds and instants. */
function figureValues(report: string, bounds: PeriodBounds, instants: PeriodInstants): unknown[] | null {
  const { days } = bounds;
  const text = [bounds.from, bounds.before];
  const range = [instants.start, instants.end];
  if (report === 'SALES') return [...text, ...range];
  if (report === 'GST') return [...range, ...text];
  if (report === 'P&L') return [...range, ...text, ...range, days.startYmd, days.endYmd, ...text];
  return null;
}

const FIGURE_SQL: Readonly<Record<string, string>> = { SALES: SALES_FIGURES_SQL, GST: GST_FIGURES_SQL, 'P&L': PNL_FIGURES_SQL };

/** Whether the report's figures over a period can be summed in the engine. */
export const hasPeriodFigures = (report: string): boolean => report in FIGURE_SQL;

/**
 * The engine's rows of the report's figures over the period; null
 * when the report has none, or the period's instants cannot be written.
 */
export async function loadPeriodFigureRows(report: string, read: Select, bounds: PeriodBounds): Promise<ReportRow[] | null> {
  const values = bounds.instants ? figureValues(report, bounds, bounds.instants) : null;
  return values ? read(FIGURE_SQL[report], values) : null;
}
