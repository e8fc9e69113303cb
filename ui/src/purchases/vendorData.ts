// The vendor book's reads and writes: the list and its search, adding and
// editing a vendor, and the delete with its checks.
import type { TransactionResult, TransactionStep } from '../shell/dbService';
import { openingBalance, type VendorForm, type VendorRow } from './vendorRules';
import { activityStep } from '../shell/activityLogData';

export const VENDORS_READ = 'SELECT * FROM vendors ORDER BY id DESC';
export const VENDORS_SEARCH = 'SELECT * FROM vendors WHERE name LIKE ? OR phone LIKE ? OR gstin LIKE ? ORDER BY id DESC';
export const INSERT_VENDOR = 'INSERT INTO vendors (name, email, phone, gstin, state, address, balance) VALUES (?, ?, ?, ?, ?, ?, ?)';
export const UPDATE_VENDOR = 'UPDATE vendors SET name=?, email=?, phone=?, gstin=?, state=?, address=? WHERE id=?';
export const VENDOR_BALANCE_READ = 'SELECT name, balance FROM vendors WHERE id = ?';
export const PURCHASE_COUNT_READ = 'SELECT COUNT(*) as cnt FROM purchases WHERE vendor_id = ?';
export const VENDOR_EXISTS = 'SELECT COUNT(*) FROM vendors WHERE id = ?';
// The delete holds the screen's checks again inside the transaction: another
// counter may have recorded a purchase or moved the balance since they were read.
export const DELETE_VENDOR =
  'DELETE FROM vendors WHERE id = ? AND ROUND(COALESCE(balance, 0) * 100) = 0 AND NOT EXISTS (SELECT 1 FROM purchases WHERE vendor_id = ?)';

export interface VendorDb {
  select<T = Record<string, unknown>>(query: string, values?: unknown[]): Promise<T[]>;
  execute(query: string, values?: unknown[]): Promise<unknown>;
  executeTransaction(steps: readonly TransactionStep[]): Promise<TransactionResult>;
}

/** Newest first: the whole list for an empty search (after trimming), else the matches of the text as typed. */
export function loadVendors(db: VendorDb, search = ''): Promise<VendorRow[]> {
  if (search.trim() === '') return db.select<VendorRow>(VENDORS_READ);
  const like = `%${search}%`;
  return db.select<VendorRow>(VENDORS_SEARCH, [like, like, like]);
}

/** A new vendor with its opening balance, or an edit of the texts only (the balance moves by purchases and payments). */
export async function saveVendor(db: VendorDb, form: VendorForm, id: number | null): Promise<void> {
  const texts = [form.name.trim(), form.email.trim(), form.phone.trim(), form.gstin.trim(), form.state, form.address.trim()];
  if (id === null) {
    await db.execute(INSERT_VENDOR, [...texts, openingBalance(form.balance)]);
    return;
  }
  await db.executeTransaction([
    { query: UPDATE_VENDOR, values: [...texts, id], assertMinChanges: 1, assertError: `Vendor "${texts[0]}" was deleted on another counter.` },
  ]);
}

/** What the delete checks read: the stored name and balance, and the number of purchases. */
export async function readVendorDependencies(db: VendorDb, id: number): Promise<{ name: string; balance: unknown; purchases: number }> {
  const [vendors, counts] = await Promise.all([
    db.select<{ name: string | null; balance: unknown }>(VENDOR_BALANCE_READ, [id]),
    db.select<{ cnt: unknown }>(PURCHASE_COUNT_READ, [id]),
  ]);
  return { name: vendors[0]?.name || 'Vendor', balance: vendors[0]?.balance ?? 0, purchases: Number(counts[0]?.cnt ?? 0) };
}

export function deleteVendorSteps(id: number, name: string, user: string, now: string): TransactionStep[] {
  return [
    {
      ...activityStep('Vendor Deleted', `${name} (#${id}) deleted by ${user}`, now),
      assertQuery: VENDOR_EXISTS,
      assertValues: [id],
      assertError: `Vendor "${name}" was already deleted.`,
    },
    {
      query: DELETE_VENDOR,
      values: [id, id],
      assertMinChanges: 1,
      assertError: `Cannot delete "${name}": a purchase or a balance was recorded for it on another counter meanwhile. Refresh and retry.`,
    },
  ];
}

export async function deleteVendor(db: VendorDb, id: number, name: string, user: string, now = new Date().toISOString()): Promise<void> {
  await db.executeTransaction(deleteVendorSteps(id, name, user, now));
}
