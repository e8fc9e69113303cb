// Every read of the reports screen. Reports only read: plain SELECTs that a
// secondary counter sends unchanged to the main counter.

import { dbService } from '../shell/dbService';
import { settingsMap } from '../shell/settings';
import type { DateTextBounds } from '../shell/dates';
import {
  EXPENSE_DATE, IRREGULAR_BILL_NUMBER, IRREGULAR_LEDGER_NOTE, LEDGER_NOTE_BILL, boundValues, idsInDateBounds,
} from '../shell/dateBoundsData';
import { COUNTED_GST_BILL, ODD_STOCK_PRODUCT } from '../shell/figureIndexes';
import { isValidGstin } from '../shell/gstStates';
import { paidWithoutMethod } from './dayBook';
import { extractCancelledRefundBillNumber, extractPaidBillNumber, extractUnpaidBillNumber } from './ledgerNotes';
import { cashFlowFiguresOf, dayBookFiguresOf, gstFiguresComplete, profitAndLossFiguresOf, salesFiguresOf } from './periodFigures';
import { hasPeriodFigures, loadPeriodFigureRows, PERIOD_FIGURE_STATEMENTS } from './periodFiguresData';
import type { PeriodBounds } from './periods';
import type { ReportRow } from './recordFilters';

const BILL_CUSTOMER = (column: string, customerColumn: string) =>
  `COALESCE(NULLIF(i.${column}, ''), c.${customerColumn}) AS ${column}`;

// A bill's kind is tested as `+i.type` in the reads of a period: the plus
// keeps the engine from walking an index of the kind (every bill of the
// kind), so it starts from the period's bills instead. The counts over all
// time keep the plain test, which the GSTIN and kind index answers.
const SALES_WHERE = "WHERE i.status != 'Cancelled' AND +i.type IN ('GST', 'NON_GST')";
const SALES_SELECT =
  'SELECT i.id, i.invoice_number, i.type, i.subtotal, i.discount, i.total, i.paid_amount, i.status, i.notes, i.created_at, i.created_by, ' +
  `i.place_of_supply, i.is_interstate, c.id AS customer_id, ${BILL_CUSTOMER('customer_name', 'name')}, ` +
  `${BILL_CUSTOMER('customer_phone', 'phone')}, ${BILL_CUSTOMER('customer_gstin', 'gstin')} ` +
  `FROM invoices i LEFT JOIN customers c ON i.customer_id = c.id ${SALES_WHERE}`;

// A period's bills by id, so the engine finds them through the date indexes
// rather than testing the date of every bill; the same rows as the date test.
const BILLS_OF_PERIOD = (id: string) => `${id} IN (${idsInDateBounds('invoices', 'created_at')})`;

export const SALES_SQL = `${SALES_SELECT} ORDER BY i.created_at DESC, i.id DESC`;
export const SALES_PERIOD_SQL = `${SALES_SELECT} AND ${BILLS_OF_PERIOD('i.id')} ORDER BY i.created_at DESC, i.id DESC`;
/** How many bills the whole list holds: the screen counts its records out of them. */
export const SALES_COUNT_SQL = "SELECT COUNT(*) AS n FROM invoices i WHERE i.status != 'Cancelled' AND i.type IN ('GST', 'NON_GST')";

const GST_WHERE = "WHERE i.type = 'GST' AND i.status != 'Cancelled'";
const GST_COLUMNS =
  'SELECT i.id, i.invoice_number, i.total, i.subtotal, i.discount, i.round_off, i.tax_total, i.status, i.notes, i.created_at, ' +
  `i.created_by, i.place_of_supply, i.is_interstate, ${BILL_CUSTOMER('customer_name', 'name')}, ` +
  `${BILL_CUSTOMER('customer_phone', 'phone')}, ${BILL_CUSTOMER('customer_gstin', 'gstin')}, c.address AS customer_address, ` +
  `${BILL_CUSTOMER('customer_state', 'state')} FROM invoices i LEFT JOIN customers c ON i.customer_id = c.id`;
const GST_BILLS_SELECT = `${GST_COLUMNS} ${GST_WHERE}`;

export const GST_BILLS_SQL = `${GST_BILLS_SELECT} ORDER BY i.created_at DESC, i.id DESC`;
/** A period's GST bills, the cancelled among them: the page splits them, so the period's bills are looked up once. */
export const GST_BILLS_PERIOD_SQL = `${GST_COLUMNS} WHERE +i.type = 'GST' AND ${BILLS_OF_PERIOD('i.id')} ORDER BY i.created_at DESC, i.id DESC`;

