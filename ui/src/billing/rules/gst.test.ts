import { describe, expect, it } from 'vitest';
import { INDIAN_STATES, INDIAN_STATE_CODES, STATE_ALIASES, getCustomerStateCode, getGstStateCode, getStateCodeByName, getStateFromGstin, isValidGstin } from '../../shell/gstStates';
import { allocateCgstSgst, buildGstr1Json, buildInvoiceTaxLines, getB2clThreshold, getPlaceOfSupplyCode, isDifferentState, isInterstateInvoice, normalizeHsn, objectKeyOrder, parseInvoiceSeries, splitGst, summarizeGstRateSlabs, summarizeSalesGst, toUqc, type GstInvoiceRow } from './gst';

const SHOP_GSTIN = '27ABCDE1234F1Z0';

describe('state tables', () => {
  it('lists 37 picker rows and 39 known codes', () => {
    expect(INDIAN_STATES).toHaveLength(37);
    expect(INDIAN_STATES.map((s) => s.code)).not.toContain('25');
    expect(INDIAN_STATES.map((s) => s.code)).not.toContain('28');
    expect(Object.keys(INDIAN_STATE_CODES)).toHaveLength(39);
    expect(INDIAN_STATE_CODES['25']).toBe('Daman and Diu');
    expect(INDIAN_STATE_CODES['99']).toBe('Centre Jurisdiction');
  });

  it('holds every row name and its "and" form as aliases', () => {
    expect(STATE_ALIASES.get('jammu & kashmir')).toBe('01');
    expect(STATE_ALIASES.get('jammu and kashmir')).toBe('01');
    expect(STATE_ALIASES.get('dadra and nagar haveli and daman and diu')).toBe('26');
    expect(STATE_ALIASES.get('other territory')).toBe('97');
  });

  it('looks states up by GSTIN, name and code', () => {
    expect(getStateFromGstin(' 29ABCDE1234F1ZW')).toEqual({ code: '29', name: 'Karnataka' });
    expect(getStateFromGstin('2')).toBeUndefined();
    expect(getStateFromGstin('25AAAAA0000A1Z5')).toBeUndefined(); // a known code, but no picker row
    expect(getStateCodeByName('  tamil nadu ')).toBe('33');
    expect(getStateCodeByName('07')).toBe('07');
    expect(getStateCodeByName('Orissa')).toBeUndefined(); // aliases are not names
    expect(getStateCodeByName('constructor')).toBeUndefined();
  });
});

describe('isValidGstin', () => {
  it.each([
    ['27ABCDE1234F1Z0', true], // check character 0
    ['29ABCDE1234F1ZW', true], // check character W
    ['25ABCDE1234F1Z4', true], // 25 is known although not in the picker list
    ['27AAPFU0939F1ZV', true],
    ['  27abcde1234f1z0 ', true], // trimmed and upper-cased first
    ['27ABCDE1234F1Z1', false],
    ['29ABCDE1234F1ZX', false],
    ['28ABCDE1234F1ZY', false], // right check character, unknown state 28
    ['27ABCDE1234F0Z0', false], // 13th character must be 1-9 or A-Z
    ['27ABCDE1234F1Y0', false], // 14th must be Z
    ['27ABCDE1234F1Z', false],
    ['27ABCDE1234F1Z00', false],
    ['', false],
    [null, false],
  ])('%j → %s', (gstin, valid) => {
    expect(isValidGstin(gstin)).toBe(valid);
  });
});

describe('getGstStateCode', () => {
  it.each([
    ['', 'Tamil  Nadu', '', '33'],
    ['', 'J&K', '', '01'],
    ['', 'jammu  &  kashmir', '', '01'],
    ['', 'Andaman & Nicobar Islands', '', '35'],
    ['', '27 - Maharashtra', '', '27'],
    ['', '27–Maharashtra', '', '27'],
    ['', '25', '', '25'],
    ['', '28', '', ''], // leading digits that are no known code
    ['', '270', '', ''],
    ['', 'NCT of Delhi', '', '07'],
    ['', 'Orissa', '', '21'],
    ['', 'UP', '', '09'],
    ['', 'Bengaluru, Karnataka', '', '29'], // a name inside the text
    ['', 'Karnat', '', '29'], // a text inside a name
    ['', 'Mars', '27', '27'], // fallback when known
    ['', 'Mars', '28', ''],
    ['', '', '', ''],
    ['29ABCDE1234F1ZW', 'Maharashtra', '', '29'], // the GSTIN wins
    ['28ABCDE1234F1ZY', 'Goa', '', '30'], // unknown GSTIN code: the state text
    ['2', 'Goa', '', '30'],
  ])('(%j, %j, %j) → %j', (gstin, state, fallback, code) => {
    expect(getGstStateCode(gstin, state, fallback)).toBe(code);
  });
});

