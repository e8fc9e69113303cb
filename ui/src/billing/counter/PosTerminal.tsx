// The counter's point-of-sale terminal: a keyboard-first screen over the
// invoices route. It draws the terminal's store and wires the scanner, the
// phone scanner's host event and the keyboard to it.

import {
  ArrowLeft,
  CirclePause,
  LayoutGrid,
  Lock,
  ScanBarcode,
  Search,
  ShieldBan,
  Store,
  Table2,
  UserRound,
} from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { formatCurrency } from '../../shell/money';
import { dbService } from '../../shell/dbService';
import { isDialogOpen, showAlert, showConfirm, showError } from '../../shell/dialogs';
import { listen } from '../../shell/host';
import { useAppStore } from '../../shell/store';
import { documentKindBadge, documentNumberLabel } from '../rules/billing';
import { CustomerPicker, QuickAddDialog, type CustomerPickerHandle } from './CustomerPicker';
import type { FeedbackTone } from './posCart';
import { CartList, CartTable } from './PosCart';
import { PosCatalog } from './PosCatalog';
import { PosBillPanel } from './PosBillPanel';
import { ParkedBillsPanel, PrintConfirmDialog, QuantityPromptDialog } from './PosDialogs';
import { commandForKey, SHORTCUTS, type KeyCommand } from './posShortcuts';
import { billFigures, createPosTerminal, type PosTerminal as Terminal, type TerminalDeps } from './posTerminal';
import { printBillReceipt } from '../documents/printBill';
import { matchProducts, unitOf, type PosProduct } from './productLookup';
import { playErrorBuzz, playScanChime, playTone, resumeAudioContext } from './tones';
import { useBarcodeScanDetector } from './useBarcodeScanDetector';
import { useTerminal } from './useTerminal';
import './pos.css';

export interface PosTerminalProps {
  /** Back to the invoice register. */
  onBack(): void;
}

/** The terminal, or for an Accountant the notice that billing is not theirs. */
export default function PosTerminal({ onBack }: PosTerminalProps) {
  const role = useAppStore((s) => s.currentUser?.role);
  if (role === 'Accountant') return <BillingRestricted onBack={onBack} />;
  return <TerminalScreen onBack={onBack} />;
}

function BillingRestricted({ onBack }: PosTerminalProps) {
  return (
    <div className="pos-restricted">
      <span className="pos-restricted-icon">
        <ShieldBan size={34} />
      </span>
      <h2>Billing Access Restricted for Accountant</h2>
      <p>
        Your account is configured with the <strong>Accountant</strong> role. Accountants have full access to Financial Reports, Ledgers,
        Expenses, and Read-Only Invoices, but cannot generate or process sales bills.
      </p>
      <button type="button" className="pos-btn primary" onClick={onBack}>
        Return to Invoices List
      </button>
    </div>
  );
}

const TONES: Record<FeedbackTone, () => void> = {
  scan: playScanChime,
  error: playErrorBuzz,
  info: () => playTone('info'),
  success: () => playTone('success'),
};

const terminalDeps: TerminalDeps = {
  db: dbService,
  notify: (type, message) => useAppStore.getState().addToast(type, message),
  tone: (tone) => TONES[tone](),
  confirm: showConfirm,
  alert: showAlert,
  error: showError,
  user: () => useAppStore.getState().currentUser,
  printReceipt: (job) => printBillReceipt(job, dbService),
  dialogOpen: isDialogOpen,
};

const LEGEND_FLASH_MS = 300;
const SEARCH_RESULTS = 8;
const LOW_STOCK_DEFAULT = 5;

function isFormField(target: EventTarget | null): boolean {
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement;
}

/** The legend entry a handled key lights. */
function legendOf(command: KeyCommand): string | null {
  if (command.kind === 'shortcut') return command.action;
  if (command.kind === 'payment') return 'togglePayment';
  if (command.kind === 'escape') return 'escape';
  return null;
}

