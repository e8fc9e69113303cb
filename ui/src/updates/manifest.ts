// The page's own reading of the maker's release manifest. It is deliberately
// not the host's reading: the key aliases are taken in another order, only
// one leading "v" is removed, and `mandatory` is plain truthiness. Whatever
// the page cannot use falls back to the host's check, which decides by its
// own rules.

export type UpdateStatus = 'available' | 'up_to_date' | 'error';

/** What the checker answers and the update dialog shows (the host's record has the same keys). */
export interface UpdateManifest {
  status: UpdateStatus | string;
  current_version: string;
  latest_version: string;
  update_url: string | null;
  sha256: string | null;
  release_date: string | null;
  notes: string | null;
  fixes: string[];
  mandatory: boolean;
  error_message: string | null;
}

export const DEFAULT_VERSION = '1.0.1';

/** Present and none of null, false, 0, NaN or "". */
export function truthy(value: unknown): boolean {
  return Boolean(value);
}

function firstTruthy(record: Record<string, unknown>, keys: string[]): unknown {
  for (const key of keys) if (truthy(record[key])) return record[key];
  return undefined;
}

const dropOneV = (text: string): string => text.replace(/^[vV]/, '');

/** The running version as the checker compares it: one "v" off, "1.0.1" when empty. */
export function cleanCurrentVersion(value: unknown): string {
  const text = dropOneV(String(value ?? '').trim());
  return text === '' ? DEFAULT_VERSION : text;
}

/** Major, minor and patch: the leading digits of each piece, 0 where there are none. */
export function parseVersionParts(version: string): [number, number, number] {
  const core = dropOneV(String(version).trim()).split(/[-+]/)[0] || '0.0.0';
  const pieces = core.split('.');
  const part = (i: number): number => {
    const digits = /^\s*(\d+)/.exec(pieces[i] ?? '');
    return digits ? Number(digits[1]) : 0;
  };
  return [part(0), part(1), part(2)];
}

export function isVersionNewer(candidate: string, current: string): boolean {
  const a = parseVersionParts(candidate);
  const b = parseVersionParts(current);
  for (let i = 0; i < 3; i += 1) if (a[i] !== b[i]) return a[i] > b[i];
  return false;
}

const SECURE_URL = /^https:\/\/\S+$/i;

export const INSECURE_URL_MESSAGE = 'Update manifest returned an insecure or invalid download URL (HTTPS required).';
export const MISSING_URL_MESSAGE = 'New update found, but download URL is missing from update manifest.';

function readDigest(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const text = value.trim();
  return text.length === 64 ? text.toLowerCase() : null;
}

function readFixes(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  return value.filter((item): item is string => typeof item === 'string' && item.trim() !== '');
}

const orNull = (value: unknown): string | null => (value === undefined ? null : (value as string));

/** The page's record of a parsed manifest, or null when it is of no use to the page. */
export function normalizeUpdateManifest(raw: unknown, currentVersion: string): UpdateManifest | null {
  if (raw === null || typeof raw !== 'object' || Array.isArray(raw)) return null;
  const r = raw as Record<string, unknown>;
  const status = truthy(r.status) ? String(r.status).toLowerCase() : '';
  if (status === 'error' || status === 'failed') return null;
  const current = cleanCurrentVersion(currentVersion);
  const versionValue = firstTruthy(r, ['latest_version', 'version']);
  const version = versionValue === undefined ? '' : dropOneV(String(versionValue).trim());
  const empty = { sha256: null, release_date: null, notes: null, fixes: [], mandatory: false, error_message: null };
  if (version === '') {
    if (status !== 'up_to_date' && status !== 'success') return null;
    return { status: 'up_to_date', current_version: current, latest_version: current, update_url: null, ...empty };
  }
  const addressValue = firstTruthy(r, ['update_url', 'url', 'download_url']);
  const address = addressValue === undefined ? '' : String(addressValue).trim();
  const secure = SECURE_URL.test(address);
  const newer = isVersionNewer(version, current);
  const read = {
    current_version: current,
    latest_version: version,
    release_date: orNull(firstTruthy(r, ['release_date', 'pub_date'])),
    notes: orNull(firstTruthy(r, ['notes', 'changelog'])),
    fixes: readFixes(r.fixes),
    mandatory: truthy(r.mandatory),
  };
  if (newer && !secure) {
    return {
      status: 'error',
      ...read,
      update_url: null,
      sha256: null,
      error_message: address !== '' ? INSECURE_URL_MESSAGE : MISSING_URL_MESSAGE,
    };
  }
  return {
    status: newer ? 'available' : 'up_to_date',
    ...read,
    update_url: secure ? address : null,
    sha256: readDigest(r.sha256),
    error_message: null,
  };
}

/** Bytes as the download step shows them: "1.5 MB"; "0.0 MB" for nothing. */
export function formatMegabytes(bytes: number): string {
  if (!bytes) return '0.0 MB';
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

/** The size line of the download step: the total only once the host knows it. */
export function progressSizes(downloaded: number, total: number): string {
  return total > 0 ? `${formatMegabytes(downloaded)} / ${formatMegabytes(total)}` : formatMegabytes(downloaded);
}

export const barWidthPercent = (percent: number): number => Math.max(4, percent);
