// A vendor's purchase history with what was paid and what is due, and the
// doors to paying one purchase, settling one fully and settling the balance.
import { CheckCircle2, History, Wallet } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { formatDate } from '../shell/dates';
import { countOf } from '../shell/counts';
import { formatCurrency, safeNumber } from '../shell/money';
import { dbService } from '../shell/dbService';
import { showConfirm, showError } from '../shell/dialogs';
import { hostErrorText } from '../shell/hostError';
import { FormModal } from '../shell/FormModal';
import { useAppStore } from '../shell/store';
import { loadHistory, settleFully } from './paymentData';
import { dueOf, fullSettleDue, isSettled, paidSoFar, purchaseLabel, type PurchaseRow } from './paymentRules';
import { PurchasePaymentForm } from './PurchasePaymentForm';
import { VendorSettlementForm } from './VendorSettlementForm';
import { historyBalance, type VendorRow } from './vendorRules';

export interface VendorHistoryViewProps {
  vendor: VendorRow;
  onClose(): void;
  onVendorUpdated(): void;
}

const money = formatCurrency;

function statusChip(p: PurchaseRow): { text: string; tone: string } {
  if (isSettled(p)) return { text: 'Paid', tone: 'paid' };
  const text = p.payment_status ?? '';
  return { text, tone: text === 'Partial' ? 'partial' : 'unpaid' };
}

export default function VendorHistoryView({ vendor: listed, onClose, onVendorUpdated }: VendorHistoryViewProps) {
  const [vendor, setVendor] = useState(listed);
  const [purchases, setPurchases] = useState<PurchaseRow[]>([]);
  const [loading, setLoading] = useState(true);
  const [paying, setPaying] = useState<PurchaseRow | null>(null);
  const [settling, setSettling] = useState(false);

  const reload = useCallback(async () => {
    setLoading(true);
    try {
      const read = await loadHistory(dbService, listed.id);
      if (read.vendor) setVendor(read.vendor);
      setPurchases(read.purchases);
    } catch (error) {
      console.error('Failed to load vendor purchases', error);
    } finally {
      setLoading(false);
    }
  }, [listed.id]);
  useEffect(() => void reload(), [reload]);

  function paid() {
    void reload();
    onVendorUpdated();
  }

  async function fullSettle(p: PurchaseRow) {
    const number = purchaseLabel(p);
    const question = `Mark Purchase #${number} as Fully Paid? This will settle ${money(fullSettleDue(p))} and reduce ${vendor.name}'s balance.`;
    if (!(await showConfirm(question, 'Mark as Fully Paid'))) return;
    try {
      await settleFully(dbService, p, vendor);
      useAppStore.getState().addToast('success', `Purchase #${number} marked as fully paid!`);
      paid();
    } catch (error) {
      console.error('Failed to mark purchase as paid', error);
      await showError(hostErrorText(error, 'Could not mark purchase as paid.'), 'Error');
    }
  }

  const balance = historyBalance(vendor.balance);
  const billed = purchases.reduce((sum, p) => sum + safeNumber(p.total), 0);
  const paidTotal = purchases.reduce((sum, p) => sum + paidSoFar(p), 0);
  const lead = `${vendor.phone ? `Phone: ${vendor.phone} • ` : ''}${vendor.gstin ? `GSTIN: ${vendor.gstin} • ` : ''}`;

  return (
    <>
      <FormModal
        icon={History}
        className="history"
        title={`Purchase Inward History: ${vendor.name}`}
        subtitle={`${lead}Supplier deliveries, payment status & credit settlement`}
        onClose={onClose}
        footer={
          <>
            <span className="grow history-paid">
              Total Paid: {money(paidTotal)} of {money(billed)}
            </span>
            <button type="button" className="btn ghost" onClick={onClose}>
              Close
            </button>
          </>
        }
      >
        <div className="ls-cards history-cards">
          <div className={balance.payable ? 'ls-card payable' : 'ls-card cleared'}>
            <span>Outstanding Balance</span>
            <strong>
              {balance.amount}
              <em className={balance.payable ? 'ls-badge payable' : 'ls-badge cleared'}>{balance.badge}</em>
            </strong>
          </div>
          <div className="ls-card">
            <span>Total Purchases</span>
            <strong>{money(billed)}</strong>
          </div>
          <div className="ls-card">
            <span>Total Bills Recorded</span>
            <strong>{countOf(purchases.length, 'inward bill')}</strong>
          </div>
          <div className="ls-card settle-card">
            <button type="button" className="btn primary" onClick={() => setSettling(true)}>
              <Wallet size={16} /> Settle Balance
            </button>
          </div>
        </div>
        {loading ? (
          <div className="ls-empty">Loading purchase history...</div>
        ) : purchases.length === 0 ? (
          <div className="ls-empty">
            <strong>No purchase bills recorded yet</strong>
            Use the "Stock-In" button on the Vendors page to record deliveries.
          </div>
        ) : (
          <table className="ls-table history-table">
            <thead>
              <tr>
                <th>Date</th>
                <th>Purchase #</th>
                <th>Supplier Bill No.</th>
                <th className="num">Bill Total (₹)</th>
                <th className="num">Paid (₹)</th>
                <th className="num">Due (₹)</th>
                <th>Status</th>
                <th className="actions">Actions</th>
              </tr>
            </thead>
            <tbody>
              {purchases.map((p) => {
                const chip = statusChip(p);
                return (
                  <tr key={p.id}>
                    <td>{p.created_at ? formatDate(p.created_at) : '-'}</td>
                    <td className="ls-strong">{p.purchase_number}</td>
                    <td>{p.vendor_invoice_no || '-'}</td>
                    <td className="num">{money(p.total)}</td>
                    <td className="num">{money(paidSoFar(p))}</td>
                    <td className="num ls-strong">{money(dueOf(p))}</td>
                    <td>
                      <span className={`ls-chip ${chip.tone}`}>{chip.text}</span>
                    </td>
                    <td className="actions">
                      {isSettled(p) ? (
                        <span className="settled-label">
                          <CheckCircle2 size={14} /> Settled
                        </span>
                      ) : (
                        <span className="ls-row-actions">
                          <button type="button" className="btn soft small" title="Record payment or settle partial" onClick={() => setPaying(p)}>
                            Pay
                          </button>
                          <button type="button" className="btn success small" title="Mark bill as fully settled" onClick={() => void fullSettle(p)}>
                            Full Settle
                          </button>
                        </span>
                      )}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
      </FormModal>
      {paying ? (
        <PurchasePaymentForm
          purchase={paying}
          vendor={vendor}
          onClose={() => setPaying(null)}
          onSuccess={() => {
            setPaying(null);
            paid();
          }}
        />
      ) : null}
      {settling ? (
        <VendorSettlementForm
          vendor={vendor}
          onClose={() => setSettling(false)}
          onSuccess={() => {
            setSettling(false);
            paid();
          }}
        />
      ) : null}
    </>
  );
}
