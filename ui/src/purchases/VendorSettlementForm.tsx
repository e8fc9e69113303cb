// A lump-sum payment against the vendor's balance, which may settle the
// oldest unpaid purchases first; more than the balance leaves an advance.
import { HandCoins } from 'lucide-react';
import { useRef, useState } from 'react';
import { safeNumber } from '../shell/appUtils';
import { dbService } from '../shell/dbService';
import { showAlert, showError } from '../shell/dialogs';
import { failureText } from '../shell/failureText';
import { FormModal } from '../shell/FormModal';
import { useAppStore } from '../shell/store';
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
  const balance = safeNumber(vendor.balance);
  const [amount, setAmount] = useState(balance > 0 ? String(balance) : '');
  const [mode, setMode] = useState('Bank Transfer');
  const [reference, setReference] = useState('');
  const [autoSettle, setAutoSettle] = useState(true);
  const [recordExpense, setRecordExpense] = useState(true);
  const [saving, setSaving] = useState(false);
  const busy = useRef(false);

  async function submit() {
    if (busy.current) return;
    const checked = checkSettlement(amount);
    if (!('amount' in checked)) {
      await showAlert(checked.message, checked.title);
      return;
    }
    busy.current = true;
    setSaving(true);
    try {
      await settleBalance(dbService, { vendor, amount: checked.amount, mode, reference, recordExpense }, autoSettle);
      useAppStore.getState().addToast('success', `Settled ₹${checked.amount.toFixed(2)} for ${vendor.name}! Outstanding balance updated.`);
      onSuccess();
    } catch (error) {
      console.error('Failed to settle vendor balance', error);
      await showError(failureText(error, 'Could not record balance settlement. Please try again.'), 'Settlement Failed');
    } finally {
      busy.current = false;
      setSaving(false);
    }
  }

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
      footer={
        <>
          <button type="button" className="btn ghost" onClick={onClose} disabled={saving}>
            Cancel
          </button>
          <button type="submit" className="btn primary" disabled={saving}>
            {saving ? 'Recording...' : `Settle ₹${typed.toFixed(2)}`}
          </button>
        </>
      }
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
