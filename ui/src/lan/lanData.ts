// What the sharing screens ask of the host and of the maker's service: this
// PC's address and access code, a new code, and the companion app's
// download link. No SQL here: sharing has no tables of its own.
import { invoke } from '../shell/host';
import { UPDATE_MANIFEST_URL } from '../updates';
import { LAN_PORT } from './pairing';

export interface LanInfo {
  /** Empty when neither the host nor its address look-up answered. */
  ip: string;
  /** The port this PC's server listens on; the usual one when the host did not say. */
  port: number;
  /** Empty when this PC's access code could not be read. */
  token: string;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const port = (value: unknown): number => (Number.isInteger(value) && (value as number) > 0 && (value as number) < 65536 ? (value as number) : LAN_PORT);

/**
 * This PC's address, port and access code; when the code cannot be read, the
 * address alone; when that fails too, the error of the address look-up.
 */
export async function loadLanInfo(): Promise<LanInfo> {
  try {
    const info = await invoke<{ ip?: unknown; port?: unknown; token?: unknown } | null>('get_lan_connection_info');
    return { ip: text(info?.ip), port: port(info?.port), token: text(info?.token) };
  } catch {
    return { ip: text(await invoke<unknown>('get_local_ip')), port: LAN_PORT, token: '' };
  }
}

/** Renews this PC's access code; every counter and phone needs the new one. */
export async function regenerateLanToken(): Promise<string> {
  return text(await invoke<unknown>('regenerate_lan_token'));
}

export interface CompanionRelease {
  url: string;
  version: string;
}

export const MANIFEST_TIMEOUT_MS = 5000;

/** The companion app's release named by a manifest; null without a valid one. */
export function companionRelease(manifest: unknown): CompanionRelease | null {
  if (manifest === null || typeof manifest !== 'object') return null;
  const { status, android_update_url: url, android_latest_version: version } = manifest as Record<string, unknown>;
  if (status !== 'success' || typeof url !== 'string' || url.trim() === '') return null;
  return { url: url.trim(), version: typeof version === 'string' && version !== '' ? version : 'Latest' };
}

/** Reads the maker's manifest for the companion app; null on any failure or after five seconds. */
export async function fetchCompanionRelease(): Promise<CompanionRelease | null> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), MANIFEST_TIMEOUT_MS);
  try {
    const response = await fetch(UPDATE_MANIFEST_URL, { signal: controller.signal });
    return companionRelease(await response.json());
  } catch {
    return null;
  } finally {
    clearTimeout(timer);
  }
}
