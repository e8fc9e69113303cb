// The credit ledger's state: the customers and the chosen one's ledger in
// the period shown, the entry form with its one-at-a-time add and delete,
// and the statement's exports and print.

import { useCallback, useEffect, useRef, useState, type FormEvent } from 'react';
import { downloadCSV } from '../shell/csv';
import { showConfirm } from '../shell/dialogs';
import { saveFileWithPrompt } from '../shell/files';
import { hostErrorText } from '../shell/hostError';
import { formatCurrency } from '../shell/money';
import { printA4 } from '../shell/printA4';
import { printFailureText } from '../shell/printOutcome';
import { useAppStore } from '../shell/store';
import { addLedgerEntry, deleteLedgerEntry, loadLedger, loadPanelCustomers, loadSettings, type LedgerRow, type PanelCustomer } from './customersData';
import { defaultPeriod, entryAmount, ledgerView, type LedgerStatement, type Period, type StatementEntry, type TypeFilter } from './ledgerRules';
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

const notify = (type: 'success' | 'error' | 'info', message: string) => useAppStore.getState().addToast(type, message);
const writer = () => ({ user: useAppStore.getState().currentUser?.name || 'Admin', now: new Date().toISOString() });
const EMPTY_SHOP: ShopLetterhead = { storeName: '', phone: '', address: '', gstin: '', logo: '' };

export interface LedgerViewRows {
  inView: LedgerRow[];
  laterNet: number;
  /** The customer whose ledger the rows are; null until the chosen one's is read. */
  customerId: number | null;
}

const NOTHING_READ: LedgerViewRows = { inView: [], laterNet: 0, customerId: null };

/** The customers, the chosen one with its rows in the period, and the shop's letterhead; read on mount and on a change of customer or period. */
export function useLedger() {
  const [customers, setCustomers] = useState<PanelCustomer[]>([]);
  const [selected, setSelected] = useState<PanelCustomer | null>(null);
  const [view, setView] = useState<LedgerViewRows>(NOTHING_READ);
  const latestRead = useRef(0);
  const [period, setPeriod] = useState<Period>(() => defaultPeriod());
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
    // Only the newest read shows: one for a customer or period left meanwhile
    // may answer after it.
    const read = ++latestRead.current;
    try {
      const { rows, customer } = await loadLedger(id);
      if (read !== latestRead.current) return;
      setView({ ...ledgerView(rows, p), customerId: id });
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

  const choose = (c: PanelCustomer) => {
    if (Number(c.id) !== selectedId) setView(NOTHING_READ);
    setSelected(c);
  };
  /** Reads the customers and the chosen one's ledger again. */
  const reload = () => Promise.all([reloadCustomers(), reloadLedger(selectedId, period)]);
  // Until the chosen customer's ledger is read, its statement would show the
  // whole balance as brought forward with no entries.
  const ledgerRead = selectedId !== null && view.customerId === selectedId;
  return { customers, selected, selectedId, view, ledgerRead, period, setPeriod, shop, choose, reload };
}

export type EntryType = 'CREDIT' | 'PAYMENT';

/** The entry form and the entry delete, one at a time, each followed by a read of the customers and the ledger. */
export function useLedgerEntries(selected: PanelCustomer | null, reload: () => Promise<unknown>) {
  const [entryType, setEntryType] = useState<EntryType>('CREDIT');
  const [amount, setAmount] = useState('');
  const [notes, setNotes] = useState('');
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);

  const exclusive = async (body: (customer: PanelCustomer) => Promise<boolean>) => {
    if (!selected || busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    try {
      if (await body(selected)) await reload();
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  };

  const addEntry = (event: FormEvent) => {
    event.preventDefault();
    void exclusive(async (customer) => {
      const value = entryAmount(amount);
      if (value === null) {
        notify('error', 'Enter a valid amount greater than ₹0.00');
        return false;
      }
      try {
        await addLedgerEntry({ customerId: Number(customer.id), customerName: customer.name, type: entryType, amount: value, notes }, writer());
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
    void exclusive(async (customer) => {
      if (!(await showConfirm('Are you sure you want to delete this entry? This will reverse the balance.', 'Confirm'))) return false;
      try {
        await deleteLedgerEntry(entry, { id: Number(customer.id), name: customer.name }, writer());
        notify('success', 'Entry deleted & balance reversed');
        return true;
      } catch (error) {
        console.error('Failed to delete entry', error);
        notify('error', hostErrorText(error, 'Failed to delete entry'));
        return false;
      }
    });

  return { entryType, setEntryType, amount, setAmount, notes, setNotes, busy, addEntry, deleteEntry };
}

export type LedgerEntries = ReturnType<typeof useLedgerEntries>;

interface StatementJob {
  selected: PanelCustomer | null;
  statement: LedgerStatement;
  filter: TypeFilter;
  period: Period;
  shop: ShopLetterhead;
}

/** The chosen customer's statement as CSV, as .xls, or printed on A4. */
export function useStatementOutput({ selected, statement, filter, period, shop }: StatementJob) {
  const input = (): StatementInput | null => (selected ? { customer: selected, statement, filter, period, shop, at: new Date() } : null);
  const fileBase = () => statementFileBase(shop.storeName, selected?.name);

  const exportCsv = async () => {
    const job = input();
    if (!job) return;
    if (nothingToExport(statement)) return notify('info', 'No ledger entries to export for this customer.');
    const base = fileBase();
    const saved = await downloadCSV(CSV_HEADERS, statementCsvRows(job), `${base}.csv`);
    if (saved) notify('success', `Saved "${saved}" successfully!`);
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
    if (saved) notify('success', `Excel ledger "${saved}" saved successfully!`);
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
  return { exportCsv, exportXls, print };
}
