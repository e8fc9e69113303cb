import { afterEach, describe, expect, it } from 'vitest';
import { openMemoryDb, type MemoryDb } from '../../shell/testing/memoryDb';
import { keepUnchanged, normalizeProduct } from './productLookup';
import { clearNegativeStock, readProductRows } from './terminalData';

let memory: MemoryDb;

afterEach(() => memory?.close());

const NOW = new Date('2026-09-05T04:30:00Z');

describe('stock below zero at the counter', () => {
  it('is set to none with a journal row, so each stock still equals the sum of its journal', async () => {
    memory = await openMemoryDb();
    memory.run(`
      INSERT INTO products (id, name, selling_price, stock, purchase_price) VALUES (1, 'Dal', 90, -2.5, 70), (2, 'Rice', 60, 4, 50);
      INSERT INTO stock_movements (product_id, movement_type, quantity, previous_stock, new_stock, created_at)
        VALUES (1, 'OPENING', 1, 0, 1, 'a'), (1, 'SALE', -3.5, 1, -2.5, 'b'), (2, 'OPENING', 4, 0, 4, 'a');
    `);
    await clearNegativeStock(memory, 'Asha', NOW);
    expect(memory.rows('SELECT id, stock FROM products ORDER BY id')).toEqual([
      { id: 1, stock: 0 },
      { id: 2, stock: 4 },
    ]);
    expect(memory.rows("SELECT product_id, quantity, previous_stock, new_stock, unit_cost, created_by FROM stock_movements WHERE reference_id = 'NEGATIVE_STOCK'")).toEqual([
      { product_id: 1, quantity: 2.5, previous_stock: -2.5, new_stock: 0, unit_cost: 70, created_by: 'Asha' },
    ]);
    expect(
      memory.rows('SELECT p.id, p.stock - SUM(m.quantity) AS drift FROM products p JOIN stock_movements m ON m.product_id = p.id GROUP BY p.id'),
    ).toEqual([
      { id: 1, drift: 0 },
      { id: 2, drift: 0 },
    ]);
  });

  it('writes nothing when no stock is below zero', async () => {
    memory = await openMemoryDb();
    memory.run("INSERT INTO products (id, name, selling_price, stock, purchase_price) VALUES (1, 'Dal', 90, 3, 70)");
    await clearNegativeStock(memory, 'Asha', NOW);
    expect(memory.rows('SELECT COUNT(*) AS n FROM stock_movements')).toEqual([{ n: 0 }]);
  });
});

describe('the catalogue read', () => {
  it('holds every column the counter makes its products of', async () => {
    memory = await openMemoryDb();
    memory.run(`INSERT INTO products (id, name, sku, barcode, hsn, category, unit, purity, purchase_price, selling_price, mrp, stock,
                  low_stock_alert, gst_rate, is_service, reorder_level, brand, gross_weight)
                VALUES (4, 'Ring', 'R-1', '890123', '7113', 'Gold', 'GM', '22K', 5000, 6000, 6500, 2.5, 1, 3, 0, 2, 'Tanvi', 4.2),
                       (5, 'Polish', NULL, NULL, NULL, NULL, NULL, NULL, 0, 50, NULL, 0, NULL, 18, 1, NULL, NULL, 0)`);
    expect(keepUnchanged([], await readProductRows(memory))).toEqual(memory.rows('SELECT * FROM products ORDER BY name').map(normalizeProduct));
  });
});
