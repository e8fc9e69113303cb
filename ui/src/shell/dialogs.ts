// Modal dialogs that any code can await (also outside a screen): they are
// built in the document, outside the component tree. The page never uses the
// web view's own alert and confirm boxes.
//
// The page runs under a content-security policy with a style nonce: the
// style sheet below carries that nonce, and the markup uses classes only.
import { holdDialogFocus } from './dialogFocus';
import { escapeHtml } from './sanitize';
import { pageStyleNonce } from './thermalPrint';

export type DialogType = 'info' | 'success' | 'error' | 'warning' | 'confirm';

export interface DialogOptions {
  type?: DialogType;
  title?: string;
  /** Plain text; its line breaks are kept. */
  message?: string;
  confirmText?: string;
  cancelText?: string;
  showCancel?: boolean;
  isDanger?: boolean;
}

export const THEME_COLORS = {
  primary: '#52377c',
  primaryLight: '#6a499d',
  primaryDark: '#3a2559',
  success: '#10B981',
  error: '#EF4444',
  warning: '#F59E0B',
  info: '#3B82F6',
  surface: '#FFFFFF',
  text: '#1e1e2e',
  muted: '#6B7280',
  border: '#e5e7eb',
  backdrop: 'rgba(0, 0, 0, 0.45)',
} as const;

const STYLE_ID = 'tarvenix-dialog-styles';
const FOCUS_DELAY_MS = 50;
const CLOSE_ANIMATION_MS = 200;

const CIRCLE = '<circle cx="12" cy="12" r="10"/>';
const TRIANGLE =
  '<path d="m21.73 18-8-14a2 2 0 0 0-3.48 0l-8 14A2 2 0 0 0 4 21h16a2 2 0 0 0 1.73-3"/><path d="M12 9v4"/><path d="M12 17h.01"/>';

const ICONS: Record<DialogType, { shape: string; square: string; colour: string }> = {
  info: { shape: `${CIRCLE}<path d="M12 16v-4"/><path d="M12 8h.01"/>`, square: '#dbeafe', colour: THEME_COLORS.info },
  success: { shape: `${CIRCLE}<path d="m9 12 2 2 4-4"/>`, square: '#d1fae5', colour: THEME_COLORS.success },
  error: { shape: `${CIRCLE}<path d="m15 9-6 6"/><path d="m9 9 6 6"/>`, square: '#fee2e2', colour: THEME_COLORS.error },
  warning: { shape: TRIANGLE, square: '#fef3c7', colour: THEME_COLORS.warning },
  confirm: { shape: TRIANGLE, square: '#fef3c7', colour: THEME_COLORS.warning },
};

