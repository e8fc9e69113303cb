import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { toDateInputValue } from '../../shell/dates';
import { buildGstr1Json, type GstInvoiceRow, type GstItemRow } from './gst';

// A shop in Maharashtra in April 2026: B2B within and across states, two large
// inter-state B2C bills (one above, one exactly at the ₹1 lakh threshold),
// small B2C bills, rates 5, 12, 18 and 0.25, two lines without a usable HSN
// code, an invalid customer GSTIN, and one cancelled number.
const invoices: GstInvoiceRow[] = [
  {
    id: 1, invoice_number: 'INV-2026040001', subtotal: 1090.3, discount: 0, tax_total: 131.25, total: 1222, round_off: 0.45,
    customer_gstin: '27aapfu0939f1zv', customer_state: 'Maharashtra', is_interstate: 0, created_at: '2026-04-02T05:30:00.000Z',
  },
  {
    id: 2, invoice_number: 'INV-2026040002', subtotal: 41000, discount: 0, tax_total: 280, total: 41280, round_off: 0,
    customer_gstin: '29ABCDE1234F1ZW', customer_state: 'Karnataka', is_interstate: 1, created_at: null, // dated by the clock
  },
  {
    id: 3, invoice_number: 'INV-2026040003', subtotal: 100000, discount: 0, tax_total: 18000, total: 118000, round_off: 0,
    customer_state: 'Delhi', place_of_supply: '07', created_at: '2026-04-08T06:00:00.000Z',
  },
  {
    id: 4, invoice_number: 'INV-2026040004', subtotal: 84747, discount: 0, tax_total: 15254.46, total: 100001, round_off: -0.46,
    customer_state: 'Karnataka', created_at: '2026-04-09T19:00:00.000Z', // 10 April in India
  },
  {
    id: 5, invoice_number: 'INV-2026040005', subtotal: 84745.76, discount: 0, tax_total: 15254.24, total: 100000, round_off: 0,
    customer_state: 'Goa', created_at: '2026-04-12T08:00:00.000Z',
  },
  {
    id: 6, invoice_number: 'INV-2026040006', subtotal: 540, discount: 54, tax_total: 35.64, total: 522, round_off: 0.36,
    created_at: '2026-04-25T04:00:00.000Z',
  },
  {
    id: 7, invoice_number: 'INV-2026040007', subtotal: 300, discount: 0, tax_total: 54, total: 354, round_off: 0,
    customer_gstin: '29ABCDE1234F1ZX', customer_state: 'Karnataka', created_at: '2026-04-20T10:00:00.000Z',
  },
];

const items: GstItemRow[] = [
  { invoice_id: 7, name: 'Steel Tiffin', quantity: 2, price: 150, discount: 0, total: 354, tax_rate: 18, tax_amount: 54, hsn: '7323', unit: 'PCS' },
  { invoice_id: 1, name: 'Basmati Rice 5kg', quantity: 2, price: 250, discount: 0, total: 525, tax_rate: 5, tax_amount: 25, hsn: '1006.30', unit: 'kg' },
  { invoice_id: 1, name: 'Steel Bottle', quantity: 1, price: 500, discount: 0, total: 590, tax_rate: 18, tax_amount: 90, hsn: '7323', unit: 'PCS' },
  { invoice_id: 1, name: 'Soap', quantity: 3, price: 30.1, discount: 0, total: 106.55, tax_rate: 18, tax_amount: 16.25, hsn: '3401', unit: 'pcs' },
  { invoice_id: 2, name: 'Loose Diamond', quantity: 1, price: 40000, discount: 0, total: 40100, tax_rate: 0.25, tax_amount: 100, hsn: '7102', unit: 'PCS' },
  { invoice_id: 2, name: 'Jewellery Box', quantity: 1, price: 1000, discount: 0, total: 1180, tax_rate: 18, tax_amount: 180, hsn: '', unit: '' },
  { invoice_id: 3, name: 'Laptop', quantity: 1, price: 100000, discount: 0, total: 118000, tax_rate: 18, tax_amount: 18000, hsn: '8471', unit: 'NOS' },
  { invoice_id: 4, name: 'LED TV', quantity: 1, price: 84747, discount: 0, total: 100001.46, tax_rate: 18, tax_amount: 15254.46, hsn: '8528', unit: 'PCS' },
  { invoice_id: 5, name: 'Sofa Set', quantity: 1, price: 84745.76, discount: 0, total: 100000, tax_rate: 18, tax_amount: 15254.24, hsn: '9401', unit: 'SET' },
  // The bill discount of ₹54 is on the invoice only.
  { invoice_id: 6, name: 'Tea 250g', quantity: 4, price: 90, discount: 0, total: 340.2, tax_rate: 5, tax_amount: 16.2, hsn: '0902', unit: 'PKT' },
  { invoice_id: 6, name: 'Loose snacks', quantity: 1.5, price: 120, discount: 0, total: 181.44, tax_rate: 12, tax_amount: 19.44, hsn: '12', unit: 'KG' },
  { invoice_id: 99, name: 'Of another period', quantity: 1, price: 10, tax_rate: 18, tax_amount: 1.8, hsn: '1234' },
];

