// The counter terminal's state and everything it does, apart from drawing:
// loading the catalogue and settings, scans and searches, the cart and its
// quantity prompt, the bill's choices, saving, parking and recall, printing
// and leaving. One store per opened terminal; its state is read and written
// synchronously, so a scan that lands right after a keystroke sees the
// keystroke's effect.

import { createStore, type StoreApi } from 'zustand/vanilla';
import { roundTo } from '../../shell/money';
import type { SessionUser, ToastType } from '../../shell/store';
import {
  composeDocumentNumber,
  computeBill,
  documentPrefix,
  documentTitle,
  isSaleDocument,
  monthKey,
  nextDocumentNumber,
  type BillResult,
  type DocumentKind,
} from '../rules/billing';
import type { CustomerRow, QuickAddForm } from './customerPicker';
import { quickAddPrefill } from './customerPicker';
import { getCustomerStateCode, getGstStateCode } from '../../shell/gstStates';
import { isDifferentState } from '../rules/gst';
import {
  addProduct,
  commitPrompt,
  discountValue,
  openPrompt,
  setLineQuantity,
  stepLineQuantity,
  stepPrompt,
  type CartLine,
  type DiscountType,
  type Feedback,
  type FeedbackTone,
  type PromptStep,
  type QuantityPrompt,
} from './posCart';
import { DEFAULT_SHORTCUTS, nextPaymentMode, readShortcuts, type KeyCommand, type ShortcutKeys } from './posShortcuts';
import { EMPTY_SHOP, shopProfileFromSettings, type ShopProfile } from '../register/invoiceRows';
import { billPrintJob, type BillPrintJob } from '../documents/printBill';
import { findProductByScan, normalizeProduct, productForEnter, type PosProduct } from './productLookup';
import { checkBeforeSave, REFUSAL_TEXTS, saveBill, SAVE_FAILED_TEXT, type BillDraft, type PaymentMode, type SaveDatabase } from './saveBill';
import { readSettings } from '../../shell/settings';
import { printFailureText, type PrintOutcome } from '../../shell/thermalPrint';

export type ScannerSource = 'usb' | 'companion';
export type ScannerStatus = 'idle' | ScannerSource;
export type TerminalView = 'terminal' | 'split';

export interface HeldBill {
  id: number;
  items: CartLine[];
  customer: CustomerRow | null;
  invoiceType: DocumentKind;
  paymentMode: PaymentMode;
  discountTotal: number;
  addlDiscountType: DiscountType;
  manualPlaceOfSupply: string;
  timestamp: number;
}

export interface TerminalSettings {
  scannerBeep: boolean;
  autoPrintOnSave: boolean;
  confirmBeforePrint: boolean;
  enforceStock: boolean;
}

export interface TerminalState {
  products: PosProduct[];
  shop: ShopProfile;
  settings: TerminalSettings;
  shortcuts: ShortcutKeys;
  customers: CustomerRow[];
  customer: CustomerRow | null;
  cart: CartLine[];
  prompt: QuantityPrompt | null;
  searchText: string;
  kind: DocumentKind;
  paymentMode: PaymentMode;
  /** The bill-discount field's text; its value is `discountValue` of it. */
  discountText: string;
  discountType: DiscountType;
  /** A state code chosen by hand, "" for automatic. */
  manualPos: string;
  saved: boolean;
  /** The coming document number, or the stored one once saved. */
  number: string;
  saving: boolean;
  view: TerminalView;
  category: string;
  page: number;
  /** 24, 48, 96, or 0 for all. */
  pageSize: number;
  scanner: ScannerStatus;
  held: HeldBill[];
  quickAdd: QuickAddForm | null;
  parkedOpen: boolean;
  printConfirm: boolean;
}

const DEFAULT_SETTINGS: TerminalSettings = { scannerBeep: true, autoPrintOnSave: false, confirmBeforePrint: true, enforceStock: true };

