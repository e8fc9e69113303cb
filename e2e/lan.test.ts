// The local-network server of a running harness, reached over plain HTTP as
// a secondary counter and the phone scanner reach it. Every harness starts
// one; this file gives its own a private port (TARVENIX_LAN_PORT), so that
// the harnesses of other test files never answer in its place. Only the last
// test touches the real port 8765.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { request } from 'node:http';
import { createServer, type Server } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { SCHEMA_SQL } from '../ui/src/shell/schema';
import { freePort, sandboxFolders, startHarness, type Harness } from './harness';
import { patient } from './patience';
import { pinHash } from './workspace';

const DB = 'sqlite:tarvenix.db';
const CORS_HEADERS = ['access-control-allow-origin', 'vary', 'access-control-allow-methods', 'access-control-allow-headers'];

function listen(port: number, host = '0.0.0.0'): Promise<Server> {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(port, host, () => done(server));
  });
}

async function until<T>(attempt: () => Promise<T | undefined>, what: string, ms = 10_000): Promise<T> {
  const end = Date.now() + patient(ms);
  for (;;) {
    const value = await attempt().catch(() => undefined);
    if (value !== undefined) return value;
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

let h: Harness;
let base: string;
let code: string;

async function exec(query: string, values: unknown[] = []): Promise<void> {
  const reply = await h.ipc('plugin:sql|execute', { db: DB, query, values });
  if (!reply.ok) throw new Error(`${query}: ${reply.error}`);
}

function post(path: string, body: unknown, headers: Record<string, string> = {}): Promise<Response> {
  return fetch(base + path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Tarvenix-Token': code, ...headers },
    body: typeof body === 'string' ? body : JSON.stringify(body),
  });
}

beforeAll(async () => {
  const port = await freePort();
  h = await startHarness({ TARVENIX_LAN_PORT: String(port) });
  base = `http://127.0.0.1:${port}`;
  await until(async () => ((await fetch(base + '/ping')).ok ? true : undefined), 'the network server');
  await h.ipc('plugin:sql|load', { db: DB });
  for (const statement of SCHEMA_SQL.split(';').filter((s) => s.trim())) await exec(statement);
  await exec("INSERT INTO settings ([key], value) VALUES ('businessName', 'Mehta Kirana Stores')");
  await exec("INSERT INTO products (name, barcode, purchase_price, selling_price, stock) VALUES ('Tea 250g', '8901234567890', 90, 120, 10)");
  await exec('INSERT INTO users (name, pin_hash, role) VALUES (?, ?, ?), (?, ?, ?)', [
    'Meera', pinHash('4321'), 'Owner', 'Kabir', pinHash('2468'), 'Cashier',
  ]);
  const info = await h.ipc<{ token: string; port: number }>('get_lan_connection_info');
  expect(info.ok).toBe(true);
  code = info.value!.token;
  expect(code).toMatch(/^QZ-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}$/);
});

afterAll(async () => {
  await h?.stop();
});

