import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { SCHEMA_SQL } from '../shell/schema';
import { openMemoryDb } from '../shell/testing/memoryDb';
import { DASHBOARD_STATEMENTS, INVOICES_SQL, loadDashboardRows, STORE_NAME_SQL } from './dashboardData';
import { computeDashboard } from './dashboardStats';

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

describe('the outstanding card from the stored bills', () => {
  it('counts what unpaid bills still owe: a bill of 1,000 with 900 paid owes 100', async () => {
    const memory = await openMemoryDb();
    try {
      memory.run(`INSERT INTO invoices (invoice_number, type, subtotal, tax_total, total, paid_amount, status, created_at) VALUES
        ('A', 'GST', 1000, 0, 1000, 900, 'Unpaid', '2025-03-10T06:00:00.000Z'),
        ('B', 'NON_GST', 500, 0, 500, 0, 'Unpaid', '2025-03-11T06:00:00.000Z'),
        ('C', 'GST', 300, 0, 300, 300, 'Paid', '2025-03-12T06:00:00.000Z');`);
      const { rows } = await loadDashboardRows((sql, values) => memory.select(sql, values));
      const figures = computeDashboard(rows, new Date(2025, 2, 15, 12));
      expect(figures.stats.outstanding).toBe(600);
      expect(figures.insights).toContain('You have ₹600 in outstanding payments. Follow up with customers to improve cash flow.');
    } finally {
      memory.close();
    }
  });
});
