// Every read of the reports screen. Reports only read: plain SELECTs that a
// secondary counter sends unchanged to the main counter.

import { dbService } from '../shell/dbService';
import { settingsMap } from '../shell/settings';
import type { ReportRow } from './recordFilters';

const BILL_CUSTOMER = (column: string, customerColumn: string) =>
  `COALESCE(NULLIF(i.${column}, ''), c.${customerColumn}) AS ${column}`;

export const SALES_SQL =
  'SELECT i.id, i.invoice_number, i.type, i.subtotal, i.discount, i.total, i.paid_amount, i.status, i.notes, i.created_at, i.created_by, ' +
  `i.place_of_supply, i.is_interstate, c.id AS customer_id, ${BILL_CUSTOMER('customer_name', 'name')}, ` +
  `${BILL_CUSTOMER('customer_phone', 'phone')}, ${BILL_CUSTOMER('customer_gstin', 'gstin')} ` +
  "FROM invoices i LEFT JOIN customers c ON i.customer_id = c.id WHERE i.status != 'Cancelled' AND i.type IN ('GST', 'NON_GST') " +
  'ORDER BY i.created_at DESC';

export const GST_BILLS_SQL =
  'SELECT i.id, i.invoice_number, i.total, i.subtotal, i.discount, i.round_off, i.tax_total, i.status, i.notes, i.created_at, ' +
  `i.created_by, i.place_of_supply, i.is_interstate, ${BILL_CUSTOMER('customer_name', 'name')}, ` +
  `${BILL_CUSTOMER('customer_phone', 'phone')}, ${BILL_CUSTOMER('customer_gstin', 'gstin')}, c.address AS customer_address, ` +
  `${BILL_CUSTOMER('customer_state', 'state')} ` +
  "FROM invoices i LEFT JOIN customers c ON i.customer_id = c.id WHERE i.type = 'GST' AND i.status != 'Cancelled' " +
  'ORDER BY i.created_at DESC';

export const GST_CANCELLED_SQL =
  "SELECT id, invoice_number, created_at FROM invoices WHERE type = 'GST' AND status = 'Cancelled' ORDER BY created_at DESC";

// The product's kind tells a service from goods whose HSN code is missing (both file under the fallback SAC).
export const GST_ITEMS_SQL =
  'SELECT ii.id, ii.invoice_id, ii.name, ii.hsn, ii.unit, ii.quantity, ii.price, ii.discount, ii.tax_rate, ii.tax_amount, ii.total, p.is_service ' +
  'FROM invoice_items ii JOIN invoices i ON ii.invoice_id = i.id LEFT JOIN products p ON ii.product_id = p.id ' +
  "WHERE i.type = 'GST' AND i.status != 'Cancelled'";

export const EXPENSES_SQL =
  'SELECT id, category, description, amount, payment_mode, reference, expense_date, created_at FROM expenses ' +
  "ORDER BY COALESCE(NULLIF(expense_date, ''), created_at) DESC";

// A balance that rounds to 0.00 (float residue of relative updates) is settled: not listed.
export const CUSTOMERS_SQL =
  'SELECT id, name, phone, gstin, balance, credit_limit FROM customers WHERE ROUND(balance, 2) != 0 ORDER BY balance DESC';

export const PNL_INVOICES_SQL =
  "SELECT subtotal, [total], tax_total, discount, status, type, created_at FROM invoices WHERE status != 'Cancelled' AND type IN ('GST', 'NON_GST')";

export const PNL_EXPENSES_SQL = 'SELECT category, amount, expense_date, created_at FROM expenses';

// A line's own cost when it has one, else what the product costs now, else 0.
export const PNL_COST_LINES_SQL =
  'SELECT ii.quantity, COALESCE(NULLIF(ii.cost_price, 0), p.purchase_price, 0) AS cost_price, p.purchase_price, i.created_at ' +
  'FROM invoice_items ii JOIN invoices i ON ii.invoice_id = i.id LEFT JOIN products p ON ii.product_id = p.id ' +
  "WHERE i.status != 'Cancelled' AND i.type IN ('GST', 'NON_GST')";

export const STOCK_SQL =
  'SELECT id, name, sku, barcode, category, brand, unit, purchase_price, selling_price, mrp, stock, low_stock_alert, reorder_level, gst_rate, is_service FROM products ORDER BY is_service ASC, stock ASC';

export const DAYBOOK_BILLS_SQL =
  "SELECT i.invoice_number, i.total, i.status, i.payment_method, i.created_at, COALESCE(NULLIF(i.customer_name, ''), c.name) AS customer_name " +
  "FROM invoices i LEFT JOIN customers c ON i.customer_id = c.id WHERE i.type IN ('GST', 'NON_GST')";

