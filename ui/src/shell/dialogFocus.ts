// The keyboard inside a modal dialog: it takes the focus when it opens, Tab
// and Shift+Tab go round its own controls only, and the focus goes back where
// it was when it closes. Of dialogs lying over each other, the top one has it.
import { useEffect, type RefObject } from 'react';

const CONTROLS = 'a[href], button, input, select, textarea, [tabindex]';

/** The controls Tab stops at, in their order. */
export function tabStops(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(CONTROLS)).filter(
    (el) =>
      el.tabIndex >= 0 &&
      !(el as HTMLButtonElement).disabled &&
      !(el instanceof HTMLInputElement && el.type === 'hidden') &&
      !el.closest('[inert], [hidden]') &&
      // Where the engine can tell (not every test document can), a control not drawn takes no focus.
      (typeof el.checkVisibility !== 'function' || el.checkVisibility({ visibilityProperty: true })),
  );
}

const open: HTMLElement[] = [];

function onTab(e: KeyboardEvent): void {
  const box = open[open.length - 1];
  if (e.key !== 'Tab' || !box) return;
  const stops = tabStops(box);
  if (stops.length === 0) {
    e.preventDefault();
    return;
  }
  const active = document.activeElement;
  const first = stops[0];
  const last = stops[stops.length - 1];
  const wrapTo = e.shiftKey ? last : first;
  if (!box.contains(active) || active === (e.shiftKey ? first : last)) {
    e.preventDefault();
    wrapTo.focus();
    return;
  }
  // The engine's own order may end before our last stop (a control it does
  // not stop at): a focus that left the dialog comes back to its other end.
  setTimeout(() => {
    if (open[open.length - 1] === box && !box.contains(document.activeElement)) wrapTo.focus();
  }, 0);
}

/**
 * Gives the dialog at `ref` the focus while it is open (`shown`, for a dialog
 * that stays mounted while closed): its first field, else its first control.
 */
export function useDialogFocus(ref: RefObject<HTMLElement | null>, shown = true): void {
  useEffect(() => {
    const box = ref.current;
    if (!box || !shown) return;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    if (!box.contains(document.activeElement)) {
      const stops = tabStops(box);
      const target = stops.find((el) => el.matches('input, select, textarea')) ?? stops[0];
      if (target) target.focus({ preventScroll: true });
      else {
        box.tabIndex = -1;
        box.focus({ preventScroll: true });
      }
    }
    if (open.length === 0) document.addEventListener('keydown', onTab, true);
    open.push(box);
    return () => {
      open.splice(open.indexOf(box), 1);
      if (open.length === 0) document.removeEventListener('keydown', onTab, true);
      const lost = !document.activeElement || document.activeElement === document.body || box.contains(document.activeElement);
      if (lost && before && before.isConnected) before.focus({ preventScroll: true });
    };
  }, [ref, shown]);
}
