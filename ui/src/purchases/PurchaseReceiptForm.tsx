// The purchase receipt: the supplier and bill, the received lines, how the
// bill is settled, and the save that brings the stock in.
import { PackagePlus } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { toDateInputValue } from '../shell/dates';
import { dbService } from '../shell/dbService';
import { showAlert, showError } from '../shell/dialogs';
import { hostErrorText } from '../shell/hostError';
import { FormButtons, FormModal } from '../shell/FormModal';
import { useAppStore } from '../shell/store';
import { useSaving } from '../shell/useSaving';
import { QuickAddField } from './ProductPickers';
import { loadGoods, saveReceipt } from './receiptData';
import { ReceiptLines } from './ReceiptLines';
import { blankLine, checkReceipt, chooseProduct, paidAtReceipt, quickAdd, receiptTotals, type LineChange, type PaymentStatus, type PickerProduct, type ReceiptLine } from './receiptRules';
import { ReceiptSettlement } from './ReceiptSettlement';
import { countOf } from '../shell/counts';
import { vendorOptionLabel, type VendorRow } from './vendorRules';

export interface PurchaseReceiptFormProps {
  initialVendor?: VendorRow | null;
  vendors: readonly VendorRow[];
  onClose(): void;
  onSuccess(): void;
}

const SAVE_FALLBACK = 'An error occurred while saving the purchase order. Please verify database integrity.';

export default function PurchaseReceiptForm({ initialVendor, vendors, onClose, onSuccess }: PurchaseReceiptFormProps) {
  const [vendorId, setVendorId] = useState<number | null>(initialVendor?.id ?? vendors[0]?.id ?? null);
  const [supplierBill, setSupplierBill] = useState('');
  const [date, setDate] = useState(() => toDateInputValue());
  const [lines, setLines] = useState<ReceiptLine[]>([]);
  const [status, setStatus] = useState<PaymentStatus>('Paid');
  const [mode, setMode] = useState('Bank Transfer');
  const [partial, setPartial] = useState('0');
  const [remarks, setRemarks] = useState('');
  const [products, setProducts] = useState<PickerProduct[]>([]);
  const [productsRead, setProductsRead] = useState(false);
  const [saving, whileSaving] = useSaving();
  const nextKey = useRef(1);
  const fields = useRef(new Map<number, HTMLInputElement>());

  useEffect(() => {
    loadGoods(dbService)
      .then(setProducts, (error) => console.error('Failed to load products', error))
      .finally(() => setProductsRead(true));
  }, []);

  const totals = receiptTotals(lines);
  const notify = useAppStore.getState().addToast;

  function apply(change: LineChange) {
    setLines(change.lines);
    if (change.notice) notify(change.notice.kind, change.notice.text);
  }

  function addRow() {
    if (products.length === 0) return;
    const key = nextKey.current++;
    setLines((ls) => [...ls, blankLine(key)]);
    setTimeout(() => fields.current.get(key)?.focus(), 50);
  }

  const submit = () =>
    whileSaving(async () => {
      const refusal = checkReceipt({ vendorId, lines, status, partialText: partial });
      if (refusal) {
        await showAlert(refusal.message, refusal.title);
        return;
      }
      const user = useAppStore.getState().currentUser;
      const outcome = await saveReceipt(dbService, {
        vendorId: vendorId!,
        vendorName: vendors.find((v) => v.id === vendorId)?.name ?? null,
        supplierBill,
        date,
        lines,
        status,
        paid: paidAtReceipt(status, totals.total, partial),
        mode,
        remarks,
        createdBy: user?.name || 'Admin',
      });
      if (outcome.status === 'saved') {
        notify('success', `Purchase #${outcome.number} recorded! Stock successfully added to inventory (${countOf(outcome.lines, 'item')}).`);
        onSuccess();
        return;
      }
      console.error('Failed to save purchase', outcome.error);
      await showError(hostErrorText(outcome.error, SAVE_FALLBACK), 'Error Saving Purchase');
    });

  // A long supplier name does not fit the closed select: its whole name is on hover.
  const chosenVendor = vendors.find((v) => v.id === vendorId);

  return (
    <FormModal
      icon={PackagePlus}
      className="wide"
      title="Record Inward Stock / Purchase Receipt"
      subtitle="Directly increment inventory counts and record supplier purchase bills."
      onClose={onClose}
      onSubmit={() => void submit()}
      footer={<FormButtons onCancel={onClose} saving={saving} label="Confirm Stock-In & Save" savingLabel="Recording Inward..." />}
    >
      <div className="fm-grid three">
        <label className="fm-field">
          Vendor / Supplier *
          <select required value={vendorId ?? ''} title={chosenVendor ? vendorOptionLabel(chosenVendor) : undefined} onChange={(e) => setVendorId(e.target.value ? Number(e.target.value) : null)}>
            <option value="">Select Supplier</option>
            {vendors.map((v) => (
              <option key={v.id} value={v.id}>
                {vendorOptionLabel(v)}
              </option>
            ))}
          </select>
        </label>
        <label className="fm-field">
          Supplier Bill / Invoice No.
          <input value={supplierBill} onChange={(e) => setSupplierBill(e.target.value)} placeholder="e.g. INV-2024/981" />
        </label>
        <label className="fm-field">
          Purchase Date *
          <input type="date" required value={date} onChange={(e) => setDate(e.target.value)} />
        </label>
      </div>
      <ReceiptLines
        lines={lines}
        products={products}
        fieldRef={(key) => (el) => {
          if (el) fields.current.set(key, el);
          else fields.current.delete(key);
        }}
        onAddRow={addRow}
        onChoose={(key, p) => apply(chooseProduct(lines, key, p))}
        onChange={(key, change) => setLines((ls) => ls.map((l) => (l.key === key ? { ...l, ...change } : l)))}
        onRemove={(key) => setLines((ls) => ls.filter((l) => l.key !== key))}
      />
      <QuickAddField products={products} ready={productsRead} onLine={(id) => lines.some((l) => l.productId === id)} onAdd={(p) => apply(quickAdd(lines, p, nextKey.current++))} />
      <ReceiptSettlement
        totals={totals}
        status={status}
        mode={mode}
        partial={partial}
        remarks={remarks}
        onStatus={(s) => {
          setStatus(s);
          if (s === 'Unpaid') setPartial('0');
        }}
        onMode={setMode}
        onPartial={setPartial}
        onRemarks={setRemarks}
      />
    </FormModal>
  );
}
