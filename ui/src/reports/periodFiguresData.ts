// The figures of a report over a period summed in the engine, read before the
// period's rows: the cards show them while the rows are still coming. They
// are the page's own figures exactly when every bill (and line, and expense)
// about the period is as the program writes it: a time that is the counter's
// UTC instant, which the instants of the period's first moments bound
// exactly, and amounts in whole paise, whose sum in paise any order gives and
// the page's rounded steps give too. Each statement also counts what is not
// (ODD_BILL, through the index of only such bills), and a period holding any
// is summed by the page from its rows, as before.

import { EXPENSE_DATE, IRREGULAR_BILL_NUMBER, LEDGER_NOTE_BILL, idsInDateBounds, undatedRows } from '../shell/dateBoundsData';
import { ODD_BILL, ODD_LEDGER_ENTRY } from '../shell/figureIndexes';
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
 * date, looked up from the index of only those (one OR of both, or the
 * second read from the index of odd bills, would read all the odd bills).
 * Bound: the text bounds.
 */
const ODD_BILLS_ABOUT =
  `SELECT (SELECT COUNT(*) FROM invoices WHERE ${ODD_BILL} AND created_at >= ? AND created_at < ?) + ` +
  `(SELECT COUNT(*) FROM invoices WHERE ${ODD_BILL} AND id IN (SELECT id FROM invoices WHERE ${undatedRows('created_at')}))`;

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

// The expenses about a period that the page must read: dated within its text bounds or undated. Bound: the text bounds.
const ODD_EXPENSE_IN = `id IN (${idsInDateBounds('expenses', EXPENSE_DATE)}) AND NOT (${PLAIN_EXPENSE})`;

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
  `UNION ALL SELECT 'oddExpenses', NULL, COUNT(*), NULL, NULL, NULL FROM expenses WHERE ${ODD_EXPENSE_IN}`;

const SALE_BILL = "+type IN ('GST', 'NON_GST')";

// The period's payments (`p`) that move cash, with the bill each note names (`bill`) and the note's start
// in lower case (`head`), each worked out once for each entry (LIMIT -1 keeps the engine from working them
// out again in every test and sum that uses them). Not moving cash: an opening balance, a balance edit, a
// voided or deleted bill's due.
const PAYMENTS_IN =
  `SELECT amount, ${LEDGER_NOTE_BILL} AS bill, lower(ltrim(COALESCE(notes, ''))) AS head FROM udhar_ledger ` +
  "WHERE date >= ? AND date < ? AND +type = 'PAYMENT' AND amount != 0 LIMIT -1";
const MOVES_CASH =
  "NOT (head GLOB 'cancelled/voided bill*' OR head GLOB 'deleted bill*' OR head GLOB 'opening balance*' OR head GLOB 'balance adjustment*')";
// A payment whose note names a cancelled bill: the page counts none of it, and what it counts of the bill's
// refunds turns on it. The number is compared as written: a cancelled bill whose number begins with "#" (the
// page keeps one "#" of some notes' numbers) or that the page trims is counted apart.
const NAMES_CANCELLED = "EXISTS (SELECT 1 FROM invoices c WHERE c.invoice_number = p.bill AND c.status = 'Cancelled' AND +c.type IN ('GST', 'NON_GST'))";
const CANCELLED_SALE = `status = 'Cancelled' AND ${SALE_BILL}`;
const ODD_NUMBERS =
  `(SELECT COUNT(*) FROM invoices WHERE ${IRREGULAR_BILL_NUMBER} AND ${CANCELLED_SALE}) + ` +
  `(SELECT COUNT(*) FROM invoices WHERE invoice_number >= '#' AND invoice_number < '$' AND ${CANCELLED_SALE})`;

