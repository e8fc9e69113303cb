// The login screen's connection to a main counter: checking what was typed,
// the connection test's outcome in the dialog's words, and the switch of this
// PC to secondary-counter mode in place.
import { completeMainCounterAddress, type ConnectionTestResult } from '../shell/dbService';
import { readAccounts, type LoginAccount, type LoginDb } from './pinLogin';

export const NO_ADDRESS_ERROR = 'Please enter the Host PC address (e.g. http://192.168.1.50:8765)';
export const NO_CODE_ERROR = 'Please enter the Host Access Code shown under Settings → LAN Multi-Counter on PC 1.';
export const CONNECT_FAILED = 'Connection failed. Please verify the IP address, Access Code, and Port 8765.';

export type TypedAddress = { ok: true; address: string; code: string } | { ok: false; error: string };

/** The address completed with scheme and port, and the code, or the refusal of what is missing. */
export function checkTypedAddress(address: string, code: string): TypedAddress {
  const typed = address.trim();
  const trimmedCode = code.trim();
  if (!typed) return { ok: false, error: NO_ADDRESS_ERROR };
  if (!trimmedCode) return { ok: false, error: NO_CODE_ERROR };
  return { ok: true, address: completeMainCounterAddress(typed), code: trimmedCode };
}

/** The line the dialog shows for a connection test. */
export function connectionMessage(result: ConnectionTestResult): string {
  if (!result.ok) return result.error || CONNECT_FAILED;
  const store = result.storeName || 'Tarvenix Store';
  return `Connected successfully! Store: "${store}" (${result.usersCount || 0} staff accounts synced)`;
}

export interface MainCounterSwitchDb extends LoginDb {
  setRemoteHost(address: string | null, code?: string | null): void;
}

/**
 * Remembers the main counter and reads its accounts through it; a failed
 * read gives null, and the screen keeps the list it had.
 */
export async function switchToMainCounter(db: MainCounterSwitchDb, address: string, code: string): Promise<LoginAccount[] | null> {
  db.setRemoteHost(address, code);
  try {
    return await readAccounts(db);
  } catch {
    return null;
  }
}
