// The vendor book: the list with its search and pager, and the doors to the
// vendor dialog, the purchase receipt and the purchase history.
import { History, PackagePlus, Pencil, Plus, Search, Trash2, Truck } from 'lucide-react';
import { lazy, Suspense, useCallback, useEffect, useRef, useState } from 'react';
import { dbService } from '../shell/dbService';
import { showConfirm, showError } from '../shell/dialogs';
import { hostErrorText } from '../shell/hostError';
import { Pagination } from '../shell/Pagination';
import { useAppStore } from '../shell/store';
import { usePagedRows } from '../shell/usePagedRows';
import '../shell/listScreen.css';
import { ScreenHeader } from '../shell/ScreenHeader';
import './purchases.css';
import { deleteVendor, loadVendors, readVendorDependencies } from './vendorData';
import { VendorForm } from './VendorForm';
import { canDeleteVendors, deleteRefusal, outstanding, type VendorRow } from './vendorRules';

const PurchaseReceiptForm = lazy(() => import('./PurchaseReceiptForm'));
const VendorHistoryView = lazy(() => import('./VendorHistoryView'));

type Open = { kind: 'vendor'; vendor: VendorRow | null } | { kind: 'receipt'; vendor: VendorRow | null } | { kind: 'history'; vendor: VendorRow } | null;

export default function Vendors() {
  const user = useAppStore((s) => s.currentUser);
  const canRecord = user?.role !== 'Accountant';
  const [rows, setRows] = useState<VendorRow[]>([]);
  const [search, setSearch] = useState('');
  const [open, setOpen] = useState<Open>(null);
  const asked = useRef(0);

  const load = useCallback(async (text: string) => {
    const ticket = ++asked.current;
    try {
      const found = await loadVendors(dbService, text);
      if (ticket === asked.current) setRows(found);
    } catch (error) {
      console.error('Failed to load vendors', error);
    }
  }, []);
  const reload = useCallback(() => void load(''), [load]);
  useEffect(reload, [reload]);

  const { shown, pager, setPage } = usePagedRows(rows);

  async function remove(v: VendorRow) {
    if (!canDeleteVendors(user?.role)) {
      await showError('Only Store Owners and Administrators can delete vendors.', 'Access Restricted');
      return;
    }
    let facts;
    try {
      facts = await readVendorDependencies(dbService, v.id);
    } catch {
      await showError('Unable to verify vendor dependencies before deletion.', 'Verification Failed');
      return;
    }
    const refusal = deleteRefusal(facts.name, facts.balance, facts.purchases);
    if (refusal) {
      await showError(refusal.message, refusal.title);
      return;
    }
    if (!(await showConfirm(`Are you sure you want to delete "${facts.name}"?`, 'Delete Vendor'))) return;
    try {
      await deleteVendor(dbService, v.id, facts.name, user?.name || 'Admin');
      useAppStore.getState().addToast('info', 'Vendor deleted successfully');
    } catch (error) {
      await showError(hostErrorText(error, 'Failed to delete vendor'), 'Delete Failed');
    }
    reload();
  }

  return (
    <div className="ls-screen">
      <ScreenHeader icon={Truck} title="Vendors & Suppliers" line="Manage suppliers, record purchase stock-in deliveries, and audit payables.">
        {canRecord ? (
          <>
            <button type="button" className="btn soft" onClick={() => setOpen({ kind: 'receipt', vendor: rows[0] ?? null })}>
              <PackagePlus size={17} /> Record Purchase / Stock-In
            </button>
            <button type="button" className="btn primary" onClick={() => setOpen({ kind: 'vendor', vendor: null })}>
              <Plus size={17} /> Add Vendor
            </button>
          </>
        ) : null}
      </ScreenHeader>
      <section className="ls-table-card">
        <div className="ls-toolbar">
          <label className="ls-search">
            <Search size={16} aria-hidden="true" />
            <input
              value={search}
              placeholder="Search by name, phone or GSTIN..."
              onChange={(e) => {
                setSearch(e.target.value);
                setPage(1);
                void load(e.target.value);
              }}
            />
          </label>
        </div>
        {rows.length === 0 ? (
          <div className="ls-empty">No vendors found. Add your first supplier to begin tracking purchase receipts!</div>
        ) : (
          <div className="ls-table-wrap">
            <table className="ls-table vendor-table">
              <thead>
                <tr>
                  <th>Vendor</th>
                  <th>Contact</th>
                  <th>GSTIN &amp; Place</th>
                  <th className="num">Outstanding</th>
                  <th className="actions">Actions</th>
                </tr>
              </thead>
              <tbody>
                {shown.map((v) => (
                  <VendorLine
                    key={v.id}
                    vendor={v}
                    canRecord={canRecord}
                    onReceipt={() => setOpen({ kind: 'receipt', vendor: v })}
                    onHistory={() => setOpen({ kind: 'history', vendor: v })}
                    onEdit={() => setOpen({ kind: 'vendor', vendor: v })}
                    onDelete={() => void remove(v)}
                  />
                ))}
              </tbody>
            </table>
          </div>
        )}
        <Pagination {...pager} />
      </section>
      {open?.kind === 'vendor' ? <VendorForm vendor={open.vendor} onClose={() => setOpen(null)} onSave={reload} /> : null}
      <Suspense fallback={null}>
        {open?.kind === 'receipt' ? (
          <PurchaseReceiptForm
            initialVendor={open.vendor}
            vendors={rows}
            onClose={() => setOpen(null)}
            onSuccess={() => {
              setOpen(null);
              reload();
            }}
          />
        ) : null}
        {open?.kind === 'history' ? <VendorHistoryView vendor={open.vendor} onClose={() => setOpen(null)} onVendorUpdated={reload} /> : null}
      </Suspense>
    </div>
  );
}

