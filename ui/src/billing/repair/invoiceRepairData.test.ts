import { afterEach, describe, expect, it, vi } from 'vitest';
import { repairInvoice, type RepairCustomerRow, type RepairInvoiceRow } from './invoiceRepair';
import {
  BACKFILL_FLAG_WRITE,
  MISSING_PLACE_READ,
  NEVER_WRITTEN_PLACE_READ,
  REPAIR_BATCH,
  REPAIR_CANDIDATES_READ,
  repairHistoricalInvoices,
} from './invoiceRepairData';
import { openMemoryDb, type MemoryDb } from '../../shell/testing/memoryDb';

let memory: MemoryDb;
afterEach(() => memory?.close());

const COLUMNS =
  'id, customer_id, customer_name, customer_phone, customer_gstin, customer_state, customer_address, place_of_supply, is_interstate';
const q = (v: string | number | null) => (v === null ? 'NULL' : typeof v === 'number' ? String(v) : `'${v}'`);

// Customers: out of state with a GSTIN, of the shop's state without one, one
// with nothing filled but a name that is itself "Walk-in".
const CUSTOMERS = `INSERT INTO customers (id, name, phone, gstin, state, address) VALUES
  (1, 'Sharma Traders', '9845012345', '29ABCDE1234F1Z5', 'Karnataka', 'MG Road'),
  (2, 'Asha Patil', '', NULL, 'Maharashtra', NULL),
  (3, 'Walk-in', ' ', '', NULL, NULL)`;

/** Every combination of the columns the rule looks at, old-release shapes and modern ones alike. */
function seedHistory(db: MemoryDb): void {
  db.run(CUSTOMERS);
  const places = [null, '', ' \t', 'Karnataka', 'maharashtra', '27', '29', '33', 'Atlantis', ' 27'];
  const flags = [null, 0, 1, 2];
  const customers = [0, 1, 2, 3, 99];
  const snapshots: [string | null, string | null, string | null, string | null][] = [
    [null, null, null, null],
    ['Walk-in', '', '', ''],
    ['Own Name', '9000000000', '27AAACM1234F1Z5', 'Maharashtra'],
    ['\t', ' ', '29ABCDE1234F1Z5', null],
    ['Sharma Traders', '9845012345', 'XX', 'Karnataka'],
  ];
  const rows: string[] = [];
  let id = 0;
  for (const place of places)
    for (const flag of flags)
      for (const customer of customers)
        for (const [name, phone, gstin, state] of snapshots) {
          id++;
          rows.push(`(${id}, 'INV-${id}', ${customer}, 'GST', 100, 0, 100, ${[name, phone, gstin, state, null, place, flag].map(q).join(', ')})`);
        }
  db.run(`INSERT INTO invoices (id, invoice_number, customer_id, type, subtotal, tax_total, total, customer_name, customer_phone, customer_gstin,
    customer_state, customer_address, place_of_supply, is_interstate) VALUES ${rows.join(',\n')}`);
}

/** The whole-table pass the start made before: every invoice through the rule, in the page. */
function everyInvoiceThroughTheRule(db: MemoryDb, shop: { code: string; stateText: string }): RepairInvoiceRow[] {
  const customers = new Map(db.rows<RepairCustomerRow>('SELECT id, name, phone, gstin, state, address FROM customers').map((c) => [c.id, c]));
  return db.rows<RepairInvoiceRow>(`SELECT ${COLUMNS} FROM invoices ORDER BY id`).map((invoice) => {
    const repaired = repairInvoice(invoice, Number(invoice.customer_id) > 0 ? customers.get(Number(invoice.customer_id)) : undefined, shop);
    if (!repaired) return invoice;
    const [customer_name, customer_phone, customer_gstin, customer_state, customer_address, place_of_supply, is_interstate] = repaired;
    return { ...invoice, customer_name, customer_phone, customer_gstin, customer_state, customer_address, place_of_supply, is_interstate };
  });
}

const invoices = (db: MemoryDb) => db.rows<RepairInvoiceRow>(`SELECT ${COLUMNS} FROM invoices ORDER BY id`);

