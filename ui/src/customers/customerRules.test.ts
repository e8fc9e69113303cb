import { describe, expect, it } from 'vitest';
import {
  balanceLedgerRow,
  deleteRefusal,
  filterCustomers,
  findDuplicateMobile,
  outstanding,
  prepareCustomerSave,
  type CustomerFormFields,
  type CustomerRecord,
} from './customerRules';

const book: CustomerRecord[] = [
  { id: 1, name: 'Ravi Traders', phone: '+91 98765 43210', gstin: '27AAPFU0939F1ZV' },
  { id: 2, name: 'Short Number', phone: '98765' },
  { id: 3, name: 'Seven Digits', phone: '123-4567' },
];

const fields = (over: Partial<CustomerFormFields> = {}): CustomerFormFields => ({
  name: ' Asha ', email: '', phone: '', gstin: '', state: '', balance: '', address: '', ...over,
});

describe('duplicate mobile', () => {
  it.each([
    ['a leading 0 and a hyphen against +91 and blanks', '098765-43210', undefined, 1],
    ['ten digits with spaces', '98765 43210', undefined, 1],
    ['five digits never clash', '98765', undefined, undefined],
    ['seven digits are enough', '1234567', undefined, 3],
    ['six digits are not', '234567', undefined, undefined],
    ['an edit never matches itself', '+91 98765 43210', 1, undefined],
    ['an edit still meets another customer', '9876543210', 3, 1],
  ])('%s', (_, phone, selfId, expected) => {
    expect(findDuplicateMobile(book, phone, selfId)?.id).toBe(expected);
  });

  it('stops the save before any other check, with the stored phone in the text', () => {
    const result = prepareCustomerSave(fields({ phone: '9876543210', gstin: 'NOT-A-GSTIN' }), book);
    expect(result).toEqual({
      refusal: {
        title: 'Duplicate Mobile Number',
        message:
          'A customer named "Ravi Traders" is already registered with mobile number +91 98765 43210.\n\n' +
          'Duplicate mobile numbers are not allowed to avoid duplicate ledger records.',
      },
    });
  });
});

describe('GSTIN and state', () => {
  it.each([
    ['27 with Karnataka chosen stores Maharashtra', '27aapfu0939f1zv ', 'Karnataka', '27AAPFU0939F1ZV', 'Maharashtra'],
    ['27 with no state stores Maharashtra', '27AAPFU0939F1ZV', '', '27AAPFU0939F1ZV', 'Maharashtra'],
    ['29 with Karnataka keeps it', '29AAPFU0939F1ZR', 'karnataka', '29AAPFU0939F1ZR', 'karnataka'],
    ['25 keeps the chosen state', '25AAPFU0939F1ZZ', 'Gujarat', '25AAPFU0939F1ZZ', 'Gujarat'],
    ['99 keeps the chosen state', '99AAPFU0939F1ZK', 'Delhi', '99AAPFU0939F1ZK', 'Delhi'],
    ['no GSTIN keeps the chosen state', '', 'Goa', '', 'Goa'],
  ])('%s', (_, gstin, state, storedGstin, storedState) => {
    const result = prepareCustomerSave(fields({ gstin, state }), book);
    expect(result).toMatchObject({ values: { gstin: storedGstin, state: storedState, name: 'Asha' } });
  });

  it('refuses a wrong check character with the dialog text', () => {
    expect(prepareCustomerSave(fields({ gstin: '27AAPFU0939F1ZA' }), book)).toEqual({
      refusal: {
        title: 'Invalid Customer GSTIN',
        message:
          'The entered GSTIN "27AAPFU0939F1ZA" is invalid. Please verify all 15 characters and the check digit, or leave GSTIN blank for unregistered B2C customers.',
      },
    });
  });
});

describe('balance and its ledger row', () => {
  it.each([
    ['an empty field saves 0 and writes none', '', undefined, null],
    ['0.004 writes none', '0.004', undefined, null],
    ['not a number saves 0', 'abc', undefined, null],
    ['new -250', '-250', undefined, { type: 'PAYMENT', amount: 250, notes: 'Opening Balance' }],
    ['new 500', '500', undefined, { type: 'CREDIT', amount: 500, notes: 'Opening Balance' }],
    ['edit 500 to 200', '200', { balance: 500 }, { type: 'PAYMENT', amount: 300, notes: 'Balance Adjustment' }],
    ['edit 0.1 to 0.3 in paise', '0.3', { balance: 0.1 }, { type: 'CREDIT', amount: 0.2, notes: 'Balance Adjustment' }],
    ['edit of an unreadable balance counts from 0', '75', { balance: null }, { type: 'CREDIT', amount: 75, notes: 'Balance Adjustment' }],
    ['edit without a change', '200', { balance: '200' }, null],
  ])('%s', (_, typed, editedFrom, row) => {
    const result = prepareCustomerSave(fields({ balance: typed }), book);
    if (!('values' in result)) throw new Error('refused');
    expect(balanceLedgerRow(result.values.balance, editedFrom)).toEqual(row);
  });
});

describe('delete checks', () => {
  it.each([
    ['balance 0.004 passes', { balance: 0.004, name: 'Anu', invoices: 0, ledgerRows: 0 }, null],
    ['float residue passes', { balance: -1.8e-12, name: 'Anu', invoices: 0, ledgerRows: 0 }, null],
    [
      'balance 0.005 reads ₹0.01 and is refused',
      { balance: 0.005, name: 'Anu', invoices: 0, ledgerRows: 0 },
      { title: 'Customer Has Active Balance', message: 'Cannot delete "Anu": outstanding Udhar balance is ₹0.01. Settle or adjust balance to ₹0.00 first.' },
    ],
    ['nothing read counts as 0', { balance: null, name: null, invoices: undefined, ledgerRows: undefined }, null],
    [
      'balance -0.01 is refused',
      { balance: -0.01, name: 'Anu', invoices: 0, ledgerRows: 0 },
      { title: 'Customer Has Active Balance', message: 'Cannot delete "Anu": advance held for the customer is ₹0.01. Settle or adjust balance to ₹0.00 first.' },
    ],
    [
      'one ledger row holds a settled customer',
      { balance: 0, name: '', invoices: 0, ledgerRows: 1 },
      { title: 'Customer Referenced in Records', message: 'Cannot delete "Customer": customer has 0 linked invoices and 1 ledger record.' },
    ],
  ])('%s', (_, facts, refusal) => {
    expect(deleteRefusal(facts)).toEqual(refusal);
  });
});

describe('list', () => {
  it('searches name, phone and GSTIN, ignoring case and blanks around the text', () => {
    expect(filterCustomers(book, ' ravi ').map((c) => c.id)).toEqual([1]);
    expect(filterCustomers(book, '4567').map((c) => c.id)).toEqual([3]);
    expect(filterCustomers(book, 'aapfu').map((c) => c.id)).toEqual([1]);
    expect(filterCustomers(book, '')).toHaveLength(3);
  });

  it.each([
    [-250, '₹250.00', 'Cr'],
    [123456.5, '₹1,23,456.50', 'Dr'],
    [null, '₹0.00', ''],
    [1.82e-12, '₹0.00', ''], // float residue of relative updates
    [-1.82e-12, '₹0.00', ''],
    [1234.5000000001, '₹1,234.50', 'Dr'],
  ])('shows %s as %s %s', (balance, amount, side) => {
    expect(outstanding(balance)).toEqual({ amount, side });
  });
});
