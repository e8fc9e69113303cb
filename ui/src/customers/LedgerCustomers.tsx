// The credit ledger's customer panel: search, fifteen customers a page, each
// with its balance badge.

import { useMemo, useState } from 'react';
import { countOf } from '../shell/counts';
import type { PanelCustomer } from './customersData';
import { balanceBadge, matchPanelCustomer, shownPage } from './ledgerRules';
import { SearchBox } from './screenParts';

const PANEL_PAGE = 15;

export function LedgerCustomers({ customers, selectedId, onSelect }: { customers: readonly PanelCustomer[]; selectedId: number | null; onSelect(c: PanelCustomer): void }) {
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);
  const matches = useMemo(() => customers.filter((c) => matchPanelCustomer(c, search)), [customers, search]);
  const pages = Math.max(1, Math.ceil(matches.length / PANEL_PAGE));
  const current = shownPage(page, matches.length, PANEL_PAGE);
  const shown = matches.slice((current - 1) * PANEL_PAGE, current * PANEL_PAGE);

  return (
    <aside className="udhar-panel">
      <SearchBox
        value={search}
        placeholder="Search by name or phone..."
        onChange={(typed) => {
          setSearch(typed);
          setPage(1);
        }}
      />
      <ul className="udhar-customers">
        {shown.length === 0 ? <li className="udhar-none">No customers found.</li> : null}
        {shown.map((c) => {
          const badge = balanceBadge(c.balance);
          return (
            <li key={c.id}>
              <button type="button" className={`udhar-customer${Number(c.id) === selectedId ? ' selected' : ''}`} onClick={() => onSelect(c)}>
                <span className={`udhar-initial ${badge.tone}`}>{String(c.name ?? '').charAt(0).toUpperCase()}</span>
                <span className="udhar-who">
                  <span className="udhar-who-name" title={c.name}>
                    {c.name}
                  </span>
                  <span className="udhar-who-phone">{c.phone || 'No phone'}</span>
                </span>
                <span className={`udhar-badge ${badge.tone}`}>{badge.label}</span>
              </button>
            </li>
          );
        })}
      </ul>
      {matches.length > PANEL_PAGE ? (
        <footer className="udhar-panel-foot">
          <span>{countOf(matches.length, 'customer')}</span>
          <button type="button" disabled={current <= 1} onClick={() => setPage(current - 1)}>
            Prev
          </button>
          <button type="button" disabled={current >= pages} onClick={() => setPage(current + 1)}>
            Next
          </button>
        </footer>
      ) : null}
    </aside>
  );
}