// Counted first by the bill's own GSTIN and customer (from the index of the
// counted GST bills, in its order, without a look-up per bill), then each
// group judged by the GSTIN the bill shows.
/** The GST bills of all time by their customer's GSTIN, for the counts on the tax-type buttons. */
export const GST_GSTIN_COUNTS_SQL =
  `SELECT ${BILL_CUSTOMER('customer_gstin', 'gstin')}, SUM(i.n) AS n FROM (SELECT customer_gstin, customer_id, COUNT(*) AS n FROM invoices ` +
  `WHERE ${COUNTED_GST_BILL} GROUP BY customer_gstin, customer_id) i LEFT JOIN customers c ON i.customer_id = c.id GROUP BY 1`;

const GST_CANCELLED_SELECT = "SELECT id, invoice_number, created_at FROM invoices WHERE type = 'GST' AND status = 'Cancelled'";
export const GST_CANCELLED_SQL = `${GST_CANCELLED_SELECT} ORDER BY created_at DESC, id DESC`;

// The product's kind tells a service from goods whose HSN code is missing (both file under the fallback SAC).
const GST_ITEMS_SELECT =
  'SELECT ii.id, ii.invoice_id, ii.name, ii.hsn, ii.unit, ii.quantity, ii.price, ii.discount, ii.tax_rate, ii.tax_amount, ii.total, p.is_service ' +
  'FROM invoice_items ii JOIN invoices i ON ii.invoice_id = i.id LEFT JOIN products p ON ii.product_id = p.id ' +
  "WHERE +i.type = 'GST' AND i.status != 'Cancelled'";
// The lines as stored, whichever way the engine joins.
export const GST_ITEMS_SQL = `${GST_ITEMS_SELECT} ORDER BY ii.id`;
export const GST_ITEMS_PERIOD_SQL = `${GST_ITEMS_SELECT} AND ${BILLS_OF_PERIOD('ii.invoice_id')} ORDER BY ii.id`;

const EXPENSES_SELECT = 'SELECT id, category, description, amount, payment_mode, reference, expense_date, created_at FROM expenses';
export const EXPENSES_SQL = `${EXPENSES_SELECT} ORDER BY ${EXPENSE_DATE} DESC, id DESC`;
export const EXPENSES_PERIOD_SQL = `${EXPENSES_SELECT} WHERE id IN (${idsInDateBounds('expenses', EXPENSE_DATE)}) ORDER BY ${EXPENSE_DATE} DESC, id DESC`;
export const EXPENSES_COUNT_SQL = 'SELECT COUNT(*) AS n FROM expenses';

// A balance that rounds to 0.00 (float residue of relative updates) is settled: not listed.
export const CUSTOMERS_SQL =
  'SELECT id, name, phone, gstin, balance, credit_limit FROM customers WHERE ROUND(balance, 2) != 0 ORDER BY balance DESC';

export const PNL_INVOICES_SQL =
  "SELECT subtotal, [total], tax_total, discount, status, type, created_at FROM invoices WHERE status != 'Cancelled' AND +type IN ('GST', 'NON_GST')";

export const PNL_INVOICES_PERIOD_SQL = `${PNL_INVOICES_SQL} AND ${BILLS_OF_PERIOD('id')} ORDER BY id`;

export const PNL_EXPENSES_SQL = 'SELECT category, amount, expense_date, created_at FROM expenses';
export const PNL_EXPENSES_PERIOD_SQL = `${PNL_EXPENSES_SQL} WHERE id IN (${idsInDateBounds('expenses', EXPENSE_DATE)}) ORDER BY id`;

// A line's own cost when it has one, else what the product costs now, else 0.
const PNL_COST_LINES_SELECT =
  'SELECT ii.quantity, COALESCE(NULLIF(ii.cost_price, 0), p.purchase_price, 0) AS cost_price, p.purchase_price, i.created_at ' +
  'FROM invoice_items ii JOIN invoices i ON ii.invoice_id = i.id LEFT JOIN products p ON ii.product_id = p.id ' +
  "WHERE i.status != 'Cancelled' AND +i.type IN ('GST', 'NON_GST')";
export const PNL_COST_LINES_SQL = `${PNL_COST_LINES_SELECT} ORDER BY ii.id`;
export const PNL_COST_LINES_PERIOD_SQL = `${PNL_COST_LINES_SELECT} AND ${BILLS_OF_PERIOD('ii.invoice_id')} ORDER BY ii.id`;

