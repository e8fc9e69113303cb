// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import {
  buildThermalReceiptHtml,
  counterFooter,
  formatQuantity,
  paperForWidth,
  receiptSettingsFromRows,
  DEFAULT_RECEIPT_TERMS,
  type ReceiptOptions,
} from './receipt';

const base: ReceiptOptions = {
  invoiceNumber: 'INV-2026090001',
  invoiceType: 'GST',
  createdAt: '2026-09-05T05:00:00.000Z',
  paymentMode: 'Cash',
  isInterState: false,
  business: { name: 'Mehta Kirana Stores', gstin: '27ABCDE1234F1Z5' },
  items: [{ name: 'Basmati Rice', quantity: 10, price: 100, unit: 'PCS', taxRate: 18, taxAmt: 180, discAmt: 0, lineTotal: 1180 }],
  grossSubtotal: 1000,
  totalDiscount: 0,
  taxableAmount: 1000,
  taxTotal: 180,
  roundOff: 0,
  grandTotal: 1180,
};

const receipt = (over: Partial<ReceiptOptions> = {}) => {
  const html = buildThermalReceiptHtml({ ...base, ...over });
  const doc = new DOMParser().parseFromString(html, 'text/html');
  const rows = [...doc.querySelectorAll('.totals-row')].map((row) => [...row.children].map((c) => c.textContent));
  return {
    html,
    doc,
    text: doc.body.textContent ?? '',
    totals: Object.fromEntries(rows),
    cell: (selector: string) => [...doc.querySelectorAll(selector)].map((c) => c.textContent),
  };
};

describe('totals', () => {
  it('splits intra-state GST into halves and prints no round-off when the total is whole', () => {
    const r = receipt();
    expect(r.totals).toEqual({
      Subtotal: '₹1,000.00',
      'Taxable Amount': '₹1,000.00',
      'Central GST (CGST)': '₹90.00',
      'State GST (SGST)': '₹90.00',
      'Total Tax (CGST+SGST)': '₹180.00',
      'Net Bill Value': '₹1,180.00',
    });
    expect(r.cell('.grand-amount')).toEqual(['₹1,180.00']);
    expect(r.cell('.grand-words')).toEqual(['₹ One Thousand One Hundred Eighty Only']);
  });

  it('prints IGST alone between states', () => {
    expect(receipt({ isInterState: true }).totals).toMatchObject({ 'Integrated GST (IGST)': '₹180.00', 'Total Tax (IGST)': '₹180.00' });
    expect(receipt({ isInterState: true }).totals).not.toHaveProperty('Central GST (CGST)');
  });

  it.each([
    ['given', 0.4, 1180, '+₹0.40'],
    ['derived from the grand total', 0, 1180, '+₹0.40'],
    ['negative', -0.2, 1179.4, '-₹0.20'],
  ])('prints a %s round-off', (_, roundOff, grandTotal, shown) => {
    const r = receipt({ taxableAmount: 999.66, taxTotal: 179.94, grandTotal, roundOff });
    expect(r.totals['Net Bill Value']).toBe('₹1,179.60');
    expect(r.totals['Round Off']).toBe(shown);
  });

  it('shows the discount with its share of the subtotal', () => {
    const r = receipt({ grossSubtotal: 1000, totalDiscount: 100, taxableAmount: 900, taxTotal: 162, grandTotal: 1062 });
    expect(r.totals['Discount (10%)']).toBe('-₹100.00');
  });

  it('prints the savings on MRP', () => {
    const r = receipt({
      invoiceType: 'NON_GST',
      items: [{ name: 'Ghee', quantity: 2, price: 100, mrp: 120 }],
      grossSubtotal: 200, taxableAmount: 200, taxTotal: 0, grandTotal: 200,
    });
    expect(r.cell('.savings-badge')).toEqual(['YOU HAVE SAVED\u00a0\u00a0₹40.00\u00a0\u00a0ON MRP']);
  });
});

