// The dialog that adds a vendor with an opening balance or edits one; the
// balance of an existing vendor moves only by receipts and payments.
import { Truck } from 'lucide-react';
import { useState } from 'react';
import { getStateFromGstin, INDIAN_STATES } from '../shell/gstStates';
import { dbService } from '../shell/dbService';
import { showError } from '../shell/dialogs';
import { FormButtons, FormModal } from '../shell/FormModal';
import { useAppStore } from '../shell/store';
import { useSaving } from '../shell/useSaving';
import { hostErrorText } from '../shell/hostError';
import { saveVendor } from './vendorData';
import { formFromVendor, type VendorForm as Form, type VendorRow } from './vendorRules';

export interface VendorFormProps {
  vendor?: VendorRow | null;
  onClose(): void;
  onSave(): void;
}

export function VendorForm({ vendor, onClose, onSave }: VendorFormProps) {
  const [form, setForm] = useState<Form>(() => formFromVendor(vendor));
  const [saving, whileSaving] = useSaving();
  const set = (key: keyof Form) => (e: { target: { value: string } }) => setForm((f) => ({ ...f, [key]: e.target.value }));

  function setGstin(text: string) {
    const gstin = text.toUpperCase();
    const state = getStateFromGstin(gstin);
    setForm((f) => ({ ...f, gstin, state: state ? state.name : f.state }));
  }

  const submit = () =>
    whileSaving(async () => {
      try {
        await saveVendor(dbService, form, vendor ? vendor.id : null);
        useAppStore.getState().addToast('success', vendor ? 'Vendor updated successfully' : 'Vendor created successfully');
        onSave();
        onClose();
      } catch (error) {
        console.error('Failed to save vendor', error);
        await showError(hostErrorText(error, 'Failed to save vendor'), 'Save Error');
      }
    });

  return (
    <FormModal
      icon={Truck}
      title={vendor ? 'Edit Vendor' : 'Add New Vendor'}
      subtitle="Manage supplier details, GSTIN, and opening balances"
      onClose={onClose}
      onSubmit={() => void submit()}
      footer={<FormButtons onCancel={onClose} saving={saving} label="Save Vendor" savingLabel="Save Vendor" />}
    >
      <div className="fm-grid">
        <label className="fm-field span-2">
          Vendor Name *
          <input required value={form.name} onChange={set('name')} />
        </label>
        <label className="fm-field">
          Phone
          <input value={form.phone} onChange={set('phone')} />
        </label>
        <label className="fm-field">
          Email
          <input type="email" value={form.email} onChange={set('email')} />
        </label>
        <label className="fm-field">
          GSTIN
          <input value={form.gstin} onChange={(e) => setGstin(e.target.value)} placeholder="Enter GSTIN (optional)" />
        </label>
        <label className="fm-field">
          State / UT (Place of Supply)
          <select value={form.state} onChange={set('state')}>
            <option value="">Select State / UT</option>
            {INDIAN_STATES.map((s) => (
              <option key={s.code} value={s.name}>
                {s.code}: {s.name}
              </option>
            ))}
          </select>
        </label>
        <label className="fm-field span-2">
          {vendor ? 'Current Balance (₹) (Managed via Purchases & Settlements)' : 'Opening Balance (₹)'}
          <input type="number" step="0.01" placeholder="0.00" value={form.balance} onChange={set('balance')} disabled={Boolean(vendor)} />
          <span className="fm-hint">
            {vendor
              ? 'Use Record Stock-In or Settle Balance to adjust payable balance cleanly with audit history.'
              : 'Leave empty or 0 if vendor has no prior balance. Positive value = Amount payable to vendor.'}
          </span>
        </label>
        <label className="fm-field span-2">
          Address
          <textarea rows={3} value={form.address} onChange={set('address')} />
        </label>
      </div>
    </FormModal>
  );
}
