// Every statement of the customer register and the credit ledger: the reads
// and the transaction steps of each save, delete and ledger entry, and the
// ledger's add and delete with the bills a payment settles. The step
// builders are pure; the screens hand them to the data-access object.

import { allocatePaymentFifo, MARKED_UNPAID_NOTE, settlementRecord, type SettlementBill, type SettlementUpdate } from '../billing';
import { dbService, type Row, type TransactionStep } from '../shell/dbService';
import { safeNumber, toPaise } from '../shell/money';
import { readSettings } from '../shell/settings';
import type { BalanceLedgerRow, CustomerRecord, CustomerValues, DeleteFacts } from './customerRules';
import { movesBalance, paymentReversal } from './ledgerRules';
import { activityStep } from '../shell/activityLogData';
import { ledgerRowStep } from '../shell/creditLedgerData';

/** The parts of the data-access object these screens use (tests pass their own). */
export interface CustomerDb {
  select<T = Row>(query: string, values?: unknown[]): Promise<T[]>;
  executeTransaction(steps: readonly TransactionStep[]): Promise<unknown>;
}

export const db: CustomerDb = dbService;

/** Who and when, as every write records them. */
export interface WriteContext {
  user: string;
  now: string;
}

const BALANCE_CHANGE = 'UPDATE customers SET balance = COALESCE(balance, 0) + ? WHERE id = ?';

// ---- Customer register ---------------------------------------------------------

export function loadCustomers(d: CustomerDb = db): Promise<CustomerRecord[]> {
  return d.select<CustomerRecord>('SELECT * FROM customers ORDER BY id DESC');
}

const customerColumns = (v: CustomerValues) => [v.name, v.email, v.phone, v.gstin, v.state, v.address, v.balance];

/** A new customer and, for a balance of a paisa or more, its opening row. */
export function newCustomerSteps(values: CustomerValues, ledger: BalanceLedgerRow | null, ctx: WriteContext): TransactionStep[] {
  const steps: TransactionStep[] = [
    {
      query: 'INSERT INTO customers (name, email, phone, gstin, state, address, balance) VALUES (?, ?, ?, ?, ?, ?, ?)',
      values: customerColumns(values),
      saveLastIdAs: 'custId',
    },
  ];
  if (ledger) steps.push(ledgerRowStep({ customerId: '$ref:custId', ...ledger, date: ctx.now, user: ctx.user }));
  return steps;
}

export const balanceChangedText = (name: string): string =>
  `The balance of "${name}" was changed elsewhere (another counter or a bill) after this form was opened. Close the form and open the customer again.`;

/**
 * An edited customer. The typed balance replaces the stored one only while
 * the stored one is still the balance the form opened with, so a bill saved
 * meanwhile on another counter is never overwritten; the adjustment row goes
 * in the same transaction.
 */
export function editCustomerSteps(
  id: number,
  openedBalance: number,
  values: CustomerValues,
  ledger: BalanceLedgerRow | null,
  ctx: WriteContext,
): TransactionStep[] {
  const steps: TransactionStep[] = [
    {
      query:
        'UPDATE customers SET name=?, email=?, phone=?, gstin=?, state=?, address=?, balance=? WHERE id=? AND ROUND(COALESCE(balance, 0) * 100) = ?',
      values: [...customerColumns(values), id, toPaise(openedBalance)],
      assertMinChanges: 1,
      assertError: balanceChangedText(values.name),
    },
  ];
  if (ledger) steps.push(ledgerRowStep({ customerId: id, ...ledger, date: ctx.now, user: ctx.user }));
  return steps;
}

/** The three reads that decide whether a customer may be deleted; rejects when one fails. */
export async function readDeleteFacts(id: number, d: CustomerDb = db): Promise<DeleteFacts> {
  const [customer] = await d.select<Row>('SELECT balance, name FROM customers WHERE id = ?', [id]);
  const [invoices] = await d.select<Row>('SELECT COUNT(*) as cnt FROM invoices WHERE customer_id = ?', [id]);
  const [rows] = await d.select<Row>('SELECT COUNT(*) as cnt FROM udhar_ledger WHERE customer_id = ?', [id]);
  return { balance: customer?.balance, name: customer?.name, invoices: invoices?.cnt, ledgerRows: rows?.cnt };
}

export const customerHeldText = (name: string): string =>
  `Customer "${name}" was not deleted: a bill, a ledger entry or a balance was added on another counter meanwhile.`;

