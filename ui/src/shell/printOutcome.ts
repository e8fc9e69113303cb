// How the page's prints end, and their turn: every print of the page (bills,
// reprints, test receipts and labels, statements) runs one at a time and
// hears how it ended from the host.

import { hostReportsPrinting } from './host';

/**
 * How a print ended: sent to the printer, failed with the host's text, or
 * cancelled in the print dialog. `unreported`: no host printed it (the test
 * harness hands it to the browser, which says nothing of how it went).
 */
export interface PrintOutcome {
  ok: boolean;
  error?: string;
  cancelled?: boolean;
  unreported?: boolean;
}

export const PRINT_NO_ANSWER_TEXT = 'The printer did not answer.';
/** What a print in the test harness did, where the window would say it was sent. */
export const PRINT_UNREPORTED_TEXT = 'Not printed: the test harness has no printer (the browser was asked to print instead).';

/** A print the host has not reported on by then counts as failed, so the next one is not held forever. */
const OUTCOME_WAIT_MS = 120_000;

/** The text a failed print shows; none for a print cancelled in its dialog. */
export function printFailureText(outcome: PrintOutcome): string | null {
  if (outcome.ok || outcome.cancelled) return null;
  return `Not printed: ${outcome.error?.trim() || 'the print failed.'}`;
}

/** Waits for the host's report on the print about to start; `stop` ends the wait with an outcome of its own. */
function hostOutcome(): { outcome: Promise<PrintOutcome>; stop(result: PrintOutcome): void } {
  let stop: (result: PrintOutcome) => void = () => {};
  const outcome = new Promise<PrintOutcome>((resolve) => {
    const timer = setTimeout(() => finish({ ok: false, error: PRINT_NO_ANSWER_TEXT }), OUTCOME_WAIT_MS);
    function finish(result: PrintOutcome) {
      clearTimeout(timer);
      window.removeEventListener('tarvenix:printed', onReport);
      resolve(result);
    }
    function onReport(event: Event) {
      const detail = (event as CustomEvent<Partial<PrintOutcome> | null>).detail;
      finish({ ok: detail?.ok === true, error: typeof detail?.error === 'string' ? detail.error : undefined, cancelled: detail?.cancelled === true });
    }
    window.addEventListener('tarvenix:printed', onReport);
    stop = finish;
  });
  return { outcome, stop };
}

/**
 * Calls the web view's print and resolves with how it ended: the host's
 * report, or, where the host does not report (the test harness), an
 * unreported outcome once print() has returned. Only from inside a job that
 * has its turn (`inTurn`).
 */
export function printAndHear(): Promise<PrintOutcome> {
  const heard = hostReportsPrinting() ? hostOutcome() : null;
  try {
    window.print();
  } catch (error) {
    console.error('Print failed to start', error);
    const failed = { ok: false, error: error instanceof Error ? error.message : String(error) };
    heard?.stop(failed);
    return Promise.resolve(failed);
  }
  return heard?.outcome ?? Promise.resolve({ ok: true, unreported: true });
}

let last: Promise<unknown> = Promise.resolve();
let running = 0;

/**
 * Runs print jobs one at a time, in the order asked: the engine must never
 * have two print operations at once, and each report must reach the print it
 * is about. A job asked for while none runs starts at once.
 */
export function inTurn<T>(job: () => Promise<T>): Promise<T> {
  const start = () => {
    running += 1;
    return job().finally(() => {
      running -= 1;
    });
  };
  const run = running === 0 ? start() : last.then(start, start);
  last = run.catch(() => undefined);
  return run;
}

/** The web view's print in its turn, with how it ended. */
export const printInTurn = (): Promise<PrintOutcome> => inTurn(printAndHear);
