// Web addresses opened in the system browser, unsafe ones refused.

import { isDesktopShell, openUrl } from './host';

/** True only for a non-empty absolute http or https address without control characters. */
export function isSafeExternalUrl(value: unknown): boolean {
  const text = String(value ?? '').trim();
  // eslint-disable-next-line no-control-regex
  if (text === '' || /[\u0000-\u001f\u007f]/.test(text)) return false;
  try {
    const url = new URL(text);
    return url.protocol === 'http:' || url.protocol === 'https:';
  } catch {
    return false;
  }
}

interface StoppableEvent {
  preventDefault(): void;
  stopPropagation(): void;
}

/** Opens a web address in the system browser (a new web-view window as fallback); unsafe ones are refused. */
export function openExternalUrl(address: unknown, event?: StoppableEvent): void {
  event?.preventDefault();
  event?.stopPropagation();
  const text = String(address ?? '').trim();
  if (!isSafeExternalUrl(text)) {
    if (text !== '') console.warn('Blocked unsafe external URL:', address);
    return;
  }
  const openInWebView = () => {
    if (typeof window !== 'undefined') window.open(text, '_blank', 'noopener,noreferrer');
  };
  if (!isDesktopShell()) {
    openInWebView();
    return;
  }
  openUrl(text).catch(openInWebView);
}
