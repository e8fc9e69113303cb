// @vitest-environment jsdom
import { act, cleanup, render, renderHook, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useBarcodeScanDetector, type ScanResult } from './useBarcodeScanDetector';

vi.mock('./tones', () => ({ resumeAudioContext: vi.fn() }));

function setNativeValue(field: HTMLInputElement, value: string) {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(field, value);
}

/**
 * Presses one key on a field the way a browser does: the key-down first,
 * then, unless a handler prevented it, the character lands in the field with
 * an input event.
 */
function press(field: HTMLInputElement, key: string, modifiers: KeyboardEventInit = {}) {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...modifiers });
  act(() => {
    const allowed = field.dispatchEvent(event);
    if (allowed && key.length === 1 && !modifiers.ctrlKey) {
      const start = field.selectionStart ?? field.value.length;
      const end = field.selectionEnd ?? start;
      setNativeValue(field, field.value.slice(0, start) + key + field.value.slice(end));
      field.setSelectionRange(start + 1, start + 1);
      field.dispatchEvent(new Event('input', { bubbles: true }));
    }
  });
}

/** Types the keys, each `gaps[i - 1]` ms after the one before: timings as a person or a scanner gives them. */
function typeWithGaps(field: HTMLInputElement, keys: string[], gaps: readonly number[], modifiers: KeyboardEventInit = {}) {
  keys.forEach((key, i) => {
    if (i > 0) act(() => void vi.advanceTimersByTime(gaps[(i - 1) % gaps.length]));
    press(field, key, modifiers);
  });
}

/** Types the keys with `gapMs` between them. */
function type(field: HTMLInputElement, keys: string[], gapMs: number) {
  keys.forEach((key, i) => {
    if (i > 0) act(() => void vi.advanceTimersByTime(gapMs));
    press(field, key);
  });
}

const chars = (text: string) => [...text];
const wait = (ms: number) => act(() => void vi.advanceTimersByTime(ms));

/** A counter quantity field under React control, next to the detector. */
function QuantityField({ onScan, initial = '2' }: { onScan: (code: string) => ScanResult; initial?: string }) {
  const [qty, setQty] = useState(initial);
  useBarcodeScanDetector({ onScan, maxDelay: 80, minLength: 3 });
  return (
    <label>
      Qty
      <input value={qty} onChange={(e) => setQty(e.target.value)} />
      <output>state:{qty}</output>
    </label>
  );
}

let field: HTMLInputElement;
let reachedField: string[];