// Products of equal kind and stock follow their ids, so the first rows read
// alone are the first rows of the whole list.
const STOCK_COLUMNS = [
  'id', 'name', 'sku', 'barcode', 'category', 'brand', 'unit', 'purchase_price', 'selling_price', 'mrp', 'stock', 'low_stock_alert',
  'reorder_level', 'gst_rate', 'is_service',
];
const STOCK_ORDER = 'ORDER BY is_service ASC, stock ASC, id ASC';
export const STOCK_SQL = `SELECT ${STOCK_COLUMNS.join(', ')} FROM products ${STOCK_ORDER}`;
/** How many rows a list's opening holds: the largest page the table shows. */
export const OPENING_ROWS = 100;

// The stock tab's figures summed here while its list is read. Each value is
// the same product of the same two doubles the page multiplies, and summed
// the same way (one addition after another), only perhaps in another order
// or more exactly; so the engine's sum and the page's are within a known
// distance of each other, which the sizes of the values (the sums of their
// magnitudes) tell, and the page takes the engine's figure only where it
// lies far enough from a half paisa that both round alike (stockSummaryOf).
// While any product is odd (ODD_STOCK_PRODUCT) the page waits for the list
// and sums it itself, so the goods are told here as the page tells those of
// plain products: a service mark that is empty or 0. The plus keeps the
// engine from looking goods up one by one through the index of kinds, which
// is slower than reading the products in a row.
const GOODS = '+is_service IS NULL OR +is_service = 0';
/** The stock tab's figures over every product: the counts, and the value sums with their sizes (see above). */
export const STOCK_FIGURES_SQL =
  `SELECT (SELECT COUNT(*) FROM products) AS n, (SELECT COUNT(*) FROM products WHERE ${ODD_STOCK_PRODUCT}) AS odd, g.* FROM ` +
  '(SELECT COUNT(*) AS goods, TOTAL(stock * purchase_price) AS purchase, TOTAL(abs(stock * purchase_price)) AS purchase_size, ' +
  'TOTAL(stock * selling_price) AS selling, TOTAL(abs(stock * selling_price)) AS selling_size, ' +
  'COUNT(CASE WHEN stock > 0 AND stock <= COALESCE(low_stock_alert, reorder_level, 10) THEN 1 END) AS low, ' +
  `COUNT(CASE WHEN stock IS NULL OR stock <= 0 THEN 1 END) AS out_of_stock FROM products WHERE ${GOODS}) g`;
/**
 * The stock list's opening in one read (the host answers reads one at a
 * time, each with its own cost): its first rows in its order, each with the
 * figures beside it; no row when there are no products. The first rows are
 * the outer loop (CROSS JOIN keeps them there), read in their order, and the
 * figures' one row is summed once: a sort of the joined rows, or a join the
 * other way round, would sort all products in full instead of keeping only
 * the first.
 */
export const STOCK_OPENING_SQL = `SELECT p.*, f.* FROM (${STOCK_SQL} LIMIT ${OPENING_ROWS}) p CROSS JOIN (${STOCK_FIGURES_SQL}) f`;

export const DAYBOOK_BILLS_SQL =
  "SELECT i.id, i.invoice_number, i.total, i.status, i.payment_method, i.created_at, COALESCE(NULLIF(i.customer_name, ''), c.name) AS customer_name " +
  "FROM invoices i LEFT JOIN customers c ON i.customer_id = c.id WHERE +i.type IN ('GST', 'NON_GST')";

export const CASHFLOW_BILLS_SQL =
  "SELECT i.id, i.invoice_number, i.total, i.status, i.payment_method, i.created_at, i.customer_name FROM invoices i WHERE +i.type IN ('GST', 'NON_GST')";

export const CASH_EXPENSES_SQL =
  'SELECT reference, category, amount, payment_mode, description, expense_date, created_at FROM expenses';
export const CASH_EXPENSES_PERIOD_SQL = `${CASH_EXPENSES_SQL} WHERE id IN (${idsInDateBounds('expenses', EXPENSE_DATE)}) ORDER BY id`;

export const DAYBOOK_LEDGER_SQL =
  "SELECT u.id, 'UDH-' || u.id AS reference, u.amount, u.date, u.type, u.notes, c.name AS party " +
  'FROM udhar_ledger u LEFT JOIN customers c ON u.customer_id = c.id';