const C = THEME_COLORS;
const DIALOG_CSS = `
.qz-dialog-backdrop { position: fixed; inset: 0; z-index: 99998; display: flex; align-items: center; justify-content: center; padding: 24px; background: ${C.backdrop}; backdrop-filter: blur(8px); -webkit-backdrop-filter: blur(8px); animation: qz-dialog-fade-in 0.2s ease-out both; }
.qz-dialog-backdrop.closing { animation: qz-dialog-fade-out 0.18s ease-in both; }
.qz-dialog-card { position: relative; overflow: hidden; width: 100%; max-width: 440px; background: ${C.surface}; border-radius: 20px; box-shadow: 0 24px 64px rgba(17, 12, 34, 0.28), 0 8px 24px rgba(17, 12, 34, 0.12); font-family: 'Poppins', 'Segoe UI Variable', system-ui, sans-serif; animation: qz-dialog-enter 0.25s cubic-bezier(0.16, 1, 0.3, 1) both; }
.qz-dialog-card::before { content: ''; position: absolute; top: 0; left: 0; right: 0; height: 4px; background: linear-gradient(90deg, ${C.primary}, ${C.info}); }
.qz-dialog-card.closing { animation: qz-dialog-leave 0.18s ease-in both; }
.qz-dialog-header { display: flex; align-items: center; gap: 14px; padding: 24px 24px 0; }
.qz-dialog-icon { flex: none; display: flex; align-items: center; justify-content: center; width: 48px; height: 48px; border-radius: 14px; }
.qz-dialog-icon svg { width: 24px; height: 24px; }
${(Object.keys(ICONS) as DialogType[]).map((t) => `.qz-dialog-icon-${t} { background: ${ICONS[t].square}; color: ${ICONS[t].colour}; }`).join('\n')}
.qz-dialog-title { margin: 0; font-size: 17px; font-weight: 700; color: ${C.text}; line-height: 1.3; letter-spacing: -0.2px; }
.qz-dialog-body { padding: 16px 24px 8px; }
.qz-dialog-message { margin: 0; font-size: 13.5px; color: ${C.muted}; line-height: 1.6; font-weight: 500; overflow-wrap: anywhere; }
.qz-dialog-footer { display: flex; justify-content: flex-end; gap: 10px; padding: 16px 24px 20px; }
.qz-dialog-btn { position: relative; overflow: hidden; border: none; cursor: pointer; padding: 10px 24px; border-radius: 10px; font-family: inherit; font-size: 13px; font-weight: 700; letter-spacing: 0.2px; transition: transform 0.1s ease, background 0.15s ease; }
.qz-dialog-btn:active { transform: scale(0.96); }
.qz-dialog-card:focus, .qz-dialog-btn:focus { outline: none; }
.qz-dialog-btn:focus-visible { outline: 2px solid ${C.primary}; outline-offset: 2px; }
.qz-dialog-btn-primary { background: linear-gradient(135deg, ${C.primary}, ${C.primaryDark}); color: #fff; box-shadow: 0 4px 14px rgba(82, 55, 124, 0.35); }
.qz-dialog-btn-primary::after { content: ''; position: absolute; top: 0; left: -60%; width: 40%; height: 100%; background: linear-gradient(120deg, transparent, rgba(255, 255, 255, 0.35), transparent); animation: qz-dialog-sheen 3s ease-in-out infinite; }
.qz-dialog-btn-primary:hover { background: linear-gradient(135deg, ${C.primaryLight}, ${C.primary}); }
.qz-dialog-btn-secondary { background: #f3f4f6; color: ${C.text}; border: 1px solid ${C.border}; }
.qz-dialog-btn-secondary:hover { background: #e5e7eb; }
.qz-dialog-btn-danger { background: linear-gradient(135deg, ${C.error}, #dc2626); color: #fff; box-shadow: 0 4px 14px rgba(239, 68, 68, 0.35); }
.qz-dialog-brand { padding: 0 24px 14px; text-align: center; font-size: 10px; font-weight: 600; color: #c4b5d8; letter-spacing: 1px; text-transform: uppercase; }
@keyframes qz-dialog-fade-in { from { opacity: 0; } to { opacity: 1; } }
@keyframes qz-dialog-fade-out { from { opacity: 1; } to { opacity: 0; } }
@keyframes qz-dialog-enter { from { opacity: 0; transform: translateY(12px) scale(0.88); } to { opacity: 1; transform: none; } }
@keyframes qz-dialog-leave { from { opacity: 1; transform: none; } to { opacity: 0; transform: translateY(8px) scale(0.92); } }
@keyframes qz-dialog-sheen { 0%, 70% { left: -60%; } 100% { left: 130%; } }
`;

function ensureStyleSheet(): void {
  if (document.getElementById(STYLE_ID)) return;
  const style = document.createElement('style');
  style.id = STYLE_ID;
  const nonce = pageStyleNonce();
  if (nonce) style.nonce = nonce;
  style.textContent = DIALOG_CSS;
  document.head.appendChild(style);
}

/** The dialogs open now, oldest first; only the last one takes Enter and Escape. */
const openDialogs: object[] = [];
let dialogCount = 0;

