// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DatabaseService, normalizeMainCounterAddress } from './dbService';
import { sqlSelectText } from './host';
import type { RowCursor } from './rowCursor';
import { MIGRATIONS } from './migrations';
import { SCHEMA_SQL } from './schema';
import { DB, fakeHost, mExecute, mInvoke, mLoad, mSelect, resetHostTest } from './testing/fakeHost';

vi.mock('./host', () => ({ invoke: vi.fn(), sqlLoad: vi.fn(), sqlExecute: vi.fn(), sqlSelect: vi.fn(), sqlSelectText: vi.fn() }));

const executed = () => mExecute.mock.calls.map((c) => c[1]);
const integrityChecks = () => mInvoke.mock.calls.filter((c) => c[0] === 'check_db_integrity').length;

beforeEach(resetHostTest);
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('integrity check before opening', () => {
  it.each([
    ['Database corruption detected: *** in database main ***', 'Database corruption detected: *** in database main ***'],
    ['', 'Database file failed integrity check'],
  ])('a refused file (%j) stops the start at once, without retrying', async (message, reason) => {
    fakeHost({ integrity: { ok: false, message, db_exists: true } });
    const db = new DatabaseService();
    await db.init();
    expect(db.integrityError).toBe(reason);
    expect(db.dbLoadError).toBeNull();
    expect(db.isReady).toBe(false);
    expect(integrityChecks()).toBe(1);
    expect(mLoad).not.toHaveBeenCalled();
  });

  it.each([
    ['no file yet', { ok: true, message: 'Database not yet initialized', db_exists: false }],
    ['a data folder that cannot be resolved', { ok: false, message: 'no folder', db_exists: false }],
    ['a check that cannot run', () => Promise.reject('Command check_db_integrity not found')],
  ])('%s: the database is opened', async (_, integrity) => {
    fakeHost({ integrity });
    const db = new DatabaseService();
    await db.init();
    expect(db.integrityError).toBeNull();
    expect(db.isReady).toBe(true);
  });
});

describe('opening with retries', () => {
  it('four failing opens wait 400, 800 and 1,200 ms before the error is kept', async () => {
    vi.useFakeTimers();
    fakeHost({ load: () => Promise.reject('unable to open database file') });
    const db = new DatabaseService();
    let settled = false;
    void db.init().then(() => (settled = true));

    await vi.advanceTimersByTimeAsync(0);
    expect(mLoad).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(399);
    expect(mLoad).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(mLoad).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(800);
    expect(mLoad).toHaveBeenCalledTimes(3);
    await vi.advanceTimersByTimeAsync(1_199);
    expect(mLoad).toHaveBeenCalledTimes(3);
    expect(db.dbLoadError).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(mLoad).toHaveBeenCalledTimes(4);
    await vi.advanceTimersByTimeAsync(0);

    expect(settled).toBe(true);
    expect(db.dbLoadError).toBe('unable to open database file');
    expect(integrityChecks()).toBe(4); // every attempt checks the file again
    expect(db.isReady).toBe(false);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(mLoad).toHaveBeenCalledTimes(4);
  });

  it.each([
    [new Error('disk I/O error'), 'disk I/O error'],
    ['', 'Failed to open local SQLite database.'],
    [new Error(''), 'Error'],
  ])('the kept error of %j is %j', async (error, text) => {
    vi.useFakeTimers();
    fakeHost({ load: () => Promise.reject(error) });
    const db = new DatabaseService();
    const done = db.init();
    await vi.advanceTimersByTimeAsync(2_400);
    await done;
    expect(db.dbLoadError).toBe(text);
  });

  it('an open that succeeds on the third attempt clears nothing it should keep', async () => {
    vi.useFakeTimers();
    let attempts = 0;
    fakeHost({ load: () => (++attempts < 3 ? Promise.reject('database is locked') : Promise.resolve(DB)) });
    const db = new DatabaseService();
    const done = db.init();
    await vi.advanceTimersByTimeAsync(1_200);
    await done;
    expect(db.isReady).toBe(true);
    expect(db.dbLoadError).toBeNull();
  });
});

