// The update checker: the page asks the maker's update service itself and
// only when that brings no usable answer (offline, blocked, an error page, a
// record the page cannot use) does it ask the host's own check. It never
// rejects: a failure is an "error" record with a message.
import { invoke } from '../shell/host';
import { hostErrorText } from '../shell/hostError';
import { MAKER_SERVICE_URL } from '../shell/makerService';
import { cleanCurrentVersion, normalizeUpdateManifest, type UpdateManifest } from './manifest';

export const UPDATE_MANIFEST_URL = `${MAKER_SERVICE_URL}/api/check_update.php`;
export const NETWORK_ERROR_MESSAGE = 'Network error checking updates.';

const downloadHostSetting = import.meta.env.VITE_MAKER_DOWNLOAD_HOST;
/** The label of the "Source:" line when the download address cannot be read. */
export const DOWNLOAD_HOST_LABEL =
  typeof downloadHostSetting === 'string' && downloadHostSetting.trim() !== '' ? downloadHostSetting.trim() : 'downloads.vantorelli.example';

async function pageManifest(current: string): Promise<UpdateManifest | null> {
  try {
    const response = await fetch(UPDATE_MANIFEST_URL);
    if (!response.ok) return null;
    const record = normalizeUpdateManifest(await response.json(), current);
    return record && record.status !== 'error' ? record : null;
  } catch {
    return null;
  }
}

function isRecord(value: unknown): value is UpdateManifest {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

export async function checkForAppUpdate(currentVersion: string = '1.0.1'): Promise<UpdateManifest> {
  const current = cleanCurrentVersion(currentVersion);
  const own = await pageManifest(current);
  if (own) return own;
  let message = '';
  try {
    const reply = await invoke<unknown>('check_update_manifest');
    if (isRecord(reply) && reply.status !== 'error') return reply;
    if (isRecord(reply) && typeof reply.error_message === 'string') message = reply.error_message;
  } catch (error) {
    message = hostErrorText(error);
  }
  return {
    status: 'error',
    current_version: current,
    latest_version: current,
    update_url: null,
    sha256: null,
    release_date: null,
    notes: null,
    fixes: [],
    mandatory: false,
    error_message: message || NETWORK_ERROR_MESSAGE,
  };
}
