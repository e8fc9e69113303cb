// Small rules that many screens must apply identically: money rounding,
// formatting, escaping, spreadsheet-safe cells, file saving through the host,
// PIN hashing, thermal printing and the start of the automatic backup.

import './printStyles.css';
import { invoke, isDesktopShell, openUrl, saveDialog } from './host';

// ---- Numbers ----------------------------------------------------------------

/** The value as a number; null, undefined, "" and anything unreadable give 0. */
export function safeNumber(value: unknown): number {
  if (value === null || value === undefined || value === '') return 0;
  try {
    const n = Number(value);
    return Number.isNaN(n) ? 0 : n;
  } catch {
    return 0; // symbols and objects whose conversion throws
  }
}

/** Moves the decimal point of a non-negative number by editing its shortest decimal text. */
function shiftDecimal(magnitude: number, digits: number): number {
  const [mantissa, exponent] = String(magnitude).split('e');
  return Number(`${mantissa}e${Number(exponent ?? 0) + digits}`);
}

/**
 * Rounds half away from zero at `digits` decimals (0..10). Shifting by decimal
 * text instead of multiplying keeps binary error out: 1.005 gives 1.01.
 * Unreadable and non-finite values give 0, and -0 never comes back.
 */
export function roundTo(value: unknown, digits: unknown = 2): number {
  const n = safeNumber(value);
  if (n === 0 || !Number.isFinite(n)) return 0;
  const d = Math.min(10, Math.max(0, Math.trunc(safeNumber(digits))));
  const sign = n < 0 ? -1 : 1;
  const magnitude = Math.abs(n);
  const shifted = shiftDecimal(magnitude, d);
  if (!Number.isFinite(shifted)) {
    const scale = 10 ** d;
    const fallback = (Math.round(magnitude * scale) / scale) * sign;
    return fallback === 0 ? 0 : fallback;
  }
  const whole = Math.round(shifted);
  if (whole === 0) return 0;
  const result = shiftDecimal(whole, -d) * sign;
  return result === 0 ? 0 : result;
}

/** `safeNumber` of the value written with exactly `digits` decimals. */
export function safeFixed(value: unknown, digits = 2): string {
  const d = Math.min(100, Math.max(0, Math.trunc(safeNumber(digits))));
  return safeNumber(value).toFixed(d);
}

/** part / whole as a percentage with one decimal; 0 when the whole is 0. */
export function safePercent(part: unknown, whole: unknown): number {
  const w = safeNumber(whole);
  if (w === 0) return 0;
  return roundTo((safeNumber(part) / w) * 100, 1);
}

