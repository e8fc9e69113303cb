// The credit ledger's entry list: the type filter, the entries newest first,
// each named as what it is, with their running balance, the delete button of
// each and the pager. A cash refund shows what was handed back; it moved no
// balance, so it has nothing to delete.

import { ArrowDownLeft, ArrowUpRight, RotateCcw, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { formatCurrency } from '../shell/money';
import { countOf } from '../shell/counts';
import { Pagination } from '../shell/Pagination';
import { drCr, shownPage, type StatementEntry, type TypeFilter } from './ledgerRules';
import { entryDateText } from './statementExports';

const FILTERS: readonly [TypeFilter, string][] = [
  ['ALL', 'All'],
  ['CREDIT', 'Udhar Given'],
  ['PAYMENT', 'Payments'],
];

const ENTRY_WORDS: Record<TypeFilter, [string, string]> = {
  ALL: ['entry', 'entries'],
  CREDIT: ['credit entry', 'credit entries'],
  PAYMENT: ['payment entry', 'payment entries'],
};

const countText = (n: number, filter: TypeFilter): string => `(${countOf(n, ...ENTRY_WORDS[filter])})`;

export interface LedgerHistoryProps {
  entries: readonly StatementEntry[];
  filter: TypeFilter;
  onFilter(filter: TypeFilter): void;
  busy: boolean;
  onDelete(entry: StatementEntry): void;
}

export function LedgerHistory({ entries, filter, onFilter, busy, onDelete }: LedgerHistoryProps) {
  const [page, setPage] = useState(1);
  const [size, setSize] = useState(10);
  const current = shownPage(page, entries.length, size);
  const shown = entries.slice((current - 1) * size, current * size);

  return (
    <section className="udhar-history">
      <header className="udhar-history-head">
        <h3>
          Transaction History <span className="udhar-count">{countText(entries.length, filter)}</span>
        </h3>
        <div className="udhar-filters">
          {FILTERS.map(([value, label]) => (
            <button
              key={value}
              type="button"
              className={filter === value ? 'active' : ''}
              onClick={() => {
                onFilter(value);
                setPage(1);
              }}
            >
              {label}
            </button>
          ))}
        </div>
      </header>
      {entries.length === 0 ? (
        <div className="udhar-empty">
          <strong>No transactions found</strong>
          <span>Add a credit or payment entry above to record customer transactions</span>
        </div>
      ) : (
        <ul className="udhar-entries">
          {shown.map((e) => (
            <Entry key={e.id} entry={e} busy={busy} onDelete={onDelete} />
          ))}
        </ul>
      )}
      <Pagination
        currentPage={current}
        totalItems={entries.length}
        itemsPerPage={size}
        onPageChange={setPage}
        onItemsPerPageChange={setSize}
      />
    </section>
  );
}

function Entry({ entry: e, busy, onDelete }: { entry: StatementEntry; busy: boolean; onDelete(entry: StatementEntry): void }) {
  const refund = e.kind === 'refund';
  const tone = refund ? 'refund' : e.isCredit ? 'credit' : 'payment';
  const amount = refund ? `${formatCurrency(e.numAmount)} paid back` : `${e.isCredit ? '+' : '-'} ${formatCurrency(e.numAmount)}`;
  return (
    <li className={`udhar-entry ${tone}`}>
      <span className="udhar-entry-icon">{refund ? <RotateCcw size={16} /> : e.isCredit ? <ArrowUpRight size={16} /> : <ArrowDownLeft size={16} />}</span>
      <div className="udhar-entry-main">
        <div className="udhar-entry-type">{e.label}</div>
        <div className="udhar-entry-meta">
          {entryDateText(e.date)} · By {e.created_by}
        </div>
        {e.notes ? <div className="udhar-entry-notes">"{e.notes}"</div> : null}
      </div>
      <div className="udhar-entry-figures">
        <div className="udhar-entry-amount">{amount}</div>
        <div className="udhar-entry-bal">{`Bal: ${formatCurrency(Math.abs(e.runningBalance))} ${drCr(e.runningBalance)}`.trim()}</div>
      </div>
      {refund ? (
        <span className="udhar-entry-delete-none" />
      ) : (
        <button type="button" className="udhar-entry-delete" aria-label="Delete entry" title="Delete entry" disabled={busy} onClick={() => onDelete(e)}>
          <Trash2 size={15} />
        </button>
      )}
    </li>
  );
}
