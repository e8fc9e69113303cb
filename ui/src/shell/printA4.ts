// Prints an A4 document (statements, reports, label sheets) from the main
// page. WebKit prints the main frame when printing is silent, so a document
// in a frame of its own would come out as the application's window: the
// document goes into a container of the page instead, and a print rule shows
// only that container. The rule's @page size and margins are what the
// bridge's print wrapper hands to the host, which sets the paper natively.

import { inTurn, printAndHear, type PrintOutcome } from './printOutcome';
import { pageStyleNonce } from './thermalPrint';

export interface PageMargins {
  top: number;
  right: number;
  bottom: number;
  left: number;
}

export interface A4PrintJob {
  /** The document's markup (classes only: the page's policy drops inline styles). */
  html: string;
  /** The page's title while printing: the name a "save as PDF" proposes. */
  title: string;
  /** Ids of the container and of its print rule; an earlier print with the same ids is replaced. */
  containerId: string;
  styleId: string;
  orientation?: 'portrait' | 'landscape';
  /** Millimetres. */
  margins?: PageMargins;
  /** The document's own style sheet, scoped to its classes; it joins the print rule under the page's nonce. */
  css?: string;
  /** Runs once the document is in its container, before printing (for example to lay it out in pages). */
  prepare?(container: HTMLElement): void;
}

const PRINT_DELAY_MS = 150;
const CLEANUP_AFTER_MS = 60_000;
const NO_MARGINS: PageMargins = { top: 0, right: 0, bottom: 0, left: 0 };

/** Clean-ups of prints still on the page, by container id. */
const pending = new Map<string, () => void>();

/** The print rule: A4 at the given orientation and margins, and nothing of the page but the container. */
export function a4PrintRule(containerId: string, orientation: 'portrait' | 'landscape', m: PageMargins): string {
  const id = `#${containerId}`;
  return [
    `@media screen { ${id} { display: none !important; } }`,
    '@media print {',
    `  @page { size: A4 ${orientation}; margin: ${m.top}mm ${m.right}mm ${m.bottom}mm ${m.left}mm; }`,
    '  html, body { background: #fff !important; margin: 0 !important; padding: 0 !important; }',
    `  body > *:not(${id}) { display: none !important; }`,
    `  ${id}, ${id} * { visibility: visible !important; }`,
    `  ${id} { display: block !important; position: static !important; width: auto !important; margin: 0 !important; padding: 0 !important;`,
    '    -webkit-print-color-adjust: exact; print-color-adjust: exact; }',
    '}',
  ].join('\n');
}

/**
 * In its turn among the page's prints, puts the document into its container,
 * sets the page's title and prints 150 ms later. After printing, or 60
 * seconds at the latest, the title comes back and container and rule go
 * (once). Resolves with how the print ended; a print that a newer one of the
 * same kind replaced before it printed counts as cancelled.
 */
export function printA4(job: A4PrintJob): Promise<PrintOutcome> {
  if (typeof document === 'undefined') return Promise.resolve({ ok: false, error: 'Nothing to print from.' });
  pending.get(job.containerId)?.();
  let replaced = false;
  let wake = () => {};
  const replace = () => {
    replaced = true;
    wake();
  };
  pending.set(job.containerId, replace);
  return inTurn(async () => {
    if (replaced) return REPLACED;
    const cleanup = showDocument(job);
    const withdraw = () => {
      cleanup();
      replace();
    };
    pending.set(job.containerId, withdraw);
    await new Promise<void>((resolve) => {
      wake = resolve;
      setTimeout(resolve, PRINT_DELAY_MS);
    });
    if (replaced) return REPLACED;
    // Printing now: a newer print of the kind waits for its turn instead of taking this one's pages away.
    if (pending.get(job.containerId) === withdraw) pending.delete(job.containerId);
    window.addEventListener('afterprint', cleanup);
    const timer = setTimeout(cleanup, CLEANUP_AFTER_MS);
    const outcome = await printAndHear();
    if (!outcome.ok) {
      clearTimeout(timer);
      cleanup();
    }
    return outcome;
  });
}

const REPLACED: PrintOutcome = { ok: false, cancelled: true };

/** Puts the document and its print rule on the page; answers the clean-up that takes them away again (once). */
function showDocument(job: A4PrintJob): () => void {
  document.getElementById(job.containerId)?.remove();
  document.getElementById(job.styleId)?.remove();

  const style = document.createElement('style');
  style.id = job.styleId;
  const nonce = pageStyleNonce();
  if (nonce) style.nonce = nonce;
  const rule = a4PrintRule(job.containerId, job.orientation ?? 'portrait', job.margins ?? NO_MARGINS);
  style.textContent = job.css ? `${job.css}\n${rule}` : rule;
  document.head.appendChild(style);

  const container = document.createElement('div');
  container.id = job.containerId;
  container.innerHTML = job.html;
  document.body.appendChild(container);
  job.prepare?.(container);

  const previousTitle = document.title;
  document.title = job.title;

  let done = false;
  const cleanup = () => {
    if (done) return;
    done = true;
    window.removeEventListener('afterprint', cleanup);
    document.title = previousTitle;
    container.remove();
    style.remove();
  };
  return cleanup;
}
