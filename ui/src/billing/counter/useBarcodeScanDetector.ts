// Tells a USB barcode scanner in keyboard mode from a person at the keyboard:
// keys that arrive faster than `maxDelay` apart form a burst, and a finished
// burst goes to `onScan` instead of into whatever field has the focus.

import { useEffect, useRef } from 'react';
import { resumeAudioContext } from './tones';

export interface ScanDetectorOptions {
  /** Receives each recognised code, trimmed. */
  onScan: (code: string) => void;
  /** Longest pause between two keys of one burst, in ms. */
  maxDelay?: number;
  /** Shortest code handed over. */
  minLength?: number;
}

export interface BarcodeScanDetectorOptions extends ScanDetectorOptions {
  enabled?: boolean;
}

export interface ScanDetector {
  handleKey(event: KeyboardEvent): void;
  dispose(): void;
}

/** After Enter or Tab a scanner that goes on typing within this time continues the code on a new line. */
const COMMIT_DELAY_MS = 35;
const MIN_IDLE_MS = 220;

type ValueField = HTMLInputElement | HTMLTextAreaElement;

function isValueField(target: EventTarget | null): target is ValueField {
  return (
    (typeof HTMLInputElement !== 'undefined' && target instanceof HTMLInputElement) ||
    (typeof HTMLTextAreaElement !== 'undefined' && target instanceof HTMLTextAreaElement)
  );
}

interface RememberedField {
  field: ValueField;
  value: string;
  selectionStart: number | null;
  selectionEnd: number | null;
}

function remember(target: EventTarget | null): RememberedField | null {
  if (!isValueField(target)) return null;
  try {
    return { field: target, value: target.value, selectionStart: target.selectionStart, selectionEnd: target.selectionEnd };
  } catch {
    return { field: target, value: target.value, selectionStart: null, selectionEnd: null }; // fields without a caret (number)
  }
}

/**
 * Puts back the value a field had before a scanner burst began: the burst's
 * first key reaches the field before the burst can be told from typing. Done
 * when the code is handed over, so a fast typist's short burst keeps its first
 * key. The native setter and an `input` event let a controlled React field follow.
 */
function restore(saved: RememberedField): void {
  const { field, value } = saved;
  if (field.value === value) return;
  const prototype = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  const setValue = Object.getOwnPropertyDescriptor(prototype, 'value')?.set;
  if (setValue) setValue.call(field, value);
  else field.value = value;
  field.dispatchEvent(new Event('input', { bubbles: true }));
  try {
    if (saved.selectionStart !== null && saved.selectionEnd !== null) field.setSelectionRange(saved.selectionStart, saved.selectionEnd);
  } catch {
    // Fields without a caret.
  }
}