describe('initialisation', () => {
  it('runs the pragmas, every schema statement and every migration, in order', async () => {
    fakeHost();
    await new DatabaseService().init();
    const statements = executed();
    const schemaPieces = SCHEMA_SQL.split(';').map((s) => s.trim()).filter(Boolean);
    const migrationStart = 3 + schemaPieces.length;
    expect(statements.slice(0, 3)).toEqual(['PRAGMA journal_mode = WAL;', 'PRAGMA busy_timeout = 5000;', 'PRAGMA synchronous = NORMAL;']);
    expect(statements.slice(3, migrationStart)).toEqual(schemaPieces);
    expect(statements.slice(migrationStart, migrationStart + MIGRATIONS.length)).toEqual(MIGRATIONS.map((m) => m.sql));
  });

  it('a failing statement is skipped; the rest still run and the database counts as ready', async () => {
    fakeHost({ failing: (sql) => sql.includes('busy_timeout') || sql.includes('TABLE IF NOT EXISTS users') || sql.startsWith('ALTER') });
    const db = new DatabaseService();
    await db.init();
    const statements = executed();
    expect(statements).not.toContain('PRAGMA synchronous = NORMAL;'); // the pragmas stop at the first failure
    expect(statements.some((s) => s.includes('TABLE IF NOT EXISTS purchase_items'))).toBe(true);
    expect(statements).toContain("INSERT OR IGNORE INTO settings ([key], value) VALUES ('enforceStockOnPOS', 'true');");
    expect(db.isReady).toBe(true);
    expect(db.dbLoadError).toBeNull();
  });

  it.each([
    ['fails', true, false],
    ['succeeds', false, true],
  ])('the schema_version row is written only when creating its table %s', async (_, createFails, written) => {
    fakeHost({ failing: (sql) => createFails && sql.startsWith('CREATE TABLE IF NOT EXISTS schema_version') });
    await new DatabaseService().init();
    expect(executed().some((s) => s.startsWith('INSERT OR IGNORE INTO schema_version'))).toBe(written);
  });

  it('is shared by concurrent callers and runs once per page life; reinit runs it again', async () => {
    fakeHost({ integrity: { ok: false, message: 'bad', db_exists: true } });
    const db = new DatabaseService();
    const [a, b] = [db.init(), db.init()];
    expect(a).toBe(b);
    await a;
    await db.init();
    expect(integrityChecks()).toBe(1);

    fakeHost();
    await db.reinit();
    expect(integrityChecks()).toBe(2);
    expect(db.integrityError).toBeNull();
    expect(db.isReady).toBe(true);
  });

  it('never rejects, even when the repair pass cannot read anything', async () => {
    fakeHost({ rows: () => { throw 'no such table: settings'; } });
    const db = new DatabaseService();
    db.addStartRepair(async (d) => void (await d.select('SELECT value FROM settings')));
    await expect(db.init()).resolves.toBeUndefined();
    expect(db.isReady).toBe(true);
  });
});

describe('data calls', () => {
  it.each([
    ['an integrity refusal', { integrity: { ok: false, message: 'bad', db_exists: true } }],
    ['a failed open', { load: () => Promise.reject('unable to open database file') }],
  ])('after %s, reads give no rows and writes change nothing, without an error', async (_, host) => {
    vi.useFakeTimers();
    fakeHost(host);
    const db = new DatabaseService();
    const done = db.init();
    await vi.advanceTimersByTimeAsync(2_400);
    await done;
    mExecute.mockClear();
    await expect(db.select('SELECT * FROM users')).resolves.toEqual([]);
    await expect(db.execute('DELETE FROM users')).resolves.toEqual({ lastInsertId: 0, rowsAffected: 0 });
    expect(mSelect).not.toHaveBeenCalled();
    expect(sqlSelectText).not.toHaveBeenCalled();
    expect(mExecute).not.toHaveBeenCalled();
  });

  it('before the initialisation has ended, reads and writes do not reach the half-migrated file', async () => {
    let openNow: (db: string) => void = () => {};
    fakeHost({ load: () => new Promise((resolve) => (openNow = resolve)) });
    const db = new DatabaseService();
    const done = db.init();
    await expect(db.select('SELECT * FROM products')).resolves.toEqual([]);
    await expect(db.execute("UPDATE products SET stock = 0")).resolves.toEqual({ lastInsertId: 0, rowsAffected: 0 });
    expect(executed()).not.toContain('UPDATE products SET stock = 0');
    openNow(DB);
    await done;
    mSelect.mockResolvedValueOnce([{ id: 1 }] as never);
    await expect(db.select('SELECT id FROM products WHERE id = ?', [1])).resolves.toEqual([{ id: 1 }]);
    expect(mSelect).toHaveBeenLastCalledWith(DB, 'SELECT id FROM products WHERE id = ?', [1], false);
    // a read that says it is large asks the host for its compact rows
    await db.select('SELECT id FROM invoices', [], { large: true });
    expect(mSelect).toHaveBeenLastCalledWith(DB, 'SELECT id FROM invoices', [], true);
  });

  it('a large read row by row: nothing before the open, then the host\'s compact text read in place', async () => {
    const rowsOf = (cursor: RowCursor) => {
      const out: unknown[][] = [];
      while (cursor.next()) out.push(cursor.values());
      return [cursor.keys, ...out];
    };
    let openNow: (db: string) => void = () => {};
    fakeHost({ load: () => new Promise((resolve) => (openNow = resolve)) });
    const mText = vi.mocked(sqlSelectText);
    mText.mockResolvedValue('[["id","name"],[1,"Dal"]\n,[2,"Rice"]]');
    const db = new DatabaseService();
    const done = db.init();
    expect(rowsOf(await db.selectRows('SELECT id, name FROM products'))).toEqual([[]]);
    await vi.waitFor(() => expect(mLoad).toHaveBeenCalled());
    openNow(DB);
    await done;
    expect(rowsOf(await db.selectRows('SELECT id, name FROM products WHERE id > ?', [0]))).toEqual([['id', 'name'], [1, 'Dal'], [2, 'Rice']]);
    expect(mText).toHaveBeenCalledTimes(1);
    expect(mText).toHaveBeenLastCalledWith(DB, 'SELECT id, name FROM products WHERE id > ?', [0]);
  });

  it('a failing read rejects with the plug-in text unchanged', async () => {
    fakeHost();
    const db = new DatabaseService();
    await db.init();
    mSelect.mockRejectedValueOnce('no such table: nowhere');
    await expect(db.select('SELECT * FROM nowhere')).rejects.toBe('no such table: nowhere');
  });

  it.each([[[]], [undefined]])('executeTransaction(%j) throws "Transaction cannot be empty" and sends nothing', async (steps) => {
    fakeHost();
    const db = new DatabaseService();
    await expect(db.executeTransaction(steps)).rejects.toThrow('Transaction cannot be empty');
    expect(mInvoke).not.toHaveBeenCalled();
  });

  it('a transaction reaches the host also while the page has no database open, and its error text comes back as is', async () => {
    fakeHost();
    const db = new DatabaseService();
    const steps = [{ query: 'INSERT INTO invoices (invoice_number) VALUES (?)', values: ['INV-202610-0001'], saveLastIdAs: 'inv' }];
    await db.executeTransaction(steps);
    expect(mInvoke).toHaveBeenCalledWith('execute_db_transaction', { steps });
    mInvoke.mockRejectedValueOnce('UNIQUE constraint failed: invoices.invoice_number');
    await expect(db.executeTransaction(steps)).rejects.toBe('UNIQUE constraint failed: invoices.invoice_number');
  });
});