describe('buildGstr1Json', () => {
  it('writes the April 2026 return exactly as the offline tool expects it, key order included', () => {
    const { payload, warnings } = buildGstr1Json({
      invoices,
      cancelledInvoices: [{ id: 8, invoice_number: 'INV-2026040008', total: 500 }],
      gstInvoiceItems: items,
      supplierGstin: ' 27abcde1234f1z0 ',
      supplierState: 'Maharashtra',
      startYmd: '2026-04-01',
      endYmd: '2026-04-30',
      getRecordDateYmd: (createdAt) => (createdAt ? toDateInputValue(new Date(createdAt)) : ''),
      now: () => new Date(2026, 3, 30, 12, 0),
    });

    const expected = readFileSync(new URL('./fixtures/gstr1-april-2026.json', import.meta.url), 'utf8').trimEnd();
    expect(JSON.stringify(payload, null, 2)).toBe(expected);
    expect(payload.doc_issue!.doc_det[0].docs[0]).toMatchObject({ totnum: 8, cancel: 1, net_issue: 7 });
    expect(payload.doc_issue!.doc_det[0].docs[0]).not.toHaveProperty('canc');
    expect(warnings).toEqual({
      invalidSupplierGstin: false,
      multiMonthPeriod: false,
      invalidCustomerGstinInvoices: ['INV-2026040007'],
      missingHsnCount: 2,
      cutHsnRows: [],
    });
  });
});

describe('buildGstr1Json HSN summary in the portal\'s form', () => {
  // A B2B bill with a service and a B2C bill with a long name sold by weight.
  const shopBills: GstInvoiceRow[] = [
    {
      id: 1, invoice_number: 'INV-1', subtotal: 2000, discount: 0, tax_total: 360, total: 2360,
      customer_gstin: '29ABCDE1234F1ZW', created_at: 'x',
    },
    { id: 2, invoice_number: 'INV-2', subtotal: 100, discount: 0, tax_total: 5, total: 105, created_at: 'x' },
  ];
  const shopItems: GstItemRow[] = [
    { invoice_id: 1, name: 'Installation', quantity: 2, price: 1000, tax_rate: 18, tax_amount: 360, hsn: '998314', unit: 'JOB' },
    { invoice_id: 2, name: 'Premium Assorted Dry Fruits Gift Mix', quantity: 0.333, price: 300.3, tax_rate: 5, tax_amount: 5, hsn: '0813', unit: 'kg' },
  ];
  const fileOf = (endYmd: string) =>
    buildGstr1Json({
      invoices: shopBills, gstInvoiceItems: shopItems, supplierGstin: '27ABCDE1234F1Z0', supplierState: 'Maharashtra',
      startYmd: `${endYmd.slice(0, 8)}01`, endYmd, getRecordDateYmd: () => `${endYmd.slice(0, 8)}10`,
    });
  const serviceRow = { hsn_sc: '998314', uqc: 'NA', rt: 18, qty: 0, val: 2360, txval: 2000, iamt: 360, camt: 0, samt: 0 };
  const goodsRow = { hsn_sc: '0813', desc: 'Premium Assorted Dry Fruits Gi', uqc: 'KGS', rt: 5, qty: 0.33, val: 105, txval: 100, camt: 2.5, samt: 2.5 };

  it('files April 2025 as one list and May 2025 split by B2B and B2C only, each value once', () => {
    const april = fileOf('2025-04-30');
    expect(Object.keys(april.payload.hsn)).toEqual(['data']);
    expect(april.payload.hsn.data).toMatchObject([{ num: 1, ...serviceRow }, { num: 2, ...goodsRow }]);

    const may = fileOf('2025-05-31');
    expect(Object.keys(may.payload.hsn)).toEqual(['hsn_b2b', 'hsn_b2c']);
    expect(may.payload.hsn.hsn_b2b).toMatchObject([{ num: 1, ...serviceRow }]);
    expect(may.payload.hsn.hsn_b2c).toMatchObject([{ num: 1, ...goodsRow }]);
  });

  it('cuts a description to 30 characters and a quantity to 2 decimals with a notice, not a failure', () => {
    for (const endYmd of ['2025-04-30', '2025-05-31']) {
      const { payload, warnings } = fileOf(endYmd);
      const rows = Object.values(payload.hsn).flat();
      expect(rows.find((row) => row.hsn_sc === '0813')!.desc).toHaveLength(30);
      expect(warnings.cutHsnRows).toEqual(['0813']);
    }
  });
});