/** The detector's state machine; `handleKey` belongs on the window's key-down listener in the capture phase. */
export function createScanDetector({ onScan, maxDelay = 75, minLength = 3 }: ScanDetectorOptions): ScanDetector {
  let buffer = '';
  let lastKeyTime = Number.NEGATIVE_INFINITY;
  let scanning = false;
  let idleTimer: ReturnType<typeof setTimeout> | null = null;
  let commitTimer: ReturnType<typeof setTimeout> | null = null;
  let burstField: RememberedField | null = null;

  const cancelIdle = () => {
    if (idleTimer !== null) clearTimeout(idleTimer);
    idleTimer = null;
  };
  const cancelCommit = () => {
    if (commitTimer !== null) clearTimeout(commitTimer);
    commitTimer = null;
  };
  const reset = () => {
    buffer = '';
    scanning = false;
    burstField = null;
    cancelCommit();
  };
  const handOver = () => {
    const code = buffer.trim();
    const field = burstField;
    reset();
    if (code.length < minLength) return;
    if (field) restore(field);
    onScan(code);
  };

  function handleKey(event: KeyboardEvent): void {
    // The key's own time, not the time it is handled: while the page is busy
    // (a render, or the audio engine starting on the first scan) the keys
    // wait in the queue and would otherwise arrive looking far apart.
    const now = Number.isFinite(event.timeStamp) ? event.timeStamp : Date.now();
    const gap = now - lastKeyTime;
    lastKeyTime = now;
    cancelIdle();

    if (commitTimer !== null) {
      cancelCommit();
      // A key long after the Enter (the page was too busy to run the
      // hand-over in time) starts the next code; within the pause the
      // scanner goes on with a code of several lines.
      if (gap >= maxDelay) handOver();
      else buffer += '\n';
    }

    // A slow key ends the burst. One long enough to be a scan is handed over
    // as the pause after it would have: its keys were kept from the field,
    // and dropping it would lose them.
    if (gap > maxDelay && buffer !== '') {
      if (scanning && buffer.length >= minLength) handOver();
      else reset();
    }

    if (event.key === 'Enter' || event.key === 'Tab') {
      if (scanning && buffer.length >= minLength) {
        event.preventDefault();
        event.stopImmediatePropagation();
        commitTimer = setTimeout(() => {
          commitTimer = null;
          handOver();
        }, COMMIT_DELAY_MS);
      } else {
        reset();
      }
      return;
    }

    if (event.key.length > 1) return; // Shift, arrows, function keys
    // A chord (Ctrl+A before typing over a field) comes from a person: no
    // scanner sends one, and its letter must not lengthen a burst. AltGr,
    // which some layouts report as Ctrl+Alt, types characters and is no chord.
    if ((event.ctrlKey || event.altKey || event.metaKey) && !event.getModifierState?.('AltGraph')) {
      reset();
      return;
    }

    if (buffer === '') burstField = remember(event.target);
    buffer += event.key;
    if (buffer.length >= 2 && gap < maxDelay && !scanning) {
      scanning = true;
      resumeAudioContext();
    }
    // From the second key of a recognised burst on, the keys reach no key
    // handler registered after the detector, so a "-" or "+" inside a code
    // such as GLD-264821 cannot act as a quantity key. A field still takes
    // the characters until the burst is long enough to be a scan: a quick
    // typist's "12" is typing and stays; a scan puts the field back when it
    // is handed over.
    if (scanning && buffer.length >= 2) {
      if (!burstField || buffer.length >= minLength) event.preventDefault();
      event.stopImmediatePropagation();
    }

    armIdle();
  }

  // The pause after the last key that ends a burst, counted in short steps. A
  // step that comes well after the one before ran behind a stall of the page
  // (the first scan starting the audio engine, a render), and keys typed
  // meanwhile may still be waiting behind it, whether the stall ended before
  // the pause was up or after: the pause is counted again from there. After a
  // whole pause without a stall a scan from a scanner set to send no Enter is
  // handed over, anything shorter forgotten.
  const idleMs = Math.max(3 * maxDelay, MIN_IDLE_MS);
  const stepMs = Math.max(10, Math.floor(maxDelay / 3));
  function armIdle(): void {
    let quietSince = Date.now();
    let last = quietSince;
    const step = () => {
      const now = Date.now();
      if (now - last > maxDelay) quietSince = now;
      last = now;
      const left = quietSince + idleMs - now;
      if (left > 0) {
        idleTimer = setTimeout(step, Math.min(stepMs, left));
        return;
      }
      idleTimer = null;
      if (scanning && buffer.length >= minLength) handOver();
      else reset();
    };
    idleTimer = setTimeout(step, Math.min(stepMs, idleMs));
  }

  return {
    handleKey,
    dispose() {
      cancelIdle();
      reset();
    },
  };
}

/**
 * While enabled, watches every key of the window before the page sees it and
 * calls `onScan` with each scanned code. A screen with its own window-level
 * key handler calls this hook before it registers that handler, so burst keys
 * stop here first.
 */
export function useBarcodeScanDetector({ onScan, maxDelay = 75, minLength = 3, enabled = true }: BarcodeScanDetectorOptions): void {
  const onScanRef = useRef(onScan);
  useEffect(() => {
    onScanRef.current = onScan;
  }, [onScan]);

  useEffect(() => {
    if (!enabled) return undefined;
    const detector = createScanDetector({ onScan: (code) => onScanRef.current(code), maxDelay, minLength });
    window.addEventListener('keydown', detector.handleKey, true);
    return () => {
      window.removeEventListener('keydown', detector.handleKey, true);
      detector.dispose();
    };
  }, [enabled, maxDelay, minLength]);
}
