// The catalogue's statements as a secondary counter sends them: the same
// reads and transactions, built by the screen's own code, through the main
// counter's network server, its SQL guard and its authorizer.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import * as data from '../ui/src/catalogue/catalogueData';
import { normalizeCatalogueRow, type CatalogueProduct } from '../ui/src/catalogue/catalogueProduct';
import { formFromProduct, newProductForm, shopFlags } from '../ui/src/catalogue/productForm';
import { buildProductDeleteSteps, buildProductSaveSteps } from '../ui/src/catalogue/productSteps';
import { buildAdjustmentSteps, buildRestockSteps, planAdjustment } from '../ui/src/catalogue/stockSteps';
import { SCHEMA_SQL } from '../ui/src/shell/schema';
import { settingsQuery } from '../ui/src/shell/settings';
import { freePort, startHarness, type Harness } from './harness';
import { patient } from './patience';
import { DB, pinHash } from './workspace';

let h: Harness;
let base = '';
let code = '';
const sessions: Record<string, string> = {};
const NOW = '2026-12-16T05:00:00.000Z';
const GENERAL = shopFlags(['general']);

async function post(path: string, body: unknown, role?: string): Promise<{ status: number; body: any }> {
  const headers: Record<string, string> = { 'Content-Type': 'application/json', 'X-Tarvenix-Token': code };
  if (role) headers['X-Tarvenix-Session'] = sessions[role];
  const reply = await fetch(base + path, { method: 'POST', headers, body: JSON.stringify(body) });
  return { status: reply.status, body: await reply.json() };
}

const query = (role: string, sql: string, values: unknown[] = []) => post('/api/query', { query: sql, values }, role);
const rows = async (role: string, sql: string, values: unknown[] = []) => (await query(role, sql, values)).body.rows;
const transaction = (role: string, steps: unknown[]) => post('/api/transaction', { steps }, role);

async function stored(id: number): Promise<CatalogueProduct> {
  const found = (await rows('Staff', data.READ_PRODUCTS)).find((r: { id: number }) => r.id === id);
  return normalizeCatalogueRow(found);
}

beforeAll(async () => {
  const port = await freePort();
  h = await startHarness({ TARVENIX_LAN_PORT: String(port) });
  base = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + patient(10_000);
  while (!(await fetch(base + '/ping').then((r) => r.ok).catch(() => false))) {
    if (Date.now() > deadline) throw new Error('the network server did not answer');
    await new Promise((r) => setTimeout(r, 100));
  }
  await h.ipc('plugin:sql|load', { db: DB });
  const exec = async (sql: string, values: unknown[] = []) => expect((await h.ipc('plugin:sql|execute', { db: DB, query: sql, values })).ok).toBe(true);
  for (const statement of SCHEMA_SQL.split(';').filter((s) => s.trim())) await exec(statement);
  await exec("INSERT INTO settings ([key], value) VALUES ('businessType', 'kirana,general')");
  await exec("INSERT INTO vendors (name) VALUES ('Shree Traders')");
  await exec('INSERT INTO users (name, pin_hash, role) VALUES (?, ?, ?), (?, ?, ?), (?, ?, ?)', [
    'Meera', pinHash('4321'), 'Owner', 'Ravi', pinHash('2468'), 'Staff', 'Lata', pinHash('1357'), 'Accountant',
  ]);
  code = (await h.ipc<{ token: string }>('get_lan_connection_info')).value!.token;
  for (const [role, pin] of [['Owner', '4321'], ['Staff', '2468'], ['Accountant', '1357']]) {
    const login = await post('/api/auth/login', { pin });
    expect(login.body.user.role).toBe(role);
    sessions[role] = login.body.sessionToken;
  }
});

afterAll(async () => {
  await h?.stop();
});

