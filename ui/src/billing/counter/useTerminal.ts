// Reading the terminal's store from its screen parts.
import { useStore } from 'zustand';
import type { PosTerminal, TerminalState } from './posTerminal';

/** The slice of the terminal's state that `select` picks; re-renders when it changes. */
export function useTerminal<T>(terminal: PosTerminal, select: (state: TerminalState) => T): T {
  return useStore(terminal.store, select);
}
