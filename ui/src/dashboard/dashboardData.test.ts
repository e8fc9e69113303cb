import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { SCHEMA_SQL } from '../shell/schema';
import { DASHBOARD_STATEMENTS, INVOICES_SQL, loadDashboardRows, STORE_NAME_SQL } from './dashboardData';

const dir = mkdtempSync(join(tmpdir(), 'dashboard-'));
const file = join(dir, 'shop.db');
afterAll(() => rmSync(dir, { recursive: true, force: true }));

describe('the dashboard reads', () => {
  execFileSync('sqlite3', [file], { input: `${SCHEMA_SQL} INSERT INTO invoices (invoice_number, type, subtotal, tax_total, total) VALUES ('A', 'GST', 1, 0, 1), ('B', 'GST', 2, 0, 2);` });

  it.each(DASHBOARD_STATEMENTS.filter((sql) => sql !== STORE_NAME_SQL))('%s runs on the schema', (sql) => {
    expect(() => execFileSync('sqlite3', [file, sql])).not.toThrow();
  });

  it('reads the newest document first', () => {
    expect(execFileSync('sqlite3', [file, INVOICES_SQL], { encoding: 'utf8' }).split('\n')[0]).toMatch(/^2\|B\|/);
  });

  it('leaves a list that cannot be read empty, but a failed store-name read rejects', async () => {
    const loaded = await loadDashboardRows(async (sql) => {
      if (sql === STORE_NAME_SQL) return [{ key: 'businessName', value: 'Mehta Stores' }];
      if (sql === INVOICES_SQL) throw new Error('locked');
      return [{ id: 1 }];
    });
    expect(loaded.storeName).toBe('Mehta Stores');
    expect(loaded.rows.invoices).toEqual([]);
    expect(loaded.rows.customers).toEqual([{ id: 1 }]);
    await expect(loadDashboardRows(() => Promise.reject(new Error('gone')))).rejects.toThrow('gone');
  });
});