describe('place of supply', () => {
  const shop = (invoice: GstInvoiceRow) => ({
    pos: getPlaceOfSupplyCode(invoice, SHOP_GSTIN, 'Maharashtra'),
    inter: isInterstateInvoice(invoice, SHOP_GSTIN, 'Maharashtra'),
  });

  it.each<[string, GstInvoiceRow, string, boolean]>([
    ['walk-in', {}, '27', false],
    ['customer GSTIN of another state', { customer_gstin: '29ABCDE1234F1ZW' }, '29', true],
    ['explicit place of supply wins', { customer_gstin: '29ABCDE1234F1ZW', place_of_supply: '27' }, '27', false],
    ['place of supply as a name', { place_of_supply: 'Gujarat' }, '24', true],
    ['customer state only', { customer_state: 'Karnataka' }, '29', true],
    ['short GSTIN is ignored', { customer_gstin: '29AB', customer_state: '' }, '27', false],
    ['full GSTIN of unknown state uses the state', { customer_gstin: '28ABCDE1234F1ZY', customer_state: 'Goa' }, '30', true],
    ['full GSTIN of unknown state and no state', { customer_gstin: '28ABCDE1234F1ZY' }, '27', false],
    ['unresolvable place of supply falls through', { place_of_supply: '??', customer_state: 'Kerala' }, '32', true],
  ])('%s', (_, invoice, pos, inter) => {
    expect(shop(invoice)).toEqual({ pos, inter });
  });

  it('falls back to the stored flag when the shop has no resolvable state', () => {
    expect(isInterstateInvoice({ customer_state: 'Karnataka', is_interstate: 1 }, '', '')).toBe(true);
    expect(isInterstateInvoice({ customer_state: 'Karnataka', is_interstate: 0 }, '', '')).toBe(false);
    expect(isInterstateInvoice({ is_interstate: true }, '', '')).toBe(true);
    expect(isInterstateInvoice({ customer_state: 'Goa', is_interstate: 1 }, '', 'Goa')).toBe(false);
  });

  it('getCustomerStateCode serves a walk-in in the shop state', () => {
    expect(getCustomerStateCode('', '', '', 'Kerala', '')).toBe('32');
    expect(getCustomerStateCode('', 'Atlantis', SHOP_GSTIN, '', '')).toBe('27');
    expect(getCustomerStateCode('', '', '', '', '')).toBe('');
  });

  it('getCustomerStateCode takes the place of supply chosen at the counter: a walk-in supplied to 29 pays IGST only', () => {
    const code = getCustomerStateCode('', '', SHOP_GSTIN, 'Maharashtra', '29');
    expect(code).toBe('29');
    expect(isDifferentState('27', code)).toBe(true);
    expect(splitGst(180, isDifferentState('27', code))).toEqual({ cgst: 0, sgst: 0, igst: 180, totalTax: 180 });
    expect(getCustomerStateCode('29ABCDE1234F1ZW', 'Karnataka', SHOP_GSTIN, 'Maharashtra', 'Maharashtra')).toBe('27');
  });
});

describe('splitGst', () => {
  it.each([
    [0.07, false, { cgst: 0.03, sgst: 0.04, igst: 0, totalTax: 0.07 }],
    [0.05, false, { cgst: 0.02, sgst: 0.03, igst: 0, totalTax: 0.05 }],
    [0.05, true, { cgst: 0, sgst: 0, igst: 0.05, totalTax: 0.05 }],
    [180, false, { cgst: 90, sgst: 90, igst: 0, totalTax: 180 }],
    [10.005, false, { cgst: 5, sgst: 5.01, igst: 0, totalTax: 10.01 }],
    [-5, false, { cgst: 0, sgst: 0, igst: 0, totalTax: 0 }],
    ['abc', true, { cgst: 0, sgst: 0, igst: 0, totalTax: 0 }],
  ])('splitGst(%s, %s)', (tax, inter, split) => {
    expect(splitGst(tax, inter)).toEqual(split);
  });
});

