// A new bill, and bills parked while the next customer is served, then recalled.

import { discountValue } from './posCart';
import type { ReadsBill, TerminalContext } from './terminalContext';
import type { GetState, HeldBill, SetState } from './terminalState';

export interface ParkNeeds extends TerminalContext, ReadsBill {
  refreshNumber(): Promise<void>;
  reloadProducts(): Promise<void>;
  forgetSavedBill(): void;
}

export function parkSlice(get: GetState, set: SetState, ctx: ParkNeeds) {
  const { deps } = ctx;
  let heldCounter = 0;

  /** Empties the bill; the kind and the payment mode stay. */
  function clearBill(): void {
    ctx.forgetSavedBill();
    set({
      cart: [],
      lineEdit: null,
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
    ctx.commitEdits();
    const s = get();
    if (s.saving) return;
    if (s.cart.length > 0 && !s.saved && !(await ctx.ask(() => deps.confirm('End this invoice and clear all cart items?', 'End Invoice')))) return;
    clearBill();
    void ctx.refreshNumber();
    void ctx.reloadProducts();
    deps.notify('info', 'Invoice cleared. Ready for new bill.');
  }

  function hold(): void {
    ctx.commitEdits();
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
      timestamp: ctx.now().getTime(),
    };
    clearBill();
    set({ held: [...get().held, bill] });
    void ctx.refreshNumber();
    deps.tone('info');
    deps.notify('info', `Bill parked (#${id}). Serve next customer!`);
  }

  /** Brings back the last parked bill, or the one with this id. */
  function recall(id?: number): void {
    ctx.commitEdits();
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

  return { newBill, hold, recall, toggleParked: () => set({ parkedOpen: !get().parkedOpen }) };
}
