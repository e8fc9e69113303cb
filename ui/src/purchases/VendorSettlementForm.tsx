// A lump-sum payment against the vendor's balance, which may settle the
// oldest unpaid purchases first; more than the balance leaves an advance.
import { HandCoins } from 'lucide-react';
import { useState } from 'react';
import { roundTo, safeNumber } from '../shell/money';
import { dbService } from '../shell/dbService';
import { showAlert, showError } from '../shell/dialogs';
import { hostErrorText } from '../shell/hostError';
import { FormButtons, FormModal } from '../shell/FormModal';
import { useAppStore } from '../shell/store';
import { useSaving } from '../shell/useSaving';
import { PaymentFields } from './PaymentFields';
import { settleBalance } from './paymentData';
import { checkSettlement } from './paymentRules';
import type { VendorRow } from './vendorRules';

export interface VendorSettlementFormProps {
  vendor: Pick<VendorRow, 'id' | 'name' | 'balance'>;
  onClose(): void;
  onSuccess(): void;
}

export function VendorSettlementForm({ vendor, onClose, onSuccess }: VendorSettlementFormProps) {
  // In paise: float residue of relative updates is no balance to clear.
  const balance = roundTo(vendor.balance);
  const [amount, setAmount] = useState(balance > 0 ? String(balance) : '');
  const [mode, setMode] = useState('Bank Transfer');
  const [reference, setReference] = useState('');
  const [autoSettle, setAutoSettle] = useState(true);
  const [recordExpense, setRecordExpense] = useState(true);
  const [saving, whileSaving] = useSaving();

  const submit = () =>
    whileSaving(async () => {
      const checked = checkSettlement(amount);
      if (!('amount' in checked)) {
        await showAlert(checked.message, checked.title);
        return;
      }
      try {
        await settleBalance(dbService, { vendor, amount: checked.amount, mode, reference, recordExpense }, autoSettle);
        useAppStore.getState().addToast('success', `Settled ₹${checked.amount.toFixed(2)} for ${vendor.name}! Outstanding balance updated.`);
        onSuccess();
      } catch (error) {
        console.error('Failed to settle vendor balance', error);
        await showError(hostErrorText(error, 'Could not record balance settlement. Please try again.'), 'Settlement Failed');
      }
    });

  const typed = safeNumber(Number.parseFloat(amount));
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
      onSubmit={() => void submit()}
      footer={<FormButtons onCancel={onClose} saving={saving} label={`Settle ₹${typed.toFixed(2)}`} savingLabel="Recording..." />}
    >
      <div className="settle-balance">
        <div>
          <span>Current Outstanding Balance</span>
          <strong>₹{balance.toFixed(2)}</strong>
        </div>
        {balance > 0 ? (
          <button type="button" className="btn soft small" onClick={() => setAmount(String(balance))}>
            Clear Full
          </button>
        ) : null}
      </div>
      <PaymentFields
        amountLabel="Settlement Amount (₹) *"
        amount={amount}
        onAmount={setAmount}
        mode={mode}
        onMode={setMode}
        referenceLabel="Reference / Note (Optional)"
        referencePlaceholder="e.g. Bank Ref #, Cheque #, or UTR"
        reference={reference}
        onReference={setReference}
        boxes={[
          { label: 'Auto-settle oldest unpaid purchase bills with this payment', checked: autoSettle, onChange: setAutoSettle },
          { label: 'Record this payment in Business Expenses', checked: recordExpense, onChange: setRecordExpense },
        ]}
      />
    </FormModal>
  );
}
