import { afterEach, describe, expect, it } from 'vitest';
import { openMemoryDb, type MemoryDb } from '../shell/testing/memoryDb';
import { deleteExpense, EXPENSE_CHANGED_TEXT, loadExpenses, saveExpense } from './expenseData';
import type { ExpenseForm, ExpenseRow } from './expenseRules';

const NOW = '2026-07-01T04:45:30.250Z';

let memory: MemoryDb;
afterEach(() => memory?.close());

/** Rent (id 1, no reference stored) and an electricity bill (id 2). */
async function register(): Promise<void> {
  memory = await openMemoryDb();
  memory.run(`
    INSERT INTO expenses (id, category, description, amount, payment_mode, reference, expense_date, created_at) VALUES
      (1, 'Rent', 'Shop rent June', 12000, 'Bank Transfer', NULL, '2026-06-05', 'a'),
      (2, 'Utilities', 'Electricity', 1499.5, 'UPI', 'MSEB-88', '2026-06-20', 'b');
  `);
}
/** The row as the screen holds it: read before anything else happens. */
const held = async (id: number) => (await loadExpenses(memory)).find((row) => row.id === id) as ExpenseRow;
const expenses = () => memory.rows('SELECT id, category, description, amount, payment_mode, reference, expense_date FROM expenses ORDER BY id');
const activity = () => memory.rows<{ action: string; details: string }>('SELECT action, details FROM activity_logs ORDER BY id').map((a) => [a.action, a.details]);
const form = (over: Partial<ExpenseForm> = {}): ExpenseForm => ({
  category: 'Rent',
  description: ' Shop rent July ',
  amount: '12500',
  paymentMode: 'Cash',
  reference: ' R-7 ',
  date: '2026-07-01',
  ...over,
});

describe('the expense register', () => {
  it('lists newest first', async () => {
    await register();
    expect((await loadExpenses(memory)).map((row) => row.id)).toEqual([2, 1]);
  });

  it('a new expense is stored with its texts trimmed and the moment of saving, with its activity row', async () => {
    await register();
    await saveExpense(memory, form({ category: 'Transport' }), 850, null, NOW);
    expect(memory.rows('SELECT category, description, amount, payment_mode, reference, expense_date, created_at FROM expenses WHERE id = 3')).toEqual([
      { category: 'Transport', description: 'Shop rent July', amount: 850, payment_mode: 'Cash', reference: 'R-7', expense_date: '2026-07-01', created_at: NOW },
    ]);
    expect(activity()).toEqual([['Expense Added', 'Transport — ₹850.00']]);
  });

  it('an edit of the row as read writes every field, the others untouched', async () => {
    await register();
    await saveExpense(memory, form(), 12500, await held(1), NOW);
    expect(expenses()).toEqual([
      { id: 1, category: 'Rent', description: 'Shop rent July', amount: 12500, payment_mode: 'Cash', reference: 'R-7', expense_date: '2026-07-01' },
      { id: 2, category: 'Utilities', description: 'Electricity', amount: 1499.5, payment_mode: 'UPI', reference: 'MSEB-88', expense_date: '2026-06-20' },
    ]);
    expect(activity()).toEqual([['Expense Updated', 'Rent — ₹12500.00']]);
  });

  it.each([
    ['changed its amount', 'UPDATE expenses SET amount = 11000 WHERE id = 1'],
    ['gave it a reference', "UPDATE expenses SET reference = 'NEFT-1' WHERE id = 1"],
    ['deleted it', 'DELETE FROM expenses WHERE id = 1'],
  ])('an edit after another counter %s since it was read is refused, the other write kept', async (_, elsewhere) => {
    await register();
    const read = await held(1);
    memory.run(elsewhere);
    const left = expenses();
    await expect(saveExpense(memory, form(), 12500, read, NOW)).rejects.toBe(EXPENSE_CHANGED_TEXT);
    expect([expenses(), activity()]).toEqual([left, []]);
  });

  it('a delete removes the row with its activity row; a row deleted elsewhere first is refused with no activity', async () => {
    await register();
    const rent = await held(1);
    await deleteExpense(memory, rent, NOW);
    expect(expenses().map((row) => row.id)).toEqual([2]);
    expect(activity()).toEqual([['Expense Deleted', 'Rent — ₹12000.00']]);
    await expect(deleteExpense(memory, rent, NOW)).rejects.toBe('Expense record was already deleted.');
    expect(activity()).toHaveLength(1);
  });
});