describe('allocateCgstSgst', () => {
  const taxes = (...values: number[]) => values.map((tax) => ({ tax }));

  it('spreads the CGST half by largest remainder, ties to the larger tax, then the earlier line', () => {
    expect(allocateCgstSgst(taxes(0.33, 0.33, 0.34), 1, false)).toEqual([
      { cgst: 0.17, sgst: 0.16, igst: 0 },
      { cgst: 0.16, sgst: 0.17, igst: 0 },
      { cgst: 0.17, sgst: 0.17, igst: 0 },
    ]);
    // 1249.9, 4499.66 and 812.44 paise of CGST: the two largest remainders take the two missing paise.
    expect(allocateCgstSgst(taxes(25, 90, 16.25), 131.25, false)).toEqual([
      { cgst: 12.5, sgst: 12.5, igst: 0 },
      { cgst: 45, sgst: 45, igst: 0 },
      { cgst: 8.12, sgst: 8.13, igst: 0 },
    ]);
  });

  it('halves the invoice total when it is within 2 paise of the lines, else the lines', () => {
    const near = allocateCgstSgst(taxes(0.33, 0.34), 0.69, false); // C = floor(69 / 2) = 34
    expect(near).toEqual([{ cgst: 0.17, sgst: 0.16, igst: 0 }, { cgst: 0.17, sgst: 0.17, igst: 0 }]);
    const far = allocateCgstSgst(taxes(0.1, 0.1), 5, false);
    expect(far).toEqual([{ cgst: 0.05, sgst: 0.05, igst: 0 }, { cgst: 0.05, sgst: 0.05, igst: 0 }]);
  });

  it('is all IGST between states, and nothing for no tax', () => {
    expect(allocateCgstSgst(taxes(1.25, -3), 0, true)).toEqual([{ cgst: 0, sgst: 0, igst: 1.25 }, { cgst: 0, sgst: 0, igst: 0 }]);
    expect(allocateCgstSgst(taxes(0, 0), 0, false)).toEqual([{ cgst: 0, sgst: 0, igst: 0 }, { cgst: 0, sgst: 0, igst: 0 }]);
    expect(allocateCgstSgst([], 10, false)).toEqual([]);
  });
});

describe('units and HSN codes', () => {
  it.each([
    ['', 'NOS-NUMBERS'],
    [' kg ', 'KGS-KILOGRAMS'],
    ['BOX-BOX', 'BOX-BOX'],
    ['sqf-square feet', 'SQF-SQUARE FEET'],
    ['TRAY', 'OTH-OTHERS'],
    ['pkt', 'PAC-PACKS'],
    ['constructor', 'OTH-OTHERS'],
  ])('toUqc(%j) = %s', (unit, uqc) => {
    expect(toUqc(unit)).toBe(uqc);
  });

  it.each([
    ['8517.12', '851712', false],
    ['0902', '0902', false],
    ['12345678', '12345678', false],
    ['0000', '999799', true],
    ['123', '999799', true],
    ['123456789', '999799', true],
    [null, '999799', true],
  ])('normalizeHsn(%j) = %s', (hsn, code, isMissing) => {
    expect(normalizeHsn(hsn)).toEqual({ code, isMissing });
  });
});