export function initialTerminalState(): TerminalState {
  return {
    products: [],
    shop: EMPTY_SHOP,
    settings: DEFAULT_SETTINGS,
    shortcuts: DEFAULT_SHORTCUTS,
    customers: [],
    customer: null,
    cart: [],
    prompt: null,
    searchText: '',
    kind: 'GST',
    paymentMode: 'Cash',
    discountText: '',
    discountType: '₹',
    manualPos: '',
    saved: false,
    number: '',
    saving: false,
    view: 'terminal',
    category: 'All',
    page: 1,
    pageSize: 24,
    scanner: 'idle',
    held: [],
    quickAdd: null,
    parkedOpen: false,
    printConfirm: false,
  };
}

// ---- Bill figures --------------------------------------------------------------------

export interface BillFigures {
  bill: BillResult;
  shopCode: string;
  /** The place of supply: the customer's state code, "" when none resolves. */
  customerCode: string;
  /** The place of supply without a manual choice. */
  autoCode: string;
  isInterState: boolean;
}

type FigureInputs = Pick<TerminalState, 'cart' | 'kind' | 'discountText' | 'discountType' | 'customer' | 'manualPos' | 'shop'>;

/** The bill on screen: place of supply from the shop, the customer and a manual choice; `computeBill` of the cart. */
export function billFigures(s: FigureInputs): BillFigures {
  const shopCode = getGstStateCode(s.shop.gstin, s.shop.state);
  const autoCode = getCustomerStateCode(s.customer?.gstin, s.customer?.state, s.shop.gstin, s.shop.state, '');
  const customerCode = s.manualPos === '' ? autoCode : getCustomerStateCode(s.customer?.gstin, s.customer?.state, s.shop.gstin, s.shop.state, s.manualPos);
  const isInterState = isDifferentState(customerCode, shopCode);
  const bill = computeBill({
    items: s.cart.map((l) => ({
      quantity: l.quantity,
      unitPrice: l.price,
      discount: l.discount,
      discountType: l.discountType,
      gstRate: l.product.gst_rate,
      mrp: l.product.mrp || l.price,
    })),
    invoiceType: s.kind,
    additionalDiscountValue: discountValue(s.discountText),
    additionalDiscountType: s.discountType,
    isInterState,
    roundOffEnabled: true,
  });
  return { bill, shopCode, customerCode, autoCode, isInterState };
}

/** The bill on screen as a save stores it. */
export function draftOf(s: TerminalState): BillDraft {
  const figures = billFigures(s);
  return {
    kind: s.kind,
    paymentMode: s.paymentMode,
    customer: s.customer,
    lines: s.cart,
    bill: figures.bill,
    placeOfSupply: figures.customerCode,
    isInterstate: figures.isInterState,
    enforceStock: s.settings.enforceStock,
  };
}

// ---- The controller ------------------------------------------------------------------

export interface TerminalDatabase extends SaveDatabase {
  execute(query: string, values?: unknown[]): Promise<unknown>;
}

/** What the terminal needs from around it; the screen passes the real ones, tests their doubles. */
export interface TerminalDeps {
  db: TerminalDatabase;
  notify(type: ToastType, message: string): void;
  tone(tone: FeedbackTone): void;
  confirm(message: string, title: string): Promise<boolean>;
  alert(message: string, title: string): Promise<void>;
  error(message: string, title: string): Promise<void>;
  user(): SessionUser | null;
  printReceipt(job: BillPrintJob): Promise<PrintOutcome>;
  /** A dialog of the shell is open over the screen, whoever opened it. */
  dialogOpen?(): boolean;
  now?: () => Date;
}

/** Focus moves and leaving, which only the screen can do. */
export interface TerminalScreen {
  focusSearch(): void;
  focusDiscount(): void;
  focusCustomer(): void;
  back(): void;
}

const SCANNER_IDLE_MS = 3000;
const SEARCH_FOCUS_AFTER_COMMIT_MS = 50;
const SEARCH_FOCUS_AFTER_PICK_MS = 60;
const AUTO_PRINT_DELAY_MS = 200;

export const SAVED_BILL_LOCKED_TEXT = 'This bill is saved. Press New Bill to start the next one.';
export const SAVING_BILL_LOCKED_TEXT = 'The bill is being saved. Scan the next item once it is saved.';
export const SCAN_BEHIND_DIALOG_TEXT = 'Scan not added: close the open dialog first.';

