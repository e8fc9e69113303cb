// The terminal's bill panel: document kind, payment mode, place of supply,
// the figures with the bill discount, and the save and print buttons.

import { Banknote, BookOpen, CreditCard, FilePlus, LoaderCircle, Printer, Save, Smartphone, X, type LucideIcon } from 'lucide-react';
import type { ReactNode, Ref } from 'react';
import { numberToIndianWords } from '../../shell/indianWords';
import { formatCurrency, formatSignedCurrency } from '../../shell/money';
import { DOCUMENT_KIND_ORDER, DOCUMENT_KINDS, type DocumentKind } from '../rules/billing';
import { INDIAN_STATE_CODES, INDIAN_STATES } from '../../shell/gstStates';
import type { BillFigures, PosTerminal } from './posTerminal';
import type { ShortcutKeys } from './posShortcuts';
import { PAYMENT_MODES, type PaymentMode } from './saveBill';
import { useTerminal } from './useTerminal';

const PAYMENT_ICONS: Record<PaymentMode, LucideIcon> = { Cash: Banknote, UPI: Smartphone, Card: CreditCard, Credit: BookOpen };

function Row({ label, value, tone }: { label: string; value: string; tone?: 'minus' | 'muted' }) {
  return (
    <div className={`pos-sum-row${tone ? ` ${tone}` : ''}`}>
      <span>{label}</span>
      <span>{value}</span>
    </div>
  );
}

export interface PosBillPanelProps {
  terminal: PosTerminal;
  figures: BillFigures;
  shortcuts: ShortcutKeys;
  discountRef: Ref<HTMLInputElement>;
  /** Shown above the bill's choices (the lines, beside the catalogue cards). */
  children?: ReactNode;
}

