// The invoices route: the register of stored documents, and the counter
// terminal, which replaces the register while it is open. "Create Invoice"
// or a navigation here with the state `createNew` opens it; leaving the
// terminal shows the register again, read afresh.

import { FileText, Plus, ShieldCheck } from 'lucide-react';
import { lazy, Suspense, useEffect, useState } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { useAppStore } from '../shell/store';
import { ScreenHeader } from '../shell/ScreenHeader';
import { InvoiceRegister } from './register/InvoiceRegister';
import './invoices.css';

const PosTerminal = lazy(() => import('./counter/PosTerminal'));

export default function Invoices() {
  const role = useAppStore((s) => s.currentUser?.role);
  const location = useLocation();
  const navigate = useNavigate();
  const [terminalOpen, setTerminalOpen] = useState(false);
  const isAccountant = role === 'Accountant';

  // `createNew` acts once per navigation: it is taken out of the history
  // entry, so going back or reloading does not open the terminal again.
  useEffect(() => {
    const state = location.state as Record<string, unknown> | null;
    if (!state || !('createNew' in state)) return;
    if (state.createNew === true && !isAccountant) setTerminalOpen(true);
    const { createNew: _taken, ...rest } = state;
    navigate(location.pathname, { replace: true, state: Object.keys(rest).length > 0 ? rest : null });
  }, [location.key, location.state, location.pathname, isAccountant, navigate]);

  if (terminalOpen && !isAccountant) {
    return (
      <Suspense fallback={null}>
        <PosTerminal onBack={() => setTerminalOpen(false)} />
      </Suspense>
    );
  }

  return (
    <div className="invoices-screen">
      <ScreenHeader icon={FileText} title="Invoices" line="Manage your sales, GST bills, and estimates.">
        {isAccountant ? (
          <span className="invoices-audit">
            <ShieldCheck size={16} /> Accounting &amp; Audit View (Read-Only)
          </span>
        ) : (
          <button type="button" className="invoices-create" onClick={() => setTerminalOpen(true)}>
            <Plus size={18} /> Create Invoice
          </button>
        )}
      </ScreenHeader>
      <InvoiceRegister />
    </div>
  );
}
