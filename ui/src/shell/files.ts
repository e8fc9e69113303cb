// Saving files: the host's save dialog and file command, else the web view's
// save picker, else a download.

import { invoke, isDesktopShell, saveDialog } from './host';

export type SaveContent = string | Blob | ArrayBuffer | Uint8Array;

export interface SaveFileOptions {
  description?: string;
  mimeType?: string;
  extension?: string;
}

const MIME_BY_EXTENSION: Readonly<Record<string, string>> = {
  pdf: 'application/pdf',
  html: 'text/html',
  htm: 'text/html',
  json: 'application/json',
  csv: 'text/csv',
  xls: 'application/vnd.ms-excel',
  xlsx: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
  txt: 'text/plain',
  svg: 'image/svg+xml',
  png: 'image/png',
};

/** File-name characters no file system should see, and white space, become "_". */
function cleanNamePart(text: string): string {
  return text
    .replace(/[/\\?%*:|"<>]/g, '_')
    .replace(/\s+/g, '_')
    .replace(/_+/g, '_');
}

/** The extension, content type and cleaned file name that a save of `fileName` uses. */
export function resolveSaveTarget(fileName: string, options: SaveFileOptions = {}): { extension: string; mimeType: string; fileName: string } {
  const lastDot = fileName.lastIndexOf('.');
  const fromName = lastDot >= 0 ? fileName.slice(lastDot + 1) : '';
  // The extension is appended to the name, so it is cleaned like the name.
  const extension = cleanNamePart((options.extension || fromName || 'txt').replace(/^\./, '')) || 'txt';
  const mimeType = options.mimeType || MIME_BY_EXTENSION[extension.toLowerCase()] || 'application/octet-stream';
  let name = cleanNamePart(fileName).replace(/_\./g, '.');
  if (!name.toLowerCase().endsWith(`.${extension.toLowerCase()}`)) name += `.${extension}`;
  return { extension, mimeType, fileName: name };
}

function toBlob(content: SaveContent, mimeType: string): Blob {
  if (content instanceof Blob) return content;
  return new Blob([typeof content === 'string' ? content : new Uint8Array(content)], { type: mimeType });
}

/** The bytes of the content; text is written as UTF-8. */
async function contentBytes(content: SaveContent): Promise<Uint8Array> {
  if (typeof content === 'string') return new TextEncoder().encode(content);
  if (!(content instanceof Blob)) return new Uint8Array(content);
  if (typeof content.arrayBuffer === 'function') return new Uint8Array(await content.arrayBuffer());
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.onerror = () => reject(reader.error);
    reader.readAsArrayBuffer(content);
  });
}

interface SavePickerWindow {
  showSaveFilePicker?: (options: {
    suggestedName: string;
    types?: { description: string; accept: Record<string, string[]> }[];
  }) => Promise<{ name?: string; createWritable(): Promise<{ write(data: Blob): Promise<void>; close(): Promise<void> }> }>;
}

/** The file's name at the end of a path. */
const baseName = (path: string): string => path.slice(path.lastIndexOf('/') + 1) || path;

/** Starts a browser download of the blob; the temporary address is revoked 1,000 ms later. */
export function performLegacyDownload(blob: Blob, fileName: string): boolean {
  if (typeof document === 'undefined' || typeof URL.createObjectURL !== 'function') return false;
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
  return true;
}

/**
 * Asks where to save and writes the content there: the shell's save dialog and
 * the host command `save_file_to_path`, else the web view's save picker, else a
 * download. Resolves to the name of the file written, which is the one chosen
 * in the dialog rather than the one suggested (a download's is the suggested
 * one), or null when the user cancelled and nothing was written.
 */
export async function saveFileWithPrompt(content: SaveContent, fileName: string, options: SaveFileOptions = {}): Promise<string | null> {
  const target = resolveSaveTarget(fileName, options);
  const blob = toBlob(content, target.mimeType);
  const filterName = options.description || `${target.extension.toUpperCase()} File (*.${target.extension})`;

  if (isDesktopShell()) {
    try {
      const path = await saveDialog({ defaultPath: target.fileName, filters: [{ name: filterName, extensions: [target.extension] }] });
      if (!path) return null;
      const bytes = await contentBytes(content);
      await invoke('save_file_to_path', { path, contents: Array.from(bytes) });
      return baseName(path);
    } catch (error) {
      console.warn('Native file save failed, using the browser fallback:', error);
    }
  }

  const picker = typeof window === 'undefined' ? undefined : (window as unknown as SavePickerWindow).showSaveFilePicker;
  if (picker) {
    try {
      const plainType = /^[\w.+-]+\/[\w.+-]+$/.test(target.mimeType);
      const handle = await picker({
        suggestedName: target.fileName,
        types: plainType ? [{ description: filterName, accept: { [target.mimeType]: [`.${target.extension}`] } }] : undefined,
      });
      const writable = await handle.createWritable();
      await writable.write(blob);
      await writable.close();
      return handle.name || target.fileName;
    } catch (error) {
      if ((error as { name?: unknown } | null)?.name === 'AbortError') return null;
      console.warn('Save picker failed, starting a download:', error);
    }
  }

  return performLegacyDownload(blob, target.fileName) ? target.fileName : null;
}
