// Paying one purchase in part or in full.
import { Wallet } from 'lucide-react';
import { useState } from 'react';
import { safeNumber } from '../shell/money';
import { dbService } from '../shell/dbService';
import { showAlert, showError } from '../shell/dialogs';
import { hostErrorText } from '../shell/hostError';
import { FormButtons, FormModal } from '../shell/FormModal';
import { useAppStore } from '../shell/store';
import { useSaving } from '../shell/useSaving';
import { PaymentFields } from './PaymentFields';
import { recordPayment } from './paymentData';
import { afterPayment, checkPayment, dueOf, fullDueAmount, halfOfDue, paidSoFar, purchaseLabel, type PurchaseRow } from './paymentRules';
import type { VendorRow } from './vendorRules';

export interface PurchasePaymentFormProps {
  purchase: PurchaseRow;
  vendor: Pick<VendorRow, 'id' | 'name'>;
  onClose(): void;
  onSuccess(): void;
}

export function PurchasePaymentForm({ purchase, vendor, onClose, onSuccess }: PurchasePaymentFormProps) {
  const due = dueOf(purchase);
  const number = purchaseLabel(purchase);
  const [amount, setAmount] = useState(() => String(fullDueAmount(purchase)));
  const [mode, setMode] = useState('Bank Transfer');
  const [reference, setReference] = useState('');
  const [recordExpense, setRecordExpense] = useState(true);
  const [saving, whileSaving] = useSaving();
  const half = halfOfDue(due);

  const submit = () =>
    whileSaving(async () => {
      const checked = checkPayment(amount, due);
      if (!('amount' in checked)) {
        await showAlert(checked.message, checked.title);
        return;
      }
      try {
        await recordPayment(dbService, { purchase, vendor, amount: checked.amount, mode, reference, recordExpense });
        const { status } = afterPayment(purchase, checked.amount);
        useAppStore.getState().addToast('success', `Payment of ₹${checked.amount.toFixed(2)} recorded for ${number}! Status: ${status}`);
        onSuccess();
      } catch (error) {
        console.error('Failed to settle purchase payment', error);
        await showError(hostErrorText(error, 'Could not record purchase payment. Please try again.'), 'Payment Failed');
      }
    });

  const typed = safeNumber(Number.parseFloat(amount));
  return (
    <FormModal
      icon={Wallet}
      title="Record Supplier Payment"
      subtitle={`Purchase #${number} • Supplier: ${vendor.name}`}
      onClose={onClose}
      onSubmit={() => void submit()}
      footer={<FormButtons onCancel={onClose} saving={saving} label={`Confirm Payment (₹${typed.toFixed(2)})`} savingLabel="Recording..." />}
    >
      <div className="ls-cards pay-figures">
        <div className="ls-card">
          <span>Bill Total</span>
          <strong>₹{safeNumber(purchase.total).toFixed(2)}</strong>
        </div>
        <div className="ls-card">
          <span>Paid So Far</span>
          <strong>₹{paidSoFar(purchase).toFixed(2)}</strong>
        </div>
        <div className="ls-card payable">
          <span>Remaining Due</span>
          <strong>₹{due.toFixed(2)}</strong>
        </div>
      </div>
      <div className="pay-quick">
        <button type="button" className="btn soft small" onClick={() => setAmount(String(fullDueAmount(purchase)))}>
          Pay Full Due (₹{due.toFixed(2)})
        </button>
        {half !== null ? (
          <button type="button" className="btn ghost small" onClick={() => setAmount(String(half))}>
            50% (₹{half})
          </button>
        ) : null}
      </div>
      <PaymentFields
        amountLabel="Payment Amount (₹) *"
        amount={amount}
        onAmount={setAmount}
        mode={mode}
        onMode={setMode}
        referenceLabel="Transaction Ref / Notes (Optional)"
        referencePlaceholder="e.g. UTR #, Cheque #, or UPI Ref"
        reference={reference}
        onReference={setReference}
        boxes={[{ label: 'Record this payment in Business Expenses (Vendor Outflow)', checked: recordExpense, onChange: setRecordExpense }]}
      />
    </FormModal>
  );
}
