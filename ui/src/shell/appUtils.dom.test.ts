// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { invoke, isDesktopShell, openUrl, saveDialog } from './host';
import { BACKUP_UPDATED_EVENT, runAutoBackupIfNeeded } from '../backup/autoBackup';
import { downloadCSV } from './csv';
import { openExternalUrl } from './externalLinks';
import { saveFileWithPrompt } from './files';
import { dispatchThermalPrint } from './thermalPrint';

vi.mock('./host', () => ({ invoke: vi.fn(), isDesktopShell: vi.fn(), saveDialog: vi.fn(), openUrl: vi.fn() }));

const mockedInvoke = vi.mocked(invoke);
const mockedShell = vi.mocked(isDesktopShell);
const mockedSaveDialog = vi.mocked(saveDialog);
const mockedOpenUrl = vi.mocked(openUrl);

beforeEach(() => {
  vi.resetAllMocks();
  mockedShell.mockReturnValue(true);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function blobText(blob: Blob): Promise<string> {
  return new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as string);
    reader.readAsText(blob);
  });
}

/** Captures the object-URL downloads that the legacy fallback starts. */
function recordDownloads() {
  const downloads: { name: string; blob: Blob }[] = [];
  const blobs = new Map<string, Blob>();
  let n = 0;
  URL.createObjectURL = vi.fn((blob: Blob) => {
    const url = `blob:test/${++n}`;
    blobs.set(url, blob);
    return url;
  });
  URL.revokeObjectURL = vi.fn();
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    downloads.push({ name: this.download, blob: blobs.get(this.href)! });
  });
  return downloads;
}

describe('saveFileWithPrompt in the desktop shell', () => {
  it('suggests the cleaned name and writes the bytes through the host', async () => {
    mockedSaveDialog.mockResolvedValue('/home/shop/GST_Report_May.csv');
    mockedInvoke.mockResolvedValue(null);

    await expect(saveFileWithPrompt('Hi', 'GST Report: May.csv')).resolves.toBe(true);

    expect(mockedSaveDialog).toHaveBeenCalledWith({
      defaultPath: 'GST_Report_May.csv',
      filters: [{ name: 'CSV File (*.csv)', extensions: ['csv'] }],
    });
    expect(mockedInvoke).toHaveBeenCalledWith('save_file_to_path', { path: '/home/shop/GST_Report_May.csv', contents: [72, 105] });
  });

  it('a cancelled dialog yields false and writes nothing', async () => {
    mockedSaveDialog.mockResolvedValue(null);
    const downloads = recordDownloads();

    await expect(saveFileWithPrompt('x', 'report.pdf', { description: 'PDF Document' })).resolves.toBe(false);

    expect(mockedSaveDialog.mock.calls[0][0]?.filters).toEqual([{ name: 'PDF Document', extensions: ['pdf'] }]);
    expect(mockedInvoke).not.toHaveBeenCalled();
    expect(downloads).toEqual([]);
  });

  it('sends binary content unchanged and CSV text as UTF-8 with its byte-order mark', async () => {
    mockedSaveDialog.mockResolvedValue('/tmp/out');
    mockedInvoke.mockResolvedValue(null);

    await saveFileWithPrompt(new Uint8Array([0, 255, 128]), 'raw.bin');
    await downloadCSV(['₹'], [], 'prices');

    expect(mockedInvoke.mock.calls[0][1]).toEqual({ path: '/tmp/out', contents: [0, 255, 128] });
    expect(mockedInvoke.mock.calls[1][1]).toEqual({ path: '/tmp/out', contents: [0xef, 0xbb, 0xbf, 0xe2, 0x82, 0xb9] });
    expect(mockedSaveDialog.mock.calls[1][0]).toEqual({
      defaultPath: 'prices.csv',
      filters: [{ name: 'CSV Comma Delimited Spreadsheet (*.csv)', extensions: ['csv'] }],
    });
  });

  it('falls back to a download when the host write fails', async () => {
    mockedSaveDialog.mockResolvedValue('/readonly/x.json');
    mockedInvoke.mockRejectedValue('Failed to write file: Permission denied');
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const downloads = recordDownloads();

    await expect(saveFileWithPrompt('{}', 'x.json')).resolves.toBe(true);

    expect(downloads.map((d) => d.name)).toEqual(['x.json']);
    expect(downloads[0].blob.type).toBe('application/json');
    expect(console.warn).toHaveBeenCalled();
  });
});

describe('saveFileWithPrompt outside the shell', () => {
  beforeEach(() => mockedShell.mockReturnValue(false));

  it("uses the web view's save picker with a type filter", async () => {
    const written: Blob[] = [];
    const picker = vi.fn().mockResolvedValue({
      createWritable: async () => ({ write: async (b: Blob) => void written.push(b), close: async () => {} }),
    });
    vi.stubGlobal('showSaveFilePicker', picker);

    await expect(saveFileWithPrompt('abc', 'Day Book.html')).resolves.toBe(true);

    expect(picker).toHaveBeenCalledWith({
      suggestedName: 'Day_Book.html',
      types: [{ description: 'HTML File (*.html)', accept: { 'text/html': ['.html'] } }],
    });
    expect(await blobText(written[0])).toBe('abc');
  });

  it('a cancelled picker yields false', async () => {
    vi.stubGlobal('showSaveFilePicker', vi.fn().mockRejectedValue(new DOMException('The user aborted a request.', 'AbortError')));
    const downloads = recordDownloads();
    await expect(saveFileWithPrompt('abc', 'a.txt')).resolves.toBe(false);
    expect(downloads).toEqual([]);
  });

  it('without a picker starts a download and revokes its address after a second', async () => {
    vi.useFakeTimers();
    const downloads = recordDownloads();
    await expect(saveFileWithPrompt('abc', 'a b.txt')).resolves.toBe(true);
    expect(downloads.map((d) => d.name)).toEqual(['a_b.txt']);
    expect(document.querySelector('a')).toBeNull();
    vi.advanceTimersByTime(999);
    expect(URL.revokeObjectURL).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:test/1');
  });
});

