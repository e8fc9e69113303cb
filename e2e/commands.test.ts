// The program's commands and the SQL plug-in, called from the page through
// its bridge and directly over the harness: both roads give the same replies.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { openSession, type IpcReply, type Session } from './harness';

let s: Session;
beforeEach(async () => {
  s = await openSession();
  await s.page.goto(s.harness.url + '/');
});
afterEach(async () => {
  await s.close();
});

type Call = [cmd: string, args: Record<string, unknown>];

// Runs the calls one after another from the page, each settled as an IPC
// reply; through `invokeText` each result is the JSON text the host wrote.
function fromPage(calls: Call[], method: 'invoke' | 'invokeText' = 'invoke'): Promise<IpcReply[]> {
  return s.page.evaluate(
    async ([list, name]) => {
      const bridge = (window as unknown as { __TARVENIX__: Record<string, (c: string, a?: unknown) => Promise<unknown>> })
        .__TARVENIX__;
      const out: IpcReply[] = [];
      for (const [cmd, args] of list) {
        try {
          out.push({ ok: true, value: await bridge[name](cmd, args) });
        } catch (error) {
          out.push({ ok: false, error: error as string });
        }
      }
      return out;
    },
    [calls, method] as const,
  );
}

async function overIpc(calls: Call[]): Promise<IpcReply[]> {
  const out: IpcReply[] = [];
  for (const [cmd, args] of calls) {
    const reply = await s.harness.ipc(cmd, args);
    out.push(reply.ok ? { ok: true, value: reply.value } : { ok: false, error: reply.error });
  }
  return out;
}

const db = 'sqlite:tarvenix.db';

describe('the SQL plug-in on the real database file', () => {
  // The page runs its own start sequence on the same connection meanwhile, so
  // a last row id is checked only where this test's own INSERT set it.
  test('load, pragmas, writes and reads answer alike from the page and over the harness', async () => {
    const scratch = 'sqlite:scratch.db';
    const calls = (table: string): Call[] => [
      ['plugin:sql|select', { db: scratch, query: 'SELECT 1', values: [] }],
      ['plugin:sql|load', { db }],
      ['plugin:sql|execute', { db, query: 'PRAGMA journal_mode = WAL;', values: [] }],
      ['plugin:sql|execute', { db, query: `CREATE TABLE ${table} (id INTEGER PRIMARY KEY, name TEXT, price REAL, raw BLOB)`, values: [] }],
      ['plugin:sql|execute', { db, query: `INSERT INTO ${table} (name, price, raw) VALUES (?, ?, x'48ff'), (?, ?, NULL)`, values: ['Pen', 12.5, 'Ink', null] }],
      ['plugin:sql|execute', { db, query: `CREATE INDEX ${table}_name ON ${table} (name)`, values: [] }],
      ['plugin:sql|select', { db, query: `SELECT price, name, id, raw FROM ${table} ORDER BY id`, values: [] }],
      ['plugin:sql|execute', { db, query: `INSERT INTO ${table} (id) VALUES (1)`, values: [] }],
      ['plugin:sql|load', { db: 'sqlite:../outside.db' }],
      ['plugin:sql|load', { db: scratch }],
      ['plugin:sql|close', { db: scratch }],
    ];
    const expected = (table: string): IpcReply[] => [
      { ok: false, error: 'database scratch.db not loaded' },
      { ok: true, value: db },
      { ok: true, value: { rowsAffected: 0, lastInsertId: expect.any(Number) } },
      { ok: true, value: { rowsAffected: 0, lastInsertId: expect.any(Number) } },
      { ok: true, value: { rowsAffected: 2, lastInsertId: 2 } },
      { ok: true, value: { rowsAffected: 0, lastInsertId: expect.any(Number) } },
      {
        ok: true,
        value: [
          { price: 12.5, name: 'Pen', id: 1, raw: [72, 255] },
          { price: null, name: 'Ink', id: 2, raw: null },
        ],
      },
      { ok: false, error: `UNIQUE constraint failed: ${table}.id` },
      {
        ok: false,
        error: 'invalid database "sqlite:../outside.db": expected "sqlite:" and a plain .db, .sqlite or .sqlite3 file name in the app data folder',
      },
      { ok: true, value: scratch },
      { ok: true, value: true },
    ];
    expect(await fromPage(calls('e2e_page_items'))).toEqual(expected('e2e_page_items'));
    expect(await overIpc(calls('e2e_ipc_items'))).toEqual(expected('e2e_ipc_items'));

    // Column order survives the bridge: the keys come as the statement lists them.
    const [order] = await fromPage([['plugin:sql|select', { db, query: 'SELECT 3 AS c, 1 AS a, 2 AS b', values: [] }]]);
    expect(Object.keys((order.value as object[])[0])).toEqual(['c', 'a', 'b']);
  });

  test("a result's text from the page reads as the result itself, and a refusal is the same text", async () => {
    const calls: Call[] = [
      ['plugin:sql|load', { db }],
      // large enough for the host's chunk marks
      ['plugin:sql|select', { db, arrays: true, query: "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) SELECT i, 'Item \"' || i || '\\' AS name, i / 4.0 AS price FROM n", values: [] }],
      ['plugin:sql|select', { db: 'sqlite:scratch.db', query: 'SELECT 1', values: [] }],
    ];
    const texts = await fromPage(calls, 'invokeText');
    const read = texts.map((r) => (r.ok ? { ok: true, value: JSON.parse(r.value as string) as unknown } : r));
    expect(read).toEqual(await fromPage(calls));
    expect((read[1].value as unknown[]).length).toBe(20001);
    expect(texts[1].value).toContain('\n,');
  });
});