describe('buildInvoiceTaxLines', () => {
  it('makes one line at the effective rate for an invoice without items', () => {
    expect(buildInvoiceTaxLines({ subtotal: 1000, discount: 100, tax_total: 162 }, [])).toEqual([
      { rate: 18, hsn: '999799', isMissingHsn: true, isService: true, desc: 'Goods / Services', unit: 'NOS', qty: 1, txval: 900, tax: 162 },
    ]);
  });

  it('reads items: missing quantity is 1, a zero taxable falls back to total minus tax', () => {
    const [a, b] = buildInvoiceTaxLines({ subtotal: 200, tax_total: 36 }, [
      { name: 'Mouse', quantity: null, price: 100, tax_rate: 18, hsn: '8471', unit: ' pcs ' },
      { name: '', quantity: 1, price: 0, total: 118, tax_amount: 18, tax_rate: 18 },
    ]);
    expect(a).toEqual({ rate: 18, hsn: '8471', isMissingHsn: false, isService: false, desc: 'Mouse', unit: 'PCS', qty: 1, txval: 100, tax: 18 });
    expect(b).toMatchObject({ desc: 'Goods', unit: 'NOS', txval: 100, tax: 18, isMissingHsn: true, isService: false });
  });

  it('spreads a bill discount that the items do not carry and recomputes their tax', () => {
    const lines = buildInvoiceTaxLines({ subtotal: 300, discount: 30, tax_total: 36.9 }, [
      { quantity: 2, price: 100, tax_rate: 18, tax_amount: 36 },
      { quantity: 1, price: 100, tax_rate: 5, tax_amount: 5 },
    ]);
    expect(lines.map((l) => [l.txval, l.tax])).toEqual([[180, 32.4], [90, 4.5]]);
  });

  it.each([
    [100.02, [100, 18]], // within 2 paise: left alone
    [99.95, [99.95, 17.99]], // 5 paise off: spread back, the tax recomputed
  ])('an item of ₹100 on an invoice of taxable ₹%s gives the line %j', (subtotal, line) => {
    const lines = buildInvoiceTaxLines({ subtotal, tax_total: 18 }, [{ quantity: 1, price: 100, tax_rate: 18, tax_amount: 18 }]);
    expect(lines.map((l) => [l.txval, l.tax])).toEqual([line]);
  });
});

describe('summaries', () => {
  const invoices: GstInvoiceRow[] = [
    { id: 1, invoice_number: 'INV-1', subtotal: 1000, discount: 0, tax_total: 180.05, total: 1180, round_off: null },
    { id: 2, invoice_number: 'INV-2', subtotal: 500, discount: 50, tax_total: 22.5, total: 473, round_off: 0.5, customer_state: 'Goa' },
  ];

  it('summarizeSalesGst sums taxable, the split and the round-off', () => {
    expect(summarizeSalesGst(invoices, SHOP_GSTIN, 'Maharashtra')).toEqual({
      totalTaxableSales: 1450,
      totalGSTCollected: 202.55,
      cgstCollected: 90.02,
      sgstCollected: 90.03,
      igstCollected: 22.5,
      totalRoundOff: 0.45, // -0.05 worked out for the first, 0.5 stored for the second
      gstInvoices: 2,
      totalGross: 1653,
    });
  });

  it('summarizeGstRateSlabs keeps the core slabs, adds others and counts distinct invoices', () => {
    const items = [
      { invoice_id: 1, quantity: 1, price: 600, tax_rate: 18, tax_amount: 108 },
      { invoice_id: 1, quantity: 1, price: 400, tax_rate: 18, tax_amount: 72.05 },
      { invoice_id: 2, quantity: 1, price: 300, tax_rate: 7.5, tax_amount: 0 },
      { invoice_id: 2, quantity: 1, price: 200, tax_rate: 2.5, tax_amount: 0 },
    ];
    const rows = summarizeGstRateSlabs(invoices, items, SHOP_GSTIN, 'Maharashtra');
    expect(rows.map((r) => r.rate)).toEqual([0, 0.25, 2.5, 3, 5, 7.5, 12, 18, 28]);
    const byRate = Object.fromEntries(rows.map((r) => [r.rate, r]));
    expect(byRate[18]).toEqual({
      rate: 18, label: '18% Standard Goods', desc: 'GSTR-3B Table 3.1(a) Standard Retail & Electronics',
      taxable: 1000, cgst: 90.02, sgst: 90.03, igst: 0, tax: 180.05, invoiceCount: 1, itemCount: 2,
    });
    // Bill discount 50 spread 30/20: taxable 270 and 180.
    expect(byRate[7.5]).toMatchObject({ label: '7.5% Hospitality / Real Estate', taxable: 270, igst: 20.25, invoiceCount: 1 });
    expect(byRate[2.5]).toMatchObject({ label: '2.5% Special Rate', desc: 'GSTR-3B Table 3.1(a) 2.5% Outward Supply', taxable: 180, igst: 4.5 });
    expect(byRate[0]).toMatchObject({ taxable: 0, itemCount: 0, invoiceCount: 0 });
  });
});

