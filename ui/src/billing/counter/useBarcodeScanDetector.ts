// Tells a USB barcode scanner in keyboard mode from a person at the keyboard:
// a burst whose first keys come at a scanner's pace goes to `onScan` instead
// of into whatever field has the focus. A person's typing, however quick, is
// never taken; a scan the screen does not take goes back into the field.

import { useEffect, useRef } from 'react';
import { rememberField, restoreField, typeIntoField, type BurstField, type ValueField } from './scanField';
import { resumeAudioContext } from './tones';

/** Whether the screen took the code; false gives its keys back to the field they were typed into. */
export type ScanResult = boolean | void | Promise<boolean | void>;

export interface ScanDetectorOptions {
  /** Receives each recognised code, trimmed; answers false when it did not take it (no such product). */
  onScan: (code: string) => ScanResult;
  /** Longest pause between two keys of a recognised burst, in ms. */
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

/**
 * The longest gap between the first keys of a scan. A scanner in keyboard
 * mode types a code's keys 1 to 10 ms apart at its factory setting and 20 ms
 * at the slowest common one; a quick cashier types digits 40 to 80 ms apart,
 * and only a key rolled over from the one before comes sooner. Past the first
 * keys a scan may lag up to `maxDelay` (a key held up on the way).
 */
export const SCANNER_PACE_MS = 30;

/** Keys a scanner holds while typing a character: they neither start, end nor lengthen a burst. */
const MODIFIERS = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock', 'OS']);

/** The detector's state machine; `handleKey` belongs on the window's key-down listener in the capture phase. */
export function createScanDetector({ onScan, maxDelay = 75, minLength = 3 }: ScanDetectorOptions): ScanDetector {
  let buffer = '';
  let lastKeyTime = Number.NEGATIVE_INFINITY;
  // Whether the burst's first `minLength` keys came at a scanner's pace: it
  // is a scan, and its keys are kept out of the field it began in.
  let recognised = false;
  // A person is typing (a key came at a person's pace right after a key of
  // theirs): no burst begins until a pause.
  let typing = false;
  // Whether the last key was one of a scan's: the next code may follow it
  // closely without being typing.
  let lastWasScan = false;
  let burstField: BurstField | null = null;
  let idleTimer: ReturnType<typeof setTimeout> | null = null;
  let commitTimer: ReturnType<typeof setTimeout> | null = null;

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
    recognised = false;
    burstField = null;
    cancelCommit();
  };
  const handOver = () => {
    const keys = buffer;
    const code = keys.trim();
    const saved = burstField;
    reset();
    if (saved) restoreField(saved);
    const result = code.length < minLength ? false : onScan(code);
    if (saved) giveBackUnlessTaken(result, saved.field, keys);
  };
  /** Ends the burst: a scan is handed over, anything shorter forgotten (its keys reached the page). */
  const endBurst = () => {
    if (recognised) handOver();
    else reset();
  };

  function handleKey(event: KeyboardEvent): void {
    if (MODIFIERS.has(event.key)) return;
    const afterScan = lastWasScan;
    lastWasScan = false;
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

    const continuing = buffer !== '' && (gap <= SCANNER_PACE_MS || (recognised && gap <= maxDelay));
    // A key at a person's pace ends the burst; one long enough to be a scan
    // is handed over as the pause after it would have.
    if (buffer !== '' && !continuing) endBurst();
    if (gap > maxDelay) typing = false;
    else if (!continuing && gap > SCANNER_PACE_MS && !afterScan) typing = true;

    if (event.key === 'Enter' || event.key === 'Tab') {
      if (recognised && continuing) {
        event.preventDefault();
        event.stopImmediatePropagation();
        lastWasScan = true;
        commitTimer = setTimeout(() => {
          commitTimer = null;
          handOver();
        }, COMMIT_DELAY_MS);
      } else {
        endBurst();
      }
      return;
    }

    // A held key repeating, Backspace, an arrow, a function key, a chord (Ctrl+A
    // before typing over a field) come from a person: no scanner sends them
    // inside a code. A scan before them is handed over first, so they act
    // after its keys. AltGr, which some layouts report as Ctrl+Alt, types
    // characters and is no chord.
    const chord = (event.ctrlKey || event.altKey || event.metaKey) && !event.getModifierState?.('AltGraph');
    if (event.repeat || event.key.length > 1 || chord) {
      endBurst();
      if (event.repeat || chord) typing = true;
      return;
    }
    if (typing) return;

    if (!continuing) {
      buffer = event.key;
      burstField = rememberField(event.target);
      armIdle();
      return;
    }
    buffer += event.key;
    if (buffer.length === 2) resumeAudioContext(); // so that the coming chime can sound
    if (buffer.length >= minLength) recognised = true;
    // From the second key of a burst on, the keys reach no key handler
    // registered after the detector, so a "-" or "+" inside a code such as
    // GLD-264821 cannot act as a quantity key. A field takes the keys until
    // the burst is long enough to be a scan; the hand-over takes them back
    // out, and gives the field the whole burst when the scan is not taken.
    if (!burstField || recognised) event.preventDefault();
    event.stopImmediatePropagation();
    lastWasScan = recognised;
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
      endBurst();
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
 * A scan not taken (no such product) goes back into the field it was typed
 * into, at the caret, as if typed. A screen that answers later (a look-up
 * waiting for the catalogue) gives it back then.
 */
function giveBackUnlessTaken(result: ScanResult, field: ValueField, keys: string): void {
  const giveBack = (taken: boolean | void) => {
    if (taken === false) typeIntoField(field, keys);
  };
  if (result instanceof Promise) result.then(giveBack, () => giveBack(false));
  else giveBack(result);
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