describe('openExternalUrl', () => {
  it('opens safe addresses through the shell and stops the event', async () => {
    mockedOpenUrl.mockResolvedValue(undefined);
    const event = { preventDefault: vi.fn(), stopPropagation: vi.fn() };
    openExternalUrl(' https://example.com/help ', event);
    expect(event.preventDefault).toHaveBeenCalled();
    expect(event.stopPropagation).toHaveBeenCalled();
    expect(mockedOpenUrl).toHaveBeenCalledWith('https://example.com/help');
  });

  it('falls back to a new window when the shell cannot open it', async () => {
    mockedOpenUrl.mockRejectedValue('no browser');
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    openExternalUrl('https://example.com');
    await vi.waitFor(() => expect(open).toHaveBeenCalledWith('https://example.com', '_blank', 'noopener,noreferrer'));
  });

  it('refuses unsafe addresses with a warning', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    openExternalUrl('javascript:alert(1)');
    openExternalUrl('   ');
    expect(mockedOpenUrl).not.toHaveBeenCalled();
    expect(open).not.toHaveBeenCalled();
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn).toHaveBeenCalledWith('Blocked unsafe external URL:', 'javascript:alert(1)');
  });
});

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

  it('a receipt superseded while its images load is not printed', async () => {
    vi.useFakeTimers();
    const print = vi.spyOn(window, 'print').mockImplementation(() => {});
    vi.spyOn(HTMLImageElement.prototype, 'complete', 'get').mockReturnValue(false);

    const first = dispatchThermalPrint('<img src="/a.png"><p>first</p>');
    await vi.advanceTimersByTimeAsync(100);
    const second = dispatchThermalPrint('<p>second</p>');
    await vi.advanceTimersByTimeAsync(1000);
    await Promise.all([first, second]);

    expect(print).toHaveBeenCalledTimes(1);
    expect(document.getElementById('print-area-container')!.textContent).toBe('second');
  });
});

describe('runAutoBackupIfNeeded', () => {
  const db = () => ({ execute: vi.fn().mockResolvedValue({ rowsAffected: 1, lastInsertId: 0 }) });

  function countBackupEvents() {
    const seen = { count: 0 };
    const listener = () => void seen.count++;
    window.addEventListener(BACKUP_UPDATED_EVENT, listener);
    afterEach(() => window.removeEventListener(BACKUP_UPDATED_EVENT, listener));
    return seen;
  }

  it('asks the host and tells the backup screen', async () => {
    const events = countBackupEvents();
    const info = vi.spyOn(console, 'info').mockImplementation(() => {});
    mockedInvoke.mockResolvedValue({ ok: true, message: 'done', file_name: 'tarvenix_auto_2026.qzbackup' });
    const writer = db();

    await runAutoBackupIfNeeded(writer);

    expect(mockedInvoke).toHaveBeenCalledWith('run_auto_backup_if_needed');
    expect(info).toHaveBeenCalledWith('[Backup] Native Safe Auto-Backup Completed:', 'tarvenix_auto_2026.qzbackup');
    expect(writer.execute).not.toHaveBeenCalled();
    expect(events.count).toBe(1);
  });

  it('logs a reported issue without recording a failure', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    mockedInvoke.mockResolvedValue({ ok: false, message: 'No backup folder is writable' });
    const writer = db();
    await runAutoBackupIfNeeded(writer);
    expect(warn).toHaveBeenCalledWith('[Backup] Native auto-backup reported issue:', 'No backup folder is writable');
    expect(writer.execute).not.toHaveBeenCalled();
  });

  it.each([
    ['Backup task failed: cancelled', 'Backup task failed: cancelled'], // the bridge rejects with plain text
    [new Error('boom'), 'boom'],
    [undefined, 'Automatic backup failed on this device'],
  ])('records a failed command (%s) in the settings', async (failure, text) => {
    const events = countBackupEvents();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    mockedInvoke.mockRejectedValue(failure);
    const writer = db();

    await runAutoBackupIfNeeded(writer);

    const upsert = 'INSERT OR REPLACE INTO settings ([key], value) VALUES (?, ?)';
    expect(writer.execute.mock.calls).toEqual([
      [upsert, ['lastAutoBackupStatus', 'failed']],
      [upsert, ['lastAutoBackupError', text]],
    ]);
    expect(events.count).toBe(1);
  });

  it('never rejects, even when recording the failure fails', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    mockedInvoke.mockRejectedValue('down');
    await expect(runAutoBackupIfNeeded({ execute: vi.fn().mockRejectedValue(new Error('database is locked')) })).resolves.toBeUndefined();
  });

  it('does nothing outside the desktop shell', async () => {
    mockedShell.mockReturnValue(false);
    const writer = db();
    await runAutoBackupIfNeeded(writer);
    expect(mockedInvoke).not.toHaveBeenCalled();
    expect(writer.execute).not.toHaveBeenCalled();
  });
});
