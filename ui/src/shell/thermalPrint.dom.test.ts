// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { inDesktopShell } from './testing/desktopShell';
import { hostReportsPrinting } from './host';
import { dispatchThermalPrint, PRINT_NO_ANSWER_TEXT } from './thermalPrint';

vi.mock('./host', () => import('./testing/desktopShell').then((door) => door.hostDoorMocks()));


inDesktopShell();

describe('dispatchThermalPrint', () => {
  beforeEach(() => {
    document.head.innerHTML = '<style nonce="n-123">body{}</style>';
    document.body.innerHTML = '<div id="root"></div>';
    document.body.className = '';
  });

  /** Runs one print to the moment the web view's print is called. */
  async function printAndFlush(html: string, width?: string) {
    const done = dispatchThermalPrint(html, width);
    await vi.advanceTimersByTimeAsync(600);
    await done;
  }

  it('prints the fragment in a print area with the page size under the style nonce', async () => {
    vi.useFakeTimers();
    const print = vi.spyOn(window, 'print').mockImplementation(() => {});

    await printAndFlush('<div class="title">Shop &amp; Co</div>', '58mm');

    expect(print).toHaveBeenCalledTimes(1);
    const area = document.getElementById('print-area-container')!;
    expect(area.className).toBe('print-area');
    expect(area.parentElement).toBe(document.body);
    expect(area.innerHTML).toBe('<div class="title">Shop &amp; Co</div>');
    const style = document.getElementById('dynamic-thermal-page-size') as HTMLStyleElement;
    expect(style.nonce).toBe('n-123');
    expect(style.textContent).toBe('@media print { @page { size: 58mm auto !important; margin: 0mm !important; } }');
    expect(document.body.classList.contains('print-58mm')).toBe(true);
  });

  it.each([
    ['110mm', '110mm', ['print-110mm']],
    ['80mm', '80mm', []],
    ['76mm', '80mm', []],
    [undefined, '80mm', []],
  ])('width %s prints on %s paper', async (width, paper, classes) => {
    vi.useFakeTimers();
    vi.spyOn(window, 'print').mockImplementation(() => {});
    await printAndFlush('<p>x</p>', width);
    expect(document.getElementById('dynamic-thermal-page-size')!.textContent).toContain(`size: ${paper} auto`);
    expect([...document.body.classList]).toEqual(classes);
  });

  it('waits up to 500 ms for images before printing', async () => {
    vi.useFakeTimers();
    const print = vi.spyOn(window, 'print').mockImplementation(() => {});
    vi.spyOn(HTMLImageElement.prototype, 'complete', 'get').mockReturnValue(false);

    const done = dispatchThermalPrint('<img class="logo" src="/logo.png">');
    await vi.advanceTimersByTimeAsync(499);
    expect(print).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(200);
    await done;
    expect(print).toHaveBeenCalledTimes(1);
  });

  it('cleans up on after-print, or after 60 s', async () => {
    vi.useFakeTimers();
    vi.spyOn(window, 'print').mockImplementation(() => {});

    await printAndFlush('<p>a</p>', '110mm');
    window.dispatchEvent(new Event('afterprint'));
    expect(document.getElementById('print-area-container')).toBeNull();
    expect(document.getElementById('dynamic-thermal-page-size')).toBeNull();
    expect(document.body.className).toBe('');

    await printAndFlush('<p>b</p>', '58mm');
    await vi.advanceTimersByTimeAsync(59_000);
    expect(document.getElementById('print-area-container')).not.toBeNull();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(document.getElementById('print-area-container')).toBeNull();
    expect(document.body.className).toBe('');
  });

  it('a second receipt replaces the first, and the first one’s late clean-up leaves it alone', async () => {
    vi.useFakeTimers();
    const print = vi.spyOn(window, 'print').mockImplementation(() => {});

    await printAndFlush('<p>first</p>', '58mm');
    await printAndFlush('<p>second</p>', '110mm');
    await vi.advanceTimersByTimeAsync(30_000);

    const areas = document.querySelectorAll('#print-area-container');
    expect(areas).toHaveLength(1);
    expect(areas[0].textContent).toBe('second');
    expect(document.querySelectorAll('#dynamic-thermal-page-size')).toHaveLength(1);
    expect([...document.body.classList]).toEqual(['print-110mm']);
    expect(print).toHaveBeenCalledTimes(2);
  });

  it('a receipt asked for while another loads its images prints after it, each in turn', async () => {
    vi.useFakeTimers();
    const printedTexts: string[] = [];
    vi.spyOn(window, 'print').mockImplementation(() => void printedTexts.push(document.getElementById('print-area-container')!.textContent!));
    vi.spyOn(HTMLImageElement.prototype, 'complete', 'get').mockReturnValue(false);

    const first = dispatchThermalPrint('<img src="/a.png"><p>first</p>');
    await vi.advanceTimersByTimeAsync(100);
    const second = dispatchThermalPrint('<p>second</p>');
    await vi.advanceTimersByTimeAsync(1000);
    await expect(Promise.all([first, second])).resolves.toEqual([{ ok: true, unreported: true }, { ok: true, unreported: true }]);
    expect(printedTexts).toEqual(['first', 'second']);
  });

  it('with a host that reports, answers with its outcome and starts the next print only after it', async () => {
    vi.useFakeTimers();
    vi.mocked(hostReportsPrinting).mockReturnValue(true);
    const print = vi.spyOn(window, 'print').mockImplementation(() => {});
    const report = (detail: unknown) => window.dispatchEvent(new CustomEvent('tarvenix:printed', { detail }));

    const first = dispatchThermalPrint('<p>first</p>');
    const second = dispatchThermalPrint('<p>second</p>');
    await vi.advanceTimersByTimeAsync(1000);
    expect(print).toHaveBeenCalledTimes(1);
    report({ ok: false, error: 'Printer not found' });
    await expect(first).resolves.toEqual({ ok: false, error: 'Printer not found', cancelled: false });
    await vi.advanceTimersByTimeAsync(1000);
    expect(print).toHaveBeenCalledTimes(2);
    report({ ok: true });
    await expect(second).resolves.toMatchObject({ ok: true });

    // A host that never answers does not hold the prints after it forever.
    const silent = dispatchThermalPrint('<p>third</p>');
    await vi.advanceTimersByTimeAsync(121_000);
    await expect(silent).resolves.toEqual({ ok: false, error: PRINT_NO_ANSWER_TEXT });
  });
});
