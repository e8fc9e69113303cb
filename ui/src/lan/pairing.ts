// The texts of multi-counter sharing and phone pairing that do not depend on
// the screen: the server address shown to other counters, the phone's
// pairing payload and the outcome lines of a connection test.

/**
 * The port a counter's server listens on unless the host names another (a
 * test's private port); the page's policy admits no other for a main counter.
 */
export const LAN_PORT = 8765;
export const LOOPBACK_ADDRESS = '127.0.0.1';

/** The address other counters type in: plain HTTP on the shop network, on the port this PC listens on. */
export function serverAddress(localAddress: string, port: number = LAN_PORT): string {
  return `http://${localAddress || LOOPBACK_ADDRESS}:${port}`;
}

/**
 * What the phone companion reads from the QR code: compact JSON with its keys
 * in this order; the code's key is left out while there is no code.
 */
export function pairingPayload(localAddress: string, accessCode: string, businessName: string | null | undefined, port: number = LAN_PORT): string {
  const payload: Record<string, string> = { app: 'Tarvenix Pro', ip: `${localAddress}:${port}` };
  if (accessCode) payload.token = accessCode;
  payload.business = businessName || 'My Business';
  return JSON.stringify(payload);
}

/** What a connection test tells about the main counter. */
export interface MainCounterInfo {
  storeName?: unknown;
  usersCount?: unknown;
}

const storeName = (info: MainCounterInfo, fallback: string): string =>
  typeof info.storeName === 'string' && info.storeName !== '' ? info.storeName : fallback;

/** The notice of a working link from a secondary counter. */
export function linkActiveText(info: MainCounterInfo): string {
  const count = typeof info.usersCount === 'number' && Number.isFinite(info.usersCount) ? info.usersCount : 0;
  return `Connection Active: "${storeName(info, 'Main Counter')}" (${count} staff accounts)`;
}

export type SwitchAction = 'ping' | 'connect';

/** The switch dialog's line after a successful test. */
export function switchSuccessText(action: SwitchAction, info: MainCounterInfo): string {
  return `${action === 'ping' ? 'Ping OK! Store: ' : 'Connected! Store: '}"${storeName(info, 'Main Counter')}"`;
}

/** The switch dialog's line after a failed test: the test's own error, else the action's fallback. */
export function switchFailureText(action: SwitchAction, error: string | undefined): string {
  if (error) return error;
  return action === 'ping'
    ? 'Connection failed. Please check IP, port (8765), and Pairing Token.'
    : 'Connection failed. Check IP, port, and Pairing Token.';
}

/** The message of a failed code renewal: only an error object carries one. */
export function rotateFailureText(error: unknown): string {
  return error instanceof Error && error.message ? error.message : 'Failed to regenerate LAN token.';
}
