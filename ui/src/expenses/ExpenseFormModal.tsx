// The dialog that records a new expense or edits one.
import { Receipt } from 'lucide-react';
import { useState } from 'react';
import { showError } from '../shell/dialogs';
import { dbService } from '../shell/dbService';
import { FormButtons, FormModal } from '../shell/FormModal';
import { useAppStore } from '../shell/store';
import { useSaving } from '../shell/useSaving';
import { hostErrorText } from '../shell/hostError';
import { saveExpense } from './expenseData';
import { EXPENSE_CATEGORIES, EXPENSE_PAYMENT_MODES, formFromExpense, INVALID_AMOUNT, parseExpenseAmount, type ExpenseForm, type ExpenseRow } from './expenseRules';

export interface ExpenseFormModalProps {
  expense?: ExpenseRow | null;
  onClose(): void;
  onSave(): void;
}

export function ExpenseFormModal({ expense, onClose, onSave }: ExpenseFormModalProps) {
  const [form, setForm] = useState<ExpenseForm>(() => formFromExpense(expense));
  const [saving, whileSaving] = useSaving();
  const set = (key: keyof ExpenseForm) => (e: { target: { value: string } }) => setForm((f) => ({ ...f, [key]: e.target.value }));

  const submit = () =>
    whileSaving(async () => {
      const amount = parseExpenseAmount(form.amount);
      if (amount === null) {
        await showError(INVALID_AMOUNT.message, INVALID_AMOUNT.title);
        return;
      }
      try {
        await saveExpense(dbService, form, amount, expense ?? null);
        useAppStore.getState().addToast('success', expense ? 'Expense updated' : 'Expense recorded');
        onSave();
        onClose();
      } catch (error) {
        console.error('Failed to save expense', error);
        await showError(hostErrorText(error, 'Failed to save expense'), 'Save Error');
      }
    });

  return (
    <FormModal
      icon={Receipt}
      title={expense ? 'Edit Expense' : 'Add Expense'}
      subtitle="Log business overheads, utilities, and daily payouts"
      onClose={onClose}
      onSubmit={() => void submit()}
      footer={<FormButtons onCancel={onClose} saving={saving} label="Save Expense" savingLabel="Saving..." />}
    >
      <div className="fm-grid">
        <label className="fm-field">
          Category *
          <select value={form.category} onChange={set('category')} required>
            {EXPENSE_CATEGORIES.map((c) => (
              <option key={c} value={c}>
                {c}
              </option>
            ))}
          </select>
        </label>
        <label className="fm-field">
          Amount (₹) *
          <input type="number" min="0.01" step="0.01" required value={form.amount} onChange={set('amount')} />
        </label>
        <label className="fm-field span-2">
          Description
          <input value={form.description} onChange={set('description')} placeholder="e.g. Electricity bill for June" />
        </label>
        <label className="fm-field">
          Payment Mode
          <select value={form.paymentMode} onChange={set('paymentMode')}>
            {EXPENSE_PAYMENT_MODES.map((m) => (
              <option key={m} value={m}>
                {m}
              </option>
            ))}
          </select>
        </label>
        <label className="fm-field">
          Date
          <input type="date" value={form.date} onChange={set('date')} />
        </label>
        <label className="fm-field span-2">
          Reference / Bill No.
          <input value={form.reference} onChange={set('reference')} placeholder="Optional ref / TXN ID" />
        </label>
      </div>
    </FormModal>
  );
}
