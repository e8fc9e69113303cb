import { afterEach, describe, expect, it, vi } from 'vitest';
import { dbService } from '../dbService';
import { openMemoryDb, useMemoryDb, type MemoryDb } from './memoryDb';

let memory: MemoryDb;

afterEach(() => {
  vi.restoreAllMocks();
  memory?.close();
});

describe('the in-memory database follows the host engine', () => {
  it('has the schema and the migrated columns', async () => {
    memory = await openMemoryDb();
    const columns = memory.rows<{ name: string }>("SELECT name FROM pragma_table_info('invoices')").map((c) => c.name);
    expect(columns).toEqual(expect.arrayContaining(['invoice_number', 'paid_amount', 'place_of_supply', 'created_by']));
  });

  it('a transaction commits whole, with ids saved for later steps', async () => {
    memory = useMemoryDb(await openMemoryDb());
    const result = await dbService.executeTransaction([
      { query: 'INSERT INTO customers (name, balance) VALUES (?, ?)', values: ['Ravi', 0], saveLastIdAs: 'c' },
      { query: 'INSERT INTO udhar_ledger (customer_id, type, amount, date) VALUES (?, ?, ?, ?)', values: ['$ref:c', 'CREDIT', 5, 'd'] },
    ]);
    expect(result.savedIds.c).toBe(1);
    expect(memory.rows('SELECT customer_id, amount FROM udhar_ledger')).toEqual([{ customer_id: 1, amount: 5 }]);
  });

  it.each([
    ['a guard that changed no row', { query: 'UPDATE customers SET balance = 1 WHERE id = 99', assertMinChanges: 1, assertError: 'gone' }, 'gone'],
    ['a guard without its own text', { query: 'UPDATE customers SET balance = 1 WHERE id = 99', assertMinChanges: 1 }, 'Required database record was modified or unavailable'],
    ['a precondition that reads no positive integer', { query: 'SELECT 1', assertQuery: 'SELECT 0' }, 'Transaction precondition failed'],
    ['a failing statement', { query: 'INSERT INTO nowhere VALUES (1)' }, 'Transaction step failed: no such table: nowhere'],
    ['an unknown reference', { query: 'SELECT ?', values: ['$ref:x'] }, "Transaction reference '$ref:x' was not produced by a prior step"],
  ])('%s rolls everything back and rejects with the text', async (_case, step, text) => {
    memory = useMemoryDb(await openMemoryDb());
    const steps = [{ query: "INSERT INTO customers (name) VALUES ('Anu')" }, step];
    await expect(dbService.executeTransaction(steps)).rejects.toBe(text);
    expect(memory.rows('SELECT COUNT(*) AS n FROM customers')).toEqual([{ n: 0 }]);
  });

  it('another counter can write between two steps', async () => {
    memory = useMemoryDb(await openMemoryDb());
    memory.run("INSERT INTO products (name, purchase_price, selling_price, stock) VALUES ('Salt', 15, 20, 10)");
    memory.beforeStep((_step, index) => {
      if (index === 1) memory.run('UPDATE products SET stock = stock - 3');
    });
    await dbService.executeTransaction([{ query: 'SELECT 1' }, { query: 'UPDATE products SET stock = stock + 5' }]);
    expect(memory.rows('SELECT stock FROM products')).toEqual([{ stock: 12 }]);
  });

  it("another counter's write before the transaction stays when the transaction is refused", async () => {
    memory = useMemoryDb(await openMemoryDb());
    memory.run("INSERT INTO products (name, purchase_price, selling_price, stock) VALUES ('Salt', 15, 20, 10)");
    memory.beforeTransaction(() => memory.run('UPDATE products SET stock = 2'));
    const guarded = { query: 'UPDATE products SET stock = stock - 3 WHERE stock >= 3', assertMinChanges: 1, assertError: 'short' };
    await expect(dbService.executeTransaction([guarded])).rejects.toBe('short');
    expect(memory.rows('SELECT stock FROM products')).toEqual([{ stock: 2 }]);
  });
});