/**
 * The day book's and the cash flow's sums, one row each `part` (and `key`):
 * the period's paid bills by their payment method as stored (`n` how many,
 * `a` their totals in paise; the page reads which were paid at the counter),
 * the odd bills about it, its ledger's payments that move cash (`a` those
 * received, `b` those taken back, `n` and `c` how many of each, `d` those
 * that name a cancelled bill), the odd entries about it, the cancelled bills
 * whose number the page may read otherwise (`n`), and its expenses (`a`
 * overheads, `b` supplier payments) and the odd ones about it. Bound: the
 * instants, the text bounds, the instants, the text bounds, the first and last
 * day, the text bounds.
 */
export const CASHBOOK_FIGURES_SQL =
  `SELECT 'sales' AS part, payment_method AS key, COUNT(*) AS n, SUM(${paise('total')}) AS a, NULL AS b, NULL AS c, NULL AS d ` +
  `FROM invoices WHERE ${BILLS_IN} AND status = 'Paid' AND ${SALE_BILL} GROUP BY payment_method ` +
  `UNION ALL SELECT 'odd', NULL, (${ODD_BILLS_ABOUT}), NULL, NULL, NULL, NULL ` +
  `UNION ALL SELECT 'ledger', NULL, COUNT(CASE WHEN amount > 0 THEN 1 END), SUM(CASE WHEN amount > 0 THEN ${paise('amount')} END), ` +
  `SUM(CASE WHEN amount < 0 THEN -${paise('amount')} END), COUNT(CASE WHEN amount < 0 THEN 1 END), COUNT(CASE WHEN ${NAMES_CANCELLED} THEN 1 END) ` +
  `FROM (${PAYMENTS_IN}) p WHERE ${MOVES_CASH} ` +
  `UNION ALL SELECT 'oddLedger', NULL, (SELECT COUNT(*) FROM udhar_ledger WHERE ${ODD_LEDGER_ENTRY} AND date >= ? AND date < ?) + ` +
  `(SELECT COUNT(*) FROM udhar_ledger WHERE ${ODD_LEDGER_ENTRY} AND id IN (SELECT id FROM udhar_ledger WHERE ${undatedRows('date')})), NULL, NULL, NULL, NULL ` +
  `UNION ALL SELECT 'oddNumbers', NULL, ${ODD_NUMBERS}, NULL, NULL, NULL, NULL ` +
  `UNION ALL SELECT 'expenses', NULL, COUNT(*), SUM(CASE WHEN category = 'Vendor Payment' THEN 0 ELSE ${paise('amount')} END), ` +
  `SUM(CASE WHEN category = 'Vendor Payment' THEN ${paise('amount')} ELSE 0 END), NULL, NULL FROM expenses WHERE ${EXPENSE_DATE} BETWEEN ? AND ? AND ${PLAIN_EXPENSE} ` +
  `UNION ALL SELECT 'oddExpenses', NULL, COUNT(*), NULL, NULL, NULL, NULL FROM expenses WHERE ${ODD_EXPENSE_IN}`;

export const PERIOD_FIGURE_STATEMENTS: readonly string[] = [SALES_FIGURES_SQL, GST_FIGURES_SQL, PNL_FIGURES_SQL, CASHBOOK_FIGURES_SQL];

type Select = (query: string, values?: unknown[]) => Promise<ReportRow[]>;

/** What each report's figures statement is bound with, from the period's bounds and instants. */
function figureValues(report: string, bounds: PeriodBounds, instants: PeriodInstants): unknown[] | null {
  const { days } = bounds;
  const text = [bounds.from, bounds.before];
  const range = [instants.start, instants.end];
  if (report === 'SALES') return [...text, ...range];
  if (report === 'GST') return [...range, ...text];
  if (report === 'P&L') return [...range, ...text, ...range, days.startYmd, days.endYmd, ...text];
  if (report === 'DAYBOOK' || report === 'CASHFLOW') return [...range, ...text, ...range, ...text, days.startYmd, days.endYmd, ...text];
  return null;
}

const FIGURE_SQL: Readonly<Record<string, string>> = {
  SALES: SALES_FIGURES_SQL, GST: GST_FIGURES_SQL, 'P&L': PNL_FIGURES_SQL, DAYBOOK: CASHBOOK_FIGURES_SQL, CASHFLOW: CASHBOOK_FIGURES_SQL,
};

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
