// The expense register's rules: categories, the amount check, the figures of
// the header and cards, the form's starting values and the delete question.
import { toDateInputValue } from '../shell/dates';
import { safeNumber } from '../shell/money';

export const EXPENSE_CATEGORIES = [
  'Rent',
  'Salary',
  'Utilities',
  'Transport',
  'Vendor Payment',
  'Office Supplies',
  'Marketing',
  'Repairs',
  'Tax Payment',
  'Insurance',
  'Miscellaneous',
] as const;

/** The categories with a summary card. */
export const CARD_CATEGORIES = ['Rent', 'Salary', 'Utilities', 'Transport'] as const;

/** Payments to suppliers, written by the vendor screens and never edited here. */
export const VENDOR_PAYMENT = 'Vendor Payment';

export const EXPENSE_PAYMENT_MODES = ['Cash', 'UPI', 'Bank Transfer', 'Card', 'Cheque'] as const;

export interface ExpenseRow {
  id: number;
  category: string | null;
  description: string | null;
  amount: unknown;
  payment_mode: string | null;
  reference: string | null;
  expense_date: string | null;
  created_at?: string | null;
}

export interface ExpenseForm {
  category: string;
  description: string;
  amount: string;
  paymentMode: string;
  reference: string;
  date: string;
}

export const INVALID_AMOUNT = {
  title: 'Invalid Amount',
  message: 'Please enter a valid positive expense amount greater than ₹0.00.',
} as const;

/** The typed amount as rupees, or null when it is not a finite number above 0. */
export function parseExpenseAmount(text: string): number | null {
  const trimmed = text.trim();
  if (!/^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i.test(trimmed)) return null;
  const amount = Number.parseFloat(trimmed);
  return Number.isFinite(amount) && amount > 0 ? amount : null;
}

/** "<category> — ₹<amount with 2 decimals>", the activity record's details. */
export const expenseDetails = (category: string, amount: unknown): string => `${category} — ₹${safeNumber(amount).toFixed(2)}`;

export interface ExpenseFigures {
  total: number;
  byCard: Record<(typeof CARD_CATEGORIES)[number], number>;
}

/** The total of every row and the card sums, whatever the rows' dates. */
export function expenseFigures(rows: readonly ExpenseRow[]): ExpenseFigures {
  const byCard = { Rent: 0, Salary: 0, Utilities: 0, Transport: 0 };
  let total = 0;
  for (const row of rows) {
    const amount = safeNumber(row.amount);
    total += amount;
    if (row.category !== null && row.category in byCard) byCard[row.category as keyof typeof byCard] += amount;
  }
  return { total, byCard };
}

/** The form's values: blank for a new expense, else the row's, with today and the defaults for empty fields. */
export function formFromExpense(row: ExpenseRow | null | undefined, today: string = toDateInputValue()): ExpenseForm {
  if (!row) return { category: 'Miscellaneous', description: '', amount: '', paymentMode: 'Cash', reference: '', date: today };
  return {
    category: row.category || 'Miscellaneous',
    description: row.description ?? '',
    amount: row.amount === null || row.amount === undefined ? '' : String(row.amount),
    paymentMode: row.payment_mode || 'Cash',
    reference: row.reference ?? '',
    date: row.expense_date || today,
  };
}

export const isVendorPayment = (row: Pick<ExpenseRow, 'category'>): boolean => row.category === VENDOR_PAYMENT;

/** The confirmation asked before a delete: the linked-payment warning for supplier payments. */
export function deleteQuestion(row: ExpenseRow): { title: string; message: string } {
  if (!isVendorPayment(row)) return { title: 'Delete Expense', message: 'Delete this expense?' };
  const named = row.reference || row.description || '';
  return {
    title: 'Linked Vendor Payment Expense',
    message: `This expense logs a Vendor Payment (${named}). Deleting it here will NOT reverse vendor purchase settlement status or vendor balance. Delete expense log anyway?`,
  };
}
