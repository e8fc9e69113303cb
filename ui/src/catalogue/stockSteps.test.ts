import { afterEach, describe, expect, it } from 'vitest';
import { openMemoryDb, type MemoryDb } from '../shell/testing/memoryDb';
import { stockChangedText } from './productSteps';
import {
  adjustmentPreview,
  buildAdjustmentSteps,
  buildRestockSteps,
  checkBeforeRead,
  planAdjustment,
  type AdjustMode,
  type AdjustPlan,
  type AdjustRequest,
} from './stockSteps';

const NOW = '2026-09-05T05:30:00.000Z';
const request = (mode: AdjustMode, patch: Partial<AdjustRequest> = {}): AdjustRequest => ({
  product: { id: 4, name: 'Parle-G Biscuit', unit: 'PKT', stock: 3, purchase_price: 35 },
  mode,
  quantity: '',
  counted: '3',
  reason: 'Supplier Stock Receipt',
  unitCost: '',
  reference: '',
  ...patch,
});
const planned = (r: AdjustRequest, stored: { stock: unknown; purchase_price: unknown } | null): AdjustPlan => {
  const outcome = planAdjustment(r, stored);
  if (!outcome.ok) throw new Error(outcome.warning);
  return outcome.plan;
};

describe('dialog preview', () => {
  it.each([
    ['ADD', '4', '', 3, { current: 3, change: 4, resulting: 7 }],
    ['ADD', '-4', '', 3, { current: 3, change: 0, resulting: 3 }],
    ['SUBTRACT', '5', '', 3, { current: 3, change: -5, resulting: 0 }],
    ['RECONCILE', '9', '1.5', 3, { current: 3, change: -1.5, resulting: 1.5 }],
    ['RECONCILE', '', '', 3, { current: 3, change: 0, resulting: 3 }],
    ['ADD', '0.1', '', 0.2, { current: 0.2, change: 0.1, resulting: 0.3 }],
    ['SUBTRACT', '1', '', 'abc', { current: 0, change: -1, resulting: 0 }],
  ] as const)('%s %j (count %j) from %j', (mode, quantity, counted, stock, expected) => {
    expect(adjustmentPreview(mode, quantity, counted, stock)).toEqual(expected);
  });
});

