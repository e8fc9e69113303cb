// The credit ledger's screen (/udhar): the customers on the left; for the
// chosen one its balance, the entry form, the history with running balances,
// a period with the balance brought forward, and the statement as CSV, .xls
// or print. A payment settles unpaid bills oldest first; deleting it gives
// back what it settled; every bill update is guarded by the paid amount read.

import { BookOpen } from 'lucide-react';
import { useMemo, useState } from 'react';
import { buildLedgerStatement, ledgerFigures, type TypeFilter } from './ledgerRules';
import { ScreenHeader } from '../shell/ScreenHeader';
import { BalanceCards, EntryForm, LedgerHead, NoCustomerChosen, PeriodFilter } from './ledgerParts';
import { LedgerHistory } from './LedgerHistory';
import { LedgerCustomers } from './LedgerCustomers';
import { useLedger, useLedgerEntries, useStatementOutput } from './useLedger';
import './customers.css';
import './statementPrint.css';

export default function Udhar() {
  const ledger = useLedger();
  const { selected, selectedId, view, period } = ledger;
  const [filter, setFilter] = useState<TypeFilter>('ALL');
  const entries = useLedgerEntries(selected, ledger.reload);

  const statement = useMemo(
    () => (selected ? buildLedgerStatement(view.inView, selected.balance, view.laterNet, filter) : buildLedgerStatement([], 0, 0, filter)),
    [selected, view, filter],
  );
  const figures = useMemo(() => ledgerFigures(selected ? view.inView : []), [selected, view]);
  const output = useStatementOutput({ selected, statement, filter, period, shop: ledger.shop });
  const exportsOff = !ledger.ledgerRead || (statement.chronologicalAll.length === 0 && statement.openingBalance === 0);

  return (
    <div className="cust-screen udhar-screen">
      <ScreenHeader icon={BookOpen} title="Udhar (Credit Ledger)" line="Track credit given and payments received per customer." />
      <div className="udhar-layout">
        <LedgerCustomers customers={ledger.customers} selectedId={selectedId} onSelect={ledger.choose} />
        {selected ? (
          <section className="udhar-main" aria-busy={!ledger.ledgerRead}>
            <LedgerHead
              customer={selected}
              exportsOff={exportsOff}
              printOff={!ledger.ledgerRead}
              onXls={() => void output.exportXls()}
              onCsv={() => void output.exportCsv()}
              onPrint={output.print}
            />
            <PeriodFilter period={period} onPeriod={ledger.setPeriod} />
            <BalanceCards customer={selected} statement={statement} showClosing={period.on && view.laterNet !== 0} figures={figures} />
            <EntryForm key={selectedId} entries={entries} />
            <LedgerHistory key={selectedId} entries={statement.newestFirstFiltered} filter={filter} onFilter={setFilter} busy={entries.busy} onDelete={entries.deleteEntry} />
          </section>
        ) : (
          <NoCustomerChosen />
        )}
      </div>
    </div>
  );
}
