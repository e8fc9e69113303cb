// The customer register: every customer with what they owe, search as one
// types, pages, and the dialog that adds and edits them. A customer is
// deleted only when no balance, bill or ledger row holds it.

import { Pencil, Plus, Trash2, User, Users } from 'lucide-react';
import { useCallback, useEffect, useMemo, useState } from 'react';
import { showConfirm, showError } from '../shell/dialogs';
import { hostErrorText } from '../shell/hostError';
import { Pagination } from '../shell/Pagination';
import { useAppStore } from '../shell/store';
import { ScreenHeader } from '../shell/ScreenHeader';
import { CustomerForm } from './CustomerForm';
import { deleteName, deleteRefusal, filterCustomers, outstanding, type CustomerRecord } from './customerRules';
import { db, deleteCustomerSteps, loadCustomers, readDeleteFacts } from './customersData';
import { shownPage } from './ledgerRules';
import { SearchBox } from './screenParts';
import './customers.css';

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

/** The checks, the question and the delete of one customer. */
async function deleteCustomer(c: CustomerRecord, reload: () => Promise<void>): Promise<void> {
  const { currentUser, addToast } = useAppStore.getState();
  if (currentUser?.role === 'Accountant') {
    addToast('error', 'Accountants have read-only access.');
    return;
  }
  let facts;
  try {
    facts = await readDeleteFacts(c.id);
  } catch (error) {
    console.warn('Customer dependency check failed:', error);
    await showError('Unable to verify customer dependencies before deletion.', 'Verification Failed');
    return;
  }
  const refusal = deleteRefusal(facts);
  if (refusal) {
    await showError(refusal.message, refusal.title);
    return;
  }
  const name = deleteName(facts.name);
  if (!(await showConfirm(`Are you sure you want to delete "${name}"?`, 'Delete Customer'))) return;
  try {
    await db.executeTransaction(deleteCustomerSteps(c.id, name, { user: currentUser?.name || 'Admin', now: new Date().toISOString() }));
    addToast('info', 'Customer deleted');
  } catch (error) {
    console.error('Failed to delete customer', error);
    await showError(hostErrorText(error, 'Failed to delete customer'), 'Error');
  }
  await reload();
}

export default function Customers() {
  const role = useAppStore((s) => s.currentUser?.role);
  const [customers, setCustomers] = useState<CustomerRecord[]>([]);
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(10);
  const [dialog, setDialog] = useState<{ customer?: CustomerRecord } | null>(null);

  const reload = useCallback(async () => {
    try {
      setCustomers(await loadCustomers());
    } catch (error) {
      console.error('Failed to load customers', error);
    }
  }, []);
  useEffect(() => {
    void reload();
  }, [reload]);

  const filtered = useMemo(() => filterCustomers(customers, search), [customers, search]);
  const current = shownPage(page, filtered.length, pageSize);
  const shown = filtered.slice((current - 1) * pageSize, current * pageSize);

  return (
    <div className="cust-screen">
      <ScreenHeader icon={Users} title="Customers" line="Manage your clients and their ledgers.">
        {role === 'Accountant' ? null : (
          <button type="button" className="cust-add" onClick={() => setDialog({})}>
            <Plus size={18} /> Add Customer
          </button>
        )}
      </ScreenHeader>

      <section className="cust-card">
        <div className="cust-toolbar">
          <SearchBox
            value={search}
            placeholder="Search by name, phone or GSTIN..."
            onChange={(typed) => {
              setSearch(typed);
              setPage(1);
            }}
          />
        </div>
        <div className="cust-table-wrap">
          <table className="cust-table">
            <thead>
              <tr>
                <th>Customer</th>
                <th>Contact</th>
                <th>GSTIN</th>
                <th className="num">Outstanding</th>
                <th className="actions">Actions</th>
              </tr>
            </thead>
            <tbody>
              {shown.length === 0 ? (
                <tr>
                  <td colSpan={5} className="cust-empty">
                    No customers found. Add your first customer!
                  </td>
                </tr>
              ) : (
                shown.map((c) => <CustomerRow key={c.id} customer={c} onEdit={() => setDialog({ customer: c })} onDelete={() => void deleteCustomer(c, reload)} />)
              )}
            </tbody>
          </table>
        </div>
        <Pagination
          currentPage={current}
          totalItems={filtered.length}
          itemsPerPage={pageSize}
          onPageChange={setPage}
          onItemsPerPageChange={setPageSize}
        />
      </section>

      {dialog ? <CustomerForm customer={dialog.customer} existingCustomers={customers} onClose={() => setDialog(null)} onSave={() => void reload()} /> : null}
    </div>
  );
}

function CustomerRow({ customer: c, onEdit, onDelete }: { customer: CustomerRecord; onEdit(): void; onDelete(): void }) {
  const owed = outstanding(c.balance);
  return (
    <tr>
      <td>
        <span className="cust-name">
          <span className="cust-avatar">
            <User size={15} />
          </span>
          {c.name}
        </span>
      </td>
      <td>
        <div>{text(c.phone)}</div>
        {c.email ? <div className="cust-sub email">{c.email}</div> : null}
      </td>
      <td className="cust-gstin">{text(c.gstin) || 'N/A'}</td>
      <td className="num cust-owed">
        {owed.amount} {owed.side ? <span className={owed.side === 'Dr' ? 'dr' : 'cr'}>{owed.side}</span> : null}
      </td>
      <td className="actions">
        <button type="button" className="cust-row-btn edit" aria-label={`Edit ${c.name}`} title="Edit" onClick={onEdit}>
          <Pencil size={15} />
        </button>
        <button type="button" className="cust-row-btn delete" aria-label={`Delete ${c.name}`} title="Delete" onClick={onDelete}>
          <Trash2 size={15} />
        </button>
      </td>
    </tr>
  );
}