describe('the catalogue through the main counter', () => {
  test('every read of the screen passes for each role that opens it', async () => {
    const reads: [string, unknown[]][] = [
      [data.READ_PRODUCTS, []],
      [data.READ_VENDORS, []],
      [settingsQuery(['businessType']), []],
      [data.READ_PRODUCT_CODES, []],
      [data.READ_INVOICE_LINE_COUNT, [1]],
      [data.READ_PURCHASE_LINE_COUNT, [1]],
      [data.READ_PRODUCT_FOR_DELETE, [1]],
      [data.READ_STOCK_AND_COST, [1]],
      [data.READ_STOCK, [1]],
    ];
    for (const role of ['Owner', 'Staff', 'Accountant']) {
      for (const [sql, values] of reads) expect([role, sql, (await query(role, sql, values)).status]).toEqual([role, sql, 200]);
    }
    expect(await rows('Staff', settingsQuery(['businessType']))).toEqual([{ key: 'businessType', value: 'kirana,general' }]);
  });

  test("a Staff counter adds, edits, adjusts and restocks with the screen's own steps", async () => {
    const values = { ...newProductForm(GENERAL, '8906001234567'), name: 'Toor Dal 1kg', purchase_price: '120', selling_price: '150', stock: '5' };
    const added = await transaction('Staff', buildProductSaveSteps({ values, original: null, userName: 'Ravi', now: NOW }));
    expect(added.status).toBe(200);
    const id = added.body.savedIds.productId as number;

    // A price edit leaves the stock alone; a stock edit is guarded on the stock as opened.
    let product = await stored(id);
    const priced = await transaction('Staff', buildProductSaveSteps({ values: { ...formFromProduct(product, GENERAL), selling_price: '155' }, original: product, userName: 'Ravi', now: NOW }));
    expect(priced.status).toBe(200);
    const counted = await transaction('Staff', buildProductSaveSteps({ values: { ...formFromProduct(product, GENERAL), stock: '3' }, original: product, userName: 'Ravi', now: NOW }));
    expect(counted.status).toBe(200);
    const stale = await transaction('Staff', buildProductSaveSteps({ values: { ...formFromProduct(product, GENERAL), stock: '9' }, original: product, userName: 'Ravi', now: NOW }));
    expect(stale).toEqual({ status: 409, body: expect.objectContaining({ error: expect.stringContaining('changed since the form was opened') }) });

    product = await stored(id);
    const request = { product, mode: 'SUBTRACT' as const, quantity: '1', counted: '', reason: 'Damaged or Defective Items', unitCost: '', reference: '' };
    const [read] = await rows('Staff', data.READ_STOCK_AND_COST, [id]);
    const outcome = planAdjustment(request, read);
    expect(outcome.ok).toBe(true);
    if (!outcome.ok) return;
    expect((await transaction('Staff', buildAdjustmentSteps({ request, plan: outcome.plan, userName: 'Ravi', now: NOW }))).status).toBe(200);
    expect((await transaction('Staff', buildRestockSteps({ product, code: '8906001234567', userName: 'Ravi', now: NOW }))).status).toBe(200);

    expect(await rows('Staff', 'SELECT stock, selling_price FROM products WHERE id = ?', [id])).toEqual([{ stock: 3, selling_price: 150 }]);
    const journal = await rows('Staff', 'SELECT movement_type, quantity, previous_stock, new_stock FROM stock_movements WHERE product_id = ? ORDER BY id', [id]);
    expect(journal).toEqual([
      { movement_type: 'OPENING', quantity: 5, previous_stock: 0, new_stock: 5 },
      { movement_type: 'ADJUSTMENT_OUT', quantity: -2, previous_stock: 5, new_stock: 3 },
      { movement_type: 'DAMAGE', quantity: -1, previous_stock: 3, new_stock: 2 },
      { movement_type: 'PURCHASE', quantity: 1, previous_stock: 2, new_stock: 3 },
    ]);
  });

  test('the Owner deletes a product without history; a product on a bill stays, and Staff and Accountant cannot delete', async () => {
    const add = async (name: string) => {
      const values = { ...newProductForm(GENERAL), name, purchase_price: '10', selling_price: '12', stock: '0' };
      return (await transaction('Staff', buildProductSaveSteps({ values, original: null, userName: 'Ravi', now: NOW }))).body.savedIds.productId as number;
    };
    const plain = await add('Vim Bar 200g');
    const billed = await add('Surf Excel 1kg');
    await h.ipc('plugin:sql|execute', { db: DB, query: "INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, total) VALUES (1, ?, 'Surf Excel 1kg', 1, 12, 12)", values: [billed] });

    const steps = (id: number, name: string) => buildProductDeleteSteps({ id, name, userName: 'Meera', now: NOW });
    expect((await transaction('Staff', steps(plain, 'Vim Bar 200g'))).body.error).toBe("Role 'Staff' cannot perform DELETE operations over LAN");
    expect((await transaction('Accountant', steps(plain, 'Vim Bar 200g'))).status).toBe(403);
    expect((await transaction('Owner', steps(plain, 'Vim Bar 200g'))).status).toBe(200);
    expect(await transaction('Owner', steps(plain, 'Vim Bar 200g'))).toEqual({ status: 409, body: expect.objectContaining({ error: 'Product was already deleted.' }) });
    expect((await transaction('Owner', steps(billed, 'Surf Excel 1kg'))).body.error).toContain('Cannot delete "Surf Excel 1kg": it was put on a bill or purchase');
    expect(await rows('Owner', 'SELECT name FROM products WHERE id IN (?, ?)', [plain, billed])).toEqual([{ name: 'Surf Excel 1kg' }]);
  });
});
