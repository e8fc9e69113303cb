// The bill's choices: its kind, payment mode, discount, place of supply and
// customer (with the quick add), and how the catalogue is shown.

import type { DocumentKind } from '../rules/billing';
import { quickAddPrefill, type CustomerRow, type QuickAddForm } from './customerPicker';
import type { PaymentMode } from './saveBill';
import type { ReadsBill, TerminalContext } from './terminalContext';
import type { GetState, SetState, TerminalView } from './terminalState';

const SEARCH_FOCUS_AFTER_PICK_MS = 60;

export interface ChoicesNeeds extends TerminalContext, ReadsBill {
  refreshNumber(): Promise<void>;
}

export function choicesSlice(get: GetState, set: SetState, ctx: ChoicesNeeds) {
  const { deps, locked } = ctx;

  function setKind(kind: DocumentKind): void {
    if (locked() || kind === get().kind) return;
    set({ kind });
    void ctx.refreshNumber();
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
    ctx.commitEdits();
    if (locked()) return;
    set({ customer, manualPos: '' });
    if (customer) {
      const phone = customer.phone ? ` (${customer.phone})` : '';
      deps.notify('info', `Selected customer: ${customer.name}${phone}`);
      deps.tone('info');
    } else {
      deps.notify('info', 'Walk-in Customer selected');
    }
    ctx.later(SEARCH_FOCUS_AFTER_PICK_MS, ctx.screen.focusSearch);
  }

  function openQuickAdd(text: string): void {
    if (!locked()) set({ quickAdd: quickAddPrefill(text) });
  }

  return {
    setKind,
    setPaymentMode,
    setDiscountText,
    toggleDiscountType,
    setManualPos,
    pickCustomer,
    openQuickAdd,
    closeQuickAdd: () => set({ quickAdd: null }),
    setQuickAdd: (quickAdd: QuickAddForm) => set({ quickAdd }),
    setView: (view: TerminalView) => set({ view }),
    setCategory: (category: string) => set({ category, page: 1 }),
    setPage: (page: number) => set({ page }),
    setPageSize: (pageSize: number) => set({ pageSize, page: 1 }),
  };
}