describe('buildGstr1Json units of goods and services', () => {
  const fileOf = (item: GstItemRow) =>
    buildGstr1Json({
      invoices: [{ id: 1, invoice_number: 'INV-1', subtotal: 100, discount: 0, tax_total: 18, total: 118, created_at: 'x' }],
      gstInvoiceItems: [{ invoice_id: 1, name: 'Line', price: 100, tax_rate: 18, tax_amount: 18, ...item }],
      supplierGstin: '27ABCDE1234F1Z0', supplierState: 'Maharashtra', startYmd: '2025-04-01', endYmd: '2025-04-30',
      getRecordDateYmd: () => '2025-04-10',
    });

  it.each([
    ['goods without a code', '999799', 'KGS', 1.5, 1, { hsn: '', unit: 'kg', quantity: 1.5, is_service: 0 }],
    ['goods with a code too short', '999799', 'PCS', 3, 1, { hsn: '12', unit: 'PCS', quantity: 3, is_service: 0 }],
    ['goods whose product is gone', '999799', 'NOS', 2, 1, { hsn: null, unit: '', quantity: 2, is_service: null }],
    ['a service product without a code', '999799', 'NA', 0, 1, { hsn: '', unit: 'JOB', quantity: 2, is_service: 1 }],
    ['a service product under a goods code', '8471', 'NA', 0, 0, { hsn: '8471', unit: 'PCS', quantity: 1, is_service: 1 }],
    ['a service code the shop entered', '998314', 'NA', 0, 0, { hsn: '998314', unit: 'JOB', quantity: 2, is_service: 0 }],
  ])('files %s under %s as %s × %d, counted missing %d times', (_, hsn, uqc, qty, missing, item) => {
    const { payload, warnings } = fileOf(item);
    expect(payload.hsn.data).toMatchObject([{ hsn_sc: hsn, uqc, qty, txval: 100 }]);
    expect(warnings.missingHsnCount).toBe(missing);
  });
});

describe('buildGstr1Json document summary', () => {
  const run = (prefix: string, from: number, to: number) =>
    Array.from({ length: to - from + 1 }, (_, i) => `${prefix}${String(from + i).padStart(4, '0')}`);
  const docsOf = (issued: string[], cancelled: string[]) => {
    const bill = (invoice_number: string, id: number): GstInvoiceRow => ({ id, invoice_number, subtotal: 100, tax_total: 0, total: 100, created_at: 'x' });
    const { payload } = buildGstr1Json({
      invoices: issued.map(bill),
      cancelledInvoices: cancelled.map(bill),
      gstInvoiceItems: [],
      supplierGstin: '27ABCDE1234F1Z0', supplierState: 'Maharashtra', startYmd: '2026-11-01', endYmd: '2026-12-31',
      getRecordDateYmd: () => '2026-12-10',
    });
    return payload.doc_issue!.doc_det[0].docs;
  };
  // November's 35 numbers and December's 125; three deleted, six cancelled.
  const twoMonths = [...run('INV-202611', 1, 35), ...run('INV-202612', 1, 125)];
  const deleted = new Set(['INV-2026110010', 'INV-2026120001', 'INV-2026120100']);
  const cancelledSix = ['INV-2026110003', 'INV-2026110035', 'INV-2026120002', 'INV-2026120050', 'INV-2026120051', 'INV-2026120125'];

  it.each([
    [
      'two months with three bills deleted', { from: 'INV-2026110001', to: 'INV-2026120125', totnum: 160, cancel: 9, net_issue: 151 },
      twoMonths.filter((n) => !deleted.has(n) && !cancelledSix.includes(n)), cancelledSix,
    ],
    ['one month without a gap', { from: 'INV-2026110001', to: 'INV-2026110004', totnum: 4, cancel: 1, net_issue: 3 }, run('INV-202611', 1, 3), ['INV-2026110004']],
    [
      'a range that starts within a month', { from: 'INV-2026110020', to: 'INV-2026110025', totnum: 6, cancel: 1, net_issue: 5 },
      ['INV-2026110020', 'INV-2026110021', 'INV-2026110023', 'INV-2026110024', 'INV-2026110025'], [],
    ],
    [
      "a month past its 9,999th bill, the next month's first deleted", { from: 'INV-2026119999', to: 'INV-2026120002', totnum: 4, cancel: 1, net_issue: 3 },
      ['INV-2026119999', 'INV-20261110000', 'INV-2026120002'], [],
    ],
    // The numbering reads a month key written twice as that month's running number.
    [
      'a number with its month key written twice', { from: 'INV-2026110001', to: 'INV-2026110004', totnum: 4, cancel: 1, net_issue: 3 },
      ['INV-2026110001', 'INV-2026112026110002', 'INV-2026110004'], [],
    ],
    // Of another numbering nothing says that it runs without gaps.
    ['numbers of another shape, as found', { from: 'BILL-1', to: 'BILL-5', totnum: 3, cancel: 0, net_issue: 3 }, ['BILL-1', 'BILL-5', 'BILL-2'], []],
  ])('%s: %o', (_, docs, issued, cancelled) => {
    expect(docsOf(issued, cancelled)).toEqual([{ num: 1, ...docs }]);
  });
});
