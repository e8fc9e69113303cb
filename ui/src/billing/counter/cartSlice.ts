// The cart: products in by scan, search or click, the quantity prompt, and
// the lines' quantities and discounts.

import {
  addProduct,
  commitPrompt,
  discountValue,
  openPrompt,
  parseQuantity,
  setLineQuantity,
  stepLineQuantity,
  stepPrompt,
  type CartLine,
  type Feedback,
  type PromptStep,
} from './posCart';
import { findProductByScan, productForEnter, type PosProduct } from './productLookup';
import type { TerminalContext } from './terminalContext';
import { SCAN_BEHIND_DIALOG_TEXT, type GetState, type LineField, type ScannerSource, type SetState } from './terminalState';

const SCANNER_IDLE_MS = 3000;
const SEARCH_FOCUS_AFTER_COMMIT_MS = 50;

/** The catalogue's first read, which a scan made before it ends waits for. */
interface CatalogueWait {
  catalogueRead(): boolean;
  catalogueReady(): Promise<void>;
}

export function cartSlice(get: GetState, set: SetState, ctx: TerminalContext & CatalogueWait) {
  const { deps } = ctx;
  let cancelScannerIdle = () => {};
  // Scans made while the counter's first catalogue read is under way are
  // looked up, in their order, once it has ended: a cashier scanning as the
  // screen opens would otherwise be told the product does not exist.
  let scansWaiting = 0;
  let waitingScans = Promise.resolve();
  const focusSearchSoon = () => ctx.later(SEARCH_FOCUS_AFTER_COMMIT_MS, ctx.screen.focusSearch);

  /** Adds a product; false when it was refused. */
  function add(product: PosProduct): boolean {
    commitEdits();
    const s = get();
    if (ctx.locked()) {
      ctx.refuseLocked();
      return false;
    }
    const current = s.products.find((p) => p.id === product.id) ?? product;
    const result = addProduct({ cart: s.cart, prompt: s.prompt }, current, s.settings.enforceStock);
    const outOfStock = s.settings.enforceStock && !current.is_service && current.stock <= 0;
    ctx.give(result.feedback);
    set({ cart: result.cart, prompt: result.prompt, ...(!outOfStock && s.view === 'terminal' ? { searchText: '' } : {}) });
    return !result.refused;
  }

  /**
   * A scanned code. False when it was not taken: no product has it, or a
   * dialog is open; the scanner detector then gives its keys back to the
   * field they were typed into. A scan made before the catalogue is read
   * answers once it has been looked up.
   */
  function scan(raw: string, source: ScannerSource): boolean | Promise<boolean> {
    cancelScannerIdle();
    set({ scanner: source });
    cancelScannerIdle = ctx.later(SCANNER_IDLE_MS, () => set({ scanner: 'idle' }));

    const code = raw.trim();
    if (code === '') return false;
    if (ctx.overlayOpen()) {
      deps.tone('error');
      deps.notify('warning', SCAN_BEHIND_DIALOG_TEXT);
      return false;
    }
    set({ searchText: '' });
    if (!ctx.catalogueRead() || scansWaiting > 0) {
      scansWaiting++;
      const found = waitingScans
        .then(() => ctx.catalogueReady())
        .then(() => {
          scansWaiting--;
          return ctx.alive() && lookUp(code);
        });
      waitingScans = found.then(() => undefined);
      return found;
    }
    return lookUp(code);
  }

  /** Adds the product of a scanned code; false when no product has it. */
  function lookUp(code: string): boolean {
    const { products, settings } = get();
    const product = findProductByScan(products, code);
    if (product) {
      if (add(product) && settings.scannerBeep) deps.tone('scan');
      return true;
    }
    if (settings.scannerBeep) deps.tone('error');
    deps.notify('warning', `Product "${code.slice(0, 25)}" not found in catalog.`);
    return false;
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
    commitEdits();
    if (ctx.locked()) return;
    const s = get();
    if (s.prompt?.product.id === productId) return;
    const committed = s.prompt ? commitPrompt({ cart: s.cart, prompt: s.prompt }, s.settings.enforceStock) : { cart: s.cart, feedback: [] };
    ctx.give(committed.feedback);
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
    ctx.give(result.feedback);
    set({ prompt: result.prompt });
  }

  function commitQuantityPrompt(): void {
    const s = get();
    if (!s.prompt) return;
    if (ctx.locked()) {
      ctx.refuseLocked();
      set({ prompt: null });
      return;
    }
    const result = commitPrompt({ cart: s.cart, prompt: s.prompt }, s.settings.enforceStock);
    ctx.give(result.feedback);
    set({ cart: result.cart, prompt: null });
    focusSearchSoon();
  }

  function cancelQuantityPrompt(): void {
    if (!get().prompt) return;
    set({ prompt: null });
    focusSearchSoon();
  }

  function removePromptLine(): void {
    const { prompt, cart } = get();
    if (!prompt || ctx.locked()) return;
    set({ cart: cart.filter((l) => l.product.id !== prompt.product.id), prompt: null });
    focusSearchSoon();
  }

  // ---- Lines -------------------------------------------------------------------------

  function changeLines(change: (cart: CartLine[], enforce: boolean) => { cart: CartLine[]; feedback: Feedback[] }): void {
    if (ctx.locked()) return;
    const { cart, settings } = get();
    const result = change(cart, settings.enforceStock);
    ctx.give(result.feedback);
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

  // ---- A line's field while it is typed into ----------------------------------------

  /** Each change of a line's field; the discount counts in the figures at once, the quantity once the field is left. */
  function editLine(productId: number, field: LineField, text: string): void {
    if (ctx.locked()) return;
    set({ lineEdit: { productId, field, text } });
    if (field === 'discount') setLineDiscount(productId, text);
  }

  /** Leaving the field, and the first step of every action that reads the bill: the typed text goes to its line. */
  function commitEdits(): void {
    const edit = get().lineEdit;
    if (!edit) return;
    set({ lineEdit: null });
    if (edit.field === 'discount') {
      setLineDiscount(edit.productId, edit.text);
      return;
    }
    const typed = parseQuantity(edit.text);
    setLineQty(edit.productId, typed > 0 ? typed : 1);
  }

  /** The "+", "-" and Delete keys act on the last line. */
  function quantityKey(change: 'raise' | 'lower' | 'remove'): void {
    const last = get().cart.at(-1);
    if (!last) return;
    if (change === 'remove') removeLine(last.product.id);
    else stepLine(last.product.id, change === 'raise' ? 1 : -1);
  }

  return {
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
    editLine,
    commitEdits,
    quantityKey,
  };
}