export const CASHFLOW_LEDGER_SQL = 'SELECT u.id, u.amount, u.type, u.notes, u.date FROM udhar_ledger u';

// Over a period the day book reads the period's bills and credit-ledger
// entries, and then, whatever their date, what the period depends on: whether
// a payment or a reversal counts, and whether a bill paid without a method was
// paid through the ledger, depends on the other entries and bills about the
// same bill number. Those are found by the numbers (a JSON list) through the
// index of the bill each note names; a note or a bill number the engine may
// read otherwise than the page is always read.
const ENTRIES_NAMING = `SELECT id FROM udhar_ledger WHERE ${LEDGER_NOTE_BILL} IN (SELECT ltrim(value, '#') FROM json_each(?)) ` +
  `UNION ALL SELECT id FROM udhar_ledger WHERE ${IRREGULAR_LEDGER_NOTE}`;
const BILLS_NUMBERED = 'SELECT id FROM invoices WHERE invoice_number IN (SELECT value FROM json_each(?)) ' +
  `UNION ALL SELECT id FROM invoices WHERE ${IRREGULAR_BILL_NUMBER}`;

export const DAYBOOK_BILLS_PERIOD_SQL = `${DAYBOOK_BILLS_SQL} AND ${BILLS_OF_PERIOD('i.id')} ORDER BY i.id`;
export const CASHFLOW_BILLS_PERIOD_SQL = `${CASHFLOW_BILLS_SQL} AND ${BILLS_OF_PERIOD('i.id')} ORDER BY i.id`;
export const DAYBOOK_LEDGER_PERIOD_SQL = `${DAYBOOK_LEDGER_SQL} WHERE u.id IN (${idsInDateBounds('udhar_ledger', 'date')}) ORDER BY u.id`;
export const CASHFLOW_LEDGER_PERIOD_SQL = `${CASHFLOW_LEDGER_SQL} WHERE u.id IN (${idsInDateBounds('udhar_ledger', 'date')}) ORDER BY u.id`;
export const DAYBOOK_BILLS_NAMED_SQL = `${DAYBOOK_BILLS_SQL} AND i.id IN (${BILLS_NUMBERED}) ORDER BY i.id`;
export const CASHFLOW_BILLS_NAMED_SQL = `${CASHFLOW_BILLS_SQL} AND i.id IN (${BILLS_NUMBERED}) ORDER BY i.id`;
export const DAYBOOK_LEDGER_NAMED_SQL = `${DAYBOOK_LEDGER_SQL} WHERE u.id IN (${ENTRIES_NAMING}) ORDER BY u.id`;
export const CASHFLOW_LEDGER_NAMED_SQL = `${CASHFLOW_LEDGER_SQL} WHERE u.id IN (${ENTRIES_NAMING}) ORDER BY u.id`;

export const SETTINGS_SQL = 'SELECT * FROM settings';

/** Every statement the screen sends, for the check against the network guard. */
export const REPORT_STATEMENTS: readonly string[] = [
  SALES_SQL, SALES_PERIOD_SQL, SALES_COUNT_SQL, GST_BILLS_SQL, GST_BILLS_PERIOD_SQL, GST_GSTIN_COUNTS_SQL, GST_CANCELLED_SQL,
  GST_ITEMS_SQL, GST_ITEMS_PERIOD_SQL, EXPENSES_SQL, EXPENSES_PERIOD_SQL, EXPENSES_COUNT_SQL, CUSTOMERS_SQL,
  PNL_INVOICES_SQL, PNL_INVOICES_PERIOD_SQL, PNL_EXPENSES_SQL, PNL_EXPENSES_PERIOD_SQL, PNL_COST_LINES_SQL, PNL_COST_LINES_PERIOD_SQL,
  STOCK_SQL, STOCK_OPENING_SQL, DAYBOOK_BILLS_SQL, DAYBOOK_BILLS_PERIOD_SQL, CASHFLOW_BILLS_SQL, CASHFLOW_BILLS_PERIOD_SQL, CASH_EXPENSES_SQL,
  CASH_EXPENSES_PERIOD_SQL, DAYBOOK_LEDGER_SQL, CASHFLOW_LEDGER_SQL, DAYBOOK_LEDGER_PERIOD_SQL, CASHFLOW_LEDGER_PERIOD_SQL,
  DAYBOOK_BILLS_NAMED_SQL, CASHFLOW_BILLS_NAMED_SQL, DAYBOOK_LEDGER_NAMED_SQL, CASHFLOW_LEDGER_NAMED_SQL, SETTINGS_SQL,
  ...PERIOD_FIGURE_STATEMENTS,
];