function dialogMarkup(o: Required<DialogOptions>, titleId: string): string {
  const icon = ICONS[o.type];
  const message = escapeHtml(o.message).replace(/\r?\n/g, '<br>');
  const confirmClass = o.isDanger ? 'qz-dialog-btn-danger' : 'qz-dialog-btn-primary';
  const cancel = o.showCancel
    ? `<button type="button" class="qz-dialog-btn qz-dialog-btn-secondary" data-result="cancel">${escapeHtml(o.cancelText)}</button>`
    : '';
  return `<div class="qz-dialog-card" role="alertdialog" aria-modal="true" aria-labelledby="${titleId}">
  <div class="qz-dialog-header">
    <div class="qz-dialog-icon qz-dialog-icon-${o.type}"><svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2.5" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">${icon.shape}</svg></div>
    <h2 class="qz-dialog-title" id="${titleId}">${escapeHtml(o.title)}</h2>
  </div>
  <div class="qz-dialog-body"><p class="qz-dialog-message">${message}</p></div>
  <div class="qz-dialog-footer">${cancel}<button type="button" class="qz-dialog-btn ${confirmClass}" data-result="confirm">${escapeHtml(o.confirmText)}</button></div>
  <div class="qz-dialog-brand">Tarvenix Pro</div>
</div>`;
}

/** Shows a dialog; resolves true when confirmed, false when cancelled. */
export function showDialog(options: DialogOptions = {}): Promise<boolean> {
  const o: Required<DialogOptions> = {
    type: options.type && Object.hasOwn(ICONS, options.type) ? options.type : 'info',
    title: options.title ?? '',
    message: options.message ?? '',
    confirmText: options.confirmText ?? 'OK',
    cancelText: options.cancelText ?? 'Cancel',
    showCancel: options.showCancel ?? false,
    isDanger: options.isDanger ?? false,
  };
  ensureStyleSheet();

  return new Promise<boolean>((resolve) => {
    const backdrop = document.createElement('div');
    backdrop.className = 'qz-dialog-backdrop';
    backdrop.innerHTML = dialogMarkup(o, `qz-dialog-title-${++dialogCount}`);
    const card = backdrop.querySelector<HTMLElement>('.qz-dialog-card')!;
    const confirmButton = backdrop.querySelector<HTMLButtonElement>('[data-result="confirm"]')!;
    const cancelButton = backdrop.querySelector<HTMLButtonElement>('[data-result="cancel"]');
    const self = {};
    let closed = false;
    let release = () => {};

    const close = (result: boolean) => {
      if (closed) return;
      closed = true;
      release();
      document.removeEventListener('keydown', onKey, true);
      openDialogs.splice(openDialogs.indexOf(self), 1);
      backdrop.classList.add('closing');
      card.classList.add('closing');
      setTimeout(() => {
        backdrop.remove();
        resolve(result);
      }, CLOSE_ANIMATION_MS);
    };

    // Taken in the capture phase so that the screen below does not also act
    // on the key; Enter follows the focused button (confirm unless the user
    // moved to the cancel button).
    function onKey(event: KeyboardEvent) {
      if (openDialogs[openDialogs.length - 1] !== self) return;
      if (event.key !== 'Escape' && event.key !== 'Enter') return;
      event.preventDefault();
      event.stopPropagation();
      close(event.key === 'Enter' && document.activeElement !== cancelButton);
    }

    confirmButton.addEventListener('click', () => close(true));
    cancelButton?.addEventListener('click', () => close(false));
    backdrop.addEventListener('click', (event) => {
      if (event.target === backdrop) close(false);
    });
    document.addEventListener('keydown', onKey, true);
    openDialogs.push(self);
    document.body.appendChild(backdrop);
    // The card holds the focus at once and Tab stays in it; the confirm
    // button takes it a moment later, once the key that opened it is over.
    release = holdDialogFocus(card, { onBox: true });
    setTimeout(() => {
      if (!closed) confirmButton.focus();
    }, FOCUS_DELAY_MS);
  });
}

/** An information dialog with "OK"; resolves when it is closed. */
/** A dialog is open (or still being answered). */
export function isDialogOpen(): boolean {
  return openDialogs.length > 0;
}

export async function showAlert(message: string, title = 'Tarvenix Pro'): Promise<void> {
  await showDialog({ type: 'info', title, message, confirmText: 'OK' });
}

/** A question with "No" and "Yes" (danger style); true for "Yes". */
export function showConfirm(message: string, title = 'Confirm'): Promise<boolean> {
  return showDialog({ type: 'confirm', title, message, confirmText: 'Yes', cancelText: 'No', showCancel: true, isDanger: true });
}

/** An error dialog with "OK"; resolves when it is closed. */
export async function showError(message: string, title = 'Error'): Promise<void> {
  await showDialog({ type: 'error', title, message, confirmText: 'OK' });
}
