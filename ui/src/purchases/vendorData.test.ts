import { afterEach, describe, expect, it } from 'vitest';
import { openMemoryDb, type MemoryDb } from '../shell/testing/memoryDb';
import { deleteVendor, loadVendors, readVendorDependencies, saveVendor } from './vendorData';
import { deleteRefusal, type VendorForm } from './vendorRules';

const NOW = '2026-07-01T04:45:30.250Z';

let memory: MemoryDb;
afterEach(() => memory?.close());

/** Ravi Traders (id 1, nothing owed), Kiran Agencies (2, owed ₹500 on one purchase) and Sai Foods (3). */
async function book(): Promise<void> {
  memory = await openMemoryDb();
  memory.run(`
    INSERT INTO vendors (id, name, phone, gstin, balance) VALUES
      (1, 'Ravi Traders', '9820011111', '27AAPFU0939F1ZV', 0), (2, 'Kiran Agencies', '9820022222', NULL, 500), (3, 'Sai Foods', NULL, '29ABCDE1234F1Z5', NULL);
    INSERT INTO purchases (purchase_number, vendor_id, subtotal, tax_total, total, created_at) VALUES ('PUR-2026070001', 2, 500, 0, 500, 'a');
  `);
}
const vendors = () => memory.rows('SELECT id, name, email, phone, gstin, state, address, balance FROM vendors ORDER BY id');
const activity = () => memory.rows('SELECT action, details, created_at FROM activity_logs ORDER BY id');
const form = (over: Partial<VendorForm> = {}): VendorForm => ({ name: ' Meena Supplies ', email: ' m@example.in ', phone: ' 98200 33333 ', gstin: '', state: 'Goa', address: ' Panaji ', balance: '', ...over });

describe('the vendor list, newest first', () => {
  it.each([
    ['', [3, 2, 1]],
    ['   ', [3, 2, 1]],
    ['kiran', [2]],
    ['98200', [2, 1]],
    ['29ABCDE', [3]],
    ['zzz', []],
  ])('a search for %j lists %j', async (search, ids) => {
    await book();
    expect((await loadVendors(memory, search)).map((v) => v.id)).toEqual(ids);
  });
});

describe('saving a vendor', () => {
  it('a new vendor is stored with its texts trimmed and the opening balance typed', async () => {
    await book();
    await saveVendor(memory, form({ balance: ' 1500.50 ' }), null);
    expect(vendors()[3]).toEqual({ id: 4, name: 'Meena Supplies', email: 'm@example.in', phone: '98200 33333', gstin: '', state: 'Goa', address: 'Panaji', balance: 1500.5 });
  });

  it('an edit changes the texts and never the balance, whatever the form holds', async () => {
    await book();
    await saveVendor(memory, form({ balance: '0' }), 2);
    expect(vendors()[1]).toMatchObject({ id: 2, name: 'Meena Supplies', phone: '98200 33333', balance: 500 });
  });

  it('an edit of a vendor deleted on another counter is refused', async () => {
    await book();
    memory.run('DELETE FROM vendors WHERE id = 1');
    await expect(saveVendor(memory, form(), 1)).rejects.toBe('Vendor "Meena Supplies" was deleted on another counter.');
    expect(vendors().map((v) => v.id)).toEqual([2, 3]);
  });
});

describe('deleting a vendor', () => {
  it('reads what the checks need: the stored name and balance and the number of purchases', async () => {
    await book();
    const [ravi, kiran, gone] = await Promise.all([1, 2, 9].map((id) => readVendorDependencies(memory, id)));
    expect([ravi, kiran, gone]).toEqual([
      { name: 'Ravi Traders', balance: 0, purchases: 0 },
      { name: 'Kiran Agencies', balance: 500, purchases: 1 },
      { name: 'Vendor', balance: 0, purchases: 0 },
    ]);
    expect(deleteRefusal(kiran.name, kiran.balance, kiran.purchases)?.title).toBe('Vendor Has Active Balance');
    expect(deleteRefusal(ravi.name, ravi.balance, ravi.purchases)).toBeNull();
  });

  it('a vendor that passed the checks goes with its activity row', async () => {
    await book();
    await deleteVendor(memory, 1, 'Ravi Traders', 'Asha', NOW);
    expect(vendors().map((v) => v.id)).toEqual([2, 3]);
    expect(activity()).toEqual([{ action: 'Vendor Deleted', details: 'Ravi Traders (#1) deleted by Asha', created_at: NOW }]);
  });

  it.each([
    ['a purchase recorded for it', "INSERT INTO purchases (purchase_number, vendor_id, subtotal, tax_total, total, created_at) VALUES ('PUR-2026070002', 1, 80, 0, 80, 'b')"],
    ['an advance paid to it', 'UPDATE vendors SET balance = -250 WHERE id = 1'],
  ])('refused after the checks when another counter has since %s', async (_, elsewhere) => {
    await book();
    const facts = await readVendorDependencies(memory, 1);
    expect(deleteRefusal(facts.name, facts.balance, facts.purchases)).toBeNull();
    memory.run(elsewhere);
    await expect(deleteVendor(memory, 1, facts.name, 'Asha', NOW)).rejects.toBe(
      'Cannot delete "Ravi Traders": a purchase or a balance was recorded for it on another counter meanwhile. Refresh and retry.',
    );
    expect([vendors().map((v) => v.id), activity()]).toEqual([[1, 2, 3], []]);
  });

  it('refused with its own text when another counter deleted it first', async () => {
    await book();
    memory.run('DELETE FROM vendors WHERE id = 1');
    await expect(deleteVendor(memory, 1, 'Ravi Traders', 'Asha', NOW)).rejects.toBe('Vendor "Ravi Traders" was already deleted.');
    expect(activity()).toEqual([]);
  });
});