type Select = (query: string, values?: unknown[]) => Promise<ReportRow[]>;
// A report's reads can hold every bill of a period or of all time: the host sends them compact.
const select: Select = (query, values) => dbService.select<ReportRow>(query, values, { large: true });

/** A secondary read: its failure leaves its list empty and the report is still built. */
async function orEmpty(read: Promise<ReportRow[]>): Promise<ReportRow[]> {
  try {
    return await read;
  } catch {
    return [];
  }
}

export interface TaxTypeCounts {
  all: number;
  b2b: number;
  b2c: number;
}

export interface LoadedReport {
  rows: ReportRow[];
  gstItems: ReportRow[];
  cancelledGst: ReportRow[];
  cogsItems: ReportRow[];
  pnlExpenses: ReportRow[];
  cashInvoices: ReportRow[];
  cancelledNumbers: string[];
  cashExpenses: ReportRow[];
  ledger: ReportRow[];
  /** When `rows` are only a period's: how many the whole list holds. */
  listedCount?: number;
  /** When the GST bills are only a period's: the tax-type counts over all of them. */
  taxTypeCounts?: TaxTypeCounts;
  /** When `rows` are only the list's first rows, read before the whole list: its figures as the engine summed them. */
  opening?: ReportRow;
  /** When the GST bills are in and their lines still being read: the rate slabs, and what is saved or printed, wait for them. */
  linesPending?: true;
  /** The engine's sums of the report's figures over the period (periodFigures.ts); of P&L, all its statement is made of. */
  figureRows?: ReportRow[];
  /** When only `figureRows` are in: the period's rows are still being read. */
  rowsPending?: true;
}

/** The long lists that show an opening (their figures and first rows) while they are read whole. */
const OPENS_FIRST: ReadonlySet<string> = new Set(['STOCK']);

/**
 * A load in steps: what the screen may show first (null when nothing comes
 * before the whole), what it may show next (the GST bills before their lines,
 * after their figures), then the whole load.
 */
export interface ReportSteps {
  first: Promise<LoadedReport | null>;
  next?: Promise<LoadedReport | null>;
  whole: Promise<LoadedReport>;
}

export const EMPTY_LOAD: LoadedReport = {
  rows: [], gstItems: [], cancelledGst: [], cogsItems: [], pnlExpenses: [], cashInvoices: [],
  cancelledNumbers: [], cashExpenses: [], ledger: [],
};

const SIMPLE: Readonly<Record<string, string>> = {
  SALES: SALES_SQL, EXPENSES: EXPENSES_SQL, CUSTOMERS: CUSTOMERS_SQL, STOCK: STOCK_SQL,
};

const PERIOD_LISTS: Readonly<Record<string, { rows: string; count: string }>> = {
  SALES: { rows: SALES_PERIOD_SQL, count: SALES_COUNT_SQL },
  EXPENSES: { rows: EXPENSES_PERIOD_SQL, count: EXPENSES_COUNT_SQL },
};

const countOf = (rows: readonly ReportRow[]): number => Number(rows[0]?.n ?? 0);

/** Every bill number a credit-ledger note names. */
function ledgerBillNumbers(entries: readonly ReportRow[]): string[] {
  const numbers = new Set<string>();
  for (const entry of entries) {
    const note = String(entry.notes ?? '').trim(); // as the day book reads it
    for (const found of [extractPaidBillNumber(note), extractUnpaidBillNumber(note), extractCancelledRefundBillNumber(note)]) {
      if (found) numbers.add(found);
    }
  }
  return [...numbers];
}

interface CashBookReads {
  bills: string;
  ledger: string;
  periodBills: string;
  periodLedger: string;
  namedBills: string;
  namedLedger: string;
}

const DAYBOOK_READS: CashBookReads = {
  bills: DAYBOOK_BILLS_SQL, ledger: DAYBOOK_LEDGER_SQL, periodBills: DAYBOOK_BILLS_PERIOD_SQL, periodLedger: DAYBOOK_LEDGER_PERIOD_SQL,
  namedBills: DAYBOOK_BILLS_NAMED_SQL, namedLedger: DAYBOOK_LEDGER_NAMED_SQL,
};
const CASHFLOW_READS: CashBookReads = {
  bills: CASHFLOW_BILLS_SQL, ledger: CASHFLOW_LEDGER_SQL, periodBills: CASHFLOW_BILLS_PERIOD_SQL, periodLedger: CASHFLOW_LEDGER_PERIOD_SQL,
  namedBills: CASHFLOW_BILLS_NAMED_SQL, namedLedger: CASHFLOW_LEDGER_NAMED_SQL,
};

