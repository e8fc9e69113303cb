import { afterEach, describe, expect, it, vi } from 'vitest';
import { openMemoryDb, useMemoryDb, type MemoryDb } from '../../shell/testing/memoryDb';
import { insertCustomer } from './customerData';
import { readCustomers } from './terminalData';
import { balanceLabel, findCreatedCustomer, findDuplicateByPhone, matchCustomers, normalizePhone, quickAddPrefill, quickAddState, type CustomerRow } from './customerPicker';

const customers: CustomerRow[] = [
  { id: 1, name: 'Anita Desai', phone: '+91 98765 43210', gstin: '', balance: 250 },
  { id: 2, name: 'Bharat Stores', phone: '022-2345678', gstin: '27AAPFU0939F1ZV', balance: -40 },
  { id: 3, name: 'Chetan 98', phone: '09123456789', gstin: null, balance: null },
];
const ids = (rows: CustomerRow[]) => rows.map((r) => r.id);

describe('customer search', () => {
  it.each([
    ['98765', [1]], // five digits of a mobile stored with +91 and spaces
    ['98', [1, 3]], // two digits: only texts that hold them as typed
    ['bharat', [2]],
    ['27aapfu', [2]],
    ['9123456789', [3]], // stored with a leading 0
    ['+91 9123456789', [3]],
    ['zzz', []],
  ])('%j finds %j', (query, expected) => {
    expect(ids(matchCustomers(customers, query))).toEqual(expected);
  });

  it('lists the first 8 for an empty text and at most 15 matches', () => {
    const many = Array.from({ length: 20 }, (_, i) => ({ id: i + 1, name: `Guest ${i}` }));
    expect(matchCustomers(many, ' ')).toHaveLength(8);
    expect(matchCustomers(many, 'guest')).toHaveLength(15);
  });
});

describe('quick add', () => {
  it.each([
    ['98765 43210', { name: '', phone: '9876543210' }],
    ['Ravi Kumar', { name: 'Ravi Kumar', phone: '' }],
    ['Shop No 12345', { name: 'Shop No 12345', phone: '' }], // digits under half of the text
    ['1234', { name: '1234', phone: '' }],
  ])('prefills from %j', (typed, expected) => {
    expect(quickAddPrefill(typed)).toMatchObject(expected);
  });

  it.each([
    ['9876543210', 1],
    ['0 98765-43210', 1],
    ['022 234 5678', 2],
    ['123456', undefined], // too short to tell
    ['9999999999', undefined],
  ])('mobile %j is already registered to %s', (phone, id) => {
    expect(findDuplicateByPhone(customers, phone)?.id).toBe(id);
  });

  it.each([
    ['29ABCDE1234F1ZW', 'Maharashtra', 'Karnataka'],
    ['29ABCDE1234F1ZW', '', 'Karnataka'],
    ['29ABCDE1234F1ZW', 'karnataka', 'karnataka'],
    ['', 'Maharashtra', 'Maharashtra'],
    ['XX123', 'Goa', 'Goa'],
  ])('GSTIN %j with chosen state %j stores %j', (gstin, chosen, stored) => {
    expect(quickAddState(gstin, chosen)).toBe(stored);
  });

  it('finds the new row by id, else by name and mobile, else takes the last', () => {
    const rows = [...customers, { id: 9, name: 'anita desai', phone: '9000000001' }];
    expect(findCreatedCustomer(rows, 2, 'x', '')?.id).toBe(2);
    expect(findCreatedCustomer(rows, null, 'Anita Desai ', '9000000001')?.id).toBe(9);
    expect(findCreatedCustomer(rows, null, 'Anita Desai', '')?.id).toBe(1);
    expect(findCreatedCustomer(rows, null, 'Nobody', '')?.id).toBe(9);
  });
});

it.each([
  [250, 'Due: ₹250.00'],
  [-40, 'Adv: ₹40.00'],
  [125000, 'Due: ₹1,25,000.00'],
  [null, ''],
  [1.82e-12, ''], // float residue of relative updates
  [-1.82e-12, ''],
  [0.005, 'Due: ₹0.01'],
])('balance %s reads %j', (balance, label) => {
  expect(balanceLabel(balance)).toBe(label);
});

it('keeps the last ten digits of a phone', () => {
  expect(normalizePhone('+91 (987) 654-3210')).toBe('9876543210');
});

describe('a customer added at the counter', () => {
  let memory: MemoryDb;
  afterEach(() => {
    vi.restoreAllMocks();
    memory?.close();
  });

  it('is stored owing nothing, and the reload finds it by the id the insert answers, among namesakes', async () => {
    memory = useMemoryDb(await openMemoryDb());
    memory.run("INSERT INTO customers (id, name, phone, balance) VALUES (1, 'Ravi', '9820012345', 250)");
    const result = await insertCustomer({ name: 'Ravi', phone: '9820012345', gstin: '', state: 'Goa', address: 'Panaji' });
    const found = findCreatedCustomer(await readCustomers(memory), result.lastInsertId, 'Ravi', '9820012345');
    expect(found).toMatchObject({ id: 2, name: 'Ravi', state: 'Goa', address: 'Panaji', balance: 0 });
  });
});