describe('applying an adjustment', () => {
  it.each([
    ['inward without a quantity', request('ADD'), 'Please enter a valid non-zero quantity.'],
    ['outward of 0', request('SUBTRACT', { quantity: '0' }), 'Please enter a valid non-zero quantity.'],
    ['a count audit', request('RECONCILE', { counted: '' }), null],
  ])('%s before reading the stock', (_, r, warning) => {
    expect(checkBeforeRead(r)).toBe(warning);
  });

  it('outward from a stock of 0 stops with its warning', () => {
    expect(planAdjustment(request('SUBTRACT', { quantity: '2' }), { stock: 0, purchase_price: 35 })).toEqual({ ok: false, warning: 'Cannot subtract stock below 0 (already at 0).' });
  });

  it.each([
    ['Damaged or Defective Items', 'DAMAGE'],
    ['Expired Products Written Off', 'EXPIRY'],
    ['Internal Store Usage', 'ADJUSTMENT_OUT'],
    ['Theft or Missing Shrinkage', 'ADJUSTMENT_OUT'],
  ])('outward 5 from 3 with %j applies −3 as %s', (reason, type) => {
    expect(planned(request('SUBTRACT', { quantity: '5', reason }), { stock: 3, purchase_price: 35 })).toEqual({
      read: 3, previous: 3, next: 0, applied: -3, movementType: type, unitCost: 35, reference: 'MANUAL_ADJUST',
    });
  });

  it('inward is a PURCHASE whatever the reason', () => {
    expect(planned(request('ADD', { quantity: '2', reason: 'Expired Products Written Off' }), { stock: 3, purchase_price: 35 }).movementType).toBe('PURCHASE');
  });

  it('computes from the stock just read, not the listed one, and floors a negative stock at 0', () => {
    expect(planned(request('ADD', { quantity: '1' }), { stock: 10, purchase_price: 35 })).toMatchObject({ previous: 10, next: 11 });
    expect(planned(request('ADD', { quantity: '3' }), { stock: -2, purchase_price: 35 })).toMatchObject({ read: -2, previous: 0, next: 3, applied: 3 });
    expect(planned(request('RECONCILE', { counted: '7' }), { stock: 5, purchase_price: 35 })).toMatchObject({ previous: 5, next: 7, applied: 2, movementType: 'ADJUSTMENT_IN' });
    expect(planned(request('ADD', { quantity: '1' }), null)).toMatchObject({ previous: 3, next: 4 });
  });

  it.each([
    ['an entered cost', { unitCost: '30' }, { stock: 3, purchase_price: 35 }, 30],
    ['an entered cost of 0', { unitCost: '0' }, { stock: 3, purchase_price: 35 }, 0],
    ['an empty cost: the stored price', {}, { stock: 3, purchase_price: 36 }, 36],
    ['a negative cost: the stored price', { unitCost: '-1' }, { stock: 3, purchase_price: 36 }, 36],
    ['no stored price: the listed one', {}, { stock: 3, purchase_price: null }, 35],
    ['no price anywhere', { product: { id: 4, name: 'X', unit: null, stock: 3, purchase_price: null } }, { stock: 3, purchase_price: null }, 0],
  ])('unit cost from %s', (_, patch, stored, cost) => {
    expect(planned(request('ADD', { quantity: '1', ...patch }), stored).unitCost).toBe(cost);
  });

  it('a count equal to the stock writes a 0 ADJUSTMENT_IN, a 0 RECONCILE and the activity row', () => {
    const r = request('RECONCILE', { counted: '3', reason: 'Physical Inventory Audit Discrepancy' });
    const plan = planned(r, { stock: 3, purchase_price: 35 });
    const steps = buildAdjustmentSteps({ request: r, plan, userName: 'Ravi', now: NOW });
    expect(steps.map((s) => s.values)).toEqual([
      [4, 'ADJUSTMENT_IN', 0, 3, 3, 35, 'PHYSICAL_AUDIT', 'PHYSICAL_AUDIT', 'Physical Inventory Audit Discrepancy', 'Ravi', NOW],
      [3, 4, 3],
      [4, 0, 'RECONCILE', 'Physical Inventory Audit Discrepancy', null, 'Ravi', NOW],
      ['Stock Adjusted', 'Parle-G Biscuit: 3 -> 3 (0 PKT) - Physical Inventory Audit Discrepancy', NOW],
    ]);
  });

  it('outward writes the new stock, the journal, the register and the activity', () => {
    const r = request('SUBTRACT', { quantity: '5', reason: 'Damaged or Defective Items', reference: ' PO-9801 ', product: { id: 4, name: 'Soap', unit: null, stock: 3, purchase_price: 20 } });
    const steps = buildAdjustmentSteps({ request: r, plan: planned(r, { stock: 3, purchase_price: 20 }), userName: null, now: NOW });
    expect(steps[0]).toEqual({
      query:
        'INSERT INTO stock_movements (product_id, movement_type, quantity, previous_stock, new_stock, unit_cost, reference_type, reference_id, reason, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)',
      values: [4, 'DAMAGE', -3, 3, 0, 20, 'MANUAL', 'PO-9801', 'Damaged or Defective Items', 'User', NOW],
      assertQuery: 'SELECT COUNT(*) FROM products WHERE id = ?',
      assertValues: [4],
      assertError: 'Product not found for stock adjustment.',
    });
    // Written only while the stock is still the one read: a sale on another counter meanwhile refuses it.
    expect(steps[1]).toEqual({
      query: 'UPDATE products SET stock = ? WHERE id = ? AND COALESCE(stock, 0) = ?',
      values: [0, 4, 3],
      assertMinChanges: 1,
      assertError: 'The stock of "Soap" changed since the form was opened (a sale, purchase or adjustment elsewhere), or the product was deleted. Reopen the product and try again.',
    });
    expect(steps[2].values).toEqual([4, -3, 'SUBTRACT', 'Damaged or Defective Items', null, 'User', NOW]);
    expect(steps[3].values?.[1]).toBe('Soap: 3 -> 0 (-3 units) - Damaged or Defective Items');
  });

  it('an inward change shows its "+" in the activity', () => {
    const r = request('ADD', { quantity: '2' });
    expect(buildAdjustmentSteps({ request: r, plan: planned(r, { stock: 3, purchase_price: 35 }), userName: 'Ravi', now: NOW })[3].values?.[1]).toBe(
      'Parle-G Biscuit: 3 -> 5 (+2 PKT) - Supplier Stock Receipt',
    );
  });
});

describe('Scan-to-Stock', () => {
  it('journals from the stock inside the transaction, then adds one in the statement, refusing services in both', () => {
    const steps = buildRestockSteps({ product: { id: 4, name: 'Parle-G', purchase_price: 35 }, code: '8901', userName: 'Ravi', now: NOW });
    expect(steps.map((st) => [st.values, st.assertMinChanges, st.assertError])).toEqual([
      [[35, '8901', 'Ravi', NOW, 4], 1, 'Product cannot be restocked.'],
      [[4], 1, 'Product cannot be restocked.'],
      [['Parle-G', '8901', NOW, 4], undefined, undefined],
    ]);
    expect(steps[0].query).toMatch(/^INSERT INTO stock_movements .* SELECT id, 'PURCHASE', 1, COALESCE\(stock, 0\), COALESCE\(stock, 0\) \+ 1, .* WHERE id = \? AND COALESCE\(is_service, 0\) = 0$/);
    expect(steps[1].query).toBe('UPDATE products SET stock = COALESCE(stock, 0) + 1 WHERE id = ? AND COALESCE(is_service, 0) = 0');
  });

  it('reads an unreadable price as 0 and a missing user as User', () => {
    const [journal] = buildRestockSteps({ product: { id: 4, name: 'X', purchase_price: null }, code: 'C', userName: undefined, now: NOW });
    expect(journal.values).toEqual([0, 'C', 'User', NOW, 4]);
  });
});