beforeEach(() => {
  vi.useFakeTimers({ now: 1_000_000 });
  document.body.innerHTML = '<input id="search" />';
  field = document.getElementById('search') as HTMLInputElement;
  field.focus();
  reachedField = [];
  field.addEventListener('keydown', (e) => reachedField.push(e.key));
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('useBarcodeScanDetector', () => {
  it('hands over a fast burst 35 ms after its Enter; the field keeps its value', () => {
    const onScan = vi.fn();
    renderHook(() => useBarcodeScanDetector({ onScan, maxDelay: 80, minLength: 3 }));

    type(field, [...chars('8901234567890'), 'Enter'], 10);
    wait(34);
    expect(onScan).not.toHaveBeenCalled();
    wait(1);

    expect(onScan.mock.calls).toEqual([['8901234567890']]);
    expect(reachedField).toEqual(['8']); // only the first digit and never the Enter
    expect(field.value).toBe(''); // the first digits are taken back out
  });

  it('puts a controlled field back to its value before the scan, React state included', () => {
    const onScan = vi.fn();
    render(<QuantityField onScan={onScan} />);
    const qty = screen.getByLabelText('Qty') as HTMLInputElement;
    qty.focus();

    type(qty, [...chars('8901234'), 'Enter'], 10);
    expect(qty.value).toBe('289'); // keys land until the burst is long enough to be a scan
    wait(35);

    expect(onScan).toHaveBeenCalledWith('8901234');
    expect(qty.value).toBe('2');
    expect(screen.getByText('state:2')).toBeTruthy();
  });

  it('keeps burst keys from window handlers registered after it, also with the focus outside a field', () => {
    const onScan = vi.fn();
    renderHook(() => useBarcodeScanDetector({ onScan, maxDelay: 80 }));
    const screenKeys: string[] = [];
    const screenHandler = (e: KeyboardEvent) => screenKeys.push(e.key);
    window.addEventListener('keydown', screenHandler, true);
    field.blur();
    chars('GLD-264821').forEach((key, i) => {
      if (i > 0) wait(10);
      act(() => void document.body.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true })));
    });
    wait(240);
    window.removeEventListener('keydown', screenHandler, true);

    expect(onScan).toHaveBeenCalledWith('GLD-264821');
    expect(screenKeys).toEqual(['G']); // the first key comes before the burst is recognised
  });

  it('measures the gaps by the keys\' own times, so a busy page does not split a scan', () => {
    const onScan = vi.fn();
    renderHook(() => useBarcodeScanDetector({ onScan, maxDelay: 80 }));
    type(field, chars('890'), 10);
    // The page is busy while the scanner types the rest: the keys wait in the queue, each with its own time.
    const queued = [...chars('123'), 'Enter'].map((key) => {
      vi.setSystemTime(Date.now() + 10);
      return new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
    });
    vi.setSystemTime(Date.now() + 200);
    act(() => queued.forEach((event) => field.dispatchEvent(event)));
    wait(35);
    expect(onScan.mock.calls).toEqual([['890123']]);
  });

  it('keeps a scan whole when the page stalls longer than the pause that ends a burst', () => {
    const onScan = vi.fn();
    renderHook(() => useBarcodeScanDetector({ onScan, maxDelay: 80 }));
    for (const stopAfter of ['8', '89', '8901']) {
      type(field, chars(stopAfter), 10);
      const queued = [...chars('890123').slice(stopAfter.length), 'Enter'].map((key) => {
        vi.setSystemTime(Date.now() + 10);
        return new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
      });
      // Two stalls: each time the pause's timer, long due, runs before the keys that wait behind it.
      for (let stall = 0; stall < 2; stall++) {
        vi.setSystemTime(Date.now() + 400);
        wait(240);
      }
      act(() => queued.forEach((event) => field.dispatchEvent(event)));
      wait(35);
      wait(1000);
    }
    expect(onScan.mock.calls).toEqual([['890123'], ['890123'], ['890123']]);
  });

  it('keeps a scan whole when the pause ends behind a stall, its timer before the keys typed in the stall', () => {
    const onScan = vi.fn();
    renderHook(() => useBarcodeScanDetector({ onScan, maxDelay: 80 }));
    type(field, chars('12'), 10);
    const lastKey = Date.now();
    // The rest of the code, typed 10 ms apart while the page stalls, waits behind the stall with its own times.
    const queued = [...chars('345'), 'Enter'].map((key, i) => {
      vi.setSystemTime(lastKey + 10 * (i + 1));
      return new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
    });
    vi.setSystemTime(lastKey);
    // The stall ends 250 ms after the last key, just past the pause: the timers then due run first.
    const clock = vi.spyOn(Date, 'now').mockReturnValue(lastKey + 250);
    wait(240);
    clock.mockRestore();
    act(() => queued.forEach((event) => field.dispatchEvent(event)));
    wait(35);
    expect(onScan.mock.calls).toEqual([['12345']]);
  });

  it('lets a person type: keys 150 ms apart reach the field and nothing is handed over', () => {
    const onScan = vi.fn();
    renderHook(() => useBarcodeScanDetector({ onScan }));
    type(field, chars('abc'), 150);
    wait(1000);
    expect(field.value).toBe('abc');
    expect(onScan).not.toHaveBeenCalled();
  });

  it.each([
    [80, 240],
    [75, 225],
    [50, 220],
  ])('without Enter, hands over %i ms-scanner codes %i ms after the last key', (maxDelay, idleMs) => {
    const onScan = vi.fn();
    renderHook(() => useBarcodeScanDetector({ onScan, maxDelay }));
    type(field, chars('ABC12345'), 10);
    wait(idleMs - 1);
    expect(onScan).not.toHaveBeenCalled();
    wait(1);
    expect(onScan).toHaveBeenCalledWith('ABC12345');
    expect(field.value).toBe('');
  });

  it('joins the lines of a QR code when the scanner goes on within 35 ms of each Enter', () => {
    const onScan = vi.fn();
    renderHook(() => useBarcodeScanDetector({ onScan, maxDelay: 80 }));
    type(field, [...chars('SKU:A1'), 'Enter', ...chars('Item:Ring'), 'Enter', ...chars('Tag:77')], 10);
    wait(240);
    expect(onScan.mock.calls).toEqual([['SKU:A1\nItem:Ring\nTag:77']]);
  });

  it('hands each line over by itself after a longer pause behind its Enter', () => {
    const onScan = vi.fn();
    renderHook(() => useBarcodeScanDetector({ onScan, maxDelay: 80 }));
    type(field, [...chars('SKU:A1'), 'Enter'], 10);
    wait(50);
    type(field, [...chars('Tag:77'), 'Enter'], 10);
    wait(35);
    expect(onScan.mock.calls).toEqual([['SKU:A1'], ['Tag:77']]);
    expect(field.value).toBe('');
  });

  it('lets the Enter of a burst shorter than minLength pass and hands nothing over', () => {
    const onScan = vi.fn();
    renderHook(() => useBarcodeScanDetector({ onScan, minLength: 3 }));
    type(field, ['4', '2', 'Enter'], 10);
    wait(500);
    expect(reachedField).toEqual(['4', 'Enter']);
    expect(onScan).not.toHaveBeenCalled();
    expect(field.value).toBe('42'); // not a scan: the typed keys stay
  });

  it.each([40, 70])('keeps both digits of "12" typed %i ms apart in a controlled field', (gap) => {
    const onScan = vi.fn();
    render(<QuantityField onScan={onScan} />);
    const qty = screen.getByLabelText('Qty') as HTMLInputElement;
    qty.focus();
    setNativeValue(qty, '');
    act(() => void qty.dispatchEvent(new Event('input', { bubbles: true })));
    type(qty, chars('12'), gap);
    wait(500);
    expect(onScan).not.toHaveBeenCalled();
    expect(qty.value).toBe('12');
    expect(screen.getByText('state:12')).toBeTruthy();
  });

  it.each([
    ['Ctrl+A', { ctrlKey: true }],
    ['Alt+A', { altKey: true }],
    ['Meta+A', { metaKey: true }],
  ])('keeps "12" typed 40 ms after %s: the chord is no part of a burst', (_chord, modifiers) => {
    const onScan = vi.fn();
    render(<QuantityField onScan={onScan} />);
    const qty = screen.getByLabelText('Qty') as HTMLInputElement;
    qty.focus();
    press(qty, 'a', modifiers);
    qty.select(); // what Ctrl+A does to the field
    setNativeValue(qty, '');
    act(() => void qty.dispatchEvent(new Event('input', { bubbles: true })));
    wait(20);
    type(qty, chars('12'), 40);
    wait(500);
    expect(onScan).not.toHaveBeenCalled();
    expect(qty.value).toBe('12');
    expect(screen.getByText('state:12')).toBeTruthy();
  });

  it('takes AltGr (Ctrl+Alt on some layouts) as a character of the code', () => {
    const onScan = vi.fn();
    renderHook(() => useBarcodeScanDetector({ onScan }));
    type(field, chars('AB'), 10);
    wait(10);
    press(field, '@', { ctrlKey: true, altKey: true, modifierAltGraph: true } as KeyboardEventInit);
    wait(10);
    type(field, [...chars('C1'), 'Enter'], 10);
    wait(35);
    expect(onScan.mock.calls).toEqual([['AB@C1']]);
  });

  it('hands over two scans whole when the second begins before the first was handed over', () => {
    const onScan = vi.fn();
    renderHook(() => useBarcodeScanDetector({ onScan, maxDelay: 80 }));
    type(field, [...chars('12345'), 'Enter'], 10);
    // The page is too busy to run the hand-over: the next scan's keys come first, 100 ms on.
    const queued = [...chars('12345'), 'Enter'].map((key, i) => {
      vi.setSystemTime(Date.now() + (i === 0 ? 100 : 10));
      return new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
    });
    act(() => queued.forEach((event) => field.dispatchEvent(event)));
    wait(35);
    expect(onScan.mock.calls).toEqual([['12345'], ['12345']]);
  });

  it('ignores Shift and other named keys inside a burst', () => {
    const onScan = vi.fn();
    renderHook(() => useBarcodeScanDetector({ onScan }));
    type(field, ['Shift', 'A', 'Shift', 'B', 'C', 'Enter'], 5);
    wait(35);
    expect(onScan).toHaveBeenCalledWith('ABC');
  });

  it('hands over a burst long enough to be a scan when a slow key ends it, so none of its keys is lost', () => {
    const onScan = vi.fn();
    renderHook(() => useBarcodeScanDetector({ onScan, maxDelay: 80, minLength: 3 }));
    type(field, chars('123'), 10);
    wait(120);
    type(field, chars('45'), 150);
    wait(500);
    expect(onScan.mock.calls).toEqual([['123']]);
    expect(field.value).toBe('45');
  });

  it('starts a new burst after a slow key', () => {
    const onScan = vi.fn();
    renderHook(() => useBarcodeScanDetector({ onScan, maxDelay: 80 }));
    type(field, chars('99'), 10);
    wait(200);
    type(field, [...chars('123'), 'Enter'], 10);
    wait(35);
    expect(onScan.mock.calls).toEqual([['123']]);
  });

  it('uses the newest onScan without listening twice', () => {
    const first = vi.fn();
    const second = vi.fn();
    const { rerender } = renderHook(({ onScan }) => useBarcodeScanDetector({ onScan }), { initialProps: { onScan: first } });
    rerender({ onScan: second });
    type(field, [...chars('5555'), 'Enter'], 10);
    wait(35);
    expect(first).not.toHaveBeenCalled();
    expect(second.mock.calls).toEqual([['5555']]);
  });

  it('stops listening and cancels a pending hand-over when disabled or unmounted', () => {
    const onScan = vi.fn();
    const { rerender, unmount } = renderHook(({ enabled }) => useBarcodeScanDetector({ onScan, enabled }), { initialProps: { enabled: true } });
    type(field, chars('ABCDEF'), 10);
    rerender({ enabled: false });
    wait(500);
    type(field, [...chars('123456'), 'Enter'], 10);
    wait(500);
    expect(onScan).not.toHaveBeenCalled();
    expect(field.value).toBe('AB123456');

    rerender({ enabled: true });
    type(field, chars('777'), 10);
    unmount();
    wait(500);
    expect(onScan).not.toHaveBeenCalled();
  });
});

