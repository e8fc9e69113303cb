// The credit ledger ("udhar"): the customers on the left; for the chosen one
// its balance, the entry form, the history with running balances, a period
// with the balance brought forward, and the statement as CSV, .xls or print.
// A payment settles unpaid bills oldest first; deleting it gives back what
// it settled; every bill update is guarded by the paid amount read.

import { BookOpen, FileSpreadsheet, FileText, Plus, Printer } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState, type FormEvent } from 'react';
import { downloadCSV } from '../shell/csv';
import { saveFileWithPrompt } from '../shell/files';
import { formatCurrency, safeNumber } from '../shell/money';
import { showConfirm } from '../shell/dialogs';
import { hostErrorText } from '../shell/hostError';
import { printA4 } from '../shell/printA4';
import { printFailureText } from '../shell/printOutcome';
import { useAppStore } from '../shell/store';
import {
  addLedgerEntry,
  deleteLedgerEntry,
  loadLedger,
  loadPanelCustomers,
  loadSettings,
  type LedgerRow,
  type PanelCustomer,
} from './customersData';
import { balanceBadge, buildLedgerStatement, defaultPeriod, drCr, entryAmount, ledgerFigures, ledgerView, type Period, type StatementEntry, type TypeFilter } from './ledgerRules';
import {
  CSV_HEADERS,
  letterheadFrom,
  nothingToExport,
  statementCsvRows,
  statementFileBase,
  statementPrintHtml,
  statementXls,
  type ShopLetterhead,
  type StatementInput,
} from './statementExports';
import { ScreenHead } from './screenParts';
import { UdharEntries } from './UdharEntries';
import { UdharPanel } from './UdharPanel';
import './customers.css';
import './statementPrint.css';

const notify = (type: 'success' | 'error' | 'info', message: string) => useAppStore.getState().addToast(type, message);
const writer = () => ({ user: useAppStore.getState().currentUser?.name || 'Admin', now: new Date().toISOString() });
const EMPTY_SHOP: ShopLetterhead = { storeName: '', phone: '', address: '', gstin: '', logo: '' };
const BALANCE_TAGS = { due: 'TO RECEIVE', advance: 'ADVANCE', settled: 'SETTLED' } as const;