/** The numbers of the paid bills without a method, apart from those in `known`. */
function numbersWithoutMethod(bills: readonly ReportRow[], known: readonly string[]): string[] {
  const numbers = new Set<string>();
  for (const bill of bills) {
    const number = String(bill.invoice_number ?? '').trim(); // as the day book reads it
    if (number !== '' && paidWithoutMethod(bill)) numbers.add(number);
  }
  for (const number of known) numbers.delete(number);
  return [...numbers];
}

/** Each row of the lists once, by id, in the order of their ids. */
function byId(...lists: readonly ReportRow[][]): ReportRow[] {
  const rows = new Map<unknown, ReportRow>();
  for (const list of lists) for (const row of list) if (!rows.has(row.id)) rows.set(row.id, row);
  return [...rows.values()].sort((a, b) => Number(a.id) - Number(b.id));
}

interface RowsAbout {
  bills: ReportRow[];
  /** Null when their read failed. */
  entries: ReportRow[] | null;
}

/** The bills and, unless `withEntries` is false, the ledger entries of any date about `numbers`: none for no numbers. */
async function readAbout(reads: CashBookReads, read: Select, numbers: readonly string[], withEntries: boolean): Promise<RowsAbout> {
  if (numbers.length === 0) return { bills: [], entries: [] };
  const values = [JSON.stringify(numbers)];
  const [bills, entries] = await Promise.all([read(reads.namedBills, values), withEntries ? read(reads.namedLedger, values).catch(() => null) : []]);
  return { bills, entries };
}

/**
 * The rows of the day book or the cash flow. Over a period: the period's
 * bills and ledger entries, and the entries and bills, of any date, about the
 * bill numbers the period depends on: those its entries name (looked up as
 * soon as the entries are in, while its bills are still coming) and those of
 * its paid bills without a method. Entries naming other bills change nothing
 * in the period. A failed ledger read leaves the whole ledger empty, as it
 * does read whole.
 */
async function loadCashBook(reads: CashBookReads, read: Select, bounds: DateTextBounds | null): Promise<LoadedReport> {
  let bills: ReportRow[];
  let cashExpenses: ReportRow[];
  let ledger: ReportRow[];
  if (bounds) {
    const b = boundValues(bounds);
    const entriesRead = read(reads.periodLedger, b).catch(() => null);
    const named = entriesRead.then((entries) => (entries ? ledgerBillNumbers(entries) : []));
    const [periodBills, periodEntries, expenses, namedNumbers, about] = await Promise.all([
      read(reads.periodBills, b), entriesRead, read(CASH_EXPENSES_PERIOD_SQL, b), named,
      Promise.all([entriesRead, named]).then(([entries, numbers]) => readAbout(reads, read, numbers, entries !== null)),
    ]);
    const more = await readAbout(reads, read, numbersWithoutMethod(periodBills, namedNumbers), periodEntries !== null);
    bills = byId(periodBills, about.bills, more.bills);
    cashExpenses = expenses;
    ledger = periodEntries && about.entries && more.entries ? byId(periodEntries, about.entries, more.entries) : [];
  } else {
    [bills, cashExpenses, ledger] = await Promise.all([read(reads.bills), read(CASH_EXPENSES_SQL), orEmpty(read(reads.ledger))]);
  }
  const cancelled = (bill: ReportRow) => bill.status === 'Cancelled';
  return {
    ...EMPTY_LOAD,
    cashInvoices: bills.filter((bill) => !cancelled(bill)),
    cancelledNumbers: bills.filter(cancelled).map((bill) => String(bill.invoice_number ?? '').trim()).filter((n) => n !== ''),
    cashExpenses,
    ledger,
  };
}

/**
 * A period's GST bills apart from the cancelled ones, each as the statements
 * without the period take them: a status of NULL is neither.
 */
function splitCancelled(bills: readonly ReportRow[]): [ReportRow[], ReportRow[]] {
  const kept: ReportRow[] = [];
  const cancelled: ReportRow[] = [];
  for (const bill of bills) {
    if (bill.status === 'Cancelled') cancelled.push({ id: bill.id, invoice_number: bill.invoice_number, created_at: bill.created_at });
    else if (bill.status !== null && bill.status !== undefined) kept.push(bill);
  }
  return [kept, cancelled];
}

