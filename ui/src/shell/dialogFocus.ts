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
const DATE_TYPES = /^(date|time|datetime-local|month|week)$/;
const isDateField = (el: Element | null | undefined): boolean => el instanceof HTMLInputElement && DATE_TYPES.test(el.type);

function onTab(e: KeyboardEvent): void {
  const box = open[open.length - 1];
  if (e.key !== 'Tab' || !box) return;
  const stops = tabStops(box);
  if (stops.length === 0) {
    e.preventDefault();
    return;
  }
  const active = document.activeElement;
  const wrapTo = e.shiftKey ? stops[stops.length - 1] : stops[0];
  const at = active instanceof HTMLElement ? stops.indexOf(active) : -1;
  // A date or time field has stops of its own (day, month, year) that the
  // engine walks; a focus that then leaves the dialog comes back to its other end.
  const step = e.shiftKey ? -1 : 1;
  const inside = at >= 0 && at !== (e.shiftKey ? 0 : stops.length - 1);
  // The engine enters a date field at its first or last part; our focus() may not.
  if (inside && (isDateField(active) || isDateField(stops[at + step]))) {
    setTimeout(() => {
      if (open[open.length - 1] === box && !box.contains(document.activeElement)) wrapTo.focus();
    }, 0);
    return;
  }
  // Elsewhere the dialog moves the focus itself: the engine's own order may
  // reach past the dialog's last control, out of the page to the window.
  e.preventDefault();
  if (at < 0) {
    if (!box.contains(active) || !(active instanceof Node)) return wrapTo.focus();
    // A control that is no stop of ours (inside another): go on from where it lies.
    const next = e.shiftKey
      ? [...stops].reverse().find((el) => el.compareDocumentPosition(active) & Node.DOCUMENT_POSITION_FOLLOWING)
      : stops.find((el) => el.compareDocumentPosition(active) & Node.DOCUMENT_POSITION_PRECEDING);
    return (next ?? wrapTo).focus();
  }
  stops[(at + step + stops.length) % stops.length].focus();
}


/**
 * Holds the keyboard in `box` until the returned release is called: the focus
 * goes to its first field, else its first control (with `onBox`, the box
 * itself) unless it is inside already, and goes back where it was on release
 * when it was lost with the dialog.
 */
export function holdDialogFocus(box: HTMLElement, { onBox = false }: { onBox?: boolean } = {}): () => void {
  const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  if (!box.contains(document.activeElement)) {
    const stops = onBox ? [] : tabStops(box);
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
    const at = open.indexOf(box);
    if (at < 0) return;
    open.splice(at, 1);
    if (open.length === 0) document.removeEventListener('keydown', onTab, true);
    const lost = !document.activeElement || document.activeElement === document.body || box.contains(document.activeElement);
    if (lost && before && before.isConnected) before.focus({ preventScroll: true });
  };
}

/**
 * Gives the dialog at `ref` the focus while it is open (`shown`, for a dialog
 * that stays mounted while closed), as `holdDialogFocus` does.
 */
export function useDialogFocus(ref: RefObject<HTMLElement | null>, shown = true, onBox = false): void {
  useEffect(() => {
    const box = ref.current;
    if (!box || !shown) return;
    return holdDialogFocus(box, { onBox });
  }, [ref, shown, onBox]);
}
