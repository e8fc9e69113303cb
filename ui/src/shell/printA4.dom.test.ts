// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { printA4, type A4PrintJob } from './printA4';

const job = (html: string): A4PrintJob => ({
  html,
  title: 'Store_Ravi_Udhar',
  containerId: 'udhar-print-container',
  styleId: 'udhar-fallback-print-style',
  margins: { top: 10, right: 12, bottom: 10, left: 12 },
});

describe('printA4', () => {
  let print: ReturnType<typeof vi.fn>;
  beforeEach(() => {
    vi.useFakeTimers();
    document.title = 'Tarvenix Pro';
    const granted = document.createElement('style');
    granted.nonce = 'n0nce';
    document.head.appendChild(granted);
    print = vi.fn();
    window.print = print as unknown as typeof window.print;
  });
  afterEach(() => {
    vi.useRealTimers();
    document.head.innerHTML = '';
    document.body.innerHTML = '';
  });

  it('prints the document alone on A4 with the nonce, then restores the page once', async () => {
    const done = printA4(job('<p>UDHAR LEDGER STATEMENT</p>'));
    const style = document.getElementById('udhar-fallback-print-style') as HTMLStyleElement;
    expect(style.nonce).toBe('n0nce');
    expect(style.textContent).toContain('@page { size: A4 portrait; margin: 10mm 12mm 10mm 12mm; }');
    expect(style.textContent).toContain('body > *:not(#udhar-print-container) { display: none !important; }');
    expect(document.title).toBe('Store_Ravi_Udhar');
    expect(print).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(150);
    await done;
    expect(print).toHaveBeenCalledOnce();
    expect(document.getElementById('udhar-print-container')?.textContent).toBe('UDHAR LEDGER STATEMENT');

    window.dispatchEvent(new Event('afterprint'));
    expect(document.title).toBe('Tarvenix Pro');
    expect(document.getElementById('udhar-print-container')).toBeNull();
    expect(document.getElementById('udhar-fallback-print-style')).toBeNull();
  });

  it('a second print replaces the first, and a print that never ends is cleared after a minute', async () => {
    void printA4(job('<p>first</p>'));
    const second = printA4(job('<p>second</p>'));
    await vi.advanceTimersByTimeAsync(150);
    await second;
    expect(print).toHaveBeenCalledOnce();
    expect(document.querySelectorAll('#udhar-print-container')).toHaveLength(1);
    expect(document.getElementById('udhar-print-container')?.textContent).toBe('second');
    await vi.advanceTimersByTimeAsync(60_000);
    expect(document.getElementById('udhar-print-container')).toBeNull();
    expect(document.title).toBe('Tarvenix Pro');
  });
});