export function PosBillPanel({ terminal: t, figures, shortcuts, discountRef, children }: PosBillPanelProps) {
  const kind = useTerminal(t, (s) => s.kind);
  const paymentMode = useTerminal(t, (s) => s.paymentMode);
  const manualPos = useTerminal(t, (s) => s.manualPos);
  const discountText = useTerminal(t, (s) => s.discountText);
  const discountType = useTerminal(t, (s) => s.discountType);
  const saved = useTerminal(t, (s) => s.saved);
  const saving = useTerminal(t, (s) => s.saving);
  const autoPrint = useTerminal(t, (s) => s.settings.autoPrintOnSave);
  const hasLines = useTerminal(t, (s) => s.cart.length > 0);
  const { bill, customerCode, autoCode, isInterState } = figures;
  const isGst = kind === 'GST';
  const autoLabel = autoCode ? `Auto (${autoCode} - ${INDIAN_STATE_CODES[autoCode] ?? 'State'})` : 'Auto (Store State)';

  return (
    <aside className="pos-bill">
      <div className="pos-bill-scroll">
        {children}
        <section className="pos-bill-block">
          <label className="pos-label">
            Document Type
            <select className="pos-input" value={kind} disabled={saved} onChange={(e) => t.setKind(e.target.value as DocumentKind)}>
              {DOCUMENT_KIND_ORDER.map((k) => (
                <option key={k} value={k}>
                  {DOCUMENT_KINDS[k].posChoice}
                </option>
              ))}
            </select>
          </label>
          <div className="pos-label">
            <span className="pos-label-row">
              Payment Mode <span className="pos-key-hint">{shortcuts.togglePayment} / Alt+1-4</span>
            </span>
            <div className="pos-pay" role="radiogroup" aria-label="Payment Mode">
              {PAYMENT_MODES.map((mode, i) => {
                const Icon = PAYMENT_ICONS[mode];
                return (
                  <button
                    type="button"
                    key={mode}
                    role="radio"
                    aria-checked={paymentMode === mode}
                    className={`pos-pay-btn${paymentMode === mode ? ' active' : ''}${mode === 'Credit' ? ' credit' : ''}`}
                    disabled={saved}
                    onClick={() => t.setPaymentMode(mode)}
                  >
                    <Icon size={16} />
                    <span>{mode}</span>
                    <kbd>Alt+{i + 1}</kbd>
                  </button>
                );
              })}
            </div>
          </div>
          {isGst ? (
            <label className="pos-label">
              Place of Supply
              <select className="pos-input" value={manualPos} disabled={saved} onChange={(e) => t.setManualPos(e.target.value)}>
                <option value="">{autoLabel}</option>
                {INDIAN_STATES.map((s) => (
                  <option key={s.code} value={s.code}>
                    {s.code} - {s.name}
                  </option>
                ))}
              </select>
            </label>
          ) : null}
        </section>

        <section className="pos-bill-block sums">
          <Row label="Subtotal" value={formatCurrency(bill.grossSubtotal)} />
          {bill.itemDiscountTotal > 0 ? <Row label="Item Discounts" value={`− ${formatCurrency(bill.itemDiscountTotal)}`} tone="minus" /> : null}
          {isGst ? (
            isInterState ? (
              <Row label={`IGST (Inter-State • POS ${customerCode})`} value={formatCurrency(bill.igst)} />
            ) : (
              <>
                <Row label="CGST" value={formatCurrency(bill.cgst)} />
                <Row label="SGST" value={formatCurrency(bill.sgst)} />
              </>
            )
          ) : (
            <Row label="GST" value="Not applicable" tone="muted" />
          )}
          <div className="pos-sum-row discount">
            <label htmlFor="pos-bill-discount">Add. Discount ({shortcuts.focusDiscount})</label>
            <span className="pos-disc">
              {discountType === '%' && bill.additionalDiscount > 0 ? <em>− {formatCurrency(bill.additionalDiscount)}</em> : null}
              <input
                id="pos-bill-discount"
                ref={discountRef}
                className="pos-input num"
                inputMode="decimal"
                placeholder="0"
                value={discountText}
                disabled={saved}
                onChange={(e) => t.setDiscountText(e.target.value.replace(/[^\d.]/g, ''))}
              />
              <button type="button" className="pos-toggle" disabled={saved} title="Switch ₹ / %" onClick={() => t.toggleDiscountType()}>
                {discountType}
              </button>
            </span>
          </div>
          {bill.totalSavings > 0 ? (
            <div className="pos-savings">
              Total Savings: <strong>{formatCurrency(bill.totalSavings)}</strong> <span>{bill.savingsPercent}% OFF</span>
            </div>
          ) : null}
        </section>
      </div>

      <section className="pos-total">
        <div className="pos-total-head">
          <span>Net Payable Amount</span>
          {bill.roundOff !== 0 ? <span className="pos-roundoff">Round off: {formatSignedCurrency(bill.roundOff, { plus: true })}</span> : null}
        </div>
        <div className="pos-total-amount" data-testid="pos-total">
          {formatCurrency(bill.roundedTotal)}
        </div>
        <div className="pos-words">{numberToIndianWords(bill.roundedTotal)}</div>
      </section>

      <section className="pos-actions">
        {saved ? (
          <>
            <button type="button" className="pos-btn secondary big" onClick={() => t.requestPrint()}>
              <Printer size={18} /> Print <kbd>{shortcuts.saveAndPrint}</kbd>
            </button>
            <button type="button" className="pos-btn primary big" onClick={() => void t.newBill()}>
              <FilePlus size={18} /> New Bill <kbd>{shortcuts.newBill}</kbd>
            </button>
          </>
        ) : (
          <>
            <button type="button" className="pos-btn ghost big" disabled={saving || !hasLines} onClick={() => void t.newBill()}>
              <X size={18} /> End <kbd>{shortcuts.newBill}</kbd>
            </button>
            {autoPrint ? (
              <button type="button" className="pos-btn secondary big" disabled={saving} onClick={() => void t.save()}>
                {saving ? <LoaderCircle size={18} className="spin" /> : <Save size={18} />}
                {saving ? 'Saving...' : 'Save'} <span className="pos-auto">auto-print</span> <kbd>{shortcuts.saveOnly}</kbd>
              </button>
            ) : (
              <button type="button" className="pos-btn secondary big" disabled={saving} onClick={() => void t.saveAndPrint()}>
                {saving ? <LoaderCircle size={18} className="spin" /> : <Printer size={18} />}
                {saving ? 'Saving...' : 'Save & Print'} <kbd>{shortcuts.saveAndPrint}</kbd>
              </button>
            )}
          </>
        )}
      </section>
    </aside>
  );
}