describe('stock writes against the database', () => {
  let memory: MemoryDb;
  afterEach(() => memory?.close());
  async function shop(stock: number, isService = 0): Promise<void> {
    memory = await openMemoryDb();
    memory.run(`INSERT INTO products (id, name, unit, purchase_price, selling_price, stock, is_service) VALUES (4, 'Parle-G Biscuit', 'PKT', 35, 40, ${stock}, ${isService})`);
  }
  const stock = () => memory.rows<{ stock: number }>('SELECT stock FROM products WHERE id = 4')[0]?.stock;
  const journal = () => memory.rows('SELECT movement_type, quantity, previous_stock, new_stock, unit_cost FROM stock_movements ORDER BY id');
  const counts = () => memory.rows('SELECT (SELECT COUNT(*) FROM stock_movements) AS moves, (SELECT COUNT(*) FROM stock_adjustments) AS adjustments, (SELECT COUNT(*) FROM activity_logs) AS logs')[0];
  /** The outward 5 planned from the stock of 3 read, with another counter's write (if any) just before the first step. */
  async function subtractFive(elsewhere?: string): Promise<void> {
    const r = request('SUBTRACT', { quantity: '5', reason: 'Damaged or Defective Items' });
    const steps = buildAdjustmentSteps({ request: r, plan: planned(r, { stock: 3, purchase_price: 35 }), userName: 'Ravi', now: NOW });
    if (elsewhere) memory.beforeStep((_step, index) => index === 0 && memory.run(elsewhere));
    try {
      await memory.executeTransaction(steps);
    } finally {
      memory.beforeStep(null);
    }
  }

  it('an outward adjustment writes the stock, its journal row, the register and the activity', async () => {
    await shop(3);
    await subtractFive();
    expect(stock()).toBe(0);
    expect(journal()).toEqual([{ movement_type: 'DAMAGE', quantity: -3, previous_stock: 3, new_stock: 0, unit_cost: 35 }]);
    expect(counts()).toEqual({ moves: 1, adjustments: 1, logs: 1 });
  });

  it('an adjustment of a product whose stored stock is negative is guarded on the stock read, not the floored one', async () => {
    await shop(-2);
    const r = request('ADD', { quantity: '3' });
    await memory.executeTransaction(buildAdjustmentSteps({ request: r, plan: planned(r, { stock: -2, purchase_price: 35 }), userName: 'Ravi', now: NOW }));
    expect(stock()).toBe(3);
    expect(journal()).toEqual([{ movement_type: 'PURCHASE', quantity: 3, previous_stock: 0, new_stock: 3, unit_cost: 35 }]);
  });

  it.each([
    ['a sale on another counter since the stock was read', 'UPDATE products SET stock = 2', stockChangedText('Parle-G Biscuit')],
    ['the product deleted', 'DELETE FROM products', 'Product not found for stock adjustment.'],
  ])('refused whole: %s', async (_, elsewhere, text) => {
    await shop(3);
    await expect(subtractFive(elsewhere)).rejects.toBe(text);
    // Rolled back whole, the other write with it (it ran on this connection).
    expect([stock(), counts()]).toEqual([3, { moves: 0, adjustments: 0, logs: 0 }]);
  });

  it('Scan-to-Stock journals from the stock inside the transaction and adds one', async () => {
    await shop(7);
    memory.beforeStep((_step, index) => index === 0 && memory.run('UPDATE products SET stock = 5'));
    await memory.executeTransaction(buildRestockSteps({ product: { id: 4, name: 'Parle-G Biscuit', purchase_price: 35 }, code: '8901', userName: 'Ravi', now: NOW }));
    expect(stock()).toBe(6);
    expect(journal()).toEqual([{ movement_type: 'PURCHASE', quantity: 1, previous_stock: 5, new_stock: 6, unit_cost: 35 }]);
    expect(counts()).toMatchObject({ moves: 1, logs: 1 });
  });

  it('Scan-to-Stock refuses a service whole', async () => {
    await shop(0, 1);
    await expect(memory.executeTransaction(buildRestockSteps({ product: { id: 4, name: 'Parle-G Biscuit', purchase_price: 35 }, code: '8901', userName: 'Ravi', now: NOW }))).rejects.toBe(
      'Product cannot be restocked.',
    );
    expect([stock(), counts()]).toEqual([0, { moves: 0, adjustments: 0, logs: 0 }]);
  });
});