export type PosTerminal = ReturnType<typeof createPosTerminal>;

export function createPosTerminal(deps: TerminalDeps, screen: TerminalScreen) {
  const store: StoreApi<TerminalState> = createStore<TerminalState>()(() => initialTerminalState());
  const get = store.getState;
  const set = store.setState;
  const now = deps.now ?? (() => new Date());
  const timers = new Set<ReturnType<typeof setTimeout>>();
  let scannerTimer: ReturnType<typeof setTimeout> | undefined;
  let numberRequest = 0;
  let heldCounter = 0;
  let leaving = false;
  let disposed = false;
  /** Dialogs the terminal itself is waiting on. */
  let asking = 0;
  /** The receipt of the bill as it was stored; a print never reads the cart. */
  let savedJob: BillPrintJob | null = null;

  const later = (ms: number, run: () => void) => {
    const timer = setTimeout(() => {
      timers.delete(timer);
      if (!disposed) run();
    }, ms);
    timers.add(timer);
  };

  const give = (feedback: readonly Feedback[]) => {
    for (const f of feedback) {
      if (f.tone) deps.tone(f.tone);
      if (f.notice) deps.notify(f.notice.type, f.notice.message);
    }
  };

  /** Cart, customer and bill choices are fixed from the moment a save starts: the receipt prints what was stored. */
  const locked = () => get().saved || get().saving;

  async function ask<T>(dialog: () => Promise<T>): Promise<T> {
    asking += 1;
    try {
      return await dialog();
    } finally {
      asking -= 1;
    }
  }

  /** A dialog or panel over the bill other than the quantity prompt. */
  const overlayOpen = () => {
    const s = get();
    return s.printConfirm || s.quickAdd !== null || s.parkedOpen || asking > 0 || (deps.dialogOpen?.() ?? false);
  };

  // ---- Loading --------------------------------------------------------------------

  async function reloadProducts(): Promise<void> {
    try {
      await deps.db.execute('UPDATE products SET stock = 0 WHERE stock < 0');
    } catch {
      // Reading goes on with the stock as stored.
    }
    try {
      const rows = await deps.db.select<Record<string, unknown>>('SELECT * FROM products ORDER BY name');
      if (!disposed) set({ products: rows.map(normalizeProduct) });
    } catch {
      // The terminal works with the list it has.
    }
  }

  /** Reads the customer list; rejects when the read fails (quick add must know). */
  async function loadCustomers(): Promise<CustomerRow[]> {
    const rows = await deps.db.select<CustomerRow>('SELECT * FROM customers ORDER BY name');
    if (!disposed) set({ customers: rows });
    return rows;
  }

  async function loadSettings(): Promise<void> {
    let values: Map<string, string>;
    try {
      values = await readSettings(deps.db);
    } catch {
      return;
    }
    const v = (key: string) => values.get(key) ?? '';
    set({
      shop: shopProfileFromSettings(values),
      settings: {
        scannerBeep: v('scannerBeepEnabled') !== 'false',
        autoPrintOnSave: v('autoPrintOnSave') === 'true',
        confirmBeforePrint: v('confirmBeforePrint') !== 'false',
        enforceStock: v('enforceStockOnPOS') !== 'false',
      },
      shortcuts: readShortcuts(values),
    });
  }

  async function refreshNumber(): Promise<void> {
    const request = ++numberRequest;
    const { kind } = get();
    let number: string;
    try {
      number = await nextDocumentNumber(deps.db, kind, now());
    } catch {
      number = composeDocumentNumber(documentPrefix(kind), monthKey(now()), 1);
    }
    if (request === numberRequest && !disposed && !get().saved) set({ number });
  }

  async function init(): Promise<void> {
    await Promise.all([loadCustomers().catch(() => undefined), reloadProducts(), loadSettings()]);
    await refreshNumber();
  }

  // ---- Products into the cart ------------------------------------------------------

  /** Adds a product; false when it was refused. */
  function add(product: PosProduct): boolean {
    const s = get();
    if (locked()) {
      deps.tone('error');
      deps.notify('warning', s.saving ? SAVING_BILL_LOCKED_TEXT : SAVED_BILL_LOCKED_TEXT);
      return false;
    }
    const current = s.products.find((p) => p.id === product.id) ?? product;
    const result = addProduct({ cart: s.cart, prompt: s.prompt }, current, s.settings.enforceStock);
    const outOfStock = s.settings.enforceStock && !current.is_service && current.stock <= 0;
    give(result.feedback);
    set({ cart: result.cart, prompt: result.prompt, ...(!outOfStock && s.view === 'terminal' ? { searchText: '' } : {}) });
    return !result.refused;
  }

  function scan(raw: string, source: ScannerSource): void {
    clearTimeout(scannerTimer);
    set({ scanner: source });
    scannerTimer = setTimeout(() => {
      if (!disposed) set({ scanner: 'idle' });
    }, SCANNER_IDLE_MS);

    const code = raw.trim();
    if (code === '') return;
    if (overlayOpen()) {
      deps.tone('error');
      deps.notify('warning', SCAN_BEHIND_DIALOG_TEXT);
      return;
    }
    set({ searchText: '' });
    const { products, settings } = get();
    const product = findProductByScan(products, code);
    if (product) {
      if (add(product) && settings.scannerBeep) deps.tone('scan');
      return;
    }
    if (settings.scannerBeep) deps.tone('error');
    deps.notify('warning', `Product "${code.slice(0, 25)}" not found in catalog.`);
  }

  /** A click in the search list or on a catalogue card. */
  function addFromList(product: PosProduct): void {
    if (!add(product)) return;
    set({ searchText: '' });
    deps.tone('scan');
  }

  function searchEnter(): void {
    const text = get().searchText;
    if (text.trim() === '') return;
    const product = productForEnter(get().products, text);
    if (product) {
      addFromList(product);
      return;
    }
    deps.tone('error');
    deps.notify('warning', `No product found matching "${text}"`);
  }

  // ---- The quantity prompt ---------------------------------------------------------

  /** A double-click on a line's quantity. */
  function openPromptFor(productId: number): void {
    if (locked()) return;
    const s = get();
    if (s.prompt?.product.id === productId) return;
    const committed = s.prompt ? commitPrompt({ cart: s.cart, prompt: s.prompt }, s.settings.enforceStock) : { cart: s.cart, feedback: [] };
    give(committed.feedback);
    const line = committed.cart.find((l) => l.product.id === productId);
    set({ cart: committed.cart, prompt: line ? openPrompt(line, s.settings.enforceStock) : null });
  }

  function setPromptText(text: string): void {
    const { prompt } = get();
    if (prompt) set({ prompt: { ...prompt, newQtyStr: text } });
  }

  function stepQuantityPrompt(step: PromptStep): void {
    const { prompt, settings } = get();
    if (!prompt) return;
    const result = stepPrompt(prompt, step, settings.enforceStock);
    give(result.feedback);
    set({ prompt: result.prompt });
  }

  function commitQuantityPrompt(): void {
    const s = get();
    if (!s.prompt) return;
    if (locked()) {
      deps.tone('error');
      deps.notify('warning', s.saving ? SAVING_BILL_LOCKED_TEXT : SAVED_BILL_LOCKED_TEXT);
      set({ prompt: null });
      return;
    }
    const result = commitPrompt({ cart: s.cart, prompt: s.prompt }, s.settings.enforceStock);
    give(result.feedback);
    set({ cart: result.cart, prompt: null });
    later(SEARCH_FOCUS_AFTER_COMMIT_MS, screen.focusSearch);
  }

  function cancelQuantityPrompt(): void {
    if (!get().prompt) return;
    set({ prompt: null });
    later(SEARCH_FOCUS_AFTER_COMMIT_MS, screen.focusSearch);
  }

  function removePromptLine(): void {
    const { prompt, cart } = get();
    if (!prompt || locked()) return;
    set({ cart: cart.filter((l) => l.product.id !== prompt.product.id), prompt: null });
    later(SEARCH_FOCUS_AFTER_COMMIT_MS, screen.focusSearch);
  }

  // ---- Lines -------------------------------------------------------------------------

  function changeLines(change: (cart: CartLine[], enforce: boolean) => { cart: CartLine[]; feedback: Feedback[] }): void {
    if (locked()) return;
    const { cart, settings } = get();
    const result = change(cart, settings.enforceStock);
    give(result.feedback);
    set({ cart: result.cart });
  }

  const stepLine = (productId: number, direction: 1 | -1) =>
    changeLines((cart, enforce) => stepLineQuantity(cart, productId, direction, enforce));
  const setLineQty = (productId: number, quantity: number) =>
    changeLines((cart, enforce) => setLineQuantity(cart, productId, quantity, enforce));
  const removeLine = (productId: number) => changeLines((cart) => ({ cart: cart.filter((l) => l.product.id !== productId), feedback: [] }));
  const updateLine = (productId: number, patch: Partial<CartLine>) =>
    changeLines((cart) => ({ cart: cart.map((l) => (l.product.id === productId ? { ...l, ...patch } : l)), feedback: [] }));
  const setLineDiscount = (productId: number, text: string) => updateLine(productId, { discount: discountValue(text) });
  const toggleLineDiscountType = (productId: number) => {
    const line = get().cart.find((l) => l.product.id === productId);
    if (line) updateLine(productId, { discountType: line.discountType === '₹' ? '%' : '₹', discount: 0 });
  };

  /** The "+", "-" and Delete keys act on the last line. */
  function quantityKey(change: 'raise' | 'lower' | 'remove'): void {
    const last = get().cart.at(-1);
    if (!last) return;
    if (change === 'remove') removeLine(last.product.id);
    else stepLine(last.product.id, change === 'raise' ? 1 : -1);
  }

  // ---- Bill choices ------------------------------------------------------------------

  function setKind(kind: DocumentKind): void {
    if (locked() || kind === get().kind) return;
    set({ kind });
    void refreshNumber();
  }

  function setPaymentMode(paymentMode: PaymentMode): void {
    if (!locked()) set({ paymentMode });
  }

  function setDiscountText(text: string): void {
    if (!locked()) set({ discountText: text });
  }

  function toggleDiscountType(): void {
    if (!locked()) set({ discountType: get().discountType === '₹' ? '%' : '₹', discountText: '' });
  }

  function setManualPos(code: string): void {
    if (!locked()) set({ manualPos: code });
  }

  function pickCustomer(customer: CustomerRow | null): void {
    if (locked()) return;
    set({ customer, manualPos: '' });
    if (customer) {
      const phone = customer.phone ? ` (${customer.phone})` : '';
      deps.notify('info', `Selected customer: ${customer.name}${phone}`);
      deps.tone('info');
    } else {
      deps.notify('info', 'Walk-in Customer selected');
    }
    later(SEARCH_FOCUS_AFTER_PICK_MS, screen.focusSearch);
  }

  // ---- Saving ------------------------------------------------------------------------

  async function save(): Promise<boolean> {
    const s = get();
    if (s.saving || s.saved) return false;
    const user = deps.user();
    const refusal = checkBeforeSave(user?.role, { kind: s.kind, paymentMode: s.paymentMode, customer: s.customer, lines: s.cart });
    if (refusal) {
      const texts = REFUSAL_TEXTS[refusal];
      deps.notify(refusal === 'accountant' ? 'error' : 'warning', texts.notice);
      const dialog = texts.dialog;
      if (refusal === 'accountant' && dialog) await ask(() => deps.error(dialog.message, dialog.title));
      else if (dialog) await ask(() => deps.alert(dialog.message, dialog.title));
      return false;
    }

    // The bill as it is now is what gets stored and printed: nothing changes it until the save is over.
    set({ saving: true });
    const draft = draftOf(s);
    const outcome = await saveBill(draft, user?.name || 'Admin', deps.db, now());
    if (disposed) return outcome.status === 'saved';
    set({ saving: false });

    if (outcome.status === 'short-stock') {
      deps.tone('error');
      deps.notify('error', outcome.message);
      return false;
    }
    if (outcome.status === 'failed') {
      console.error('Failed to save invoice', outcome.error);
      deps.notify('error', SAVE_FAILED_TEXT);
      return false;
    }

    const sold = new Map(isSaleDocument(s.kind) ? s.cart.filter((l) => !l.product.is_service).map((l) => [l.product.id, l.quantity]) : []);
    savedJob = billPrintJob({
      ...draft,
      number: outcome.number,
      manualPlaceOfSupply: s.manualPos !== '',
      billedBy: user?.name || 'Admin',
      shop: s.shop,
    });
    set({
      products: get().products.map((p) => (sold.has(p.id) ? { ...p, stock: Math.max(0, roundTo(p.stock - sold.get(p.id)!, 3)) } : p)),
      number: outcome.number,
      saved: true,
    });
    void reloadProducts();
    deps.notify('success', `${documentTitle(s.kind)} ${outcome.number} saved successfully!`);
    if (get().settings.autoPrintOnSave) {
      deps.notify('info', 'Auto-printing...');
      later(AUTO_PRINT_DELAY_MS, requestPrint);
    }
    return true;
  }

  /** Save & Print: save, then print; when the bill is saved already, print it again. */
  async function saveAndPrint(): Promise<void> {
    if (get().saved) {
      requestPrint();
      return;
    }
    // With auto-print on, the save itself asks for the print.
    if ((await save()) && !get().settings.autoPrintOnSave) requestPrint();
  }

  // ---- Printing ----------------------------------------------------------------------

  /** Prints the stored bill; a failed print says so with the printer's text. */
  async function printNow(): Promise<boolean> {
    if (!savedJob) return false;
    let outcome: PrintOutcome;
    try {
      outcome = await deps.printReceipt(savedJob);
    } catch (error) {
      console.error('Failed to print receipt', error);
      outcome = { ok: false, error: error instanceof Error ? error.message : String(error) };
    }
    const failure = printFailureText(outcome);
    if (failure) {
      deps.tone('error');
      deps.notify('error', failure);
    }
    return outcome.ok;
  }

  function requestPrint(): void {
    const s = get();
    if (!s.saved || s.printConfirm) return;
    if (s.settings.confirmBeforePrint) set({ printConfirm: true });
    else void printNow();
  }

  async function confirmPrint(): Promise<void> {
    if (!get().printConfirm) return;
    set({ printConfirm: false });
    if (await printNow()) deps.notify('success', 'Receipt sent to printer!');
  }

  const cancelPrint = () => set({ printConfirm: false });

  // ---- New bill, park and recall -------------------------------------------------------

  /** Empties the bill; the kind and the payment mode stay. */
  function clearBill(): void {
    savedJob = null;
    set({
      cart: [],
      prompt: null,
      discountText: '',
      discountType: '₹',
      customer: null,
      manualPos: '',
      saved: false,
      printConfirm: false,
    });
  }

  async function newBill(): Promise<void> {
    const s = get();
    if (s.saving) return;
    if (s.cart.length > 0 && !s.saved && !(await ask(() => deps.confirm('End this invoice and clear all cart items?', 'End Invoice')))) return;
    clearBill();
    void refreshNumber();
    void reloadProducts();
    deps.notify('info', 'Invoice cleared. Ready for new bill.');
  }

  function hold(): void {
    const s = get();
    if (s.saving) return;
    if (s.cart.length === 0) {
      deps.notify('warning', 'Nothing to hold: cart is empty.');
      return;
    }
    const id = ++heldCounter;
    const bill: HeldBill = {
      id,
      items: s.cart.map((l) => ({ ...l })),
      customer: s.customer,
      invoiceType: s.kind,
      paymentMode: s.paymentMode,
      discountTotal: discountValue(s.discountText),
      addlDiscountType: s.discountType,
      manualPlaceOfSupply: s.manualPos,
      timestamp: now().getTime(),
    };
    clearBill();
    set({ held: [...get().held, bill] });
    void refreshNumber();
    deps.tone('info');
    deps.notify('info', `Bill parked (#${id}). Serve next customer!`);
  }

  /** Brings back the last parked bill, or the one with this id. */
  function recall(id?: number): void {
    const s = get();
    if (s.held.length === 0) {
      deps.notify('warning', 'No held bills to recall.');
      return;
    }
    if (s.cart.length > 0) {
      deps.notify('warning', 'Clear current bill first (F2) before recalling a held bill.');
      return;
    }
    const bill = id === undefined ? s.held.at(-1)! : s.held.find((h) => h.id === id);
    if (!bill) return;
    set({
      cart: bill.items,
      customer: bill.customer,
      manualPos: bill.manualPlaceOfSupply,
      kind: bill.invoiceType,
      paymentMode: bill.paymentMode,
      discountText: bill.discountTotal > 0 ? String(bill.discountTotal) : '',
      discountType: bill.addlDiscountType,
      saved: false,
      held: s.held.filter((h) => h !== bill),
      parkedOpen: false,
    });
    deps.tone('success');
    deps.notify('success', `Bill #${bill.id} recalled!`);
  }

  // ---- Leaving and the keyboard --------------------------------------------------------

  async function requestLeave(): Promise<void> {
    if (leaving) return;
    const s = get();
    if (s.cart.length > 0 && !s.saved) {
      leaving = true;
      const leave = await ask(() => deps.confirm('You have unsaved items in the current bill. Leave POS without saving?', 'Unsaved Bill'));
      leaving = false;
      if (!leave) return;
    }
    screen.back();
  }

  function escape(): void {
    const s = get();
    if (s.quickAdd) set({ quickAdd: null });
    else if (s.parkedOpen) set({ parkedOpen: false });
    else void requestLeave();
  }

  function runKey(command: KeyCommand): void {
    switch (command.kind) {
      case 'escape':
        return escape();
      case 'payment':
        if (locked()) return;
        setPaymentMode(command.mode);
        return deps.tone('info');
      case 'quantity':
        quantityKey(command.change);
        return deps.tone('info');
      case 'shortcut':
        break;
    }
    switch (command.action) {
      case 'saveAndPrint':
        return void saveAndPrint();
      case 'saveOnly':
        return void save();
      case 'newBill':
        return void newBill();
      case 'focusCustomer':
        return screen.focusCustomer();
      case 'focusSearch':
        return screen.focusSearch();
      case 'focusDiscount':
        return screen.focusDiscount();
      case 'togglePayment':
        if (locked()) return;
        setPaymentMode(nextPaymentMode(get().paymentMode));
        return deps.tone('info');
      case 'holdBill':
        return hold();
      case 'recallBill':
        return recall();
    }
  }

  // ---- Quick add ---------------------------------------------------------------------

  function openQuickAdd(text: string): void {
    if (!locked()) set({ quickAdd: quickAddPrefill(text) });
  }

  return {
    store,
    init,
    reloadProducts,
    loadCustomers,
    scan,
    addFromList,
    searchEnter,
    setSearchText: (searchText: string) => set({ searchText }),
    openPromptFor,
    setPromptText,
    stepQuantityPrompt,
    commitQuantityPrompt,
    cancelQuantityPrompt,
    removePromptLine,
    stepLine,
    setLineQty,
    removeLine,
    setLineDiscount,
    toggleLineDiscountType,
    setKind,
    setPaymentMode,
    setDiscountText,
    toggleDiscountType,
    setManualPos,
    pickCustomer,
    save,
    saveAndPrint,
    requestPrint,
    confirmPrint,
    cancelPrint,
    newBill,
    hold,
    recall,
    requestLeave,
    runKey,
    openQuickAdd,
    closeQuickAdd: () => set({ quickAdd: null }),
    setQuickAdd: (quickAdd: QuickAddForm) => set({ quickAdd }),
    setView: (view: TerminalView) => set({ view }),
    setCategory: (category: string) => set({ category, page: 1 }),
    setPage: (page: number) => set({ page }),
    setPageSize: (pageSize: number) => set({ pageSize, page: 1 }),
    toggleParked: () => set({ parkedOpen: !get().parkedOpen }),
    /** Loads the terminal; with `dispose`, a screen may stop and start it again. */
    start() {
      disposed = false;
      void init();
    },
    dispose() {
      disposed = true;
      clearTimeout(scannerTimer);
      for (const timer of timers) clearTimeout(timer);
      timers.clear();
    },
  };
}
