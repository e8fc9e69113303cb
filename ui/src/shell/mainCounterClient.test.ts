// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DatabaseService } from './dbService';
import { BAD_CODE_ERROR, completeMainCounterAddress, SESSION_UNKNOWN_TEXT, SessionEndedError, TIMEOUT_ERROR } from './mainCounterClient';

vi.mock('./host', () => ({ invoke: vi.fn(), sqlLoad: vi.fn(), sqlExecute: vi.fn(), sqlSelect: vi.fn() }));

const ADDRESS = 'http://192.168.1.20:8765';
const CODE = 'QZ-ABCD-EFGH-JKLM';

type Reply = Response | (() => Response | Promise<Response>) | Error;
interface Sent {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
}

let sent: Sent[] = [];

/** Answers every request with the reply; records what the page sent. */
function mainCounter(reply: Reply) {
  const fake = vi.fn(async (url: string, init: RequestInit = {}) => {
    sent.push({
      url,
      method: init.method ?? 'GET',
      headers: { ...(init.headers as Record<string, string>) },
      body: typeof init.body === 'string' ? JSON.parse(init.body) : undefined,
    });
    if (reply instanceof Error) throw reply;
    return typeof reply === 'function' ? reply() : reply.clone();
  });
  vi.stubGlobal('fetch', fake);
  return fake;
}

const json = (status: number, body: unknown) => new Response(JSON.stringify(body), { status });
const text = (status: number, body: string) => new Response(body, { status });

function secondary(session?: string): DatabaseService {
  localStorage.setItem('tarvenix_host_server', ADDRESS);
  localStorage.setItem('tarvenix_host_token', CODE);
  if (session) sessionStorage.setItem('tarvenix_host_session', session);
  return new DatabaseService();
}

