import { describe, expect, it } from 'vitest';
import { deleteQuestion, expenseDetails, expenseFigures, formFromExpense, parseExpenseAmount, type ExpenseRow } from './expenseRules';

const row = (over: Partial<ExpenseRow>): ExpenseRow => ({
  id: 1,
  category: 'Rent',
  description: '',
  amount: 100,
  payment_mode: 'Cash',
  reference: '',
  expense_date: '2026-06-01',
  ...over,
});

describe('expense amount', () => {
  it.each([
    ['0', null],
    ['-5', null],
    ['abc', null],
    ['', null],
    ['12abc', null],
    ['Infinity', null],
    ['0.01', 0.01],
    [' 1050.5 ', 1050.5],
  ])('%j reads as %j', (text, expected) => {
    expect(parseExpenseAmount(text)).toBe(expected);
  });
});

describe('figures and texts', () => {
  it('totals every row and sums the four card categories; a non-numeric amount counts 0', () => {
    const rows = [row({ amount: 1000 }), row({ amount: '250.5', category: 'Salary' }), row({ amount: 'x', category: 'Rent' }), row({ amount: 40, category: 'Vendor Payment' })];
    expect(expenseFigures(rows)).toEqual({ total: 1290.5, byCard: { Rent: 1000, Salary: 250.5, Utilities: 0, Transport: 0 } });
  });

  it('writes activity details with an em dash and two decimals', () => {
    expect(expenseDetails('Rent', 1050)).toBe('Rent — ₹1050.00');
  });

  it('proposes today and the defaults for an empty date, category and mode', () => {
    expect(formFromExpense(row({ category: '', payment_mode: null, expense_date: '', amount: 12 }), '2026-07-01')).toEqual({
      category: 'Miscellaneous',
      description: '',
      amount: '12',
      paymentMode: 'Cash',
      reference: '',
      date: '2026-07-01',
    });
  });

  it('asks the linked-payment question for supplier payments, naming the reference or else the description', () => {
    expect(deleteQuestion(row({ category: 'Vendor Payment', reference: 'PUR-2026070001', description: 'x' })).message).toContain('(PUR-2026070001)');
    expect(deleteQuestion(row({ category: 'Vendor Payment', reference: '', description: 'Cash to Ravi' })).title).toBe('Linked Vendor Payment Expense');
    expect(deleteQuestion(row({ category: 'Vendor Payment', reference: null, description: 'Cash to Ravi' })).message).toContain('(Cash to Ravi)');
    expect(deleteQuestion(row({}))).toEqual({ title: 'Delete Expense', message: 'Delete this expense?' });
  });
});