describe('program commands', () => {
  test('a transaction, a saved file and argument errors answer alike both ways', async () => {
    const target = (name: string) => join(s.harness.home, name);
    const calls = (name: string): Call[] => [
      [
        'execute_db_transaction',
        {
          steps: [
            { query: 'CREATE TABLE IF NOT EXISTS e2e_notes (id INTEGER PRIMARY KEY, body TEXT, note_id INTEGER)' },
            { query: 'INSERT INTO e2e_notes (body) VALUES (?)', values: [name], saveLastIdAs: 'note' },
            { query: 'UPDATE e2e_notes SET note_id = ? WHERE id = ?', values: ['$ref:note', '$ref:note'] },
          ],
        },
      ],
      ['save_file_to_path', { path: target(name), contents: [72, 105] }],
      ['save_file_to_path', { path: target('missing/' + name), contents: [72] }],
      ['save_file_to_path', { path: target(name), contents: [256] }],
      ['execute_db_transaction', { steps: [{ values: [] }] }],
      ['Execute_Db_Transaction', { steps: [] }],
    ];
    const expected = (id: number): IpcReply[] => [
      {
        ok: true,
        value: {
          results: [
            { lastInsertId: 0, rowsAffected: 0 },
            { lastInsertId: id, rowsAffected: 1 },
            { lastInsertId: id, rowsAffected: 1 },
          ],
          savedIds: { note: id },
        },
      },
      { ok: true, value: null },
      { ok: false, error: 'No such file or directory (os error 2)' },
      {
        ok: false,
        error: 'invalid args `contents` for command `save_file_to_path`: invalid value: integer `256`, expected u8',
      },
      {
        ok: false,
        error: 'invalid args `steps` for command `execute_db_transaction`: missing field `query`',
      },
      { ok: false, error: 'Command Execute_Db_Transaction not found' },
    ];
    expect(await fromPage(calls('page.txt'))).toEqual(expected(1));
    expect(await overIpc(calls('ipc.txt'))).toEqual(expected(2));
    for (const name of ['page.txt', 'ipc.txt']) expect(readFileSync(target(name), 'latin1')).toBe('Hi');

    // The transaction's rows are on the file the SQL plug-in reads.
    const [rows] = await overIpc([
      ['plugin:sql|load', { db }],
      ['plugin:sql|select', { db, query: 'SELECT id, body, note_id FROM e2e_notes ORDER BY id', values: [] }],
    ]).then((r) => r.slice(1));
    expect(rows).toEqual({
      ok: true,
      value: [
        { id: 1, body: 'page.txt', note_id: 1 },
        { id: 2, body: 'ipc.txt', note_id: 2 },
      ],
    });
  });
});
