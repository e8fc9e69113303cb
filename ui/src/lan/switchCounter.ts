// Turning this PC into a secondary counter from the settings page: the
// address completed as typed, a connection test, and on "Connect & Switch"
// the main counter remembered and the page started again in that mode.
import { completeMainCounterAddress, type ConnectionTestResult } from '../shell/dbService';
import { switchFailureText, switchSuccessText, type SwitchAction } from './pairing';

export const SWITCH_RELOAD_DELAY_MS = 800;
/** Where the dialog's address starts, ready for the last number. */
export const SWITCH_ADDRESS_START = 'http://192.168.1.';
export const QUICK_PREFIXES = ['http://192.168.1.', 'http://192.168.0.', 'http://10.0.0.'] as const;

export interface SwitchDb {
  testHostConnection(address: string, code?: string | null): Promise<ConnectionTestResult>;
  setRemoteHost(address?: string | null, code?: string | null): void;
}

export interface SwitchOutcome {
  /** The address as completed, shown in the field. */
  address: string;
  ok: boolean;
  message: string;
}

/**
 * Tests the typed main counter and, for "connect", switches to it. An empty
 * address does nothing (null). An empty code tests with the remembered code
 * and keeps it. A switch is followed by `reload` 800 ms later.
 */
export async function testOrSwitch(
  db: SwitchDb,
  action: SwitchAction,
  typedAddress: string,
  typedCode: string,
  reload: () => void,
): Promise<SwitchOutcome | null> {
  const trimmed = typedAddress.trim();
  if (trimmed === '') return null;
  const address = completeMainCounterAddress(trimmed);
  const code = typedCode.trim() || undefined;
  const result = await db.testHostConnection(address, code);
  if (!result.ok) return { address, ok: false, message: switchFailureText(action, result.error) };
  if (action === 'connect') {
    db.setRemoteHost(address, code);
    setTimeout(reload, SWITCH_RELOAD_DELAY_MS);
  }
  return { address, ok: true, message: switchSuccessText(action, result) };
}
