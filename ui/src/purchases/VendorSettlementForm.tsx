// A lump-sum payment against the vendor's balance, which may settle the
// oldest unpaid purchases first; more than the balance leaves an advance.
import { HandCoins } from 'lucide-react';
import { useState } from 'react';
import { formatCurrency, roundTo } from '../shell/money';
import { dbService } from '../shell/dbService';
import { FormButtons, FormModal } from '../shell/FormModal';
import { PaymentFields } from './PaymentFields';
import { settleBalance } from './paymentData';
import { checkSettlement } from './paymentRules';
import { usePaymentForm } from './usePaymentForm';
import { outstanding, type VendorRow } from './vendorRules';

export interface VendorSettlementFormProps {
  vendor: Pick<VendorRow, 'id' | 'name' | 'balance'>;
  onClose(): void;
  onSuccess(): void;
}

export function VendorSettlementForm({ vendor, onClose, onSuccess }: VendorSettlementFormProps) {
  // In paise: float residue of relative updates is no balance to clear.
  const balance = roundTo(vendor.balance);
  const owed = outstanding(balance);
  const [autoSettle, setAutoSettle] = useState(true);
  const form = usePaymentForm(
    () => (balance > 0 ? String(balance) : ''),
    {
      check: checkSettlement,
      record: (entry) => settleBalance(dbService, { vendor, ...entry }, autoSettle),
      recorded: (amount) => `Settled ${formatCurrency(amount)} for ${vendor.name}! Outstanding balance updated.`,
      failed: { log: 'Failed to settle vendor balance', text: 'Could not record balance settlement. Please try again.', title: 'Settlement Failed' },
    },
    onSuccess,
  );

  return (
    <FormModal
      icon={HandCoins}
      title="Settle Vendor Balance"
      subtitle={
        <>
          Lump-sum balance settlement for <strong>{vendor.name}</strong>
        </>
      }
      onClose={onClose}
      onSubmit={() => void form.submit()}
      footer={<FormButtons onCancel={onClose} saving={form.saving} label={`Settle ${formatCurrency(form.typed)}`} savingLabel="Recording..." />}
    >
      <div className="settle-balance">
        <div>
          <span>Current Outstanding Balance</span>
          <strong>
            {owed.amount}
            {owed.word ? ` ${owed.word}` : ''}
          </strong>
        </div>
        {balance > 0 ? (
          <button type="button" className="btn soft small" onClick={() => form.setAmount(String(balance))}>
            Clear Full
          </button>
        ) : null}
      </div>
      <PaymentFields
        {...form.fields}
        amountLabel="Settlement Amount (₹) *"
        referenceLabel="Reference / Note (Optional)"
        referencePlaceholder="e.g. Bank Ref #, Cheque #, or UTR"
        boxes={[
          { label: 'Auto-settle oldest unpaid purchase bills with this payment', checked: autoSettle, onChange: setAutoSettle },
          { label: 'Record this payment in Business Expenses', checked: form.recordExpense, onChange: form.setRecordExpense },
        ]}
      />
    </FormModal>
  );
}