/**
 * The delete, guarded on what the checks read: it removes the customer only
 * while the balance is still ₹0.00 and no bill or ledger row names them, so
 * a credit bill saved meanwhile on another counter keeps its customer.
 */
export function deleteCustomerSteps(id: number, name: string, ctx: WriteContext): TransactionStep[] {
  return [
    {
      ...activityStep('Customer Deleted', `${name} (#${id}) deleted by ${ctx.user}`, ctx.now),
      assertQuery: 'SELECT COUNT(*) FROM customers WHERE id = ?',
      assertValues: [id],
      assertError: `Customer "${name}" was already deleted.`,
    },
    {
      query:
        'DELETE FROM customers WHERE id = ? AND ROUND(COALESCE(balance, 0) * 100) = 0 AND NOT EXISTS (SELECT 1 FROM invoices WHERE customer_id = ?) AND NOT EXISTS (SELECT 1 FROM udhar_ledger WHERE customer_id = ?)',
      values: [id, id, id],
      assertMinChanges: 1,
      assertError: customerHeldText(name),
    },
  ];
}

// ---- Credit ledger ---------------------------------------------------------------

/** A `customers` row as the ledger's panel reads it. */
export interface PanelCustomer {
  id: number;
  name: string;
  phone?: string | null;
  balance?: number | string | null;
}

/** An `udhar_ledger` row. */
export interface LedgerRow {
  id: number;
  customer_id?: number | string | null;
  type?: string | null;
  amount?: number | string | null;
  notes?: string | null;
  date?: string | null;
  created_by?: string | null;
  /** For a payment made on this screen: JSON [{invoice_id, amount}] of what it settled on each bill. */
  settled_bills?: string | null;
}

export function loadPanelCustomers(d: CustomerDb = db): Promise<PanelCustomer[]> {
  return d.select<PanelCustomer>('SELECT id, name, phone, balance FROM customers ORDER BY name');
}

/** A customer's rows and its row read again; the id matches as a number and as text. */
export async function loadLedger(id: number, d: CustomerDb = db): Promise<{ rows: LedgerRow[]; customer: PanelCustomer | undefined }> {
  const keys = [id, String(id)];
  const rows = await d.select<LedgerRow>('SELECT * FROM udhar_ledger WHERE (customer_id = ? OR customer_id = ?) ORDER BY date ASC, id ASC', keys);
  const [customer] = await d.select<PanelCustomer>('SELECT * FROM customers WHERE id = ? OR id = ?', keys);
  return { rows, customer };
}

/** The customer's unpaid sale bills, oldest first: where a payment goes. */
export function loadOpenBills(customerId: number, d: CustomerDb = db): Promise<SettlementBill[]> {
  return d.select<SettlementBill>(
    "SELECT id, invoice_number, total, COALESCE(paid_amount, 0) as paid_amount, status FROM invoices WHERE customer_id = ? AND status = 'Unpaid' AND type IN ('GST', 'NON_GST') ORDER BY id ASC",
    [customerId],
  );
}

/** The customer's sale bills with a paid amount, newest first, with how the counter took each: where a deleted payment is taken back from. */
export function loadPaidBills(customerId: number, d: CustomerDb = db): Promise<SettlementBill[]> {
  return d.select<SettlementBill>(
    "SELECT id, invoice_number, total, COALESCE(paid_amount, 0) as paid_amount, status, payment_method FROM invoices WHERE customer_id = ? AND status != 'Cancelled' AND type IN ('GST', 'NON_GST') AND COALESCE(paid_amount, 0) > 0 ORDER BY id DESC",
    [customerId],
  );
}

/** The numbers of the customer's bills that the register marked unpaid at some time: its credit rows name them. */
export async function loadMarkedUnpaid(customerId: number, d: CustomerDb = db): Promise<Set<string>> {
  const rows = await d.select<{ notes: unknown }>(
    "SELECT notes FROM udhar_ledger WHERE (customer_id = ? OR customer_id = ?) AND UPPER(type) = 'CREDIT' AND notes LIKE 'Marked Unpaid: Bill #%'",
    [customerId, String(customerId)],
  );
  const notes = rows.map((r) => String(r.notes ?? '')).filter((n) => n.startsWith(MARKED_UNPAID_NOTE));
  return new Set(notes.map((n) => n.slice(MARKED_UNPAID_NOTE.length).trim()));
}

/** The settings as key/value pairs; empty when the read fails. */
export function loadSettings(d: CustomerDb = db): Promise<Map<string, string>> {
  return readSettings(d).catch(() => new Map<string, string>());
}