beforeEach(() => {
  sent = [];
  localStorage.clear();
  sessionStorage.clear();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('addresses', () => {
  it.each([
    ['192.168.1.50', 'http://192.168.1.50:8765'],
    [' 192.168.1.50 ', 'http://192.168.1.50:8765'],
    ['http://192.168.1.50', 'http://192.168.1.50:8765'],
    ['192.168.1.50:9000', 'http://192.168.1.50:9000'],
    ['https://pc1.local', 'https://pc1.local:8765'],
    ['http://192.168.1.50:8765', 'http://192.168.1.50:8765'],
  ])('a connect dialog completes %j to %j', (typed, completed) => {
    expect(completeMainCounterAddress(typed)).toBe(completed);
  });

  it('setRemoteHost keeps the code unless one is passed, and with no address forgets all three values', () => {
    const db = new DatabaseService();
    const modes: boolean[] = [];
    const stop = db.subscribeRemote(() => modes.push(db.isRemote));
    db.setRemoteHost(' 192.168.1.20:8765// ', ' qz-code ');
    expect([db.isRemote, db.remoteHost, db.remoteToken]).toEqual([true, ADDRESS, 'qz-code']);
    expect(localStorage.getItem('tarvenix_host_server')).toBe(ADDRESS);

    db.setRemoteHost('10.0.0.7:8765');
    expect([db.remoteHost, db.remoteToken]).toEqual(['http://10.0.0.7:8765', 'qz-code']);
    db.setRemoteHost('10.0.0.7:8765', '  ');
    expect(db.remoteToken).toBeNull();
    expect(localStorage.getItem('tarvenix_host_token')).toBeNull();

    db.setRemoteHost('10.0.0.7:8765', CODE);
    db.setRemoteSession('7.Owner.1.sig');
    db.setRemoteHost(null);
    expect([db.isRemote, db.remoteHost, db.remoteToken, db.remoteSessionToken]).toEqual([false, null, null, null]);
    for (const key of ['tarvenix_host_server', 'tarvenix_host_token']) expect(localStorage.getItem(key)).toBeNull();
    expect(sessionStorage.getItem('tarvenix_host_session')).toBeNull();
    expect(modes).toEqual([true, true, true, true, false]); // every change is told, standalone last
    stop();
    db.setRemoteHost(ADDRESS);
    expect(modes).toHaveLength(5);
  });
});

describe('request headers', () => {
  const base = { 'Content-Type': 'application/json', 'X-Tarvenix-Client': 'tarvenix-pos' };
  const withCode = (code: string) => ({ 'X-Tarvenix-Token': code, Authorization: `Bearer ${code}` });

  it.each([
    ['the remembered code and session', undefined, { ...base, ...withCode(CODE), 'X-Tarvenix-Session': 's.1' }],
    ['an explicitly empty code: no code headers, even with one remembered', '', { ...base, 'X-Tarvenix-Session': 's.1' }],
    ['a passed code, trimmed, over the remembered one', ' QZ-2222-3333-4444 ', { ...base, ...withCode('QZ-2222-3333-4444'), 'X-Tarvenix-Session': 's.1' }],
  ])('%s', (_, code, headers) => {
    expect(secondary('s.1').getRemoteHeaders(code)).toEqual(headers);
  });

  it('without a code or session only the two fixed headers go', () => {
    expect(new DatabaseService().getRemoteHeaders()).toEqual(base);
  });
});

describe('connection test', () => {
  it.each<[string, Reply, unknown]>([
    [
      'a main counter that answers',
      json(200, { status: 'ok', storeName: 'Mehta Kirana Stores', usersCount: 3, version: '1.0.1' }),
      { ok: true, storeName: 'Mehta Kirana Stores', usersCount: 3, securityWarning: '' },
    ],
    ['a refused code (401)', json(401, { error: 'Unauthorized' }), { ok: false, error: BAD_CODE_ERROR }],
    ['a refused code (403)', json(403, { error: 'Forbidden origin' }), { ok: false, error: BAD_CODE_ERROR }],
    ['another status', text(502, 'Bad gateway'), { ok: false, error: 'Host PC returned HTTP 502.' }],
    ['a reply that is not JSON', text(200, '<html>router</html>'), { ok: false, error: expect.stringMatching(/JSON/) }],
    ['no route', new TypeError('Failed to fetch'), { ok: false, error: 'Failed to fetch' }],
    ['a failure without a message', new TypeError(''), { ok: false, error: 'Unable to connect to Host PC' }],
  ])('%s', async (_, reply, result) => {
    mainCounter(reply);
    const db = secondary();
    expect(await db.testHostConnection(' 192.168.1.30:8765/ ', 'QZ-9999-8888-7777')).toEqual(result);
    expect(sent[0].url).toBe('http://192.168.1.30:8765/api/info');
    expect(sent[0].headers['X-Tarvenix-Token']).toBe('QZ-9999-8888-7777');
    expect([db.remoteHost, db.remoteToken]).toEqual([ADDRESS, CODE]); // nothing remembered
  });

  it('gives up after 4,500 ms with the time-out text', async () => {
    vi.useFakeTimers();
    const fake = vi.fn(
      (_url: string, init: RequestInit) =>
        new Promise<Response>((_resolve, reject) => {
          init.signal!.addEventListener('abort', () => reject(new DOMException('The operation was aborted.', 'AbortError')));
        }),
    );
    vi.stubGlobal('fetch', fake);
    let result: unknown;
    void new DatabaseService().testHostConnection('192.168.1.99').then((r) => (result = r));
    await vi.advanceTimersByTimeAsync(4499);
    expect(result).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(result).toEqual({ ok: false, error: TIMEOUT_ERROR });
  });
});

describe('network login', () => {
  it('a success remembers the session token, which every later request carries', async () => {
    const user = { id: 2, name: 'Kabir', role: 'Cashier' };
    mainCounter(json(200, { ok: true, sessionToken: '2.Cashier.99.sig', user }));
    const db = secondary();
    expect(await db.authenticateRemoteHost('2468', ' Kabir ')).toEqual({ ok: true, user, sessionToken: '2.Cashier.99.sig' });
    expect(sent[0]).toMatchObject({ url: `${ADDRESS}/api/auth/login`, method: 'POST', body: { pin: '2468', name: 'Kabir' } });
    expect(sent[0].headers['X-Tarvenix-Session']).toBeUndefined();
    expect(sessionStorage.getItem('tarvenix_host_session')).toBe('2.Cashier.99.sig');
    await db.select('SELECT 1').catch(() => undefined);
    expect(sent[1].headers['X-Tarvenix-Session']).toBe('2.Cashier.99.sig');
  });

  it.each<[string, Reply, unknown]>([
    [
      'a lockout (429)',
      json(429, { error: 'Too many failed attempts. Please wait.', lockoutSeconds: 120, ok: false }),
      { ok: false, error: 'Too many failed attempts. Please wait.', lockoutSeconds: 120 },
    ],
    ['a wrong PIN', json(401, { error: 'Invalid PIN. 2 attempts remaining.', ok: false }), { ok: false, error: 'Invalid PIN. 2 attempts remaining.' }],
    ['a reply that is not JSON', text(502, 'Bad gateway'), { ok: false, error: 'Authentication failed (502)' }],
    ['a 2xx without a token', json(200, { ok: true, user: { id: 1 } }), { ok: false, error: 'Authentication failed (200)' }],
    ['no answer', new TypeError('Failed to fetch'), { ok: false, error: 'Failed to fetch' }],
    ['no answer, no message', new TypeError(''), { ok: false, error: 'Unable to reach Host PC for PIN authentication.' }],
  ])('%s', async (_, reply, result) => {
    mainCounter(reply);
    const db = secondary();
    expect(await db.authenticateRemoteHost('1111')).toEqual(result);
    expect(sent[0].body).toEqual({ pin: '1111' });
    expect(db.remoteSessionToken).toBeNull();
  });

  it('without a main counter nothing is sent', async () => {
    const fake = mainCounter(json(200, {}));
    expect(await new DatabaseService().authenticateRemoteHost('1111')).toEqual({ ok: false, error: 'Host server URL is not configured.' });
    expect(fake).not.toHaveBeenCalled();
  });
});

describe('data calls on a secondary counter', () => {
  it('select, execute and transaction go to the main counter with the statement as built', async () => {
    const steps = [
      { query: 'INSERT INTO invoices (invoice_number) VALUES (?)', values: ['BILL-202612-0001'], saveLastIdAs: 'invoiceId' },
      { query: 'INSERT INTO invoice_items (invoice_id) VALUES (?)', values: ['$ref:invoiceId'] },
    ];
    const db = secondary('s.1');
    mainCounter(json(200, { rows: [{ id: 1 }] }));
    expect(await db.select('SELECT id FROM products WHERE barcode = ?', ['890'])).toEqual([{ id: 1 }]);
    mainCounter(json(200, { lastInsertId: 5 }));
    expect(await db.execute('UPDATE products SET stock = 1')).toEqual({ lastInsertId: 5, rowsAffected: 0 });
    const result = { results: [{ rowsAffected: 1, lastInsertId: 9 }], savedIds: { invoiceId: 9 } };
    mainCounter(json(200, result));
    expect(await db.executeTransaction(steps)).toEqual(result);
    expect(sent.map((s) => [s.url, s.body])).toEqual([
      [`${ADDRESS}/api/query`, { query: 'SELECT id FROM products WHERE barcode = ?', values: ['890'] }],
      [`${ADDRESS}/api/execute`, { query: 'UPDATE products SET stock = 1', values: [] }],
      [`${ADDRESS}/api/transaction`, { steps }],
    ]);
    expect(sent.every((s) => s.headers['X-Tarvenix-Session'] === 's.1')).toBe(true);
  });

  it('a refused read or write fails with the status and the reply as received, and is logged', async () => {
    const refusal = '{"error":"Write queries are not allowed on the query route"}';
    const db = secondary();
    mainCounter(text(403, refusal));
    await expect(db.select('DELETE FROM users')).rejects.toThrow(`Host query error (403): ${refusal}`);
    expect(console.error).toHaveBeenCalledWith('Remote select error:', expect.any(Error));
    mainCounter(text(500, 'disk I/O error'));
    await expect(db.execute('UPDATE products SET stock = 1')).rejects.toThrow('Host execute error (500): disk I/O error');
    expect(console.error).toHaveBeenCalledWith('Remote execute error:', expect.any(Error));
  });

  it.each<[string, Reply, string]>([
    ['a clash keeps the engine text', json(409, { error: 'UNIQUE constraint failed: invoices.invoice_number' }), 'UNIQUE constraint failed: invoices.invoice_number'],
    ['a body that is not JSON', text(500, 'worker crashed'), 'worker crashed'],
    ['an empty body', text(502, ''), 'Transaction failed (502)'],
    ['JSON without an error', json(500, { detail: 'x' }), 'Transaction failed (500)'],
  ])('a failed transaction: %s', async (_, reply, message) => {
    mainCounter(reply);
    await expect(secondary().executeTransaction([{ query: 'DELETE FROM products' }])).rejects.toThrow(message);
  });

  it('a session the main counter ended is forgotten and its end told once, with the reason, on every data call', async () => {
    const because = 'Your account was deactivated on the main counter. Contact your admin.';
    const calls: [string, (db: DatabaseService) => Promise<unknown>][] = [
      ['select', (db) => db.select('SELECT id FROM products')],
      ['execute', (db) => db.execute('UPDATE products SET stock = 1')],
      ['transaction', (db) => db.executeTransaction([{ query: 'UPDATE products SET stock = 1' }])],
    ];
    for (const [name, call] of calls) {
      const db = secondary('s.1');
      const told: string[] = [];
      db.subscribeSessionEnd((reason) => told.push(reason));
      mainCounter(json(401, { error: because, sessionEnded: true }));
      const failed = await Promise.allSettled([call(db), call(db)]);
      expect(failed.map((f) => f.status === 'rejected' && (f.reason as Error).message), name).toEqual([because, because]);
      expect((failed[0] as PromiseRejectedResult).reason).toBeInstanceOf(SessionEndedError);
      expect(told).toEqual([because]);
      expect([db.remoteSessionToken, sessionStorage.getItem('tarvenix_host_session')]).toEqual([null, null]);
      // what the ended login's screens still ask stays here until the sign-in opens
      sent = [];
      await expect(call(db)).rejects.toThrow(because);
      expect(sent).toEqual([]);
      db.resumeSignIn();
      await call(db).catch(() => undefined);
      expect(sent).toHaveLength(1);
    }
  });

  it.each<[string, Reply, string | null, string | null]>([
    // a main counter that restarted, or a token past its twelve hours: taken as without a session
    ['a read refused for want of a session', json(403, { error: 'Authenticated user session (X-Tarvenix-Session) required for business queries' }), 's.1', SESSION_UNKNOWN_TEXT],
    ['a write refused for want of a session', json(401, { error: 'User authentication (X-Tarvenix-Session) is required before executing writes over LAN' }), 's.1', SESSION_UNKNOWN_TEXT],
    ['the same without a session sent', json(403, { error: 'Authenticated user session (X-Tarvenix-Session) required for business queries' }), null, null],
    ['a refusal of the statement', json(403, { error: "Role 'Cashier' cannot perform DELETE operations over LAN" }), 's.1', null],
  ])('%s', async (_, reply, session, ended) => {
    const db = secondary(session ?? undefined);
    const told: string[] = [];
    db.subscribeSessionEnd((reason) => told.push(reason));
    mainCounter(reply);
    const error = await db.select('SELECT id FROM products').catch((e: unknown) => e);
    expect(error instanceof SessionEndedError ? error.message : null).toBe(ended);
    expect(told).toEqual(ended ? [ended] : []);
    expect(db.remoteSessionToken).toBe(ended ? null : session);
  });

  it('a session replaced by a new login is not ended by the late reply about the old one', async () => {
    const db = secondary('old.1');
    let answer: (r: Response) => void = () => {};
    mainCounter(() => new Promise<Response>((resolve) => (answer = resolve)));
    const told: string[] = [];
    db.subscribeSessionEnd((reason) => told.push(reason));
    const late = db.select('SELECT id FROM products').catch(() => undefined);
    db.setRemoteSession('new.2');
    answer(json(401, { error: 'Your account was removed on the main counter.', sessionEnded: true }));
    await late;
    expect(told).toEqual([]);
    expect(db.remoteSessionToken).toBe('new.2');
  });

  it('a transaction that gets no answer fails with the failure itself, unlogged; an empty one sends nothing', async () => {
    const failure = new TypeError('Failed to fetch');
    const fake = mainCounter(failure);
    const db = secondary();
    await expect(db.executeTransaction([])).rejects.toThrow('Transaction cannot be empty');
    expect(fake).not.toHaveBeenCalled();
    await expect(db.executeTransaction([{ query: 'DELETE FROM products' }])).rejects.toBe(failure);
    expect(console.error).not.toHaveBeenCalled();
  });
});