function TerminalScreen({ onBack }: PosTerminalProps) {
  const searchRef = useRef<HTMLInputElement>(null);
  const discountRef = useRef<HTMLInputElement>(null);
  const customerRef = useRef<CustomerPickerHandle>(null);
  const backRef = useRef(onBack);
  backRef.current = onBack;
  const [flash, setFlash] = useState<string | null>(null);
  const flashTimer = useRef<ReturnType<typeof setTimeout>>(undefined);

  const [t] = useState(() =>
    createPosTerminal(terminalDeps, {
      focusSearch: () => searchRef.current?.focus(),
      focusDiscount: () => {
        discountRef.current?.focus();
        discountRef.current?.select();
      },
      focusCustomer: () => customerRef.current?.focus(),
      back: () => backRef.current(),
    }),
  );

  useEffect(() => {
    t.start();
    // Starting the audio engine can hold the page for a moment: do it now,
    // not on the first scan's second key.
    resumeAudioContext();
    return () => t.dispose();
  }, [t]);

  // The detector's key listener must come before the terminal's own (below),
  // so the keys of a scanner burst never reach the terminal's shortcuts.
  useBarcodeScanDetector({ onScan: (code) => t.scan(code, 'usb'), maxDelay: 80, minLength: 3 });

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const s = t.store.getState();
      const command = commandForKey(
        { key: e.key, code: e.code, ctrlKey: e.ctrlKey, metaKey: e.metaKey, altKey: e.altKey, inField: isFormField(e.target) },
        s.shortcuts,
      );
      if (!command) return;
      // The quantity prompt, the print confirmation and the shell's dialogs take
      // their own keys; the browser's actions behind the shortcuts (reload,
      // print, find) stay off meanwhile all the same.
      if (s.prompt || s.printConfirm || document.querySelector('.qz-dialog-backdrop')) {
        if (command.kind === 'shortcut') e.preventDefault();
        return;
      }
      e.preventDefault();
      e.stopImmediatePropagation();
      const legend = legendOf(command);
      if (legend) {
        clearTimeout(flashTimer.current);
        setFlash(legend);
        flashTimer.current = setTimeout(() => setFlash(null), LEGEND_FLASH_MS);
      }
      t.runKey(command);
    };
    window.addEventListener('keydown', onKey, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      clearTimeout(flashTimer.current);
    };
  }, [t]);

  useEffect(() => {
    let active = true;
    let unlisten: (() => void) | undefined;
    listen<{ barcode?: unknown }>('barcode-scanned', (e) => {
      const code = e.payload?.barcode;
      if (typeof code === 'string') t.scan(code, 'companion');
    })
      .then((stop) => {
        if (active) unlisten = stop;
        else stop();
      })
      .catch(() => undefined);
    const onFocus = () => void t.reloadProducts();
    window.addEventListener('focus', onFocus);
    return () => {
      active = false;
      unlisten?.();
      window.removeEventListener('focus', onFocus);
    };
  }, [t]);

  useEffect(() => {
    const timer = setTimeout(() => searchRef.current?.focus(), 0);
    return () => clearTimeout(timer);
  }, []);

  const cart = useTerminal(t, (s) => s.cart);
  const kind = useTerminal(t, (s) => s.kind);
  const customer = useTerminal(t, (s) => s.customer);
  const manualPos = useTerminal(t, (s) => s.manualPos);
  const shop = useTerminal(t, (s) => s.shop);
  const discountText = useTerminal(t, (s) => s.discountText);
  const discountType = useTerminal(t, (s) => s.discountType);
  const shortcuts = useTerminal(t, (s) => s.shortcuts);
  const view = useTerminal(t, (s) => s.view);
  const saved = useTerminal(t, (s) => s.saved);
  const hasPrompt = useTerminal(t, (s) => s.prompt !== null);
  const printConfirm = useTerminal(t, (s) => s.printConfirm);
  const quickAdd = useTerminal(t, (s) => s.quickAdd);
  const parkedOpen = useTerminal(t, (s) => s.parkedOpen);
  const customers = useTerminal(t, (s) => s.customers);

  const figures = useMemo(
    () => billFigures({ cart, kind, discountText, discountType, customer, manualPos, shop }),
    [cart, kind, discountText, discountType, customer, manualPos, shop],
  );

  // Over the whole window below the title bar, outside the layout's stacking
  // contexts: in the application frame, which knows the title bar's height.
  return createPortal(
    <div className="pos-terminal" data-view={view}>
      <TerminalHeader terminal={t} />
      <div className="pos-body">
        <main className="pos-main">
          <div className="pos-toolbar">
            <CustomerPicker
              ref={customerRef}
              customers={customers}
              selected={customer}
              focusKey={shortcuts.focusCustomer}
              placeOfSupply={figures.customerCode}
              isInterState={figures.isInterState}
              disabled={saved}
              onPick={t.pickCustomer}
              onQuickAdd={t.openQuickAdd}
              onRevertToWalkIn={() => {
                t.pickCustomer(null);
                setTimeout(() => customerRef.current?.focus(), 60);
              }}
            />
            <ProductSearch terminal={t} inputRef={searchRef} focusKey={shortcuts.focusSearch} />
          </div>
          <div className="pos-work">
            {view === 'terminal' ? (
              <CartTable terminal={t} cart={cart} lines={figures.bill.lineCalcs} isGst={kind === 'GST'} locked={saved} />
            ) : (
              <PosCatalog terminal={t} cart={cart} />
            )}
          </div>
        </main>
        <div className="pos-side">
          <PosBillPanel terminal={t} figures={figures} shortcuts={shortcuts} discountRef={discountRef}>
            {view === 'split' ? <CartList terminal={t} cart={cart} lines={figures.bill.lineCalcs} isGst={kind === 'GST'} locked={saved} /> : null}
          </PosBillPanel>
        </div>
      </div>
      <footer className="pos-legend" aria-label="Keyboard shortcuts">
        {SHORTCUTS.map(({ action, legend }) => (
          <span key={action} className={`pos-legend-item${flash === action ? ' lit' : ''}`}>
            <kbd>{shortcuts[action]}</kbd> {legend}
          </span>
        ))}
        <span className={`pos-legend-item${flash === 'escape' ? ' lit' : ''}`}>
          <kbd>Esc</kbd> Back
        </span>
        <span className="pos-legend-item muted">
          <kbd>+</kbd>
          <kbd>-</kbd>
          <kbd>Del</kbd> Last item
        </span>
      </footer>
      {hasPrompt ? <QuantityPromptDialog terminal={t} /> : null}
      {printConfirm ? <PrintConfirmDialog terminal={t} figures={figures} /> : null}
      {quickAdd ? (
        <QuickAddDialog
          form={quickAdd}
          customers={customers}
          onChange={t.setQuickAdd}
          onClose={t.closeQuickAdd}
          reloadCustomers={t.loadCustomers}
          onPick={t.pickCustomer}
        />
      ) : null}
      {parkedOpen ? <ParkedBillsPanel terminal={t} /> : null}
    </div>,
    document.querySelector('.app-frame') ?? document.body,
  );
}

