// The program's window loads the page again when the page's process died
// (a frozen frame otherwise). It marks the new page and sends an event; the
// page tells the user once, as whatever was being done may not have finished.

declare global {
  interface Window {
    __tarvenixReloaded?: boolean;
  }
}

export const RELOADED_AFTER_FAULT_TEXT =
  'The window was reloaded after a fault. The last action may not have completed: check the last bill before going on.';

/** Calls `notify` once the page learns that it was reloaded after a fault; returns the function that stops listening. */
export function onReloadedAfterFault(notify: () => void): () => void {
  const take = () => {
    if (!window.__tarvenixReloaded) return;
    window.__tarvenixReloaded = false;
    notify();
  };
  window.addEventListener('tarvenix:reloaded', take);
  take();
  return () => window.removeEventListener('tarvenix:reloaded', take);
}
