// The expense register's reads and writes. Each save or delete is one
// transaction with its activity record.
import type { TransactionResult, TransactionStep } from '../shell/dbService';
import { expenseDetails, type ExpenseForm, type ExpenseRow } from './expenseRules';
import { activityStep } from '../shell/activityLogData';

export const EXPENSES_READ = 'SELECT * FROM expenses ORDER BY id DESC';
export const INSERT_EXPENSE =
  'INSERT INTO expenses (category, description, amount, payment_mode, reference, expense_date, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)';
// An edit writes every field of the form, those left alone as they were read:
// it holds only while the stored row is still that row, so another counter's
// edit in between is never overwritten unseen.
export const UPDATE_EXPENSE =
  'UPDATE expenses SET category = ?, description = ?, amount = ?, payment_mode = ?, reference = ?, expense_date = ? WHERE id = ? AND category IS ? AND description IS ? AND amount IS ? AND payment_mode IS ? AND reference IS ? AND expense_date IS ?';
export const EXPENSE_CHANGED_TEXT = 'Expense record was changed or deleted on another counter. Refresh and retry.';
export const DELETE_EXPENSE = 'DELETE FROM expenses WHERE id = ?';

export interface ExpenseDb {
  select<T = Record<string, unknown>>(query: string, values?: unknown[]): Promise<T[]>;
  executeTransaction(steps: readonly TransactionStep[]): Promise<TransactionResult>;
}

export const loadExpenses = (db: ExpenseDb): Promise<ExpenseRow[]> => db.select<ExpenseRow>(EXPENSES_READ);

/** The save of a new expense (none read) or an edit of the row as read, with its activity record. */
export function saveExpenseSteps(form: ExpenseForm, amount: number, read: ExpenseRow | null, now: string): TransactionStep[] {
  const values = [form.category, form.description.trim(), amount, form.paymentMode, form.reference.trim(), form.date];
  const details = expenseDetails(form.category, amount);
  if (read === null) {
    return [
      { query: INSERT_EXPENSE, values: [...values, now] },
      activityStep('Expense Added', details, now),
    ];
  }
  return [
    {
      query: UPDATE_EXPENSE,
      values: [...values, read.id, read.category, read.description, read.amount, read.payment_mode, read.reference, read.expense_date],
      assertMinChanges: 1,
      assertError: EXPENSE_CHANGED_TEXT,
    },
    activityStep('Expense Updated', details, now),
  ];
}

export function deleteExpenseSteps(row: ExpenseRow, now: string): TransactionStep[] {
  return [
    { query: DELETE_EXPENSE, values: [row.id], assertMinChanges: 1, assertError: 'Expense record was already deleted.' },
    activityStep('Expense Deleted', expenseDetails(row.category ?? '', row.amount), now),
  ];
}

export async function saveExpense(db: ExpenseDb, form: ExpenseForm, amount: number, read: ExpenseRow | null, now = new Date().toISOString()): Promise<void> {
  await db.executeTransaction(saveExpenseSteps(form, amount, read, now));
}

export async function deleteExpense(db: ExpenseDb, row: ExpenseRow, now = new Date().toISOString()): Promise<void> {
  await db.executeTransaction(deleteExpenseSteps(row, now));
}
