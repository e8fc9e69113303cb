// The start of the page against a real SQLite file from before the added
// columns: the shell's schema and migrations, then the features' repairs the
// app adds, through a bridge that runs each statement with the sqlite3
// command-line tool.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DatabaseService } from '../shell/dbService';
import { SCHEMA_SQL, SCHEMA_TABLES } from '../shell/schema';
import { addStartRepairs } from './startRepairs';

let file = '';

/** The statement with each "?" replaced by the value written as an SQL literal. */
function inline(query: string, values: unknown[]): string {
  let i = 0;
  return query.replace(/\?/g, () => {
    const v = values[i++];
    if (v === null || v === undefined) return 'NULL';
    if (typeof v === 'number') return String(v);
    return `'${String(v).replace(/'/g, "''")}'`;
  });
}

function sqlite(query: string, values: unknown[] = []): Record<string, unknown>[] {
  return sqliteText(inline(query, values));
}

function sqliteText(text: string): Record<string, unknown>[] {
  try {
    const out = execFileSync('sqlite3', ['-bail', '-json', file, text], { encoding: 'utf8', stdio: 'pipe' });
    return out.trim() ? JSON.parse(out) : [];
  } catch (error) {
    throw String((error as { stderr?: string }).stderr ?? error).trim();
  }
}

vi.mock('../shell/host', () => ({
  invoke: vi.fn(async (cmd: string, args?: { steps: { query: string; values?: unknown[] }[] }) => {
    if (cmd === 'check_db_integrity') return { ok: true, message: 'Database integrity check passed', db_exists: true };
    if (cmd === 'execute_db_transaction') {
      const steps = args?.steps ?? [];
      sqliteText(['BEGIN IMMEDIATE', ...steps.map((step) => inline(step.query, step.values ?? [])), 'COMMIT'].join(';\n'));
      return { results: [], savedIds: {} };
    }
    throw `Command ${cmd} not found`;
  }),
  sqlLoad: vi.fn(async (db: string) => db),
  sqlExecute: vi.fn(async (_db: string, query: string, values: unknown[] = []) => {
    sqlite(query, values);
    return { rowsAffected: 0, lastInsertId: 0 };
  }),
  sqlSelect: vi.fn(async (_db: string, query: string, values: unknown[] = []) => sqlite(query, values)),
}));

const columns = (table: string) => sqlite(`SELECT name, type, dflt_value FROM pragma_table_info('${table}')`);
const names = (table: string) => columns(table).map((c) => c.name as string);
const dump = (table: string, cols: string[]) => sqlite(`SELECT ${cols.join(', ')} FROM ${table} ORDER BY rowid`);

beforeEach(() => {
  file = join(mkdtempSync(join(tmpdir(), 'tarvenix-migrate-')), 'tarvenix.db');
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'info').mockImplementation(() => {});
});
afterEach(() => {
  rmSync(join(file, '..'), { recursive: true, force: true });
  vi.restoreAllMocks();
});

describe('a database from before the added columns', () => {
  it('ends with every column of a new file, the added ones last, and keeps every row', async () => {
    const fresh = file;
    execFileSync('sqlite3', [file], { input: SCHEMA_SQL });
    const freshColumns = Object.fromEntries(SCHEMA_TABLES.map((t) => [t, columns(t)]));

    file = join(fresh, '..', 'old.db');
    execFileSync('sqlite3', [file], { input: readFileSync(new URL('../shell/fixtures/pre-migration.sql', import.meta.url), 'utf8') });
    const oldNames = Object.fromEntries(SCHEMA_TABLES.map((t) => [t, names(t)]));
    const oldRows = Object.fromEntries(SCHEMA_TABLES.map((t) => [t, dump(t, oldNames[t])]));

    const db = new DatabaseService();
    addStartRepairs(db);
    await db.init();

    for (const table of SCHEMA_TABLES) {
      const migrated = columns(table);
      expect(migrated.slice(0, oldNames[table].length).map((c) => c.name), table).toEqual(oldNames[table]);
      const byName = (list: Record<string, unknown>[]) => [...list].sort((a, b) => String(a.name).localeCompare(String(b.name)));
      expect(byName(migrated), table).toEqual(byName(freshColumns[table]));
    }
    expect(names('invoices').slice(-4)).toEqual(['is_interstate', 'payment_method', 'round_off', 'paid_amount']);

    const repaired = new Set(['invoices', 'activity_logs']);
    for (const table of SCHEMA_TABLES.filter((t) => !repaired.has(t))) {
      const rows = dump(table, oldNames[table]);
      expect(rows, table).toEqual(table === 'settings' ? [...oldRows[table], ...rows.slice(oldRows[table].length)] : oldRows[table]);
    }
    expect(dump('settings', ['[key]', 'value'])).toEqual([
      { key: 'businessName', value: 'Ravi Stores' },
      { key: 'state', value: 'Maharashtra' },
      { key: 'businessType', value: 'kirana' }, // the seed does not overwrite the shop's choice
      { key: 'enforceStockOnPOS', value: 'true' },
      { key: 'historicalBackfillV101Done', value: '1' },
    ]);
    expect(dump('invoices', ['invoice_number', 'paid_amount', 'customer_name', 'customer_gstin', 'place_of_supply', 'is_interstate'])).toEqual([
      { invoice_number: 'INV-202610-0001', paid_amount: 524, customer_name: null, customer_gstin: null, place_of_supply: '27', is_interstate: 0 },
      { invoice_number: 'INV-202610-0002', paid_amount: 0, customer_name: 'Sharma Traders', customer_gstin: '29ABCDE1234F1Z5', place_of_supply: '29', is_interstate: 1 },
    ]);
    expect(dump('activity_logs', ['details'])).toEqual([{ details: 'Created INV-202610-0001 for Walk-in' }]);
    expect(dump('users', ['is_active'])).toEqual([{ is_active: 1 }]);
    expect(dump('products', ['item_type', 'reorder_level', 'is_service'])).toEqual([{ item_type: 'standard', reorder_level: 10, is_service: 0 }]);
    expect(dump('invoice_items', ['discount_type', 'unit'])).toEqual([
      { discount_type: '₹', unit: 'PCS' },
      { discount_type: '₹', unit: 'PCS' },
    ]);
    expect(dump('purchases', ['paid_amount'])).toEqual([{ paid_amount: 8820 }]);
  }, 120_000); // one sqlite3 process per statement: slow on a busy two-core machine
});
