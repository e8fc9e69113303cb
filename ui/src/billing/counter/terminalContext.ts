// What every slice of the terminal shares: its surroundings, its timers, the
// dialogs it waits on, and whether the bill may still change.

import type { Feedback } from './posCart';
import { SAVED_BILL_LOCKED_TEXT, SAVING_BILL_LOCKED_TEXT, type GetState, type TerminalDeps, type TerminalScreen } from './terminalState';

export interface TerminalContext {
  /** Read at each use: the screen (or a test) may replace one of them. */
  deps: TerminalDeps;
  screen: TerminalScreen;
  now(): Date;
  /** False once the terminal is disposed: late answers change nothing then. */
  alive(): boolean;
  /** Runs after a delay unless the terminal is disposed first; returns a cancel. */
  later(ms: number, run: () => void): () => void;
  /** Plays the tones and shows the notices of a cart change. */
  give(feedback: readonly Feedback[]): void;
  /** Cart, customer and bill choices are fixed from the moment a save starts: the receipt prints what was stored. */
  locked(): boolean;
  /** Refuses a change to a locked bill with the error tone and the reason. */
  refuseLocked(): void;
  /** Waits on a dialog the terminal opened itself. */
  ask<T>(dialog: () => Promise<T>): Promise<T>;
  /** A dialog or panel over the bill other than the quantity prompt. */
  overlayOpen(): boolean;
  dispose(): void;
  revive(): void;
}

/**
 * What every action that reads the bill (saving, printing, parking, leaving,
 * picking the customer, adding to the cart) calls first: the text still in a
 * line's field goes to its line by the rule of leaving the field, so the
 * action works on the bill as the screen shows it.
 */
export interface ReadsBill {
  commitEdits(): void;
}

export function terminalContext(get: GetState, deps: TerminalDeps, screen: TerminalScreen): TerminalContext {
  const timers = new Set<ReturnType<typeof setTimeout>>();
  let disposed = false;
  let asking = 0;

  const locked = () => get().saved || get().saving;

  return {
    deps,
    screen,
    now: deps.now ?? (() => new Date()),
    alive: () => !disposed,
    later(ms, run) {
      const timer = setTimeout(() => {
        timers.delete(timer);
        if (!disposed) run();
      }, ms);
      timers.add(timer);
      return () => {
        clearTimeout(timer);
        timers.delete(timer);
      };
    },
    give(feedback) {
      for (const f of feedback) {
        if (f.tone) deps.tone(f.tone);
        if (f.notice) deps.notify(f.notice.type, f.notice.message);
      }
    },
    locked,
    refuseLocked() {
      deps.tone('error');
      deps.notify('warning', get().saving ? SAVING_BILL_LOCKED_TEXT : SAVED_BILL_LOCKED_TEXT);
    },
    async ask(dialog) {
      asking += 1;
      try {
        return await dialog();
      } finally {
        asking -= 1;
      }
    },
    overlayOpen() {
      const s = get();
      return s.printConfirm || s.quickAdd !== null || s.parkedOpen || asking > 0 || (deps.dialogOpen?.() ?? false);
    },
    dispose() {
      disposed = true;
      for (const timer of timers) clearTimeout(timer);
      timers.clear();
    },
    revive() {
      disposed = false;
    },
  };
}
