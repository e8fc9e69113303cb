// The keyboard's commands, Escape and leaving the terminal.

import { nextPaymentMode, type KeyCommand } from './posShortcuts';
import type { PaymentMode } from './saveBill';
import type { ReadsBill, TerminalContext } from './terminalContext';
import type { GetState, SetState } from './terminalState';

/** The actions of the other slices that keys reach. */
export interface KeysNeeds extends TerminalContext, ReadsBill {
  setPaymentMode(mode: PaymentMode): void;
  quantityKey(change: 'raise' | 'lower' | 'remove'): void;
  saveAndPrint(): Promise<void>;
  save(): Promise<boolean>;
  newBill(): Promise<void>;
  hold(): void;
  recall(): void;
}

export function keysSlice(get: GetState, set: SetState, ctx: KeysNeeds) {
  const { deps, screen } = ctx;
  let leaving = false;

  async function requestLeave(): Promise<void> {
    if (leaving) return;
    ctx.commitEdits();
    const s = get();
    if (s.cart.length > 0 && !s.saved) {
      leaving = true;
      const leave = await ctx.ask(() => deps.confirm('You have unsaved items in the current bill. Leave POS without saving?', 'Unsaved Bill'));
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
        if (ctx.locked()) return;
        ctx.setPaymentMode(command.mode);
        return deps.tone('info');
      case 'quantity':
        ctx.quantityKey(command.change);
        return deps.tone('info');
      case 'shortcut':
        break;
    }
    switch (command.action) {
      case 'saveAndPrint':
        return void ctx.saveAndPrint();
      case 'saveOnly':
        return void ctx.save();
      case 'newBill':
        return void ctx.newBill();
      case 'focusCustomer':
        return screen.focusCustomer();
      case 'focusSearch':
        return screen.focusSearch();
      case 'focusDiscount':
        return screen.focusDiscount();
      case 'togglePayment':
        if (ctx.locked()) return;
        ctx.setPaymentMode(nextPaymentMode(get().paymentMode));
        return deps.tone('info');
      case 'holdBill':
        return ctx.hold();
      case 'recallBill':
        return ctx.recall();
    }
  }

  return { requestLeave, runKey };
}