describe('a person or a scanner, by the gaps between their keys', () => {
  // Gaps between key-downs in ms, as a quick cashier's digits and a
  // keyboard-mode scanner's keys come: a person's drift a few ms either way,
  // a scanner at its factory pace (2 ms), a common one (10 ms) and its
  // slowest usual setting (20 ms).
  const PEOPLE: readonly [string, readonly number[]][] = [
    ['40 ms', [41, 38, 44, 40]],
    ['50 ms', [52, 47, 55, 50]],
    ['60 ms', [58, 63, 61, 60]],
    ['80 ms', [83, 77, 80, 79]],
    ['120 ms', [118, 126, 121, 120]],
    ['50 ms with one key rolled over', [18, 55, 49, 52]],
    ['50 ms with a pause mid-burst', [50, 400, 50, 50]],
  ];
  const SCANNERS: readonly [string, readonly number[]][] = [
    ['2 ms', [2, 1, 3, 2]],
    ['10 ms', [10, 11, 9, 10]],
    ['20 ms', [20, 22, 19, 21]],
    ['10 ms, one key held up 60 ms on the way', [10, 10, 60, 10]],
  ];

  /** The bill discount with "0" selected, as F6 leaves it. */
  function discountField(onScan: (code: string) => ScanResult) {
    render(<QuantityField onScan={onScan} initial="0" />);
    const qty = screen.getByLabelText('Qty') as HTMLInputElement;
    qty.focus();
    qty.select();
    return qty;
  }

  it.each(PEOPLE)('a person at %s: "1000" and Enter reach the field whole, nothing is scanned', (_, gaps) => {
    const onScan = vi.fn(() => false);
    const qty = discountField(onScan);
    const reached: string[] = [];
    qty.addEventListener('keydown', (e) => reached.push(e.key));
    typeWithGaps(qty, [...chars('1000'), 'Enter'], gaps);
    wait(1000);
    expect(onScan).not.toHaveBeenCalled();
    expect(reached.at(-1)).toBe('Enter'); // the field's own Enter, not a scan's
    expect(qty.value).toBe('1000');
    expect(screen.getByText('state:1000')).toBeTruthy();
  });

  it.each(SCANNERS.flatMap(([pace, gaps]) => [[pace, 'Enter', gaps] as const, [pace, 'no Enter', gaps] as const]))(
    'a scanner at %s with %s: the code is handed over and the field keeps its value',
    (_, end, gaps) => {
      const onScan = vi.fn(() => true);
      const qty = discountField(onScan);
      typeWithGaps(qty, end === 'Enter' ? [...chars('8901234'), 'Enter'] : chars('8901234'), gaps);
      wait(1000);
      expect(onScan.mock.calls).toEqual([['8901234']]);
      expect(qty.value).toBe('0');
      expect(screen.getByText('state:0')).toBeTruthy();
    },
  );

  it.each(SCANNERS)('a scanner at %s with a code no product has: the code goes into the field as typed', (_, gaps) => {
    const onScan = vi.fn(() => false);
    const qty = discountField(onScan);
    typeWithGaps(qty, [...chars('8901234'), 'Enter'], gaps);
    wait(35);
    expect(onScan.mock.calls).toEqual([['8901234']]);
    expect(qty.value).toBe('8901234');
    expect(screen.getByText('state:8901234')).toBeTruthy();
  });

  it('a scanner pausing mid-burst longer than a scan lags hands over two codes, each back in the field when not taken', () => {
    const onScan = vi.fn(() => false);
    const qty = discountField(onScan);
    typeWithGaps(qty, chars('890123'), [10]);
    wait(150);
    typeWithGaps(qty, [...chars('4567'), 'Enter'], [10]);
    wait(35);
    expect(onScan.mock.calls).toEqual([['890123'], ['4567']]);
    expect(qty.value).toBe('8901234567');
    expect(screen.getByText('state:8901234567')).toBeTruthy();
  });

  it('a code not taken goes in at the caret, over the selection, and the caret after it', () => {
    const onScan = vi.fn(() => false);
    render(<QuantityField onScan={onScan} initial="2500" />);
    const qty = screen.getByLabelText('Qty') as HTMLInputElement;
    qty.focus();
    qty.setSelectionRange(1, 3); // "50" selected
    typeWithGaps(qty, [...chars('777'), 'Enter'], [10]);
    wait(35);
    expect(qty.value).toBe('27770');
    expect([qty.selectionStart, qty.selectionEnd]).toEqual([4, 4]);
    expect(screen.getByText('state:27770')).toBeTruthy();
  });

  it('a code the screen answers later goes into the field once it is not taken', async () => {
    let answer: (taken: boolean) => void = () => undefined;
    const qty = discountField(() => new Promise<boolean>((resolve) => (answer = resolve)));
    typeWithGaps(qty, [...chars('8901234'), 'Enter'], [10]);
    wait(35);
    expect(qty.value).toBe('0');
    await act(async () => answer(false));
    expect(qty.value).toBe('8901234');
    expect(screen.getByText('state:8901234')).toBeTruthy();
  });

  it('a held key repeating 20 ms apart is a person: every character stays', () => {
    const onScan = vi.fn(() => true);
    const qty = discountField(onScan);
    press(qty, '9');
    wait(500);
    typeWithGaps(qty, chars('99999'), [20], { repeat: true });
    wait(1000);
    expect(onScan).not.toHaveBeenCalled();
    expect(qty.value).toBe('999999');
  });
});
