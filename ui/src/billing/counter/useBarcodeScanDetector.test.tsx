// @vitest-environment jsdom
import { act, cleanup, render, renderHook, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useBarcodeScanDetector } from './useBarcodeScanDetector';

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
      setNativeValue(field, field.value + key);
      field.dispatchEvent(new Event('input', { bubbles: true }));
    }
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
function QuantityField({ onScan }: { onScan: (code: string) => void }) {
  const [qty, setQty] = useState('2');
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