describe('the network server of a running harness', () => {
  test('/ping answers without the access code', async () => {
    const r = await fetch(base + '/ping');
    expect(r.status).toBe(200);
    expect(r.headers.get('content-type')).toBe('application/json');
    expect(await r.text()).toBe('{"authRequired":true,"role":"host","status":"ok"}');
  });

  test('a preflight from a shop address gets the CORS headers; a look-alike origin is refused', async () => {
    const ok = await fetch(base + '/api/query', { method: 'OPTIONS', headers: { Origin: 'HTTP://192.168.1.20:1420' } });
    expect(ok.status).toBe(200);
    expect(await ok.text()).toBe('');
    expect(ok.headers.get('access-control-allow-origin')).toBe('HTTP://192.168.1.20:1420');
    expect(ok.headers.get('vary')).toBe('Origin');
    expect(ok.headers.get('access-control-allow-methods')).toBe('POST, GET, OPTIONS');
    expect(ok.headers.get('access-control-allow-headers')).toBe(
      'Content-Type, Authorization, X-Tarvenix-Client, X-Tarvenix-Token, X-Tarvenix-Session',
    );

    for (const origin of ['http://192.168.evil.example', 'http://10.attacker.example', 'https://192.168.1.20']) {
      const refused = await fetch(base + '/ping', { headers: { Origin: origin } });
      expect(refused.status, origin).toBe(403);
      expect(refused.headers.get('content-type')).toBe('text/plain; charset=UTF-8');
      expect(await refused.text()).toBe('{"error":"Forbidden origin"}');
      for (const name of CORS_HEADERS) expect(refused.headers.get(name), name).toBeNull();
    }
  });

  test('data routes want the access code, and routing reads the path as sent', async () => {
    const anonymous = await fetch(base + '/api/query', { method: 'POST', body: '{"query":"SELECT 1"}' });
    expect(anonymous.status).toBe(401);
    expect(await anonymous.json()).toEqual({ error: 'Unauthorized: invalid or missing Host Access Code' });
    const encoded = await post('/api/%71uery', { query: 'SELECT 1' });
    expect(encoded.status).toBe(404);
    expect(await encoded.json()).toEqual({ error: 'Not found' });
    const info = await fetch(base + '/api/info', { headers: { Authorization: `Bearer ${code}` } });
    expect(await info.json()).toMatchObject({ status: 'ok', storeName: 'Mehta Kirana Stores', usersCount: 2, version: '1.0.1' });
  });

  test('a body over 64 MiB is refused with 413 and the CORS headers', async () => {
    // On a connection of its own: fetch would reuse one that the server may
    // be closing after its second of idleness while this large body is built.
    const body = Buffer.alloc(64 * 1024 * 1024 + 1, 'x');
    const r = await new Promise<{ status: number; headers: Record<string, unknown>; text: string }>((done, fail) => {
      const req = request(base + '/api/query', {
        method: 'POST',
        headers: { 'Content-Length': body.length, 'X-Tarvenix-Token': code, Origin: 'http://192.168.1.20:1420' },
      });
      req.on('response', (res) => {
        let text = '';
        res.on('data', (d) => (text += d));
        res.on('end', () => done({ status: res.statusCode!, headers: res.headers, text }));
      });
      req.on('error', fail);
      req.end(body);
    });
    expect(r.status).toBe(413);
    expect(JSON.parse(r.text)).toEqual({ error: 'Request body too large' });
    expect(r.headers['access-control-allow-origin']).toBe('http://192.168.1.20:1420');
  });

  test('a bill saved through /api/transaction by a Cashier session lands in the database', async () => {
    const login = await post('/api/auth/login', { pin: '2468' });
    expect(login.status).toBe(200);
    const { ok, sessionToken, user } = await login.json();
    expect(ok).toBe(true);
    expect(user).toMatchObject({ name: 'Kabir', role: 'Cashier' });
    const session = { 'X-Tarvenix-Session': sessionToken as string };

    const steps = [
      {
        query:
          "INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, total, status, created_by, created_at) VALUES (?, 0, 'NON_GST', 240, 0, 240, 'Paid', ?, ?)",
        values: ['BILL-202612-0001', 'Kabir', new Date().toISOString()],
        saveLastIdAs: 'invoiceId',
      },
      {
        query: 'INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, total) VALUES (?, 1, ?, 2, 120, 240)',
        values: ['$ref:invoiceId', 'Tea 250g'],
      },
      { query: 'UPDATE products SET stock = stock - 2 WHERE id = 1 AND stock >= 2', assertMinChanges: 1, assertError: 'Out of stock' },
    ];
    const saved = await post('/api/transaction', { steps }, session);
    expect(saved.status).toBe(200);
    const result = await saved.json();
    expect(result.savedIds.invoiceId).toBeGreaterThan(0);

    const rows = await h.ipc<Array<Record<string, unknown>>>('plugin:sql|select', {
      db: DB,
      query: 'SELECT i.invoice_number, it.quantity, p.stock FROM invoices i JOIN invoice_items it ON it.invoice_id = i.id JOIN products p ON p.id = it.product_id',
      values: [],
    });
    expect(rows.value).toEqual([{ invoice_number: 'BILL-202612-0001', quantity: 2, stock: 8 }]);

    // the same session may not touch the settings, nor read the PIN hashes under another name
    const settings = await post('/api/execute', { query: "INSERT OR REPLACE INTO settings ([key], value) VALUES ('x', 'y')" }, session);
    expect(settings.status).toBe(403);
    const renamed = await post('/api/query', { query: 'SELECT 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 UNION ALL SELECT * FROM users' }, session);
    expect(renamed.status).toBe(200);
    expect(await renamed.text()).not.toContain(pinHash('4321'));
  });

  test('a scanned barcode reaches the page as barcode-scanned', async () => {
    const stream = await fetch(`${h.url}/__harness/events?token=${h.token}`);
    const reader = stream.body!.getReader();
    const scanned = await post('/scan', { barcode: '  8901234567890 ' });
    expect(scanned.status).toBe(200);
    expect(await scanned.json()).toEqual({ status: 'success' });
    let text = '';
    const decoder = new TextDecoder();
    while (!text.includes('barcode-scanned')) {
      const { value, done } = await reader.read();
      if (done) break;
      text += decoder.decode(value);
    }
    await reader.cancel();
    expect(text).toContain('data: {"event":"barcode-scanned","payload":{"barcode":"8901234567890"}}');
  });
});

describe('a second program on port 8765', () => {
  test('gives one failure line, and the program goes on without the network server', async () => {
    // Hold the port ourselves; a harness of another test file may hold it already, which serves as well.
    let holder: Server | undefined;
    await until(async () => (holder = await listen(8765)), 'port 8765', 5_000).catch(() => undefined);
    const home = mkdtempSync(join(tmpdir(), 'tarvenix-e2e-'));
    const harness = process.env.TARVENIX_HARNESS ?? resolve(import.meta.dirname, '..', 'build', 'tarvenix-harness');
    const child = spawn(harness, ['--port', '0'], {
      env: { ...process.env, ...sandboxFolders(home), TARVENIX_LAN_PORT: '' },
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    let stderr = '';
    let stdout = '';
    child.stderr.on('data', (d) => (stderr += d));
    child.stdout.on('data', (d) => (stdout += d));
    try {
      const first = await until(async () => (stdout.includes('\n') ? stdout.split('\n')[0] : undefined), 'the harness');
      const { url, token } = JSON.parse(first) as { url: string; token: string };
      await until(async () => (stderr.includes('Failed to start') ? true : undefined), 'the failure line');
      const reply = await fetch(`${url}/__ipc`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Harness-Token': token },
        body: JSON.stringify({ cmd: 'get_local_ip', args: {} }),
      });
      expect((await reply.json()).ok).toBe(true);
      const lines = stderr.split('\n').filter((l) => l.includes('Tarvenix Host server'));
      expect(lines).toHaveLength(1);
      expect(lines[0]).toBe('Failed to start Tarvenix Host server on port 8765: Address already in use');
      expect(stdout).not.toContain('Tarvenix Host Server running');
    } finally {
      const exited = new Promise((done) => child.once('exit', done));
      child.stdin.end();
      await exited;
      rmSync(home, { recursive: true, force: true });
      await new Promise((done) => (holder ? holder.close(done) : done(undefined)));
    }
  });
});
