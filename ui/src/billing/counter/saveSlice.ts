// Saving the bill and printing its receipt: the bill is fixed from the
// moment its save starts, and every print is of the document as stored.

import { roundTo } from '../../shell/money';
import { PRINT_UNREPORTED_TEXT, printFailureText, type PrintOutcome } from '../../shell/thermalPrint';
import { documentTitle, isSaleDocument } from '../rules/billing';
import { billPrintJob, type BillPrintJob } from '../documents/printBill';
import { checkBeforeSave, REFUSAL_TEXTS, saveBill, SAVE_FAILED_TEXT } from './saveBill';
import type { ReadsBill, TerminalContext } from './terminalContext';
import { draftOf, type GetState, type SetState } from './terminalState';

const AUTO_PRINT_DELAY_MS = 200;

export interface SaveNeeds extends TerminalContext, ReadsBill {
  /** `afterWrite`: the save changed stock, so a read begun before it does not answer. */
  reloadProducts(afterWrite?: boolean): Promise<void>;
}

export function saveSlice(get: GetState, set: SetState, ctx: SaveNeeds) {
  const { deps } = ctx;
  /** The receipt of the bill as it was stored; a print never reads the cart. */
  let savedJob: BillPrintJob | null = null;

  async function save(): Promise<boolean> {
    ctx.commitEdits();
    const s = get();
    if (s.saving || s.saved) return false;
    const user = deps.user();
    const refusal = checkBeforeSave(user?.role, { kind: s.kind, paymentMode: s.paymentMode, customer: s.customer, lines: s.cart });
    if (refusal) {
      const texts = REFUSAL_TEXTS[refusal];
      deps.notify(refusal === 'accountant' ? 'error' : 'warning', texts.notice);
      const dialog = texts.dialog;
      if (refusal === 'accountant' && dialog) await ctx.ask(() => deps.error(dialog.message, dialog.title));
      else if (dialog) await ctx.ask(() => deps.alert(dialog.message, dialog.title));
      return false;
    }

    // The bill as it is now is what gets stored and printed: nothing changes it until the save is over.
    set({ saving: true });
    const draft = draftOf(s);
    const outcome = await saveBill(draft, user?.name || 'Admin', deps.db, ctx.now());
    if (!ctx.alive()) return outcome.status === 'saved';
    set({ saving: false });

    if (outcome.status === 'short-stock' || outcome.status === 'refused') {
      deps.tone('error');
      deps.notify('error', outcome.message);
      return false;
    }
    if (outcome.status === 'failed') {
      console.error('Failed to save invoice', outcome.error);
      deps.notify('error', SAVE_FAILED_TEXT);
      return false;
    }

    const sold = new Map(isSaleDocument(s.kind) ? s.cart.filter((l) => !l.product.is_service).map((l) => [l.product.id, l.quantity]) : []);
    savedJob = billPrintJob({
      ...draft,
      number: outcome.number,
      manualPlaceOfSupply: s.manualPos !== '',
      billedBy: user?.name || 'Admin',
      shop: s.shop,
    });
    set({
      products: get().products.map((p) => (sold.has(p.id) ? { ...p, stock: Math.max(0, roundTo(p.stock - sold.get(p.id)!, 3)) } : p)),
      number: outcome.number,
      saved: true,
    });
    void ctx.reloadProducts(true);
    deps.notify('success', `${documentTitle(s.kind)} ${outcome.number} saved successfully!`);
    if (get().settings.autoPrintOnSave) {
      deps.notify('info', 'Auto-printing...');
      ctx.later(AUTO_PRINT_DELAY_MS, requestPrint);
    }
    return true;
  }

  /** Save & Print: save, then print; when the bill is saved already, print it again. */
  async function saveAndPrint(): Promise<void> {
    if (get().saved) {
      requestPrint();
      return;
    }
    // With auto-print on, the save itself asks for the print.
    if ((await save()) && !get().settings.autoPrintOnSave) requestPrint();
  }

  /** Prints the stored bill; a failed print says so with the printer's text. Null when there is no stored bill. */
  async function printNow(): Promise<PrintOutcome | null> {
    if (!savedJob) return null;
    let outcome: PrintOutcome;
    try {
      outcome = await deps.printReceipt(savedJob);
    } catch (error) {
      console.error('Failed to print receipt', error);
      outcome = { ok: false, error: error instanceof Error ? error.message : String(error) };
    }
    const failure = printFailureText(outcome);
    if (failure) {
      deps.tone('error');
      deps.notify('error', failure);
    }
    return outcome;
  }

  function requestPrint(): void {
    const s = get();
    if (!s.saved || s.printConfirm) return;
    if (s.settings.confirmBeforePrint) set({ printConfirm: true });
    else void printNow();
  }

  async function confirmPrint(): Promise<void> {
    if (!get().printConfirm) return;
    set({ printConfirm: false });
    const outcome = await printNow();
    if (outcome?.unreported) deps.notify('warning', PRINT_UNREPORTED_TEXT);
    else if (outcome?.ok) deps.notify('success', 'Receipt sent to printer!');
  }

  return {
    save,
    saveAndPrint,
    requestPrint,
    confirmPrint,
    cancelPrint: () => set({ printConfirm: false }),
    /** The bill is cleared: there is no stored document to print any more. */
    forgetSavedBill: () => {
      savedJob = null;
    },
  };
}
