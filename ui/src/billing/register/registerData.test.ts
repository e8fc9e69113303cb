import { afterEach, describe, expect, it, vi } from 'vitest';
import { openMemoryDb, useMemoryDb, type MemoryDb } from '../../shell/testing/memoryDb';
import { loadRegister, readItems } from './registerData';

let memory: MemoryDb;
afterEach(() => {
  vi.restoreAllMocks();
  memory?.close();
});

async function shop(): Promise<void> {
  memory = useMemoryDb(await openMemoryDb());
  memory.run(`
    INSERT INTO settings (key, value) VALUES ('businessName', 'Mehta Kirana Stores'), ('state', 'Maharashtra'), ('confirmBeforePrint', 'false');
    INSERT INTO customers (id, name, phone, state) VALUES (3, 'Ravi', '9820012345', 'Goa');
    INSERT INTO invoices (id, invoice_number, customer_id, type, subtotal, tax_total, total, paid_amount, status, customer_name)
      VALUES (1, 'INV-2026090001', 0, 'GST', 100, 18, 118, 118, 'Paid', 'Walk-in'), (2, 'INV-2026090002', 3, 'GST', 500, 90, 590, 0, 'Unpaid', NULL);
    INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, total) VALUES (2, 5, 'Kettle', 1, 500, 590), (1, 6, 'Salt', 1, 100, 118);
  `);
}

describe('the register read', () => {
  it('lists the documents newest first, a missing snapshot filled from the linked customer, with the shop profile', async () => {
    await shop();
    const data = await loadRegister([]);
    expect(data.rows.map((r) => [r.invoice_number, r.customer_name, r.customer_phone, r.place_of_supply])).toEqual([
      ['INV-2026090002', 'Ravi', '9820012345', '30'],
      ['INV-2026090001', 'Walk-in', '', '27'],
    ]);
    expect([data.shop.businessName, data.confirmBeforePrint]).toEqual(['Mehta Kirana Stores', false]);
    expect((await readItems(2)).map((item) => item.name)).toEqual(['Kettle']);
  });

  it('keeps the rows shown when the documents cannot be read', async () => {
    await shop();
    const shown = (await loadRegister([])).rows;
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    memory.run('DROP TABLE invoices');
    expect((await loadRegister(shown)).rows).toBe(shown);
  });
});