export interface NewEntry {
  customerId: number;
  customerName: string;
  type: 'CREDIT' | 'PAYMENT';
  amount: number;
  notes: string;
}

/**
 * A ledger entry with its balance change and, for a payment, the bills it
 * settles, each guarded by the paid amount read (in paise); a payment's row records
 * what it settled on which bill, so that its delete takes back only that.
 */
export function entrySteps(entry: NewEntry, settles: readonly SettlementUpdate[], ctx: WriteContext): TransactionStep[] {
  const change = entry.type === 'CREDIT' ? entry.amount : -entry.amount;
  const record = entry.type === 'PAYMENT' ? settlementRecord(settles) : null;
  return [
    ledgerRowStep({ customerId: entry.customerId, type: entry.type, amount: entry.amount, notes: entry.notes.trim(), date: ctx.now, user: ctx.user, settledBills: record }),
    { query: BALANCE_CHANGE, values: [change, entry.customerId], assertMinChanges: 1, assertError: 'Customer account not found.' },
    ...settles.map((u) => ({
      query: "UPDATE invoices SET paid_amount = ?, status = ? WHERE id = ? AND status = 'Unpaid' AND ROUND(COALESCE(paid_amount, 0) * 100) = ?",
      values: [u.nextPaid, u.nextStatus, u.id, toPaise(u.readPaid)],
      assertMinChanges: 1,
      assertError: `Invoice ${u.invoice_number} changed concurrently. Please refresh and retry.`,
    })),
    activityStep('Udhar Ledger Entry', `${entry.customerName}: ${entry.type} ₹${entry.amount.toFixed(2)}`, ctx.now),
  ];
}

/**
 * A deleted entry with its balance change reversed (a refund moved none) and,
 * for a payment, the bills it reopens. The row must still be there: an entry
 * deleted meanwhile elsewhere moves no balance.
 */
export function entryDeleteSteps(
  row: { id: number; type: string; amount: number },
  customer: { id: number; name: string },
  reopens: readonly SettlementUpdate[],
  ctx: WriteContext,
): TransactionStep[] {
  const change = !movesBalance(row) ? 0 : row.type.toUpperCase() === 'CREDIT' ? -row.amount : row.amount;
  return [
    { query: 'DELETE FROM udhar_ledger WHERE id = ?', values: [row.id], assertMinChanges: 1, assertError: 'Ledger entry was already deleted.' },
    { query: BALANCE_CHANGE, values: [change, customer.id], assertMinChanges: 1, assertError: 'Customer account not found.' },
    ...reopens.map((u) => ({
      query: "UPDATE invoices SET paid_amount = ?, status = ? WHERE id = ? AND status != 'Cancelled' AND ROUND(COALESCE(paid_amount, 0) * 100) = ?",
      values: [u.nextPaid, u.nextStatus, u.id, toPaise(u.readPaid)],
      assertMinChanges: 1,
      assertError: `Invoice ${u.invoice_number} changed concurrently while reversing payment.`,
    })),
    activityStep('Udhar Entry Deleted', `${customer.name}: reversed ${row.type} ₹${row.amount.toFixed(2)}`, ctx.now),
  ];
}

/** Adds an entry; a payment settles the customer's unpaid bills oldest first, read just before. */
export async function addLedgerEntry(entry: NewEntry, ctx: WriteContext, d: CustomerDb = db): Promise<void> {
  const settles = entry.type === 'PAYMENT' ? allocatePaymentFifo(await loadOpenBills(entry.customerId, d), entry.amount).updates : [];
  await d.executeTransaction(entrySteps(entry, settles, ctx));
}

/**
 * Deletes an entry with its effect; a payment gives back what it settled,
 * only from the customer's bills a credit payment could have paid.
 */
export async function deleteLedgerEntry(
  row: LedgerRow,
  customer: { id: number; name: string },
  ctx: WriteContext,
  d: CustomerDb = db,
): Promise<void> {
  const entry = { id: Number(row.id), type: String(row.type ?? ''), amount: safeNumber(row.amount) };
  let reopens: SettlementUpdate[] = [];
  if (entry.type.toUpperCase() === 'PAYMENT') {
    const [paidBills, markedUnpaid] = await Promise.all([loadPaidBills(customer.id, d), loadMarkedUnpaid(customer.id, d)]);
    reopens = paymentReversal(row, paidBills, markedUnpaid);
  }
  await d.executeTransaction(entryDeleteSteps(entry, customer, reopens, ctx));
}
