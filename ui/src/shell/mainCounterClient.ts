// The HTTP side of a secondary counter: the requests it sends to the main
// counter's network server and how their replies become results or errors.
// The data-access object owns the remembered address, code and session and
// passes them in; nothing here touches storage.
import type { SqlExecuteResult } from './host';

export type Headers = Record<string, string>;

export type ConnectionTestResult =
  | { ok: true; storeName: string; usersCount: number; securityWarning: string }
  | { ok: false; error: string };

export type RemoteLoginResult =
  | { ok: true; user: Record<string, unknown>; sessionToken: string }
  | { ok: false; error: string; lockoutSeconds?: number };

export const CONNECTION_TIMEOUT_MS = 4500;
export const LAN_PORT = 8765;

export const BAD_CODE_ERROR =
  'Invalid or missing Host Access Code. Copy the Access Code from Settings → LAN Multi-Counter on your Main Counter PC.';
export const TIMEOUT_ERROR = 'Connection timed out. Check IP, Port 8765, and Wi-Fi network.';
export const NOT_CONFIGURED_ERROR = 'Host server URL is not configured.';
export const SESSION_UNKNOWN_TEXT =
  'The main counter no longer knows this sign-in (it was restarted, or 12 hours have passed). Sign in again.';

/** The main counter has ended this counter's session, or no longer knows it: its user must sign in again. */
export class SessionEndedError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'SessionEndedError';
  }
}

// What the main counter's guard answers a request it takes as without a session.
const NO_SESSION_REFUSALS: readonly string[] = [
  'Authenticated user session (X-Tarvenix-Session) required for business queries',
  'User authentication (X-Tarvenix-Session) is required before executing writes over LAN',
  'Authenticated user session required to read full user profiles',
];

/**
 * The end of the session that a refused request carried, when the reply tells
 * of one: the main counter's word on why it ended, or its guard refusing the
 * request as one without a session.
 */
function endedSession(headers: Headers, text: string): SessionEndedError | null {
  if (!headers['X-Tarvenix-Session']) return null;
  let body: unknown;
  try {
    body = JSON.parse(text);
  } catch {
    return null;
  }
  if (body === null || typeof body !== 'object') return null;
  const { error, sessionEnded } = body as { error?: unknown; sessionEnded?: unknown };
  if (sessionEnded === true) return new SessionEndedError(typeof error === 'string' && error ? error : SESSION_UNKNOWN_TEXT);
  return typeof error === 'string' && NO_SESSION_REFUSALS.includes(error) ? new SessionEndedError(SESSION_UNKNOWN_TEXT) : null;
}

const hasScheme = (text: string) => /^https?:\/\//i.test(text);

/** A main counter's address as requests are built on it: no trailing "/", a scheme in front. */
export function normalizeMainCounterAddress(address: string): string {
  const trimmed = address.trim().replace(/\/+$/, '');
  return hasScheme(trimmed) ? trimmed : `http://${trimmed}`;
}

/**
 * What the connect dialogs make of a typed address: a scheme in front and,
 * when the address names no port, the main counter's port.
 */
export function completeMainCounterAddress(address: string): string {
  const trimmed = address.trim();
  const withScheme = hasScheme(trimmed) ? trimmed : `http://${trimmed}`;
  const afterScheme = withScheme.replace(/^https?:\/\//i, '');
  return afterScheme.includes(':') ? withScheme : `${withScheme}:${LAN_PORT}`;
}

/** The request headers: the access code only when it is not empty, the session when one is held. */
export function requestHeaders(code: string, session: string | null): Headers {
  const headers: Headers = { 'Content-Type': 'application/json', 'X-Tarvenix-Client': 'tarvenix-pos' };
  if (code) {
    headers['X-Tarvenix-Token'] = code;
    headers.Authorization = `Bearer ${code}`;
  }
  if (session) headers['X-Tarvenix-Session'] = session;
  return headers;
}

const isSuccess = (status: number) => status >= 200 && status < 300;

function failureText(error: unknown, fallback: string): string {
  if (error instanceof Error) return error.message || fallback;
  const text = error === null || error === undefined ? '' : String(error);
  return text || fallback;
}

const post = (url: string, headers: Headers, body: unknown) =>
  fetch(url, { method: 'POST', headers, body: JSON.stringify(body) });

/** Asks the main counter's /api/info; never throws. */
export async function testConnection(base: string, headers: Headers): Promise<ConnectionTestResult> {
  const controller = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    controller.abort();
  }, CONNECTION_TIMEOUT_MS);
  try {
    const reply = await fetch(`${base}/api/info`, { method: 'GET', headers, signal: controller.signal });
    if (reply.status === 401 || reply.status === 403) return { ok: false, error: BAD_CODE_ERROR };
    if (!isSuccess(reply.status)) return { ok: false, error: `Host PC returned HTTP ${reply.status}.` };
    const info = (await reply.json()) as Record<string, unknown> | null;
    return {
      ok: true,
      storeName: typeof info?.storeName === 'string' ? info.storeName : '',
      usersCount: Number(info?.usersCount ?? 0) || 0,
      securityWarning: typeof info?.securityWarning === 'string' ? info.securityWarning : '',
    };
  } catch (error) {
    if (timedOut) return { ok: false, error: TIMEOUT_ERROR };
    return { ok: false, error: failureText(error, 'Unable to connect to Host PC') };
  } finally {
    clearTimeout(timer);
  }
}