describe('document kinds', () => {
  it('leaves tax rows and GST item notes out of a non-GST bill and prints its notice', () => {
    const r = receipt({ invoiceType: 'NON_GST', items: [{ ...base.items[0], hsn: '1006' }], taxTotal: 0, grandTotal: 1000 });
    expect(Object.keys(r.totals)).toEqual(['Subtotal', 'Net Bill Value']);
    expect(r.totals['Net Bill Value']).toBe('₹1,000.00');
    expect(r.cell('.item-meta')).toEqual(['HSN: 1006']);
    expect(r.cell('.doc-notice')).toEqual(['*** RETAIL CASH MEMO (NON-GST BILL) ***']);
  });

  it.each([
    ['GST', 'TAX INVOICE', 'Inv No', null],
    ['ESTIMATE', 'ESTIMATE / KACCHA BILL', 'Est No', '*** ESTIMATE ONLY (KACHA BILL): NOT A TAX INVOICE ***'],
    ['QUOTATION', 'QUOTATION / PROFORMA', 'Quo No', '*** VALID FOR 30 DAYS ***'],
    ['SOMETHING', 'RETAIL BILL / CASH MEMO', 'Bill No', '*** RETAIL CASH MEMO (NON-GST BILL) ***'],
  ])('%s prints its title, number label and notice', (invoiceType, title, label, notice) => {
    const r = receipt({ invoiceType });
    expect(r.cell('.doc-title')).toEqual([title]);
    expect(r.text).toContain(`${label}: INV-2026090001`);
    expect(r.cell('.doc-notice')).toEqual(notice ? [notice] : []);
  });

  it('writes the item note with HSN, rate, tax and discount', () => {
    const r = receipt({ items: [{ name: 'Soap', quantity: 1, price: 50, hsn: '3401', taxRate: 18, taxAmt: 8.1, discAmt: 5 }] });
    expect(r.cell('.item-meta')).toEqual(['HSN: 3401 • GST 18% (₹8.10) • Disc: -₹5.00']);
  });
});

describe('items', () => {
  it.each([
    [1.25, 'KG', '1.250'],
    [0.5, 'ltr', '0.500'],
    [3, 'PCS', '3'],
    [2.5, 'PCS', '2.50'],
    [2.5, undefined, '2.50'],
  ])('quantity %s %s prints %s', (quantity, unit, shown) => {
    expect(formatQuantity(quantity, unit)).toBe(shown);
  });

  it('counts lines and sums quantities', () => {
    const r = receipt({
      invoiceType: 'NON_GST',
      items: [
        { name: 'Rice', quantity: 1.25, price: 80, unit: 'KG' },
        { name: 'Soap', quantity: 3, price: 40 },
      ],
    });
    expect(r.cell('.item-qty')).toEqual(['1.250', '3']);
    expect(r.cell('.item-amt')).toEqual(['100.00', '120.00']);
    expect(r.text).toContain('Serial Item: 2');
    expect(r.text).toContain('Total Qty : 4.250');
  });
});

describe('customer and details', () => {
  it('prints a customer called Walk-in Customer as walk-in, without phone or GSTIN', () => {
    const r = receipt({ customer: { name: ' Walk-in Customer ', phone: '9876543210', gstin: '27AAAAA0000A1Z5' } });
    expect(r.text).toContain('Bill To: Walk-in');
    expect(r.text).not.toContain('9876543210');
    expect(r.text).not.toContain('27AAAAA0000A1Z5');
  });

  it('prints a named customer with phone, GSTIN, place of supply and mode', () => {
    const r = receipt({ customer: { name: 'Ravi Traders', phone: '98765', gstin: '29AAAAA0000A1Z5' }, placeOfSupplyLabel: '29 - Karnataka' });
    expect(r.cell('.receipt-details .detail-line')).toEqual(['Ph: 98765', 'GSTIN: 29AAAAA0000A1Z5', 'Place of Supply: 29 - Karnataka', 'Mode: Cash']);
  });

  it('falls back to the status for the mode and prints an unreadable date as it is', () => {
    const r = receipt({ paymentMode: '', status: 'Unpaid', createdAt: 'yesterday' });
    expect(r.text).toContain('Mode: Unpaid');
    expect(r.doc.querySelector('.receipt-details .row')?.lastElementChild?.textContent).toBe('yesterday');
  });
});