const SCANNER_TEXT = { idle: 'Scanner Ready', usb: 'USB Scanner', companion: 'App Scanner' } as const;

function TerminalHeader({ terminal: t }: { terminal: Terminal }) {
  const number = useTerminal(t, (s) => s.number);
  const kind = useTerminal(t, (s) => s.kind);
  const saved = useTerminal(t, (s) => s.saved);
  const scanner = useTerminal(t, (s) => s.scanner);
  const heldCount = useTerminal(t, (s) => s.held.length);
  const view = useTerminal(t, (s) => s.view);
  const shopName = useTerminal(t, (s) => s.shop.businessName);
  const userName = useAppStore((s) => s.currentUser?.name);
  const badge = documentKindBadge(kind);

  return (
    <header className="pos-header">
      <button type="button" className="pos-back" title="Back (Esc)" aria-label="Back (Esc)" onClick={() => void t.requestLeave()}>
        <ArrowLeft size={20} />
      </button>
      {/* A shop's name longer than two lines is cut; the hover names it. */}
      <div className="pos-brand" title={`POS Terminal • ${shopName || 'Tarvenix Pro'}`}>
        <span className="pos-brand-mark">
          <Store size={18} />
        </span>
        <div>
          <div className="pos-brand-title">POS Terminal</div>
          <div className="pos-brand-sub">{shopName || 'Tarvenix Pro'}</div>
        </div>
      </div>
      <div className={`pos-docno${saved ? ' saved' : ''}`}>
        <span className="pos-docno-label">{documentNumberLabel(kind)}</span>
        <span className="pos-docno-value" data-testid="pos-number">
          {number || '—'}
        </span>
        <span className="pos-kind" title={badge.tooltip}>
          {badge.label}
        </span>
        {saved ? (
          <span className="pos-saved">
            <Lock size={12} /> Saved
          </span>
        ) : null}
      </div>
      <span className="grow" />
      <span className={`pos-scanner ${scanner}`} title={SCANNER_TEXT[scanner]}>
        <span className="dot" />
        <span className="pos-head-text">{SCANNER_TEXT[scanner]}</span>
      </span>
      <button type="button" className={`pos-head-btn${heldCount ? ' has' : ''}`} title="Parked Bills" onClick={t.toggleParked}>
        <CirclePause size={16} /> <span className="pos-head-text">Parked</span> <b>{heldCount}</b>
      </button>
      <div className="pos-view-toggle" role="group" aria-label="View">
        <button type="button" className={view === 'terminal' ? 'active' : undefined} onClick={() => t.setView('terminal')}>
          <Table2 size={15} /> <span className="pos-head-text">ERP Grid</span>
        </button>
        <button type="button" className={view === 'split' ? 'active' : undefined} onClick={() => t.setView('split')}>
          <LayoutGrid size={15} /> <span className="pos-head-text">Catalog Cards</span>
        </button>
      </div>
      {userName ? (
        <span className="pos-user" title={userName}>
          <UserRound size={15} /> <span>{userName}</span>
        </span>
      ) : null}
    </header>
  );
}

