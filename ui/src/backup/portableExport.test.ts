import { describe, expect, it } from 'vitest';
import { buildPortableExport, exportFileName, exportText, type ExportTable, type Row } from './portableExport';

const NOW = new Date('2026-05-03T19:00:00.123Z'); // 4 May, 00:30 in India

describe('portable export', () => {
  it('holds every table in the file order, an unreadable later table as an empty array', async () => {
    const asked: string[] = [];
    const file = await buildPortableExport(async (table: ExportTable): Promise<Row[]> => {
      asked.push(table);
      if (table === 'purchases') throw new Error('no such table: purchases');
      if (table === 'users') return [{ id: 1, name: 'Asha "A"', pin_hash: 'abc', note: 'line\nbreak ₹' }];
      return [];
    }, NOW);
    expect(Object.keys(file)).toEqual(['timestamp', 'version', 'app', 'data']);
    expect(file.timestamp).toBe('2026-05-03T19:00:00.123Z');
    expect(Object.keys(file.data)).toEqual([
      'users', 'settings', 'customers', 'vendors', 'products', 'invoices', 'invoice_items', 'expenses',
      'activity_logs', 'udhar_ledger', 'stock_movements', 'stock_adjustments', 'purchases', 'purchase_items',
    ]);
    expect(file.data.purchases).toEqual([]);
    // The reads run in their own order: the eight that must succeed first.
    expect(asked.slice(0, 8)).toEqual(['users', 'settings', 'customers', 'vendors', 'products', 'invoices', 'invoice_items', 'expenses']);
    expect(asked.at(-1)).toBe('activity_logs');
    const text = exportText(file);
    expect(text.split('\n')[1]).toBe('  "timestamp": "2026-05-03T19:00:00.123Z",');
    expect(JSON.parse(text).data.users[0]).toEqual({ id: 1, name: 'Asha "A"', pin_hash: 'abc', note: 'line\nbreak ₹' });
  });

  it('ends without a file when one of the first eight reads fails', async () => {
    const read = async (table: ExportTable): Promise<Row[]> => {
      if (table === 'invoices') throw new Error('disk I/O error');
      return [];
    };
    await expect(buildPortableExport(read, NOW)).rejects.toThrow('disk I/O error');
  });

  it.each([
    ['Shree Ganesh Stores', 'Shree_Ganesh_Stores_Backup_2026-05-03.json'],
    ['  ₹ Mehta & Sons!! ', 'Mehta_Sons_Backup_2026-05-03.json'],
    ['@@##', 'Store_Backup_2026-05-03.json'],
    ['', 'Store_Backup_2026-05-03.json'],
  ])('names the file of %j by the UTC date', (name, expected) => {
    expect(exportFileName(name, NOW)).toBe(expected);
  });
});