/** The tax-type counts from the GSTIN groups, each GSTIN judged as the page judges a bill's. */
function taxTypeCountsOf(groups: readonly ReportRow[]): TaxTypeCounts {
  let all = 0;
  let b2b = 0;
  for (const group of groups) {
    const n = Number(group.n ?? 0);
    all += n;
    if (isValidGstin(group.customer_gstin)) b2b += n;
  }
  return { all, b2b, b2c: all - b2b };
}

/**
 * The rows one report is built from. A failed main read rejects; secondary
 * reads fail alone. All of a report's reads are sent at once, so the host
 * reads the next while the page takes in the one before. With `bounds` the
 * reads of a report over a period take only the rows about it (the page
 * keeps the period's own) and count what the screen counts over all time;
 * without, every row is read.
 */
export async function loadReportRows(report: string, read: Select = select, bounds: DateTextBounds | null = null): Promise<LoadedReport> {
  const b = bounds ? boundValues(bounds) : [];
  const period = PERIOD_LISTS[report];
  if (bounds && period) {
    const [rows, count] = await Promise.all([read(period.rows, b), read(period.count)]);
    return { ...EMPTY_LOAD, rows, listedCount: countOf(count) };
  }
  if (SIMPLE[report]) return { ...EMPTY_LOAD, rows: await read(SIMPLE[report]) };
  if (report === 'GST') return gstSteps(read, bounds).whole;
  if (report === 'P&L') {
    const [rows, pnlExpenses, cogsItems] = await Promise.all(
      bounds
        ? [read(PNL_INVOICES_PERIOD_SQL, b), read(PNL_EXPENSES_PERIOD_SQL, b), orEmpty(read(PNL_COST_LINES_PERIOD_SQL, b))]
        : [read(PNL_INVOICES_SQL), read(PNL_EXPENSES_SQL), orEmpty(read(PNL_COST_LINES_SQL))],
    );
    return { ...EMPTY_LOAD, rows, pnlExpenses, cogsItems };
  }
  if (report === 'DAYBOOK' || report === 'CASHFLOW') return loadCashBook(report === 'DAYBOOK' ? DAYBOOK_READS : CASHFLOW_READS, read, bounds);
  return EMPTY_LOAD;
}

/**
 * The GST report's reads: its bills, and the counts over all time (over a
 * period) or the cancelled bills (over all time), then the bills' lines. The
 * screen shows the bills, their figures and their split while the lines,
 * which only the rate slabs and what is saved or printed need, are read: they
 * are asked for once the bills are in, so that taking them in does not hold
 * up the bills' figures. A failed bill or count read rejects both steps;
 * failed lines leave them empty.
 */
function gstSteps(read: Select, bounds: DateTextBounds | null): ReportSteps {
  const b = bounds ? boundValues(bounds) : [];
  const bills = Promise.all([
    bounds ? read(GST_BILLS_PERIOD_SQL, b) : read(GST_BILLS_SQL),
    bounds ? read(GST_GSTIN_COUNTS_SQL) : orEmpty(read(GST_CANCELLED_SQL)),
  ]).then(([rows, beside]): LoadedReport => {
    if (!bounds) return { ...EMPTY_LOAD, rows, cancelledGst: beside };
    const [kept, cancelledGst] = splitCancelled(rows);
    const taxTypeCounts = taxTypeCountsOf(beside);
    return { ...EMPTY_LOAD, rows: kept, cancelledGst, listedCount: taxTypeCounts.all, taxTypeCounts };
  });
  const first = bills.then((loaded): LoadedReport => ({ ...loaded, linesPending: true }));
  // A caller may take only the whole load, which fails the same way: the first step's failure is not left unheard.
  first.catch(() => undefined);
  const whole = bills.then(async (loaded) => ({
    ...loaded,
    gstItems: await orEmpty(bounds ? read(GST_ITEMS_PERIOD_SQL, b) : read(GST_ITEMS_SQL)),
  }));
  return { first, whole };
}

/**
 * A report's load in its steps: a long list's opening or the GST bills
 * before their lines first, where the report has such a step, then the
 * whole load (`loadReportRows`). Each step's reads are sent at once; a long
 * list is asked for once its opening is in (or failed): calls sent together
 * may be answered in any order (the harness takes each on its own
 * connection), and a whole list taken in first holds its opening up behind it.
 */