describe('GSTR-1 helpers', () => {
  it.each([
    ['2024-09-30', 250000],
    ['2024-10-01', 100000],
    ['2026-04-01', 100000],
    ['', 100000],
    [undefined, 100000],
  ])('getB2clThreshold(%j) = %i', (ymd, threshold) => {
    expect(getB2clThreshold(ymd)).toBe(threshold);
  });

  it.each([
    ['INV-2026090007', 'INV-', 2026090007],
    ['  BILL-7 ', 'BILL-', 7],
    ['X12Y3', 'X12Y', 3],
    ['12345', 'DEFAULT', 12345],
    ['ABC', 'ABC', null],
    ['', 'DEFAULT', null],
  ])('parseInvoiceSeries(%j)', (number, series, seq) => {
    expect(parseInvoiceSeries(number)).toEqual({ series, seq });
  });

  it('orders keys as an object would: array indexes ascending, then the rest as they came', () => {
    expect(objectKeyOrder(['07', '29', '0.25', '10', '', '01', '5'], (k) => k)).toEqual(['5', '10', '29', '07', '0.25', '', '01']);
  });
});

describe('buildGstr1Json routing and warnings', () => {
  const base = { gstInvoiceItems: [], supplierGstin: SHOP_GSTIN, supplierState: 'Maharashtra', startYmd: '2024-09-01', endYmd: '2024-10-31' };
  const sectionOf = (total: number, ymd: string, customer_state = 'Karnataka') => {
    const invoice = { id: 1, invoice_number: 'INV-1', subtotal: total, tax_total: 0, total, customer_state, created_at: ymd };
    const { payload } = buildGstr1Json({ ...base, invoices: [invoice], getRecordDateYmd: (d) => String(d) });
    return payload.b2cl.length > 0 ? 'b2cl' : payload.b2cs.length > 0 ? 'b2cs' : 'none';
  };

  it.each([
    [250000, '2024-09-30', 'b2cs'], // exactly at the old threshold
    [250001, '2024-09-30', 'b2cl'],
    [200000, '2024-09-30', 'b2cs'],
    [100000, '2024-10-01', 'b2cs'], // exactly at the new threshold
    [100001, '2024-10-01', 'b2cl'],
  ])('an inter-state B2C invoice of %i on %s goes to %s', (total, ymd, section) => {
    expect(sectionOf(total, ymd)).toBe(section);
  });

  it('keeps a large intra-state B2C invoice in B2CS', () => {
    expect(sectionOf(500000, '2026-01-10', 'Maharashtra')).toBe('b2cs');
  });

  it('reports an invalid shop GSTIN, a period over two months and invalid customer GSTINs', () => {
    const { payload, warnings } = buildGstr1Json({
      invoices: [
        { id: 7, invoice_number: 'INV-7', total: 100, subtotal: 100, customer_gstin: '29ABCDE1234F1ZX', created_at: '2026-09-20' },
        { id: 8, invoice_number: '', total: 100, subtotal: 100, customer_gstin: 'NOT-A-GSTIN', created_at: '2026-10-02' },
        { id: 9, invoice_number: 'INV-9', total: 100, subtotal: 100, customer_gstin: '  ', created_at: '2026-10-03' },
      ],
      gstInvoiceItems: [],
      supplierGstin: ' ',
      supplierState: 'Kerala',
      startYmd: '2026-09-15',
      endYmd: '2026-10-14',
      getRecordDateYmd: (d) => String(d),
    });
    expect(payload.gstin).toBe('UNREGISTERED');
    expect(payload.fp).toBe('102026');
    expect(payload.b2b).toEqual([]);
    expect(warnings).toEqual({
      invalidSupplierGstin: true,
      multiMonthPeriod: true,
      invalidCustomerGstinInvoices: ['INV-7', '#8'],
      missingHsnCount: 3, // each invoice without items makes one line without a code
      cutHsnRows: [],
    });
  });

  it('leaves out doc_issue when no invoice has a number; before May 2025 the HSN summary is one list', () => {
    const { payload } = buildGstr1Json({ ...base, invoices: [{ id: 1, total: 10 }], getRecordDateYmd: () => '2024-10-05' });
    expect(Object.keys(payload)).toEqual(['gstin', 'fp', 'gt', 'cur_gt', 'b2b', 'b2cl', 'b2cs', 'hsn']);
    expect(Object.keys(payload.hsn)).toEqual(['data']);
  });
});
