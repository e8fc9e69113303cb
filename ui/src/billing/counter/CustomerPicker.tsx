// The counter's customer picker: walk-in by default, search by mobile or
// name, and the quick-add dialog that creates and selects a customer without
// leaving the bill.

import { Check, CircleUserRound, LoaderCircle, MapPin, Phone, UserPlus, X } from 'lucide-react';
import { useEffect, useImperativeHandle, useMemo, useRef, useState, type Ref } from 'react';
import { useAppStore } from '../../shell/store';
import {
  balanceLabel,
  findCreatedCustomer,
  findDuplicateByPhone,
  matchCustomers,
  quickAddState,
  type CustomerRow,
  type QuickAddForm,
} from './customerPicker';
import { getStateFromGstin, INDIAN_STATE_CODES, INDIAN_STATES, isValidGstin } from '../../shell/gstStates';
import { playTone } from './tones';
import { showAlert, showError } from '../../shell/dialogs';
import { PosModal } from './PosModal';
import { insertCustomer } from './customerData';

export interface CustomerPickerHandle {
  /** Focuses the search field and opens the list (while no customer is picked). */
  focus(): void;
}

export interface CustomerPickerProps {
  customers: readonly CustomerRow[];
  selected: CustomerRow | null;
  focusKey: string;
  placeOfSupply: string;
  isInterState: boolean;
  disabled: boolean;
  onPick(customer: CustomerRow | null): void;
  onQuickAdd(text: string): void;
  onRevertToWalkIn(): void;
  ref?: Ref<CustomerPickerHandle>;
}

const initialOf = (name: string) => (name.trim()[0] ?? '?').toUpperCase();