describe('untrusted text', () => {
  it('escapes shop, customer and item texts', () => {
    const r = receipt({
      business: { name: 'A<b>&Co' },
      customer: { name: '<img src=x onerror=alert(1)>' },
      items: [{ name: '<script>x</script>', quantity: 1, price: 1 }],
    });
    expect(r.doc.querySelector('.title')?.textContent).toBe('A<b>&Co');
    expect(r.doc.querySelectorAll('script, b, img').length).toBe(0);
    expect(r.cell('.footer-sign-brand')).toEqual(['For A<b>&Co']);
  });

  it.each([
    ['javascript:alert(1)', null],
    ['//evil.example/x.png', null],
    ['https://cdn.example/logo.png', 'https://cdn.example/logo.png'],
    ['https://cdn.example/a"onerror="alert(1).png', 'https://cdn.example/a"onerror="alert(1).png'],
  ])('logo %s', (logo, src) => {
    const r = receipt({ business: { name: 'Shop', logo } });
    const images = [...r.doc.querySelectorAll('img')];
    expect(images.map((img) => img.getAttribute('src'))).toEqual(src ? [src] : []);
    expect(images.every((img) => img.getAttributeNames().sort().join() === 'alt,class,src')).toBe(true);
  });

  it('leaves the logo out when it is switched off', () => {
    expect(receipt({ business: { logo: 'https://cdn.example/l.png' }, showLogo: false }).doc.querySelector('img')).toBeNull();
  });

  it('writes no inline style', () => {
    expect(receipt({ customTermsText: 'a\nb', customer: { name: 'X' } }).html).not.toMatch(/style\s*=/i);
  });
});

describe('terms and footer', () => {
  it('prints custom terms in capitals line by line, the standard terms and the footer', () => {
    const r = receipt({ customTermsText: 'no returns\nexchange <2 days', business: { name: 'S', invoiceFooter: 'Visit again' } });
    expect(r.doc.querySelector('.terms-custom')?.innerHTML).toBe('NO RETURNS<br>EXCHANGE &lt;2 DAYS');
    expect(r.cell('.terms-line')).toEqual(['1. Goods once sold will not be taken back.', '2. Subject to local jurisdiction.']);
    expect(r.cell('.footer-quote')).toEqual(['Visit again']);
  });

  it('honours the switches and falls back to the thank-you line', () => {
    const r = receipt({ customTermsText: 'x', showCustomTerms: false, showStandardTerms: false, billedBy: 'Asha' });
    expect(r.cell('.terms-custom, .terms-line')).toEqual([]);
    expect(r.cell('.footer-quote')).toEqual(['Thank you for your business!']);
    expect(r.cell('.footer-billed-by')).toEqual(['Billed By: Asha']);
  });
});

describe('settings', () => {
  it.each([
    ['58mm', '58mm'],
    ['110mm', '110mm'],
    ['80mm', '80mm'],
    ['76mm', '80mm'],
    ['', '80mm'],
  ])('width %j prints on %s paper', (width, paper) => {
    expect(paperForWidth(width)).toBe(paper);
  });

  it('reads the switches as on unless "false" and keeps the defaults for missing keys', () => {
    expect(receiptSettingsFromRows([])).toEqual({
      printerWidth: '80mm', showLogo: true, showStandardTerms: true, showCustomTerms: true, footerText: '', termsText: DEFAULT_RECEIPT_TERMS,
    });
    const stored = receiptSettingsFromRows([
      { key: 'printerWidth', value: '76mm' },
      { key: 'showLogoOnReceipt', value: 'false' },
      { key: 'showTermsOnReceipt', value: 'no' },
      { key: 'receiptTermsText', value: '' },
      { key: 'receiptFooterText', value: 'Bye' },
    ]);
    expect(stored).toMatchObject({ printerWidth: '76mm', showLogo: false, showStandardTerms: true, termsText: DEFAULT_RECEIPT_TERMS, footerText: 'Bye' });
  });

  it('picks a counter footer only when the shop set none', () => {
    expect(counterFooter('Come again')).toBe('Come again');
    expect(counterFooter('', () => 0)).toBe('Thank you for shopping with us! Have a great day!');
    expect(counterFooter(' ', () => 0.9999)).toBe('Thank you for your trust in our brand.');
  });
});