function stockBadge(p: PosProduct): { text: string; tone: string } {
  if (p.is_service) return { text: 'Service', tone: 'service' };
  if (p.stock <= 0) return { text: 'Out of Stock (0)', tone: 'out' };
  if (p.stock <= (p.low_stock_alert ?? LOW_STOCK_DEFAULT)) return { text: `Low Stock (${p.stock})`, tone: 'low' };
  return { text: `In Stock: ${p.stock} ${unitOf(p)}`, tone: 'ok' };
}

function ProductSearch({ terminal: t, inputRef, focusKey }: { terminal: Terminal; inputRef: React.RefObject<HTMLInputElement | null>; focusKey: string }) {
  const text = useTerminal(t, (s) => s.searchText);
  const products = useTerminal(t, (s) => s.products);
  const view = useTerminal(t, (s) => s.view);
  const matches = useMemo(() => (view === 'terminal' && text.trim() !== '' ? matchProducts(products, text, SEARCH_RESULTS) : []), [products, text, view]);

  return (
    <div className="pos-search">
      <div className="pos-field with-icon big">
        <Search size={20} className="pos-field-icon" />
        <input
          ref={inputRef}
          className="pos-input"
          value={text}
          placeholder={`Scan barcode or search product by name, SKU, barcode... (${focusKey})`}
          aria-label="Product search"
          autoComplete="off"
          onChange={(e) => t.setSearchText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key !== 'Enter') return;
            e.preventDefault();
            t.searchEnter();
          }}
        />
        <button
          type="button"
          className="pos-btn secondary small"
          onClick={() => {
            inputRef.current?.focus();
            useAppStore.getState().addToast('info', 'Scanner active: scan a barcode or type to search');
          }}
        >
          <ScanBarcode size={16} /> Scan Barcode
        </button>
      </div>
      {view === 'terminal' && text.trim() !== '' ? (
        <div className="pos-dropdown product-list" role="listbox">
          {matches.map((p) => {
            const badge = stockBadge(p);
            return (
              <button type="button" key={p.id} className="pos-option" onMouseDown={(e) => e.preventDefault()} onClick={() => t.addFromList(p)}>
                <span className="pos-option-main">
                  <span className="pos-option-title">
                    {p.name}
                    {p.purity ? <span className="pos-chip">{p.purity}</span> : null}
                  </span>
                  <span className="pos-option-sub">
                    {p.category || 'General'}
                    {p.sku ? ` • SKU ${p.sku}` : ''}
                    {p.barcode ? ` • ${p.barcode}` : ''}
                  </span>
                </span>
                <span className="pos-option-price">
                  {formatCurrency(p.selling_price)}
                  {p.mrp > p.selling_price ? <s>{formatCurrency(p.mrp)}</s> : null}
                </span>
                <span className={`pos-stock ${badge.tone}`}>{badge.text}</span>
              </button>
            );
          })}
          {matches.length === 0 ? <div className="pos-empty-option">No products found matching "{text}".</div> : null}
        </div>
      ) : null}
    </div>
  );
}
