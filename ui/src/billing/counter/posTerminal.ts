// The counter terminal: everything it does apart from drawing, composed of
// its slices (loading, cart, bill choices, save and print, park and recall,
// keys). One store per opened terminal; its state is read and written
// synchronously, so a scan that lands right after a keystroke sees the
// keystroke's effect.

import { createStore } from 'zustand/vanilla';
import { cartSlice } from './cartSlice';
import { choicesSlice } from './choicesSlice';
import { keysSlice } from './keysSlice';
import { loadSlice } from './loadSlice';
import { parkSlice } from './parkSlice';
import { saveSlice } from './saveSlice';
import { terminalContext } from './terminalContext';
import { initialTerminalState, type TerminalDeps, type TerminalScreen, type TerminalState } from './terminalState';

export * from './terminalState';

export type PosTerminal = ReturnType<typeof createPosTerminal>;

export function createPosTerminal(deps: TerminalDeps, screen: TerminalScreen) {
  const store = createStore<TerminalState>()(() => initialTerminalState());
  const get = store.getState;
  const set = store.setState;
  const ctx = terminalContext(get, deps, screen);

  const load = loadSlice(get, set, ctx);
  const { quantityKey, ...cart } = cartSlice(get, set, {
    ...ctx,
    catalogueRead: load.catalogueRead,
    catalogueReady: load.catalogueReady,
  });
  const { commitEdits } = cart;
  const choices = choicesSlice(get, set, { ...ctx, commitEdits, refreshNumber: load.refreshNumber });
  const { forgetSavedBill, ...saving } = saveSlice(get, set, { ...ctx, commitEdits, reloadProducts: load.reloadProducts });
  const park = parkSlice(get, set, { ...ctx, ...load, commitEdits, forgetSavedBill });
  const keys = keysSlice(get, set, { ...ctx, ...saving, ...park, commitEdits, setPaymentMode: choices.setPaymentMode, quantityKey });

  return {
    store,
    init: load.init,
    reloadProducts: load.reloadProducts,
    loadCustomers: load.loadCustomers,
    ...cart,
    ...choices,
    ...saving,
    ...park,
    ...keys,
    /** Loads the terminal; with `dispose`, a screen may stop and start it again. */
    start() {
      ctx.revive();
      void load.init();
    },
    dispose: ctx.dispose,
  };
}
