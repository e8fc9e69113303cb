import { describe, expect, it } from 'vitest';
import { formFromVendor, historyBalance, outstanding, type VendorRow } from './vendorRules';

const vendor = (balance: unknown): VendorRow => ({ id: 1, name: 'Ravi Traders', email: null, phone: null, gstin: null, state: null, address: null, balance });

describe('how a vendor balance reads', () => {
  it.each([
    [1.82e-12, '₹0.00', '', 'zero', 0, false, ''], // float residue of relative updates
    [-1.82e-12, '₹0.00', '', 'zero', 0, false, ''],
    [0.005, '₹0.01', '(Payable)', 'payable', 0.01, true, '0.01'],
    [500, '₹500.00', '(Payable)', 'payable', 500, true, '500'],
    [-800, '₹800.00', '(Advance)', 'advance', -800, false, '-800'],
  ])('%s: the list shows %s %s (%s), the history %s payable %s, the form %j', (balance, amount, word, tone, shown, payable, field) => {
    expect(outstanding(balance)).toEqual({ amount, word, tone });
    expect(historyBalance(balance)).toEqual({ amount: shown, payable });
    expect(formFromVendor(vendor(balance)).balance).toBe(field);
  });
});
