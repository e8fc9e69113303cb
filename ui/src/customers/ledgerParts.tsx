// The credit ledger's parts for the chosen customer: the heading with the
// statement's exports, the period filter, the balance cards and the entry
// form; and the placeholder while no customer is chosen.

import { BookOpen, FileSpreadsheet, FileText, Plus, Printer } from 'lucide-react';
import { useEffect, useRef, type Dispatch, type SetStateAction } from 'react';
import { formatCurrency, safeNumber } from '../shell/money';
import type { PanelCustomer } from './customersData';
import { balanceBadge, drCr, type LedgerStatement, type Period } from './ledgerRules';
import type { EntryType, LedgerEntries } from './useLedger';

const BALANCE_TAGS = { due: 'TO RECEIVE', advance: 'ADVANCE', settled: 'SETTLED' } as const;

interface LedgerHeadProps {
  customer: PanelCustomer;
  /** The ledger not read yet, or no entry and no opening balance: nothing to export. */
  exportsOff: boolean;
  /** The ledger not read yet. */
  printOff: boolean;
  onXls(): void;
  onCsv(): void;
  onPrint(): void;
}

export function LedgerHead({ customer, exportsOff, printOff, onXls, onCsv, onPrint }: LedgerHeadProps) {
  return (
    <header className="udhar-main-head">
      <div>
        <h2>{customer.name}</h2>
        <span className="cust-sub">{customer.phone || 'No phone'}</span>
      </div>
      <div className="udhar-exports">
        <button type="button" title="Save formatted Excel statement (.xls)" disabled={exportsOff} onClick={onXls}>
          <FileSpreadsheet size={15} /> Excel
        </button>
        <button type="button" title="Download CSV spreadsheet (.csv)" disabled={exportsOff} onClick={onCsv}>
          <FileText size={15} /> CSV
        </button>
        <button type="button" title="Print statement or save as PDF" disabled={printOff} onClick={onPrint}>
          <Printer size={15} /> Print / PDF
        </button>
      </div>
    </header>
  );
}

export function PeriodFilter({ period, onPeriod }: { period: Period; onPeriod: Dispatch<SetStateAction<Period>> }) {
  return (
    <div className="udhar-period">
      <label>
        <input type="checkbox" checked={period.on} onChange={(e) => onPeriod((p) => ({ ...p, on: e.target.checked }))} /> Filter by date
      </label>
      {period.on ? (
        <>
          <input type="date" aria-label="First day" value={period.from} onChange={(e) => onPeriod((p) => ({ ...p, from: e.target.value }))} />
          <span>to</span>
          <input type="date" aria-label="Last day" value={period.to} onChange={(e) => onPeriod((p) => ({ ...p, to: e.target.value }))} />
        </>
      ) : null}
    </div>
  );
}

interface BalanceCardsProps {
  customer: PanelCustomer;
  statement: LedgerStatement;
  /** The period's closing balance differs from the current one. */
  showClosing: boolean;
  figures: { creditGiven: number; paymentsReceived: number; count: number };
}

export function BalanceCards({ customer, statement, showClosing, figures }: BalanceCardsProps) {
  const balance = safeNumber(customer.balance);
  const balanceTone = balanceBadge(balance).tone;
  return (
    <div className="udhar-cards">
      <div className={`udhar-card balance ${balanceTone}`}>
        <span className="udhar-card-label">Current Balance</span>
        <strong>{formatCurrency(Math.abs(balance))}</strong>
        <span className="udhar-card-tag">{BALANCE_TAGS[balanceTone]}</span>
        {showClosing ? (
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
  );
}

/** The entry form of the chosen customer; drawn anew for each, it takes the focus when a customer is chosen. */
export function EntryForm({ entries }: { entries: LedgerEntries }) {
  const first = useRef<HTMLSelectElement>(null);
  // A task later: WebKit gives no focus to a field drawn in the same task (autoFocus does nothing there).
  useEffect(() => {
    const timer = setTimeout(() => first.current?.focus(), 0);
    return () => clearTimeout(timer);
  }, []);
  return (
    <form className="udhar-form" onSubmit={entries.addEntry}>
      <select ref={first} aria-label="Entry type" value={entries.entryType} onChange={(e) => entries.setEntryType(e.target.value as EntryType)}>
        <option value="CREDIT">Udhar Given (Credit)</option>
        <option value="PAYMENT">Payment Received</option>
      </select>
      <span className="udhar-amount">
        <span>₹</span>
        <input type="number" step="0.01" required placeholder="Amount" value={entries.amount} onChange={(e) => entries.setAmount(e.target.value)} />
      </span>
      <input className="udhar-notes" placeholder="Notes / Reference..." value={entries.notes} onChange={(e) => entries.setNotes(e.target.value)} />
      <button type="submit" className="cust-primary" disabled={entries.busy}>
        <Plus size={16} /> Add
      </button>
    </form>
  );
}

export function NoCustomerChosen() {
  return (
    <section className="udhar-main udhar-placeholder">
      <BookOpen size={40} />
      <h2>Select a Customer</h2>
      <p>Choose a customer from the left panel to view and manage their Udhar ledger.</p>
    </section>
  );
}
