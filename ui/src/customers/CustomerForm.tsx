// The dialog that adds or edits a customer. A balance set here is written
// with its credit-ledger row in the same transaction; an edit of a balance
// that changed elsewhere since the dialog opened is refused.

import { Loader2, UserPlus, X } from 'lucide-react';
import { useId, useMemo, useRef, useState, type FormEvent } from 'react';
import { getStateFromGstin, INDIAN_STATES } from '../shell/gstStates';
import { safeNumber } from '../shell/money';
import { showError } from '../shell/dialogs';
import { hostErrorText } from '../shell/hostError';
import { useAppStore } from '../shell/store';
import { balanceLedgerRow, cleanGstin, findDuplicateMobile, prepareCustomerSave, type CustomerFormFields, type CustomerRecord } from './customerRules';
import { db, editCustomerSteps, newCustomerSteps } from './customersData';
import { useDialogFocus } from '../shell/dialogFocus';

export interface CustomerFormProps {
  customer?: CustomerRecord;
  existingCustomers: readonly CustomerRecord[];
  onClose(): void;
  onSave(): void;
}

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

function initialFields(c?: CustomerRecord): CustomerFormFields {
  return {
    name: text(c?.name),
    email: text(c?.email),
    phone: text(c?.phone),
    gstin: text(c?.gstin),
    state: text(c?.state),
    balance: c ? text(c.balance) : '',
    address: text(c?.address),
  };
}

export function CustomerForm({ customer, existingCustomers, onClose, onSave }: CustomerFormProps) {
  const [fields, setFields] = useState<CustomerFormFields>(() => initialFields(customer));
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const dialogRef = useRef<HTMLFormElement>(null);
  useDialogFocus(dialogRef);
  const titleId = useId();
  const set = (key: keyof CustomerFormFields) => (value: string) => setFields((f) => ({ ...f, [key]: value }));
  const duplicate = useMemo(() => findDuplicateMobile(existingCustomers, fields.phone, customer?.id), [existingCustomers, fields.phone, customer?.id]);

  const changeGstin = (typed: string) => {
    const gstin = cleanGstin(typed);
    const state = getStateFromGstin(gstin);
    setFields((f) => ({ ...f, gstin, state: state ? state.name : f.state }));
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (savingRef.current) return;
    const prepared = prepareCustomerSave(fields, existingCustomers, customer?.id);
    if ('refusal' in prepared) {
      await showError(prepared.refusal.message, prepared.refusal.title);
      return;
    }
    const { values } = prepared;
    const ctx = { user: useAppStore.getState().currentUser?.name || 'Admin', now: new Date().toISOString() };
    savingRef.current = true;
    setSaving(true);
    try {
      const steps = customer
        ? editCustomerSteps(customer.id, safeNumber(customer.balance), values, balanceLedgerRow(values.balance, customer), ctx)
        : newCustomerSteps(values, balanceLedgerRow(values.balance), ctx);
      await db.executeTransaction(steps);
      onSave();
      onClose();
    } catch (error) {
      console.error('Failed to save customer', error);
      await showError(hostErrorText(error, 'Failed to save customer'), 'Error');
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  };

  return (
    <div className="cust-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <form ref={dialogRef} className="cust-dialog" role="dialog" aria-modal="true" aria-labelledby={titleId} onSubmit={submit}>
        <header className="cust-dialog-head">
          <span className="cust-dialog-icon">
            <UserPlus size={20} />
          </span>
          <div>
            <h2 id={titleId}>{customer ? 'Edit Customer' : 'Add New Customer'}</h2>
            <p>Keep client contact info and ledger balances accurate</p>
          </div>
          <button type="button" className="cust-icon-btn" aria-label="Close" onClick={onClose}>
            <X size={18} />
          </button>
        </header>
        <div className="cust-dialog-body">
          <label className="cust-field wide">
            <span>
              Customer Name <em className="cust-required">*</em>
            </span>
            <input required autoFocus value={fields.name} placeholder="Enter customer name" onChange={(e) => set('name')(e.target.value)} />
          </label>
          <label className="cust-field">
            <span>
              Phone <small>Optional</small>
            </span>
            <input
              className={duplicate ? 'duplicate' : ''}
              value={fields.phone}
              placeholder="Enter 10-digit mobile number"
              onChange={(e) => set('phone')(e.target.value)}
            />
            {duplicate ? (
              <span className="cust-warning" role="status">
                Duplicate mobile: already registered to <b>{duplicate.name}</b> ({text(duplicate.phone)})
              </span>
            ) : null}
          </label>
          <label className="cust-field">
            <span>Email</span>
            <input type="email" value={fields.email} placeholder="Enter email" onChange={(e) => set('email')(e.target.value)} />
          </label>
          <label className="cust-field">
            <span>GSTIN (Optional)</span>
            <input className="caps" value={fields.gstin} placeholder="Enter 15-digit GSTIN" onChange={(e) => changeGstin(e.target.value)} />
          </label>
          <label className="cust-field">
            <span>State (GST / IGST)</span>
            <select value={fields.state} onChange={(e) => set('state')(e.target.value)}>
              <option value="">Select State / UT</option>
              {INDIAN_STATES.map((s) => (
                <option key={s.code} value={s.name}>
                  {s.code} - {s.name}
                </option>
              ))}
            </select>
          </label>
          <label className="cust-field wide">
            <span>Opening Balance (₹)</span>
            <input
              type="number"
              step="0.01"
              value={fields.balance}
              placeholder="Use negative for Credit (Advance)"
              onChange={(e) => set('balance')(e.target.value)}
            />
          </label>
          <label className="cust-field wide">
            <span>Address / City</span>
            <textarea rows={2} value={fields.address} placeholder="Enter address / city" onChange={(e) => set('address')(e.target.value)} />
          </label>
        </div>
        <footer className="cust-dialog-foot">
          <button type="button" className="cust-secondary" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className="cust-primary" disabled={saving}>
            {saving ? <Loader2 size={16} className="spin" /> : null} Save Customer
          </button>
        </footer>
      </form>
    </div>
  );
}
