import { describe, expect, it } from 'vitest';
import { repairInvoice, type RepairCustomerRow, type RepairInvoiceRow } from './invoiceRepair';

const MAHARASHTRA = { code: '27', stateText: 'Maharashtra' };

const walkIn: RepairInvoiceRow = {
  id: 1,
  customer_id: 0,
  customer_name: 'Walk-in',
  customer_phone: null,
  customer_gstin: null,
  customer_state: null,
  customer_address: null,
  place_of_supply: null,
  is_interstate: null,
};

const bengaluruTrader: RepairCustomerRow = {
  id: 4,
  name: 'Sharma Traders',
  phone: '9845012345',
  gstin: '29ABCDE1234F1Z5',
  state: 'Karnataka',
  address: 'MG Road, Bengaluru',
};

const puneCustomer: RepairCustomerRow = { id: 5, name: 'Asha Patil', phone: '', gstin: null, state: 'Maharashtra', address: null };

const of = (row: Partial<RepairInvoiceRow>): RepairInvoiceRow => ({ ...walkIn, ...row });

describe('invoice repair', () => {
  it.each([
    // [what, invoice, customer, shop, result]
    ['a walk-in bill without place of supply gets the shop code, intrastate', walkIn, undefined, MAHARASHTRA,
      ['Walk-in', null, null, null, null, '27', 0]],
    ['a state name becomes its code', of({ place_of_supply: 'Karnataka', is_interstate: 0 }), undefined,
      MAHARASHTRA, ['Walk-in', null, null, null, null, '29', 1]],
    ['an out-of-state customer gives snapshot, place of supply and interstate', of({ customer_id: 4 }), bengaluruTrader,
      MAHARASHTRA, ['Sharma Traders', '9845012345', '29ABCDE1234F1Z5', 'Karnataka', 'MG Road, Bengaluru', '29', 1]],
    ['a snapshot of its own is kept; only its blanks are filled', of({ customer_id: 4, customer_name: 'Sharma & Sons',
      customer_phone: '', place_of_supply: '29', is_interstate: 1 }), bengaluruTrader, MAHARASHTRA,
      ['Sharma & Sons', '9845012345', '29ABCDE1234F1Z5', 'Karnataka', 'MG Road, Bengaluru', '29', 1]],
    ['a customer of the shop state is intrastate; blanks of the customer change nothing', of({ customer_id: 5,
      customer_name: null }), puneCustomer, MAHARASHTRA, ['Asha Patil', null, null, 'Maharashtra', null, '27', 0]],
    ['a shop without a known state keeps its state text', walkIn, undefined, { code: '', stateText: 'Atlantis' },
      ['Walk-in', null, null, null, null, 'Atlantis', 0]],
    ['a shop without any state leaves the place empty', walkIn, undefined, { code: '', stateText: '' },
      ['Walk-in', null, null, null, null, '', 0]],
    ['an empty place that cannot be filled is not rewritten', of({ place_of_supply: '', is_interstate: 0 }), undefined,
      { code: '', stateText: '' }, null],
    ['a bill already right is not rewritten', of({ place_of_supply: '27', is_interstate: 0 }), undefined,
      MAHARASHTRA, null],
    ['a wrong flag is corrected', of({ place_of_supply: '27', is_interstate: 1 }), undefined, MAHARASHTRA,
      ['Walk-in', null, null, null, null, '27', 0]],
    ['a missing flag alone is filled', of({ place_of_supply: '33', is_interstate: null }), undefined,
      MAHARASHTRA, ['Walk-in', null, null, null, null, '33', 1]],
  ] as const)('%s', (_, invoice, customer, shop, result) => {
    expect(repairInvoice(invoice, customer, shop)).toEqual(result);
  });
});
