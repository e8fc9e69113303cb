// What both payment forms (one purchase, a lump sum against the vendor's
// balance) hold and do: the amount typed, the mode, the reference and the
// expense box, and a save that checks the amount first, records it, says so
// and closes, or shows the host's refusal and keeps what was typed.
import { useState } from 'react';
import { safeNumber } from '../shell/money';
import { showAlert, showError } from '../shell/dialogs';
import { hostErrorText } from '../shell/hostError';
import { useAppStore } from '../shell/store';
import { useSaving } from '../shell/useSaving';
import type { Refusal } from './receiptRules';

export interface PaymentEntry {
  amount: number;
  mode: string;
  reference: string;
  recordExpense: boolean;
}

export interface PaymentSave {
  /** The typed amount in paise, or why it is refused. */
  check(typed: string): { amount: number } | Refusal;
  record(entry: PaymentEntry): Promise<void>;
  /** The notice once it is recorded. */
  recorded(amount: number): string;
  /** The console's line, the error's text when the host gave none, and its title, when it is not. */
  failed: { log: string; text: string; title: string };
}

export function usePaymentForm(initialAmount: () => string, payment: PaymentSave, onSuccess: () => void) {
  const [amount, setAmount] = useState(initialAmount);
  const [mode, setMode] = useState('Bank Transfer');
  const [reference, setReference] = useState('');
  const [recordExpense, setRecordExpense] = useState(true);
  const [saving, whileSaving] = useSaving();

  const submit = () =>
    whileSaving(async () => {
      const checked = payment.check(amount);
      if (!('amount' in checked)) {
        await showAlert(checked.message, checked.title);
        return;
      }
      try {
        await payment.record({ amount: checked.amount, mode, reference, recordExpense });
        useAppStore.getState().addToast('success', payment.recorded(checked.amount));
        onSuccess();
      } catch (error) {
        console.error(payment.failed.log, error);
        await showError(hostErrorText(error, payment.failed.text), payment.failed.title);
      }
    });

  return {
    /** The shared fields' values and changes, for PaymentFields. */
    fields: { amount, onAmount: setAmount, mode, onMode: setMode, reference, onReference: setReference },
    setAmount,
    recordExpense,
    setRecordExpense,
    saving,
    submit,
    /** The amount as typed, for the confirm button. */
    typed: safeNumber(Number.parseFloat(amount)),
  };
}
