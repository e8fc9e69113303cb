// The expense register: totals, the four category cards, the list with its
// pager, and the form. Accountants read only.
import { Pencil, Plus, Receipt, Trash2 } from 'lucide-react';
import { useCallback, useEffect, useMemo, useState } from 'react';
import { formatDate } from '../shell/dates';
import { dbService } from '../shell/dbService';
import { showConfirm, showError } from '../shell/dialogs';
import { hostErrorText } from '../shell/hostError';
import { formatCurrency } from '../shell/money';
import { Pagination } from '../shell/Pagination';
import { useAppStore } from '../shell/store';
import { usePagedRows } from '../shell/usePagedRows';
import '../shell/listScreen.css';
import { ScreenHeader } from '../shell/ScreenHeader';
import { deleteExpense, loadExpenses } from './expenseData';
import { ExpenseFormModal } from './ExpenseFormModal';
import { CARD_CATEGORIES, deleteQuestion, expenseFigures, isVendorPayment, type ExpenseRow } from './expenseRules';

export default function Expenses() {
  const role = useAppStore((s) => s.currentUser?.role);
  const readOnly = role === 'Accountant';
  const [rows, setRows] = useState<ExpenseRow[]>([]);
  const [editing, setEditing] = useState<ExpenseRow | null | 'new'>(null);

  const reload = useCallback(async () => {
    try {
      setRows(await loadExpenses(dbService));
    } catch (error) {
      console.error('Failed to load expenses', error);
    }
  }, []);
  useEffect(() => void reload(), [reload]);

  const figures = useMemo(() => expenseFigures(rows), [rows]);
  const { shown, pager } = usePagedRows(rows);

  async function remove(row: ExpenseRow) {
    const question = deleteQuestion(row);
    if (!(await showConfirm(question.message, question.title))) return;
    try {
      await deleteExpense(dbService, row);
      useAppStore.getState().addToast('info', 'Expense deleted');
    } catch (error) {
      await showError(hostErrorText(error, 'Failed to delete expense'), 'Delete Failed');
    }
    await reload();
  }

  return (
    <div className="ls-screen">
      <ScreenHeader icon={Receipt} title="Expense Manager" line={`Track and manage business expenses. ${formatCurrency(figures.total)} total`}>
        {readOnly ? null : (
          <button type="button" className="btn primary" onClick={() => setEditing('new')}>
            <Plus size={17} /> Add Expense
          </button>
        )}
      </ScreenHeader>
      <div className="ls-cards">
        {CARD_CATEGORIES.map((c) => (
          <div key={c} className="ls-card">
            <span>{c}</span>
            <strong>{formatCurrency(figures.byCard[c])}</strong>
          </div>
        ))}
      </div>
      <section className="ls-table-card">
        {rows.length === 0 ? (
          <div className="ls-empty">
            <strong>No expenses recorded</strong>
            Add your first expense to track spending
          </div>
        ) : (
          <div className="ls-table-wrap">
            <table className="ls-table">
              <thead>
                <tr>
                  <th>Category</th>
                  <th>Description</th>
                  <th className="num">Amount</th>
                  <th>Payment</th>
                  <th>Date</th>
                  <th className="actions">Actions</th>
                </tr>
              </thead>
              <tbody>
                {shown.map((row) => (
                  <ExpenseLine key={row.id} row={row} readOnly={readOnly} onEdit={() => setEditing(row)} onDelete={() => void remove(row)} />
                ))}
              </tbody>
            </table>
          </div>
        )}
        <Pagination {...pager} />
      </section>
      {editing !== null ? (
        <ExpenseFormModal expense={editing === 'new' ? null : editing} onClose={() => setEditing(null)} onSave={() => void reload()} />
      ) : null}
    </div>
  );
}

interface ExpenseLineProps {
  row: ExpenseRow;
  readOnly: boolean;
  onEdit(): void;
  onDelete(): void;
}

function ExpenseLine({ row, readOnly, onEdit, onDelete }: ExpenseLineProps) {
  return (
    <tr>
      <td>
        <span className={isVendorPayment(row) ? 'ls-chip vendor' : 'ls-chip'}>{row.category}</span>
      </td>
      <td>
        <div className="ls-strong">{row.description || '—'}</div>
        {row.reference ? <div className="ls-sub">Ref: {row.reference}</div> : null}
      </td>
      <td className="num ls-strong">{formatCurrency(row.amount)}</td>
      <td>{row.payment_mode}</td>
      <td>{formatDate(row.expense_date)}</td>
      <td className="actions">
        {readOnly ? null : (
          <span className="ls-row-actions">
            {isVendorPayment(row) ? null : (
              <button type="button" className="ls-row-action" title="Edit Expense" aria-label="Edit Expense" onClick={onEdit}>
                <Pencil size={15} />
              </button>
            )}
            <button type="button" className="ls-row-action danger" title="Delete Expense" aria-label="Delete Expense" onClick={onDelete}>
              <Trash2 size={15} />
            </button>
          </span>
        )}
      </td>
    </tr>
  );
}
