// Thermal receipt printing through the web view's print, with its page CSS.

import { inTurn, printAndHear, type PrintOutcome } from './printOutcome';
import './printStyles.css';

export { PRINT_NO_ANSWER_TEXT, PRINT_UNREPORTED_TEXT, printFailureText, type PrintOutcome } from './printOutcome';

export type ThermalPaper = '58mm' | '80mm' | '110mm';

const PRINT_CONTAINER_ID = 'print-area-container';
const PAGE_SIZE_STYLE_ID = 'dynamic-thermal-page-size';
const PAPER_BODY_CLASSES = ['print-58mm', 'print-110mm'];
const IMAGE_WAIT_MS = 500;
const PRINT_DELAY_MS = 60;
const CLEANUP_AFTER_MS = 60_000;

/** The nonce that the policy grants to style elements (the `nonce` property: the attribute reads ""). */
export function pageStyleNonce(): string {
  if (typeof document === 'undefined') return '';
  return document.querySelector<HTMLStyleElement>('style[nonce]')?.nonce ?? '';
}

/** Cancels the clean-up that the previous print still has pending. */
let cancelPendingPrintCleanup: (() => void) | null = null;

function waitForImages(container: HTMLElement): Promise<void> {
  const pending = Array.from(container.querySelectorAll('img'))
    .filter((img) => !img.complete)
    .map(
      (img) =>
        new Promise<void>((resolve) => {
          const done = () => {
            clearTimeout(timer);
            img.removeEventListener('load', done);
            img.removeEventListener('error', done);
            resolve();
          };
          const timer = setTimeout(done, IMAGE_WAIT_MS);
          img.addEventListener('load', done);
          img.addEventListener('error', done);
        }),
    );
  return Promise.all(pending).then(() => undefined);
}

function nextFrame(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => resolve());
    else setTimeout(resolve, 0);
  });
}

/**
 * Prints a receipt fragment on thermal paper: puts it into the print area,
 * sets the printed page to the paper width, waits for its images and calls
 * the web view's print. Resolves with how the print ended, once the one
 * before it has ended.
 */
export function dispatchThermalPrint(html: string, width: string = '80mm'): Promise<PrintOutcome> {
  return inTurn(() => printOne(html, width));
}

async function printOne(html: string, width: string): Promise<PrintOutcome> {
  if (typeof document === 'undefined') return { ok: false, error: 'Nothing to print from.' };
  const { body } = document;

  cancelPendingPrintCleanup?.();
  cancelPendingPrintCleanup = null;
  document.getElementById(PRINT_CONTAINER_ID)?.remove();
  document.getElementById(PAGE_SIZE_STYLE_ID)?.remove();
  body.classList.remove(...PAPER_BODY_CLASSES);

  const paper: ThermalPaper = width === '58mm' || width === '110mm' ? width : '80mm';
  const style = document.createElement('style');
  style.id = PAGE_SIZE_STYLE_ID;
  const nonce = pageStyleNonce();
  if (nonce) style.nonce = nonce;
  style.textContent = `@media print { @page { size: ${paper} auto !important; margin: 0mm !important; } }`;
  document.head.appendChild(style);

  const container = document.createElement('div');
  container.id = PRINT_CONTAINER_ID;
  container.className = 'print-area';
  container.innerHTML = html;
  body.appendChild(container);
  if (paper !== '80mm') body.classList.add(`print-${paper}`);

  await waitForImages(container);
  await nextFrame();
  await new Promise((resolve) => setTimeout(resolve, PRINT_DELAY_MS));

  // Clean-up touches only this print's elements, so a late after-print event
  // of an earlier receipt cannot take away a newer one.
  let timer: ReturnType<typeof setTimeout> | undefined;
  const detach = () => {
    clearTimeout(timer);
    window.removeEventListener('afterprint', cleanup);
    if (cancelPendingPrintCleanup === detach) cancelPendingPrintCleanup = null;
  };
  function cleanup() {
    const current = cancelPendingPrintCleanup === detach;
    detach();
    container.remove();
    style.remove();
    if (current) body.classList.remove(...PAPER_BODY_CLASSES);
  }
  cancelPendingPrintCleanup = detach;
  window.addEventListener('afterprint', cleanup);
  timer = setTimeout(cleanup, CLEANUP_AFTER_MS);
  return printAndHear();
}