interface VendorLineProps {
  vendor: VendorRow;
  canRecord: boolean;
  onReceipt(): void;
  onHistory(): void;
  onEdit(): void;
  onDelete(): void;
}

function VendorLine({ vendor: v, canRecord, onReceipt, onHistory, onEdit, onDelete }: VendorLineProps) {
  const owed = outstanding(v.balance);
  return (
    <tr>
      <td>
        <div className="vendor-cell">
          <span className="vendor-tile">{(v.name || '?').charAt(0).toUpperCase()}</span>
          <div>
            <div className="ls-strong">{v.name}</div>
            {v.address ? (
              <div className="ls-sub one-line" title={v.address}>
                {v.address}
              </div>
            ) : null}
          </div>
        </div>
      </td>
      <td>
        <div>{v.phone || '-'}</div>
        {v.email ? <div className="ls-sub email">{v.email}</div> : null}
      </td>
      <td>
        <div>{v.gstin || 'Unregistered'}</div>
        {v.state ? <div className="ls-sub">{v.state}</div> : null}
      </td>
      <td className="num">
        <span className={`ls-${owed.tone}`}>
          <span className="owed-amount">{owed.amount}</span>
          {owed.word ? ` ${owed.word}` : ''}
        </span>
      </td>
      <td className="actions">
        <span className="ls-row-actions">
          {canRecord ? (
            <button type="button" className="ls-row-action labelled" title="Record stock receipt from this vendor" onClick={onReceipt}>
              <PackagePlus size={15} /> Stock-In
            </button>
          ) : null}
          <button type="button" className="ls-row-action" title="View Purchase Bills History" aria-label="View Purchase Bills History" onClick={onHistory}>
            <History size={15} />
          </button>
          <button type="button" className="ls-row-action" title="Edit Vendor" aria-label="Edit Vendor" onClick={onEdit}>
            <Pencil size={15} />
          </button>
          <button type="button" className="ls-row-action danger" title="Delete Vendor" aria-label="Delete Vendor" onClick={onDelete}>
            <Trash2 size={15} />
          </button>
        </span>
      </td>
    </tr>
  );
}