async function jsonOrEmpty(reply: Response): Promise<Record<string, unknown>> {
  try {
    const body = (await reply.json()) as unknown;
    return body !== null && typeof body === 'object' ? (body as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

/** The PIN login on the main counter; never throws. */
export async function loginOnMainCounter(base: string, headers: Headers, pin: string, name?: string | null): Promise<RemoteLoginResult> {
  const body: Record<string, string> = { pin };
  if (name) body.name = name;
  try {
    const reply = await post(`${base}/api/auth/login`, headers, body);
    const answer = await jsonOrEmpty(reply);
    const token = typeof answer.sessionToken === 'string' ? answer.sessionToken : '';
    const user = answer.user;
    if (isSuccess(reply.status) && answer.ok === true && token && user && typeof user === 'object') {
      return { ok: true, user: user as Record<string, unknown>, sessionToken: token };
    }
    const error = typeof answer.error === 'string' && answer.error ? answer.error : `Authentication failed (${reply.status})`;
    const lockout = Number(answer.lockoutSeconds);
    return Number.isFinite(lockout) && lockout !== 0 ? { ok: false, error, lockoutSeconds: lockout } : { ok: false, error };
  } catch (error) {
    return { ok: false, error: failureText(error, 'Unable to reach Host PC for PIN authentication.') };
  }
}

/** A read on the main counter: its rows, or an error with the status and the reply as received. */
export async function selectOnMainCounter<T>(base: string, headers: Headers, query: string, values: unknown[]): Promise<T[]> {
  try {
    const reply = await post(`${base}/api/query`, headers, { query, values });
    const text = await reply.text();
    if (!isSuccess(reply.status)) throw endedSession(headers, text) ?? new Error(`Host query error (${reply.status}): ${text}`);
    const rows = (JSON.parse(text) as { rows?: T[] } | null)?.rows;
    return Array.isArray(rows) ? rows : [];
  } catch (error) {
    console.error('Remote select error:', error);
    throw error;
  }
}

/** One write on the main counter. */
export async function executeOnMainCounter(base: string, headers: Headers, query: string, values: unknown[]): Promise<SqlExecuteResult> {
  try {
    const reply = await post(`${base}/api/execute`, headers, { query, values });
    const text = await reply.text();
    if (!isSuccess(reply.status)) throw endedSession(headers, text) ?? new Error(`Host execute error (${reply.status}): ${text}`);
    const result = (JSON.parse(text) ?? {}) as Partial<SqlExecuteResult>;
    return { lastInsertId: Number(result.lastInsertId ?? 0) || 0, rowsAffected: Number(result.rowsAffected ?? 0) || 0 };
  } catch (error) {
    console.error('Remote execute error:', error);
    throw error;
  }
}

/**
 * A transaction on the main counter. A refusal carries the engine's own text
 * (a 409 clash on a document number included), so screens match on it just
 * as they do on the local command's error. The three data calls reject with
 * a SessionEndedError when the main counter no longer takes the session.
 */
export async function transactionOnMainCounter<T>(base: string, headers: Headers, steps: readonly unknown[]): Promise<T> {
  const reply = await post(`${base}/api/transaction`, headers, { steps });
  const text = await reply.text();
  if (!isSuccess(reply.status)) {
    const ended = endedSession(headers, text);
    if (ended) throw ended;
    let message = '';
    try {
      const error = (JSON.parse(text) as { error?: unknown } | null)?.error;
      message = typeof error === 'string' ? error : '';
    } catch {
      message = text;
    }
    throw new Error(message || `Transaction failed (${reply.status})`);
  }
  return JSON.parse(text) as T;
}