const INR_DIGITS = new Intl.NumberFormat('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

/** "₹" and the amount in Indian digit grouping with two decimals: ₹12,34,567.50. */
export function formatCurrency(value: unknown): string {
  return `₹${INR_DIGITS.format(safeNumber(value))}`;
}

// ---- Dates ------------------------------------------------------------------

const DEFAULT_DATE_OPTIONS: Intl.DateTimeFormatOptions = { day: '2-digit', month: 'short', year: 'numeric' };

/** The en-IN date text; "—" for an empty, unreadable or invalid date. */
export function formatDate(value: Date | string | number | null | undefined, options?: Intl.DateTimeFormatOptions): string {
  if (value === null || value === undefined || value === '') return '—';
  try {
    const date = value instanceof Date ? value : new Date(value);
    if (Number.isNaN(date.getTime())) return '—';
    return date.toLocaleDateString('en-IN', options ?? DEFAULT_DATE_OPTIONS);
  } catch {
    return '—';
  }
}

const pad2 = (n: number): string => String(n).padStart(2, '0');

/** The local calendar date as YYYY-MM-DD; today for a missing or invalid date. */
export function toDateInputValue(date?: Date | null): string {
  const d = date instanceof Date && !Number.isNaN(date.getTime()) ? date : new Date();
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
}

// ---- Amount in words ----------------------------------------------------------

const ONES = [
  '', 'One', 'Two', 'Three', 'Four', 'Five', 'Six', 'Seven', 'Eight', 'Nine', 'Ten',
  'Eleven', 'Twelve', 'Thirteen', 'Fourteen', 'Fifteen', 'Sixteen', 'Seventeen', 'Eighteen', 'Nineteen',
];
const TENS = ['', '', 'Twenty', 'Thirty', 'Forty', 'Fifty', 'Sixty', 'Seventy', 'Eighty', 'Ninety'];

function wordsBelowThousand(n: number): string {
  if (n < 20) return ONES[n];
  if (n < 100) {
    const units = n % 10;
    return units === 0 ? TENS[Math.floor(n / 10)] : `${TENS[Math.floor(n / 10)]} ${ONES[units]}`;
  }
  const rest = n % 100;
  const hundreds = `${ONES[Math.floor(n / 100)]} Hundred`;
  return rest === 0 ? hundreds : `${hundreds} ${wordsBelowThousand(rest)}`;
}

/** Words of a whole number in crores, lakhs and thousands; a crore count of 100 or more is itself spelled so. */
function indianWords(n: number): string {
  const crores = Math.floor(n / 10_000_000);
  const lakhs = Math.floor((n % 10_000_000) / 100_000);
  const thousands = Math.floor((n % 100_000) / 1000);
  const rest = n % 1000;
  let text = '';
  if (crores > 0) text += `${indianWords(crores)} Crore `;
  if (lakhs > 0) text += `${wordsBelowThousand(lakhs)} Lakh `;
  if (thousands > 0) text += `${wordsBelowThousand(thousands)} Thousand `;
  if (rest > 0) text += wordsBelowThousand(rest);
  return text.trim();
}

/** The amount in Indian words for invoices: 1250.5 gives "One Thousand Two Hundred Fifty and Fifty Paise Only". */
export function numberToIndianWords(num: number): string {
  if (num === 0) return 'Zero Only';
  if (typeof num !== 'number' || !Number.isFinite(num)) return '';
  const totalPaise = Math.round(roundTo(Math.abs(num), 2) * 100);
  const rupees = Math.floor(totalPaise / 100);
  const paise = totalPaise % 100;
  let text = rupees === 0 ? 'Zero' : indianWords(rupees);
  if (paise > 0) text += ` and ${wordsBelowThousand(paise)} Paise`;
  return `${text} Only`;
}

// ---- Escaping and sanitising ----------------------------------------------------

/** Text safe to place inside HTML text and attribute values. */
export function escapeHtml(value: unknown): string {
  return String(value ?? '')
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#39;');
}

const IMAGE_DATA_URL = /^data:image\/(?:png|jpg|jpeg|gif|webp|bmp|x-icon);base64,[A-Za-z0-9+/=]+$/i;
const IMAGE_URL_PREFIX = /^(?:https?:\/\/|blob:|asset:\/\/)/i;
// A root path; "//host" and "/\host" are both read by URL parsers as another host.
const ROOT_PATH = /^\/[^/\\]/;

/** The trimmed image address when it is an image data URL, a web, blob or asset address, or a root path; else "". */
export function sanitizeImageSrc(value: unknown): string {
  const text = String(value ?? '').trim();
  if (IMAGE_DATA_URL.test(text) || IMAGE_URL_PREFIX.test(text) || ROOT_PATH.test(text)) return text;
  return '';
}

const PLAIN_NEGATIVE_NUMBER = /^-\d+(?:\.\d+)?$/;

/** A spreadsheet cell that cannot start a formula: risky texts get a leading apostrophe. */
export function sanitizeSpreadsheetFormula(value: unknown): string {
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : '';
  const text = value === null || value === undefined ? '' : String(value);
  const trimmed = text.replace(/^\s+/, '');
  const risky =
    (trimmed !== '' && /^[=+@]/.test(trimmed)) ||
    /^[\t\r]/.test(text) ||
    (trimmed.startsWith('-') && !PLAIN_NEGATIVE_NUMBER.test(trimmed));
  return risky ? `'${text}` : text;
}

/** ASCII letters and digits with "_" between runs of anything else; the fallback when nothing is left. */
export function sanitizeFileSlug(value: unknown, fallback = 'Store'): string {
  const slug = String(value ?? '')
    .trim()
    .replace(/[^A-Za-z0-9]+/g, '_')
    .replace(/^_+|_+$/g, '');
  return slug || fallback;
}

/** The store's slug followed by the non-empty slugs of the further parts, joined by "_". */
export function buildBrandedFilename(storeName: unknown, ...parts: unknown[]): string {
  const slugs = parts.map((part) => sanitizeFileSlug(part, '')).filter((slug) => slug !== '');
  return [sanitizeFileSlug(storeName, 'Store'), ...slugs].join('_');
}

// ---- CSV and files ----------------------------------------------------------------

function csvCell(value: unknown): string {
  const cell = sanitizeSpreadsheetFormula(value);
  return /[",\n\r]/.test(cell) ? `"${cell.replace(/"/g, '""')}"` : cell;
}

/** CSV text with a byte-order mark, CR LF line ends and formula-safe cells. */
export function generateCSV(headers: readonly unknown[], rows: readonly (readonly unknown[])[]): string {
  const lines = [headers, ...rows].map((row) => row.map(csvCell).join(','));
  return `\uFEFF${lines.join('\r\n')}`;
}

/** Saves the CSV through `saveFileWithPrompt`; resolves to its result. */
export function downloadCSV(headers: readonly unknown[], rows: readonly (readonly unknown[])[], fileName: string): Promise<boolean> {
  const blob = new Blob([generateCSV(headers, rows)], { type: 'text/csv;charset=utf-8;' });
  return saveFileWithPrompt(blob, fileName, {
    description: 'CSV Comma Delimited Spreadsheet (*.csv)',
    mimeType: 'text/csv',
    extension: 'csv',
  });
}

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
  }) => Promise<{ createWritable(): Promise<{ write(data: Blob): Promise<void>; close(): Promise<void> }> }>;
}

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
 * download. Resolves to false when the user cancels, true when written.
 */
export async function saveFileWithPrompt(content: SaveContent, fileName: string, options: SaveFileOptions = {}): Promise<boolean> {
  const target = resolveSaveTarget(fileName, options);
  const blob = toBlob(content, target.mimeType);
  const filterName = options.description || `${target.extension.toUpperCase()} File (*.${target.extension})`;

  if (isDesktopShell()) {
    try {
      const path = await saveDialog({ defaultPath: target.fileName, filters: [{ name: filterName, extensions: [target.extension] }] });
      if (!path) return false;
      const bytes = await contentBytes(content);
      await invoke('save_file_to_path', { path, contents: Array.from(bytes) });
      return true;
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
      return true;
    } catch (error) {
      if ((error as { name?: unknown } | null)?.name === 'AbortError') return false;
      console.warn('Save picker failed, starting a download:', error);
    }
  }

  return performLegacyDownload(blob, target.fileName);
}

// ---- External links -----------------------------------------------------------------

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

// ---- Hashing --------------------------------------------------------------------------

const SHA256_K = new Uint32Array([
  0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
  0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
  0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
  0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
  0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
  0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
  0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
  0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
]);

/** Plain SHA-256 (FIPS 180-4) for web views without `crypto.subtle`. */
export function sha256Bytes(data: Uint8Array): Uint8Array {
  const bitLength = data.length * 8;
  const padded = new Uint8Array(Math.ceil((data.length + 9) / 64) * 64);
  padded.set(data);
  padded[data.length] = 0x80;
  const view = new DataView(padded.buffer);
  view.setUint32(padded.length - 8, Math.floor(bitLength / 2 ** 32));
  view.setUint32(padded.length - 4, bitLength >>> 0);

  const h = new Uint32Array([0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19]);
  const w = new Uint32Array(64);
  const rotr = (x: number, n: number) => (x >>> n) | (x << (32 - n));
  for (let offset = 0; offset < padded.length; offset += 64) {
    for (let i = 0; i < 16; i++) w[i] = view.getUint32(offset + i * 4);
    for (let i = 16; i < 64; i++) {
      const s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >>> 3);
      const s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >>> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    let [a, b, c, d, e, f, g, hh] = h;
    for (let i = 0; i < 64; i++) {
      const t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + SHA256_K[i] + w[i];
      const t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      hh = g;
      g = f;
      f = e;
      e = (d + t1) >>> 0;
      d = c;
      c = b;
      b = a;
      a = (t1 + t2) >>> 0;
    }
    h[0] += a; h[1] += b; h[2] += c; h[3] += d;
    h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
  }
  const out = new Uint8Array(32);
  const outView = new DataView(out.buffer);
  h.forEach((word, i) => outView.setUint32(i * 4, word));
  return out;
}

const toHex = (bytes: Uint8Array): string => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');

/** SHA-256 of the text's UTF-8 bytes as 64 lower-case hexadecimal digits. */
export async function sha256Utf8Hex(text: string): Promise<string> {
  const bytes = new TextEncoder().encode(text);
  const subtle = globalThis.crypto?.subtle;
  if (subtle) {
    try {
      return toHex(new Uint8Array(await subtle.digest('SHA-256', bytes)));
    } catch {
      // An insecure context refuses the digest: compute it here.
    }
  }
  return toHex(sha256Bytes(bytes));
}

/** Every stored `pin_hash` and the host's network login depend on this prefix. */
const PIN_HASH_PREFIX = 'qzpinmx_';

/** The stored form of a PIN; the empty text for an empty PIN. */
export async function hashPin(pin: string | null | undefined): Promise<string> {
  const text = pin ?? '';
  if (text === '') return '';
  return sha256Utf8Hex(PIN_HASH_PREFIX + text);
}

// ---- Thermal printing ---------------------------------------------------------------------

export type ThermalPaper = '58mm' | '80mm' | '110mm';

const PRINT_CONTAINER_ID = 'print-area-container';
const PAGE_SIZE_STYLE_ID = 'dynamic-thermal-page-size';
const PAPER_BODY_CLASSES = ['print-58mm', 'print-110mm'];
const IMAGE_WAIT_MS = 500;
const PRINT_DELAY_MS = 60;
const CLEANUP_AFTER_MS = 60_000;

/** The nonce that the policy grants to style elements (the `nonce` property: the attribute reads ""). */
export function pageStyleNonce(): string {
  if (typeof document === 'undefined') return '';
  return document.querySelector<HTMLStyleElement>('style[nonce]')?.nonce ?? '';
}

/** Cancels the clean-up that the previous print still has pending. */
let cancelPendingPrintCleanup: (() => void) | null = null;

function waitForImages(container: HTMLElement): Promise<void> {
  const pending = Array.from(container.querySelectorAll('img'))
    .filter((img) => !img.complete)
    .map(
      (img) =>
        new Promise<void>((resolve) => {
          const done = () => {
            clearTimeout(timer);
            img.removeEventListener('load', done);
            img.removeEventListener('error', done);
            resolve();
          };
          const timer = setTimeout(done, IMAGE_WAIT_MS);
          img.addEventListener('load', done);
          img.addEventListener('error', done);
        }),
    );
  return Promise.all(pending).then(() => undefined);
}

function nextFrame(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => resolve());
    else setTimeout(resolve, 0);
  });
}

/**
 * Prints a receipt fragment on thermal paper: puts it into the print area,
 * sets the printed page to the paper width, waits for its images and calls
 * the web view's print. Resolves once print has been called.
 */
export async function dispatchThermalPrint(html: string, width: string = '80mm'): Promise<void> {
  if (typeof document === 'undefined') return;
  const { body } = document;

  cancelPendingPrintCleanup?.();
  cancelPendingPrintCleanup = null;
  document.getElementById(PRINT_CONTAINER_ID)?.remove();
  document.getElementById(PAGE_SIZE_STYLE_ID)?.remove();
  body.classList.remove(...PAPER_BODY_CLASSES);

  const paper: ThermalPaper = width === '58mm' || width === '110mm' ? width : '80mm';
  const style = document.createElement('style');
  style.id = PAGE_SIZE_STYLE_ID;
  const nonce = pageStyleNonce();
  if (nonce) style.nonce = nonce;
  style.textContent = `@media print { @page { size: ${paper} auto !important; margin: 0mm !important; } }`;
  document.head.appendChild(style);

  const container = document.createElement('div');
  container.id = PRINT_CONTAINER_ID;
  container.className = 'print-area';
  container.innerHTML = html;
  body.appendChild(container);
  if (paper !== '80mm') body.classList.add(`print-${paper}`);

  await waitForImages(container);
  await nextFrame();
  await new Promise((resolve) => setTimeout(resolve, PRINT_DELAY_MS));
  // A newer receipt took the print area meanwhile: it prints itself.
  if (!container.isConnected) return;

  // Clean-up touches only this print's elements, so a late after-print event
  // of an earlier receipt cannot take away a newer one.
  let timer: ReturnType<typeof setTimeout> | undefined;
  const detach = () => {
    clearTimeout(timer);
    window.removeEventListener('afterprint', cleanup);
    if (cancelPendingPrintCleanup === detach) cancelPendingPrintCleanup = null;
  };
  function cleanup() {
    const current = cancelPendingPrintCleanup === detach;
    detach();
    container.remove();
    style.remove();
    if (current) body.classList.remove(...PAPER_BODY_CLASSES);
  }
  cancelPendingPrintCleanup = detach;
  window.addEventListener('afterprint', cleanup);
  timer = setTimeout(cleanup, CLEANUP_AFTER_MS);
  window.print();
}

// ---- Automatic backup ------------------------------------------------------------------------

/** The part of the data-access object the backup start needs. */
export interface SettingsWriter {
  execute(query: string, values: unknown[]): Promise<unknown>;
}

interface AutoBackupAnswer {
  ok?: boolean;
  message?: string;
  file_name?: string;
}

export const BACKUP_UPDATED_EVENT = 'tarvenix-backup-updated';
const SETTINGS_UPSERT = 'INSERT OR REPLACE INTO settings ([key], value) VALUES (?, ?)';

function announceBackupUpdate(): void {
  if (typeof window !== 'undefined') window.dispatchEvent(new Event(BACKUP_UPDATED_EVENT));
}

/** The text of a host failure: the bridge rejects with plain strings, other code with errors. */
function failureText(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === 'string' && error.trim() !== '') return error;
  return 'Automatic backup failed on this device';
}

/**
 * Lets the host make the daily automatic backup when one is due and tells the
 * backup screen. A failure is logged and recorded in the settings; this never
 * rejects.
 */
export async function runAutoBackupIfNeeded(db: SettingsWriter): Promise<void> {
  if (!isDesktopShell()) return;
  try {
    const answer = (await invoke<AutoBackupAnswer | null>('run_auto_backup_if_needed')) ?? {};
    if (answer.ok === false) {
      console.warn('[Backup] Native auto-backup reported issue:', answer.message);
    } else if (answer.file_name) {
      console.info('[Backup] Native Safe Auto-Backup Completed:', answer.file_name);
    }
    announceBackupUpdate();
  } catch (error) {
    console.error('Auto backup check failed:', error);
    try {
      await db.execute(SETTINGS_UPSERT, ['lastAutoBackupStatus', 'failed']);
      await db.execute(SETTINGS_UPSERT, ['lastAutoBackupError', failureText(error)]);
    } catch {
      // Recording the failure is best-effort.
    }
    announceBackupUpdate();
  }
}