export function CustomerPicker({ customers, selected, focusKey, placeOfSupply, isInterState, disabled, onPick, onQuickAdd, onRevertToWalkIn, ref }: CustomerPickerProps) {
  const [query, setQuery] = useState('');
  const [open, setOpen] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const rootRef = useRef<HTMLDivElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const matches = useMemo(() => matchCustomers(customers, query), [customers, query]);

  useImperativeHandle(ref, () => ({
    focus() {
      inputRef.current?.focus();
      setOpen(true);
    },
  }));

  useEffect(() => {
    if (!open) return undefined;
    const outside = (e: MouseEvent) => {
      if (!rootRef.current?.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', outside);
    return () => document.removeEventListener('mousedown', outside);
  }, [open]);

  const pick = (customer: CustomerRow | null) => {
    setQuery('');
    setOpen(false);
    setHighlight(0);
    onPick(customer);
  };

  const onKeyDown = (e: React.KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'ArrowDown') {
      e.preventDefault();
      setOpen(true);
      setHighlight((h) => Math.min(h + 1, matches.length));
    } else if (e.key === 'ArrowUp') {
      e.preventDefault();
      setHighlight((h) => Math.max(0, h - 1));
    } else if (e.key === 'Enter') {
      e.preventDefault();
      if (matches.length > 0) pick(matches[Math.min(highlight, matches.length - 1)]);
      else if (query.trim() !== '') {
        setOpen(false);
        onQuickAdd(query);
      }
    }
  };

  if (selected) {
    const balance = balanceLabel(selected.balance);
    const stateName = INDIAN_STATE_CODES[placeOfSupply] ?? (selected.state || '');
    return (
      <div className="pos-customer picked">
        <span className="pos-customer-avatar">{initialOf(selected.name)}</span>
        <div className="pos-customer-main">
          <div className="pos-customer-name">{selected.name}</div>
          <div className="pos-customer-meta">
            {selected.phone ? (
              <span>
                <Phone size={12} /> {selected.phone}
              </span>
            ) : null}
            {balance ? <span className={`pos-balance ${balance.startsWith('Due') ? 'due' : 'adv'}`}>{balance}</span> : null}
            <span>
              <MapPin size={12} /> {placeOfSupply ? `${placeOfSupply} - ${stateName}` : stateName || 'State'} • {isInterState ? 'IGST' : 'CGST/SGST'}
            </span>
          </div>
        </div>
        <button
          type="button"
          className="pos-icon-btn"
          title="Change / Deselect customer (revert to Walk-in)"
          aria-label="Change / Deselect customer (revert to Walk-in)"
          disabled={disabled}
          onClick={onRevertToWalkIn}
        >
          <X size={16} />
        </button>
      </div>
    );
  }

  return (
    <div className="pos-customer" ref={rootRef}>
      <div className="pos-field with-icon">
        <CircleUserRound size={18} className="pos-field-icon" />
        <input
          ref={inputRef}
          className="pos-input"
          value={query}
          disabled={disabled}
          placeholder={`Search customer by Mobile No or Name... (${focusKey} to focus)`}
          aria-label="Customer search"
          onFocus={() => setOpen(true)}
          onChange={(e) => {
            setQuery(e.target.value);
            setOpen(true);
            setHighlight(0);
          }}
          onKeyDown={onKeyDown}
        />
        <button type="button" className="pos-btn ghost small" disabled={disabled} onClick={() => onQuickAdd(query)}>
          <UserPlus size={15} /> Add
        </button>
      </div>
      {open && !disabled ? (
        <div className="pos-dropdown customer-list" role="listbox">
          <button
            type="button"
            className="pos-option walk-in"
            onClick={() => pick(null)}
          >
            <span className="pos-customer-avatar walk">W</span>
            <span className="pos-option-main">
              <span className="pos-option-title">Walk-in Customer (Cash)</span>
              <span className="pos-option-sub">Default counter sales, no ledger record required</span>
            </span>
            <span className="pos-tag">Default</span>
          </button>
          {matches.map((c, i) => {
            const balance = balanceLabel(c.balance);
            return (
              <button
                type="button"
                key={c.id}
                className={`pos-option${highlight === i ? ' active' : ''}`}
                onMouseEnter={() => setHighlight(i)}
                onClick={() => pick(c)}
              >
                <span className="pos-customer-avatar">{initialOf(c.name)}</span>
                <span className="pos-option-main">
                  <span className="pos-option-title">{c.name}</span>
                  <span className="pos-option-sub">
                    {[c.phone, c.gstin ? `GSTIN: ${c.gstin}` : '', c.state].filter(Boolean).join(' • ')}
                  </span>
                </span>
                {balance ? <span className={`pos-balance ${balance.startsWith('Due') ? 'due' : 'adv'}`}>{balance}</span> : null}
              </button>
            );
          })}
          {matches.length === 0 && query.trim() !== '' ? (
            <div className="pos-empty-option">
              <span>No existing customer found matching "{query}"</span>
              <button type="button" className="pos-btn primary small" onClick={() => onQuickAdd(query)}>
                <UserPlus size={14} /> Quick Add "{query}" as New Customer
              </button>
            </div>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}

// ---- Quick add -------------------------------------------------------------------------

export interface QuickAddDialogProps {
  form: QuickAddForm;
  customers: readonly CustomerRow[];
  onChange(form: QuickAddForm): void;
  onClose(): void;
  /** Reads the customer list again; rejects when the read fails. */
  reloadCustomers(): Promise<CustomerRow[]>;
  onPick(customer: CustomerRow): void;
}

export function QuickAddDialog({ form, customers, onChange, onClose, reloadCustomers, onPick }: QuickAddDialogProps) {
  const addToast = useAppStore((s) => s.addToast);
  const [saving, setSaving] = useState(false);
  const nameRef = useRef<HTMLInputElement>(null);
  const duplicate = findDuplicateByPhone(customers, form.phone);
  const gstin = form.gstin.trim().toUpperCase();

  useEffect(() => {
    const timer = setTimeout(() => nameRef.current?.focus(), 60);
    return () => clearTimeout(timer);
  }, []);

  const set = (patch: Partial<QuickAddForm>) => onChange({ ...form, ...patch });

  const setGstin = (value: string) => {
    const upper = value.toUpperCase();
    const state = getStateFromGstin(upper);
    set(state ? { gstin: upper, state: state.name } : { gstin: upper });
  };

  const selectExisting = (customer: CustomerRow) => {
    onPick(customer);
    onClose();
    addToast('success', `Selected existing customer "${customer.name}"`);
  };

  async function save() {
    if (saving) return;
    const name = form.name.trim();
    if (name === '') {
      addToast('warning', 'Please enter customer name');
      return;
    }
    if (duplicate) {
      addToast('error', `A customer named "${duplicate.name}" already exists with mobile ${duplicate.phone}.`);
      await showAlert(
        `Customer "${duplicate.name}" is already registered with mobile number ${duplicate.phone}.\n\nTo prevent duplicate records, please select the existing customer or enter a unique mobile number.`,
        'Duplicate Mobile Number',
      );
      return;
    }
    if (gstin !== '' && !isValidGstin(gstin)) {
      addToast('error', `Invalid GSTIN "${gstin}". Verify 15-character format & check digit.`);
      await showError(
        `The GSTIN "${gstin}" failed format/checksum validation. Please enter a valid 15-character GSTIN or leave it blank for retail B2C billing.`,
        'Invalid Customer GSTIN',
      );
      return;
    }
    setSaving(true);
    try {
      const phone = form.phone.trim();
      const result = await insertCustomer({ name, phone, gstin, state: quickAddState(gstin, form.state), address: form.address.trim() });
      const rows = await reloadCustomers();
      addToast('success', `Customer "${name}" created & selected`);
      const created = findCreatedCustomer(rows, result.lastInsertId || null, name, phone);
      if (created) onPick(created);
      onClose();
      playTone('success');
    } catch (error) {
      console.error('Failed to add customer', error);
      addToast('error', 'Failed to add customer.');
    } finally {
      setSaving(false);
    }
  }

  return (
    <PosModal
      className="quick-add"
      icon={UserPlus}
      title="Quick Add Customer"
      subtitle="Customer will be saved and selected immediately"
      onOutside={onClose}
      close={{ label: 'Close', onClose }}
      onSubmit={() => void save()}
    >
      <div className="pos-modal-body form-grid">
        <label className="pos-label span-2">
          <span>
            Customer Name<em>*</em>
          </span>
          <input ref={nameRef} className="pos-input" value={form.name} onChange={(e) => set({ name: e.target.value })} />
        </label>
        <label className="pos-label">
          Mobile / Phone
          <input className="pos-input" value={form.phone} placeholder="Optional (prevents duplicate data)" onChange={(e) => set({ phone: e.target.value })} />
        </label>
        <label className="pos-label">
          GSTIN (Optional)
          <input className="pos-input mono" value={form.gstin} maxLength={15} onChange={(e) => setGstin(e.target.value)} />
          {gstin !== '' ? (
            <span className={`pos-hint ${isValidGstin(gstin) ? 'ok' : 'bad'}`}>
              {isValidGstin(gstin) ? 'Valid 15-char GSTIN' : 'Check 15-char GSTIN format & check digit'}
            </span>
          ) : null}
        </label>
        <label className="pos-label">
          State / UT
          <select className="pos-input" value={form.state} onChange={(e) => set({ state: e.target.value })}>
            <option value="">Select State (Optional)</option>
            {INDIAN_STATES.map((s) => (
              <option key={s.code} value={s.name}>
                {s.code}: {s.name}
              </option>
            ))}
          </select>
        </label>
        <label className="pos-label">
          Address / City
          <input className="pos-input" value={form.address} onChange={(e) => set({ address: e.target.value })} />
        </label>
        {duplicate ? (
          <div className="pos-duplicate span-2">
            <strong>Customer Already Registered with this Mobile:</strong>
            <span>
              {duplicate.name} • {duplicate.phone}
              {balanceLabel(duplicate.balance) ? ` [Udhar ${balanceLabel(duplicate.balance)}]` : ''}
            </span>
            <button type="button" className="pos-btn success small" onClick={() => selectExisting(duplicate)}>
              <Check size={14} /> Select for Current Bill
            </button>
          </div>
        ) : null}
      </div>
      <footer className="pos-modal-foot">
        <button type="button" className="pos-btn ghost" onClick={onClose}>
          Cancel
        </button>
        <button type="submit" className="pos-btn primary" disabled={saving || Boolean(duplicate)} title={duplicate ? 'Mobile number already registered' : undefined}>
          {saving ? <LoaderCircle size={16} className="spin" /> : <Check size={16} />}
          {saving ? 'Saving...' : 'Save & Select'}
        </button>
      </footer>
    </PosModal>
  );
}