export function loadReportSteps(report: string, read: Select = select, bounds: DateTextBounds | PeriodBounds | null = null): ReportSteps {
  if (bounds && 'instants' in bounds && hasPeriodFigures(report)) return periodSteps(report, read, bounds);
  if (report === 'GST') return gstSteps(read, bounds);
  const first = loadReportOpening(report, read);
  if (!OPENS_FIRST.has(report)) return { first, whole: loadReportRows(report, read, bounds) };
  return { first, whole: first.catch(() => null).then(() => loadReportRows(report, read, bounds)) };
}

/** Whether the engine's figure rows make the report's figures, exactly as the page would make them of the period's rows. */
function figuresComplete(report: string, rows: readonly ReportRow[]): boolean {
  if (report === 'SALES') return salesFiguresOf(rows) !== null;
  if (report === 'GST') return gstFiguresComplete(rows);
  if (report === 'DAYBOOK') return dayBookFiguresOf(rows) !== null;
  if (report === 'CASHFLOW') return cashFlowFiguresOf(rows) !== null;
  return profitAndLossFiguresOf(rows) !== null;
}

/** The reports whose whole load over a period is their figures: their statement is made of them alone. */
const STATEMENT_OF_FIGURES = new Set(['P&L', 'CASHFLOW']);

/**
 * A report over a period whose figures the engine sums: those first (the
 * cards show them while the rows are read), then the period's rows, asked for
 * once the figures are in; the P&L and cash-flow statements are made of their figures alone. A
 * period they cannot be summed for (an odd bill about it, a failed read) has
 * no first step and reads its rows as before.
 */
function periodSteps(report: string, read: Select, bounds: PeriodBounds): ReportSteps {
  const figures = loadPeriodFigureRows(report, read, bounds)
    .catch(() => null)
    .then((rows) => (rows && figuresComplete(report, rows) ? rows : null));
  if (STATEMENT_OF_FIGURES.has(report)) {
    return { first: Promise.resolve(null), whole: figures.then((rows) => (rows ? { ...EMPTY_LOAD, figureRows: rows } : loadReportRows(report, read, bounds))) };
  }
  const first = figures.then((rows): LoadedReport | null => (rows ? { ...EMPTY_LOAD, figureRows: rows, rowsPending: true } : null));
  if (report !== 'GST') return { first, whole: figures.then(() => loadReportRows(report, read, bounds)) };
  const bills = figures.then(() => gstSteps(read, bounds));
  const next = bills.then((steps) => steps.first);
  next.catch(() => undefined); // the whole load fails the same way
  return { first, next, whole: bills.then((steps) => steps.whole) };
}

/**
 * What a long list shows while it is read whole: its figures summed by the
 * engine, its record count and its first OPENING_ROWS rows, in one read.
 * Null for the reports that are read whole at once, and for a list with no
 * rows. A failed read rejects.
 */
export async function loadReportOpening(report: string, read: Select = select): Promise<LoadedReport | null> {
  if (!OPENS_FIRST.has(report)) return null;
  const joined = await read(STOCK_OPENING_SQL);
  if (joined.length === 0) return null; // no products: the whole list is as quick
  const opening = Object.fromEntries(Object.entries(joined[0]).filter(([key]) => !STOCK_COLUMNS.includes(key)));
  const rows = joined.map((row) => Object.fromEntries(STOCK_COLUMNS.map((column) => [column, row[column]])));
  return { ...EMPTY_LOAD, rows, listedCount: countOf(joined), opening };
}

// What tells whether the file was written: the engine's count of the commits
// other connections (the host's transactions, the network server's) made to
// it, and the changes made on the page's own connection. Read only on this
// counter's own file, never sent to a main counter.
const DATA_MARK_SQL = 'SELECT data_version AS version, total_changes() AS changes FROM pragma_data_version()';

/**
 * A mark that changes whenever the business file may have been written. Null
 * on a secondary counter, or when it cannot be read: then nothing read
 * before is reused.
 */
export async function loadDataMark(): Promise<string | null> {
  if (dbService.isRemote) return null;
  try {
    const row = (await dbService.select<ReportRow>(DATA_MARK_SQL))[0];
    return row ? `${String(row.version)}:${String(row.changes)}` : null;
  } catch {
    return null;
  }
}

/** The settings as a key-to-value map, for the business profile. */
export async function loadSettingsMap(read: Select = select): Promise<Map<string, string>> {
  return settingsMap((await read(SETTINGS_SQL)) as { key?: unknown; value?: unknown }[]);
}