describe('the start-up repair of old invoices', () => {
  it.each([
    ['a shop with a GSTIN', "('gstin', '27AAACM1234F1Z5'), ('state', 'Maharashtra')", { code: '27', stateText: 'Maharashtra' }],
    ['a shop with a state name only', "('state', 'Karnataka')", { code: '29', stateText: 'Karnataka' }],
    ['a shop without a known state', "('state', 'Atlantis')", { code: '', stateText: 'Atlantis' }],
  ])('%s: reading only the candidates leaves every invoice as the whole-table pass did', async (_, settings, shop) => {
    memory = await openMemoryDb();
    memory.run(`INSERT OR REPLACE INTO settings ([key], value) VALUES ${settings}`);
    seedHistory(memory);
    const expected = everyInvoiceThroughTheRule(memory, shop);
    const before = invoices(memory);
    const changed = expected.filter((row, i) => JSON.stringify(row) !== JSON.stringify(before[i])).length;

    const select = vi.spyOn(memory, 'select');
    expect(await repairHistoricalInvoices(memory)).toBe(true);
    expect(invoices(memory)).toEqual(expected);
    const candidates = (await select.mock.results[2].value) as unknown[];
    expect(changed).toBeGreaterThan(100);
    expect(candidates.length).toBeGreaterThanOrEqual(changed);
    expect(candidates.length).toBeLessThan(expected.length);
    expect(memory.rows("SELECT value FROM settings WHERE [key] = 'historicalBackfillV101Done'")).toEqual([{ value: '1' }]);
  });

  it.each([7, 40])('in batches of %i: the same invoices as one pass, each batch its own transaction, the flag with the last', async (batch) => {
    memory = await openMemoryDb();
    memory.run("INSERT OR REPLACE INTO settings ([key], value) VALUES ('state', 'Karnataka')");
    seedHistory(memory);
    const expected = everyInvoiceThroughTheRule(memory, { code: '29', stateText: 'Karnataka' });
    const transaction = vi.spyOn(memory, 'executeTransaction');
    expect(await repairHistoricalInvoices(memory, batch)).toBe(true);
    expect(invoices(memory)).toEqual(expected);
    const written = transaction.mock.calls.map(([steps]) => steps);
    expect(written.length).toBeGreaterThan(10);
    expect(written.every((steps) => steps.length <= batch + 1)).toBe(true);
    expect(written.flat().filter((step) => step.query === BACKFILL_FLAG_WRITE)).toHaveLength(1);
    expect(written.at(-1)!.at(-1)!.query).toBe(BACKFILL_FLAG_WRITE);
  });

  // The engine's reads of a statement: "SEARCH i USING INDEX ..." and the like.
  const plan = (sql: string, values: unknown[]) =>
    memory.rows(`EXPLAIN QUERY PLAN ${sql}`, values).map((row) => String(row.detail).trim());
  const places = () => memory.rows('SELECT invoice_number, place_of_supply, is_interstate FROM invoices ORDER BY id');

  it('reads none of the bills the counter writes; every later start gives a bill lacking its place the shop\'s, from their index alone', async () => {
    memory = await openMemoryDb();
    memory.run(`INSERT OR REPLACE INTO settings ([key], value) VALUES ('state', 'Maharashtra'); ${CUSTOMERS}`);
    memory.run(`INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, total, customer_name, customer_phone, customer_gstin,
      customer_state, customer_address, place_of_supply, is_interstate) VALUES
      ('A', 0, 'GST', 10, 0, 10, 'Walk-in', '', '', '', '', '27', 0),
      ('B', 1, 'GST', 10, 0, 10, 'Sharma Traders', '9845012345', '29ABCDE1234F1Z5', 'Karnataka', 'MG Road', '29', 1),
      ('C', 2, 'GST', 10, 0, 10, 'Asha Patil', '', '', 'Maharashtra', '', '27', 0)`);
    expect(memory.rows(REPAIR_CANDIDATES_READ, [0, '27', '27', REPAIR_BATCH])).toEqual([]);
    expect(await repairHistoricalInvoices(memory)).toBe(true);

    // Bills an older secondary counter wrote after the first pass: no place, no flag; a blank place.
    memory.run(`INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, total, customer_name, customer_gstin,
      place_of_supply, is_interstate) VALUES ('D', 0, 'GST', 10, 0, 10, 'Walk-in', NULL, NULL, NULL),
      ('E', 1, 'GST', 10, 0, 10, 'Sharma Traders', '29ABCDE1234F1Z5', ' ', 0)`);
    const select = vi.spyOn(memory, 'select');
    const transaction = vi.spyOn(memory, 'executeTransaction');
    expect(await repairHistoricalInvoices(memory)).toBe(false);
    expect(places()).toEqual([
      { invoice_number: 'A', place_of_supply: '27', is_interstate: 0 },
      { invoice_number: 'B', place_of_supply: '29', is_interstate: 1 },
      { invoice_number: 'C', place_of_supply: '27', is_interstate: 0 },
      { invoice_number: 'D', place_of_supply: '27', is_interstate: 0 },
      { invoice_number: 'E', place_of_supply: '29', is_interstate: 1 },
    ]);
    expect(select.mock.calls.map(([sql]) => sql).slice(2)).toEqual([MISSING_PLACE_READ]);
    expect(transaction.mock.calls.flatMap(([steps]) => steps).map((step) => step.query)).not.toContain(BACKFILL_FLAG_WRITE);
    expect(plan(MISSING_PLACE_READ, [0, REPAIR_BATCH])[0]).toBe('SEARCH i USING INDEX idx_invoices_place_missing (id>?)');

    // With nothing left to repair, the next start finds the index empty and writes nothing.
    transaction.mockClear();
    expect(await repairHistoricalInvoices(memory)).toBe(false);
    expect(transaction).not.toHaveBeenCalled();
    expect(memory.rows(MISSING_PLACE_READ, [0, REPAIR_BATCH])).toEqual([]);
  });

  it('a shop without a state of its own reads only the bills whose place was never written, not those the counter wrote as ""', async () => {
    memory = await openMemoryDb();
    memory.run(`INSERT INTO settings ([key], value) VALUES ('historicalBackfillV101Done', '1')`);
    memory.run(`INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, total, customer_name, place_of_supply, is_interstate)
      VALUES ('F', 0, 'NON_GST', 10, 0, 10, 'Walk-in', '', 0), ('G', 0, 'NON_GST', 10, 0, 10, 'Walk-in', NULL, NULL),
             ('H', 0, 'NON_GST', 10, 0, 10, 'Walk-in', ' ', 1)`);
    const select = vi.spyOn(memory, 'select');
    expect(await repairHistoricalInvoices(memory)).toBe(false);
    expect(select.mock.calls.map(([sql]) => sql).slice(2)).toEqual([NEVER_WRITTEN_PLACE_READ]);
    expect((await select.mock.results[2].value).map((row: { id: number }) => row.id)).toEqual([2, 3]);
    expect(places()).toEqual([
      { invoice_number: 'F', place_of_supply: '', is_interstate: 0 },
      { invoice_number: 'G', place_of_supply: '', is_interstate: 0 },
      { invoice_number: 'H', place_of_supply: '', is_interstate: 1 },
    ]);
    expect(plan(NEVER_WRITTEN_PLACE_READ, [0, REPAIR_BATCH])[0]).toBe('SEARCH i USING INDEX idx_invoices_place_never_written (id>?)');
    // Once the shop has a state, its bills without a place get it.
    memory.run("INSERT INTO settings ([key], value) VALUES ('state', 'Gujarat')");
    await repairHistoricalInvoices(memory);
    expect(places().map((row) => [row.place_of_supply, row.is_interstate])).toEqual([['24', 0], ['24', 0], ['24', 0]]);
  });

  it('leaves a bill edited between its read and the write as its editor wrote it, and the rest of the pass stands', async () => {
    memory = await openMemoryDb();
    memory.run("INSERT OR REPLACE INTO settings ([key], value) VALUES ('state', 'Maharashtra')");
    memory.run("INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, total, customer_name) VALUES ('A', 0, 'GST', 10, 0, 10, 'Walk-in'), ('B', 0, 'GST', 10, 0, 10, 'Walk-in')");
    memory.beforeStep((_step, index) => {
      if (index === 0) memory.run("UPDATE invoices SET customer_name = 'Ravi', place_of_supply = '33', is_interstate = 1 WHERE invoice_number = 'A'");
    });
    await repairHistoricalInvoices(memory);
    expect(memory.rows('SELECT invoice_number, customer_name, place_of_supply, is_interstate FROM invoices ORDER BY id')).toEqual([
      { invoice_number: 'A', customer_name: 'Ravi', place_of_supply: '33', is_interstate: 1 },
      { invoice_number: 'B', customer_name: 'Walk-in', place_of_supply: '27', is_interstate: 0 },
    ]);
  });

  it('a failing write keeps no change and no flag, so the next start does it all again', async () => {
    memory = await openMemoryDb();
    memory.run("INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, total) VALUES ('A', 0, 'GST', 10, 0, 10), ('B', 0, 'GST', 10, 0, 10)");
    memory.beforeStep((_step, index) => {
      if (index === 1) memory.run('DROP TABLE settings');
    });
    await expect(repairHistoricalInvoices(memory)).rejects.toMatch(/no such table: settings/);
    expect(memory.rows('SELECT place_of_supply FROM invoices')).toEqual([{ place_of_supply: null }, { place_of_supply: null }]);
  });
});
