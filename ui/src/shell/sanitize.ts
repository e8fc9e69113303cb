// Escaping and sanitising: HTML text, image addresses, spreadsheet cells, file names.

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
