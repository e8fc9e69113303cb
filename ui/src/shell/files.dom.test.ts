// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { inDesktopShell } from './testing/desktopShell';
import { invoke, isDesktopShell, saveDialog } from './host';
import { downloadCSV } from './csv';
import { saveFileWithPrompt } from './files';

vi.mock('./host', () => import('./testing/desktopShell').then((door) => door.hostDoorMocks()));

const mockedInvoke = vi.mocked(invoke);
const mockedShell = vi.mocked(isDesktopShell);
const mockedSaveDialog = vi.mocked(saveDialog);

inDesktopShell();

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
  it('suggests the cleaned name, writes the bytes through the host and answers the name chosen', async () => {
    mockedSaveDialog.mockResolvedValue('/home/shop/May sales.csv');
    mockedInvoke.mockResolvedValue(null);

    await expect(saveFileWithPrompt('Hi', 'GST Report: May.csv')).resolves.toBe('May sales.csv');

    expect(mockedSaveDialog).toHaveBeenCalledWith({
      defaultPath: 'GST_Report_May.csv',
      filters: [{ name: 'CSV File (*.csv)', extensions: ['csv'] }],
    });
    expect(mockedInvoke).toHaveBeenCalledWith('save_file_to_path', { path: '/home/shop/May sales.csv', contents: [72, 105] });
  });

  it('a cancelled dialog yields null and writes nothing', async () => {
    mockedSaveDialog.mockResolvedValue(null);
    const downloads = recordDownloads();

    await expect(saveFileWithPrompt('x', 'report.pdf', { description: 'PDF Document' })).resolves.toBeNull();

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

    await expect(saveFileWithPrompt('{}', 'x.json')).resolves.toBe('x.json');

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
      name: 'Day Book March.html',
      createWritable: async () => ({ write: async (b: Blob) => void written.push(b), close: async () => {} }),
    });
    vi.stubGlobal('showSaveFilePicker', picker);

    await expect(saveFileWithPrompt('abc', 'Day Book.html')).resolves.toBe('Day Book March.html');

    expect(picker).toHaveBeenCalledWith({
      suggestedName: 'Day_Book.html',
      types: [{ description: 'HTML File (*.html)', accept: { 'text/html': ['.html'] } }],
    });
    expect(await blobText(written[0])).toBe('abc');
  });

  it('a cancelled picker yields null', async () => {
    vi.stubGlobal('showSaveFilePicker', vi.fn().mockRejectedValue(new DOMException('The user aborted a request.', 'AbortError')));
    const downloads = recordDownloads();
    await expect(saveFileWithPrompt('abc', 'a.txt')).resolves.toBeNull();
    expect(downloads).toEqual([]);
  });

  it('without a picker starts a download and revokes its address after a second', async () => {
    vi.useFakeTimers();
    const downloads = recordDownloads();
    await expect(saveFileWithPrompt('abc', 'a b.txt')).resolves.toBe('a_b.txt');
    expect(downloads.map((d) => d.name)).toEqual(['a_b.txt']);
    expect(document.querySelector('a')).toBeNull();
    vi.advanceTimersByTime(999);
    expect(URL.revokeObjectURL).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:test/1');
  });
});
