// Paying one purchase in part or in full.
import { Wallet } from 'lucide-react';
import { formatCurrency } from '../shell/money';
import { dbService } from '../shell/dbService';
import { FormButtons, FormModal } from '../shell/FormModal';
import { PaymentFields } from './PaymentFields';
import { recordPayment } from './paymentData';
import { afterPayment, checkPayment, dueOf, fullDueAmount, halfOfDue, paidSoFar, purchaseLabel, type PurchaseRow } from './paymentRules';
import { usePaymentForm } from './usePaymentForm';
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
  const half = halfOfDue(due);
  const form = usePaymentForm(
    () => String(fullDueAmount(purchase)),
    {
      check: (typed) => checkPayment(typed, due),
      record: (entry) => recordPayment(dbService, { purchase, vendor, ...entry }),
      recorded: (amount) => `Payment of ${formatCurrency(amount)} recorded for ${number}! Status: ${afterPayment(purchase, amount).status}`,
      failed: { log: 'Failed to settle purchase payment', text: 'Could not record purchase payment. Please try again.', title: 'Payment Failed' },
    },
    onSuccess,
  );

  return (
    <FormModal
      icon={Wallet}
      title="Record Supplier Payment"
      subtitle={`Purchase #${number} • Supplier: ${vendor.name}`}
      onClose={onClose}
      onSubmit={() => void form.submit()}
      footer={<FormButtons onCancel={onClose} saving={form.saving} label={`Confirm Payment (${formatCurrency(form.typed)})`} savingLabel="Recording..." />}
    >
      <div className="ls-cards pay-figures">
        <div className="ls-card">
          <span>Bill Total</span>
          <strong>{formatCurrency(purchase.total)}</strong>
        </div>
        <div className="ls-card">
          <span>Paid So Far</span>
          <strong>{formatCurrency(paidSoFar(purchase))}</strong>
        </div>
        <div className="ls-card payable">
          <span>Remaining Due</span>
          <strong>{formatCurrency(due)}</strong>
        </div>
      </div>
      <div className="pay-quick">
        <button type="button" className="btn soft small" onClick={() => form.setAmount(String(fullDueAmount(purchase)))}>
          Pay Full Due ({formatCurrency(due)})
        </button>
        {half !== null ? (
          <button type="button" className="btn ghost small" onClick={() => form.setAmount(String(half))}>
            50% ({formatCurrency(half)})
          </button>
        ) : null}
      </div>
      <PaymentFields
        {...form.fields}
        amountLabel="Payment Amount (₹) *"
        referenceLabel="Transaction Ref / Notes (Optional)"
        referencePlaceholder="e.g. UTR #, Cheque #, or UPI Ref"
        boxes={[{ label: 'Record this payment in Business Expenses (Vendor Outflow)', checked: form.recordExpense, onChange: form.setRecordExpense }]}
      />
    </FormModal>
  );
}