export default function Udhar() {
  const [customers, setCustomers] = useState<PanelCustomer[]>([]);
  const [selected, setSelected] = useState<PanelCustomer | null>(null);
  const [view, setView] = useState<{ inView: LedgerRow[]; laterNet: number }>({ inView: [], laterNet: 0 });
  const [period, setPeriod] = useState<Period>(() => defaultPeriod());
  const [filter, setFilter] = useState<TypeFilter>('ALL');
  const [entryType, setEntryType] = useState<'CREDIT' | 'PAYMENT'>('CREDIT');
  const [amount, setAmount] = useState('');
  const [notes, setNotes] = useState('');
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const [shop, setShop] = useState<ShopLetterhead>(EMPTY_SHOP);
  const selectedId = selected ? Number(selected.id) : null;

  const reloadCustomers = useCallback(async () => {
    try {
      setCustomers(await loadPanelCustomers());
    } catch (error) {
      console.error('Failed to load customers', error);
    }
  }, []);

  const reloadLedger = useCallback(async (id: number | null, p: Period) => {
    if (id === null) return;
    try {
      const { rows, customer } = await loadLedger(id);
      setView(ledgerView(rows, p));
      if (customer) setSelected(customer);
    } catch (error) {
      console.error('Failed to load ledger', error);
    }
  }, []);

  useEffect(() => {
    void reloadCustomers();
    void loadSettings().then((settings) => setShop(letterheadFrom(settings, useAppStore.getState().currentUser)));
  }, [reloadCustomers]);

  useEffect(() => {
    void reloadLedger(selectedId, period);
  }, [reloadLedger, selectedId, period]);

  const statement = useMemo(
    () => (selected ? buildLedgerStatement(view.inView, selected.balance, view.laterNet, filter) : buildLedgerStatement([], 0, 0, filter)),
    [selected, view, filter],
  );
  const figures = useMemo(() => ledgerFigures(selected ? view.inView : []), [selected, view]);

  const choose = (c: PanelCustomer) => {
    if (Number(c.id) !== selectedId) setView({ inView: [], laterNet: 0 });
    setSelected(c);
  };

  /** Runs one add or delete at a time, then reads the customers and the ledger again. */
  const exclusive = async (body: () => Promise<boolean>) => {
    if (!selected || busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    try {
      if (await body()) await Promise.all([reloadCustomers(), reloadLedger(selectedId, period)]);
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  };

  const addEntry = (event: FormEvent) => {
    event.preventDefault();
    void exclusive(async () => {
      const value = entryAmount(amount);
      if (value === null) {
        notify('error', 'Enter a valid amount greater than ₹0');
        return false;
      }
      const id = Number(selected!.id);
      try {
        await addLedgerEntry({ customerId: id, customerName: selected!.name, type: entryType, amount: value, notes }, writer());
        notify('success', `${entryType === 'CREDIT' ? 'Udhar Given' : 'Payment Received'}: ${formatCurrency(value)}`);
        setAmount('');
        setNotes('');
        return true;
      } catch (error) {
        console.error('Failed to add entry', error);
        notify('error', hostErrorText(error, 'Failed to add entry'));
        return false;
      }
    });
  };

  const deleteEntry = (entry: StatementEntry) =>
    void exclusive(async () => {
      if (!(await showConfirm('Are you sure you want to delete this entry? This will reverse the balance.', 'Confirm'))) return false;
      const customer = { id: Number(selected!.id), name: selected!.name };
      try {
        await deleteLedgerEntry(entry, customer, writer());
        notify('success', 'Entry deleted & balance reversed');
        return true;
      } catch (error) {
        console.error('Failed to delete entry', error);
        notify('error', hostErrorText(error, 'Failed to delete entry'));
        return false;
      }
    });

  const input = (): StatementInput | null =>
    selected ? { customer: selected, statement, filter, period, shop, at: new Date() } : null;
  const fileBase = () => statementFileBase(shop.storeName, selected?.name);

  const exportCsv = async () => {
    const job = input();
    if (!job) return;
    if (nothingToExport(statement)) return notify('info', 'No ledger entries to export for this customer.');
    const base = fileBase();
    if (await downloadCSV(CSV_HEADERS, statementCsvRows(job), `${base}.csv`)) notify('success', `Saved "${base}.csv" successfully!`);
  };

  const exportXls = async () => {
    const job = input();
    if (!job) return;
    if (nothingToExport(statement)) return notify('info', 'No ledger entries to export for this customer.');
    const base = fileBase();
    const saved = await saveFileWithPrompt(statementXls(job), `${base}.xls`, {
      description: 'Microsoft Excel Spreadsheet (*.xls)',
      mimeType: 'application/vnd.ms-excel',
      extension: 'xls',
    });
    if (saved) notify('success', `Excel ledger "${base}.xls" saved successfully!`);
  };

  const print = () => {
    const job = input();
    if (!job) return;
    void printA4({
      html: statementPrintHtml(job),
      title: fileBase(),
      containerId: 'udhar-print-container',
      styleId: 'udhar-fallback-print-style',
      orientation: 'portrait',
      margins: { top: 10, right: 12, bottom: 10, left: 12 },
    }).then((outcome) => {
      const failure = printFailureText(outcome);
      if (failure) notify('error', failure);
    });
  };

  const balance = safeNumber(selected?.balance);
  const balanceTone = balanceBadge(balance).tone;
  const exportsOff = statement.chronologicalAll.length === 0 && statement.openingBalance === 0;

  return (
    <div className="cust-screen udhar-screen">
      <ScreenHead icon={BookOpen} title="Udhar (Credit Ledger)" line="Track credit given and payments received per customer." />
      <div className="udhar-layout">
        <UdharPanel customers={customers} selectedId={selectedId} onSelect={choose} />
        {selected ? (
          <section className="udhar-main">
            <header className="udhar-main-head">
              <div>
                <h2>{selected.name}</h2>
                <span className="cust-sub">{selected.phone || 'No phone'}</span>
              </div>
              <div className="udhar-exports">
                <button type="button" title="Save formatted Excel statement (.xls)" disabled={exportsOff} onClick={() => void exportXls()}>
                  <FileSpreadsheet size={15} /> Excel
                </button>
                <button type="button" title="Download CSV spreadsheet (.csv)" disabled={exportsOff} onClick={() => void exportCsv()}>
                  <FileText size={15} /> CSV
                </button>
                <button type="button" title="Print statement or save as PDF" onClick={print}>
                  <Printer size={15} /> Print / PDF
                </button>
              </div>
            </header>

            <div className="udhar-period">
              <label>
                <input type="checkbox" checked={period.on} onChange={(e) => setPeriod((p) => ({ ...p, on: e.target.checked }))} /> Filter by date
              </label>
              {period.on ? (
                <>
                  <input type="date" aria-label="First day" value={period.from} onChange={(e) => setPeriod((p) => ({ ...p, from: e.target.value }))} />
                  <span>to</span>
                  <input type="date" aria-label="Last day" value={period.to} onChange={(e) => setPeriod((p) => ({ ...p, to: e.target.value }))} />
                </>
              ) : null}
            </div>

            <div className="udhar-cards">
              <div className={`udhar-card balance ${balanceTone}`}>
                <span className="udhar-card-label">Current Balance</span>
                <strong>{formatCurrency(Math.abs(balance))}</strong>
                <span className="udhar-card-tag">{BALANCE_TAGS[balanceTone]}</span>
                {period.on && view.laterNet !== 0 ? (
                  <span className="udhar-card-extra">{`Period Closing: ${formatCurrency(Math.abs(statement.closingBalance))} ${drCr(statement.closingBalance)}`.trim()}</span>
                ) : null}
              </div>
              <div className="udhar-card">
                <span className="udhar-card-label">Credit Given</span>
                <strong className="dr">{formatCurrency(figures.creditGiven)}</strong>
              </div>
              <div className="udhar-card">
                <span className="udhar-card-label">Payments Received</span>
                <strong className="cr">{formatCurrency(figures.paymentsReceived)}</strong>
              </div>
              <div className="udhar-card">
                <span className="udhar-card-label">Transactions</span>
                <strong>{figures.count}</strong>
              </div>
            </div>

            <form className="udhar-form" onSubmit={addEntry}>
              <select aria-label="Entry type" value={entryType} onChange={(e) => setEntryType(e.target.value as 'CREDIT' | 'PAYMENT')}>
                <option value="CREDIT">Udhar Given (Credit)</option>
                <option value="PAYMENT">Payment Received</option>
              </select>
              <span className="udhar-amount">
                <span>₹</span>
                <input type="number" step="0.01" required placeholder="Amount" value={amount} onChange={(e) => setAmount(e.target.value)} />
              </span>
              <input className="udhar-notes" placeholder="Notes / Reference..." value={notes} onChange={(e) => setNotes(e.target.value)} />
              <button type="submit" className="cust-primary" disabled={busy}>
                <Plus size={16} /> Add
              </button>
            </form>

            <UdharEntries key={selectedId} entries={statement.newestFirstFiltered} filter={filter} onFilter={setFilter} busy={busy} onDelete={deleteEntry} />
          </section>
        ) : (
          <section className="udhar-main udhar-placeholder">
            <BookOpen size={40} />
            <h2>Select a Customer</h2>
            <p>Choose a customer from the left panel to view and manage their Udhar ledger.</p>
          </section>
        )}
      </div>
    </div>
  );
}