describe('secondary-counter values', () => {
  it.each([
    [' 192.168.1.20:8765/// ', 'http://192.168.1.20:8765'],
    ['https://pc1.local:8765/', 'https://pc1.local:8765'],
    ['http://10.0.0.2:8765', 'http://10.0.0.2:8765'],
  ])('the address %j is used as %j', (stored, url) => {
    expect(normalizeMainCounterAddress(stored)).toBe(url);
  });

  it('are read from storage at construction, trimmed; empty ones are ignored', () => {
    localStorage.setItem('tarvenix_host_server', ' 192.168.1.20:8765/ ');
    localStorage.setItem('tarvenix_host_token', '  QZ-ABCD-EFGH-JKLM ');
    sessionStorage.setItem('tarvenix_host_session', '   ');
    const db = new DatabaseService();
    expect([db.isRemote, db.remoteHost, db.remoteToken, db.remoteSessionToken]).toEqual([
      true,
      'http://192.168.1.20:8765',
      'QZ-ABCD-EFGH-JKLM',
      null,
    ]);
    expect(new DatabaseService().isRemote).toBe(true);
    localStorage.clear();
    expect(new DatabaseService().isRemote).toBe(false);
  });

  it('unreadable storage starts standalone', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    expect(new DatabaseService().isRemote).toBe(false);
  });

  it('with a main counter set, data calls never fall back to the local file', async () => {
    fakeHost();
    const mainCounter = vi.fn(async () => new Response('{"error":"down"}', { status: 500 }));
    vi.stubGlobal('fetch', mainCounter);
    localStorage.setItem('tarvenix_host_server', '192.168.1.20');
    const db = new DatabaseService();
    await db.init();
    expect(db.isReady).toBe(true); // the local file is still checked and migrated
    mExecute.mockClear();
    mSelect.mockClear();
    mainCounter.mockClear();
    await expect(db.select('SELECT * FROM products')).rejects.toThrow('Host query error (500)');
    await expect(db.selectRows('SELECT * FROM products')).rejects.toThrow('Host query error (500)');
    await expect(db.execute('DELETE FROM products')).rejects.toThrow('Host execute error (500)');
    await expect(db.executeTransaction([{ query: 'DELETE FROM products' }])).rejects.toThrow('down');
    expect(mainCounter.mock.calls.map((c) => (c as unknown[])[0])).toEqual(
      ['/api/query', '/api/query', '/api/execute', '/api/transaction'].map((p) => `http://192.168.1.20${p}`),
    );
    expect(mSelect).not.toHaveBeenCalled();
    expect(sqlSelectText).not.toHaveBeenCalled();
    expect(mExecute).not.toHaveBeenCalled();
    expect(mInvoke).not.toHaveBeenCalledWith('execute_db_transaction', expect.anything());
    vi.unstubAllGlobals();
  });

  it('setRemoteSession remembers a trimmed token for this window and forgets an empty one', () => {
    const db = new DatabaseService();
    db.setRemoteSession(' 7.Owner.1700000000.sig ');
    expect(db.remoteSessionToken).toBe('7.Owner.1700000000.sig');
    expect(sessionStorage.getItem('tarvenix_host_session')).toBe('7.Owner.1700000000.sig');
    db.setRemoteSession(null);
    expect(db.remoteSessionToken).toBeNull();
    expect(sessionStorage.getItem('tarvenix_host_session')).toBeNull();
  });
});