export const CASHFLOW_BILLS_SQL =
  "SELECT invoice_number, total, status, payment_method, created_at, customer_name FROM invoices WHERE type IN ('GST', 'NON_GST')";

export const CASH_EXPENSES_SQL =
  'SELECT reference, category, amount, payment_mode, description, expense_date, created_at FROM expenses';

export const DAYBOOK_LEDGER_SQL =
  "SELECT u.id, 'UDH-' || u.id AS reference, u.amount, u.date, u.type, u.notes, c.name AS party " +
  'FROM udhar_ledger u LEFT JOIN customers c ON u.customer_id = c.id';

export const CASHFLOW_LEDGER_SQL = 'SELECT id, amount, type, notes, date FROM udhar_ledger';

export const SETTINGS_SQL = 'SELECT * FROM settings';

/** Every statement the screen sends, for the check against the network guard. */
export const REPORT_STATEMENTS: readonly string[] = [
  SALES_SQL, GST_BILLS_SQL, GST_CANCELLED_SQL, GST_ITEMS_SQL, EXPENSES_SQL, CUSTOMERS_SQL, PNL_INVOICES_SQL,
  PNL_EXPENSES_SQL, PNL_COST_LINES_SQL, STOCK_SQL, DAYBOOK_BILLS_SQL, CASHFLOW_BILLS_SQL, CASH_EXPENSES_SQL,
  DAYBOOK_LEDGER_SQL, CASHFLOW_LEDGER_SQL, SETTINGS_SQL,
];

type Select = (query: string) => Promise<ReportRow[]>;
const select: Select = (query) => dbService.select<ReportRow>(query);

/** A secondary read: its failure leaves its list empty and the report is still built. */
async function orEmpty(read: Promise<ReportRow[]>): Promise<ReportRow[]> {
  try {
    return await read;
  } catch {
    return [];
  }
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
}

const EMPTY: LoadedReport = {
  rows: [], gstItems: [], cancelledGst: [], cogsItems: [], pnlExpenses: [], cashInvoices: [],
  cancelledNumbers: [], cashExpenses: [], ledger: [],
};

const SIMPLE: Readonly<Record<string, string>> = {
  SALES: SALES_SQL, EXPENSES: EXPENSES_SQL, CUSTOMERS: CUSTOMERS_SQL, STOCK: STOCK_SQL,
};

/**
 * The rows one report is built from. A failed main read rejects; secondary
 * reads fail alone. All of a report's reads are sent at once, so the host
 * reads the next while the page takes in the one before.
 */
export async function loadReportRows(report: string, read: Select = select): Promise<LoadedReport> {
  if (SIMPLE[report]) return { ...EMPTY, rows: await read(SIMPLE[report]) };
  if (report === 'GST') {
    const [rows, cancelledGst, gstItems] = await Promise.all([
      read(GST_BILLS_SQL),
      orEmpty(read(GST_CANCELLED_SQL)),
      orEmpty(read(GST_ITEMS_SQL)),
    ]);
    return { ...EMPTY, rows, cancelledGst, gstItems };
  }
  if (report === 'P&L') {
    const [rows, pnlExpenses, cogsItems] = await Promise.all([read(PNL_INVOICES_SQL), read(PNL_EXPENSES_SQL), orEmpty(read(PNL_COST_LINES_SQL))]);
    return { ...EMPTY, rows, pnlExpenses, cogsItems };
  }
  if (report === 'DAYBOOK' || report === 'CASHFLOW') {
    const dayBook = report === 'DAYBOOK';
    const [bills, cashExpenses, ledger] = await Promise.all([
      read(dayBook ? DAYBOOK_BILLS_SQL : CASHFLOW_BILLS_SQL),
      read(CASH_EXPENSES_SQL),
      orEmpty(read(dayBook ? DAYBOOK_LEDGER_SQL : CASHFLOW_LEDGER_SQL)),
    ]);
    const cancelled = (bill: ReportRow) => bill.status === 'Cancelled';
    return {
      ...EMPTY,
      cashInvoices: bills.filter((bill) => !cancelled(bill)),
      cancelledNumbers: bills.filter(cancelled).map((bill) => String(bill.invoice_number ?? '').trim()).filter((n) => n !== ''),
      cashExpenses,
      ledger,
    };
  }
  return EMPTY;
}

/** The settings as a key-to-value map, for the business profile. */
export async function loadSettingsMap(read: Select = select): Promise<Map<string, string>> {
  return settingsMap((await read(SETTINGS_SQL)) as { key?: unknown; value?: unknown }[]);
}
