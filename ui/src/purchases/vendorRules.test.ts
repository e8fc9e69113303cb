import { describe, expect, it } from 'vitest';
import { formFromVendor, historyBalance, outstanding, type VendorRow } from './vendorRules';

const vendor = (balance: unknown): VendorRow => ({ id: 1, name: 'Ravi Traders', email: null, phone: null, gstin: null, state: null, address: null, balance });

describe('how a vendor balance reads', () => {
  it.each([
    [1.82e-12, '₹0.00', '', 'zero', 'Cleared', ''], // float residue of relative updates
    [-1.82e-12, '₹0.00', '', 'zero', 'Cleared', ''],
    [0.005, '₹0.01', '(Payable)', 'payable', 'Payable', '0.01'],
    [500, '₹500.00', '(Payable)', 'payable', 'Payable', '500'],
    [1265000, '₹12,65,000.00', '(Payable)', 'payable', 'Payable', '1265000'],
    [-800, '₹800.00', '(Advance)', 'advance', 'Advance', '-800'], // paid ahead: no minus sign
  ])('%s: the list shows %s %s (%s), the history %s, the form %j', (balance, amount, word, tone, badge, field) => {
    expect(outstanding(balance)).toEqual({ amount, word, tone });
    expect(historyBalance(balance)).toEqual({ amount, badge, payable: badge === 'Payable' });
    expect(formFromVendor(vendor(balance)).balance).toBe(field);
  });
});
