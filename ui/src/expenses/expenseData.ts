// The expense register's reads and writes. Each save or delete is one
// transaction with its activity record.
import type { TransactionResult, TransactionStep } from '../shell/dbService';
import { expenseDetails, type ExpenseForm, type ExpenseRow } from './expenseRules';
import { activityStep } from '../shell/activityLogData';

export const EXPENSES_READ = 'SELECT * FROM expenses ORDER BY id DESC';
export const INSERT_EXPENSE =
  'INSERT INTO expenses (category, description, amount, payment_mode, reference, expense_date, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)';
export const UPDATE_EXPENSE =
  'UPDATE expenses SET category = ?, description = ?, amount = ?, payment_mode = ?, reference = ?, expense_date = ? WHERE id = ?';
export const DELETE_EXPENSE = 'DELETE FROM expenses WHERE id = ?';

export interface ExpenseDb {
  select<T = Record<string, unknown>>(query: string, values?: unknown[]): Promise<T[]>;
  executeTransaction(steps: readonly TransactionStep[]): Promise<TransactionResult>;
}

export const loadExpenses = (db: ExpenseDb): Promise<ExpenseRow[]> => db.select<ExpenseRow>(EXPENSES_READ);

/** The save of a new expense (no id) or an edit, with its activity record. */
export function saveExpenseSteps(form: ExpenseForm, amount: number, id: number | null, now: string): TransactionStep[] {
  const values = [form.category, form.description.trim(), amount, form.paymentMode, form.reference.trim(), form.date];
  const details = expenseDetails(form.category, amount);
  if (id === null) {
    return [
      { query: INSERT_EXPENSE, values: [...values, now] },
      activityStep('Expense Added', details, now),
    ];
  }
  return [
    { query: UPDATE_EXPENSE, values: [...values, id] },
    activityStep('Expense Updated', details, now),
  ];
}

export function deleteExpenseSteps(row: ExpenseRow, now: string): TransactionStep[] {
  return [
    { query: DELETE_EXPENSE, values: [row.id], assertMinChanges: 1, assertError: 'Expense record was already deleted.' },
    activityStep('Expense Deleted', expenseDetails(row.category ?? '', row.amount), now),
  ];
}

export async function saveExpense(db: ExpenseDb, form: ExpenseForm, amount: number, id: number | null, now = new Date().toISOString()): Promise<void> {
  await db.executeTransaction(saveExpenseSteps(form, amount, id, now));
}

export async function deleteExpense(db: ExpenseDb, row: ExpenseRow, now = new Date().toISOString()): Promise<void> {
  await db.executeTransaction(deleteExpenseSteps(row, now));
}
