import { describe, expect, it } from 'vitest';
import { buildDayBookAndCashFlow, type DayBookInput } from './dayBook';
import { extractPaidBillNumber, extractUnpaidBillNumber, isSkippedLedgerNote } from './ledgerNotes';
import { getRecordDateYmd } from './periods';

describe('ledger notes', () => {
  it.each([
    ['Payment for Bill #INV-7', 'INV-7', null, false],
    ['  payment   FOR bill INV-7 extra', 'INV-7', null, false],
    ['Invoice INV-7 marked Paid', 'INV-7', null, false],
    ['Remaining balance payment for Bill #INV-7', null, null, false],
    ['Marked Unpaid: Bill #INV-7', null, 'INV-7', false],
    ['Marked Unpaid:Bill INV-7', null, 'INV-7', false],
    ['Marked Unpaid (Reversal): Bill #INV-7', null, 'INV-7', false],
    ['Cancelled/Voided Bill #INV-7', null, null, true],
    ['deleted bill #INV-7', null, null, true],
    ['Opening Balance', null, null, true],
    ['Balance Adjustment (edit)', null, null, true],
    ['', null, null, false],
  ])('%j → paid %j, unpaid %j, skipped %s', (note, paid, unpaid, skipped) => {
    expect(extractPaidBillNumber(note)).toBe(paid);
    expect(extractUnpaidBillNumber(note)).toBe(unpaid);
    expect(isSkippedLedgerNote(note)).toBe(skipped);
  });
});

const MARCH = { isAllTime: false, startYmd: '2025-03-01', endYmd: '2025-03-31', getRecordDateYmd };
const build = (input: Partial<DayBookInput>) =>
  buildDayBookAndCashFlow({ ...MARCH, invoices: [], cancelledInvoiceNumbers: [], expenses: [], udharEntries: [], ...input });
const bill = (invoice_number: string, payment_method: string, created_at: string, total = 500, status = 'Paid') => ({
  invoice_number, payment_method, created_at, total, status, type: 'GST', customer_name: '',
});
let nextId = 1;
const entry = (type: string, amount: number, notes: string, date: string) => ({ id: nextId++, type, amount, notes, date, party: 'Asha' });
const brief = (rows: { date: string; type: string; debit: number; credit: number }[]) =>
  rows.map((r) => `${r.date.slice(0, 10)} ${r.type} ${r.credit - r.debit}`);

describe('buildDayBookAndCashFlow', () => {
  it('lists a counter cash sale on its day and a credit bill only when the ledger settles it', () => {
    const { daybookRows, cashflowSummary } = build({
      invoices: [bill('C1', 'Cash', '2025-03-05T10:00:00+05:30'), bill('K1', 'Credit', '2025-03-02T10:00:00+05:30')],
      udharEntries: [entry('PAYMENT', 500, 'Payment for Bill #K1', '2025-03-10T11:00:00+05:30')],
    });
    expect(brief(daybookRows)).toEqual(['2025-03-10 Credit Bill Settled 500', '2025-03-05 Sale (Paid Receipt) 500']);
    expect(daybookRows[1]).toMatchObject({ ref: 'C1', party: 'Walk-in' });
    expect(cashflowSummary).toEqual({ totalInflow: 1000, totalOutflow: 0, netCashFlow: 1000 });
  });

  it('counts a bill without a method once, as the ledger payment that settled it', () => {
    const { daybookRows } = build({
      invoices: [bill('N1', '', '2025-03-03T10:00:00+05:30')],
      udharEntries: [entry('PAYMENT', 500, 'Payment for Bill #N1', '2025-03-04T10:00:00+05:30')],
    });
    expect(brief(daybookRows)).toEqual(['2025-03-04 Credit Bill Settled 500']);
  });

  it('reverses a cash bill marked unpaid and counts its later payment, so the money counts once', () => {
    const { daybookRows, cashflowSummary, cashflowRows } = build({
      invoices: [bill('C2', 'Cash', '2025-03-05T10:00:00+05:30')],
      udharEntries: [
        entry('PAYMENT', 500, 'Payment for Bill #C2', '2025-03-07T10:00:00+05:30'),
        entry('CREDIT', 500, 'Marked Unpaid: Bill #C2', '2025-03-06T10:00:00+05:30'),
        entry('CREDIT', 500, 'Marked Unpaid: Bill #C9', '2025-03-06T10:00:00+05:30'), // no receipt to take back
      ],
    });
    expect(brief(daybookRows)).toEqual([
      '2025-03-07 Credit Bill Settled 500',
      '2025-03-06 Payment Reversal -500',
      '2025-03-05 Sale (Paid Receipt) 500',
    ]);
    expect(cashflowSummary.netCashFlow).toBe(500);
    expect(cashflowRows).toHaveLength(10);
    expect(cashflowRows[6]).toEqual({ particulars: 'Customer Payment Reversals / Refunds', amount: -500, type: 'outflow' });
  });

  it('ignores the payment of a cancelled bill and every refund of it, but counts a deleted bill\'s refund', () => {
    const { daybookRows, cashflowSummary } = build({
      cancelledInvoiceNumbers: [' X1 ', ''],
      udharEntries: [
        entry('PAYMENT', 200, 'Payment for Bill #X1', '2025-03-05T10:00:00+05:30'),
        entry('PAYMENT_REVERSAL', 200, 'Payment for Bill #X1', '2025-03-06T10:00:00+05:30'),
        entry('PAYMENT_REVERSAL', 200, 'Cash refund for Cancelled Bill #X1', '2025-03-06T11:00:00+05:30'),
        entry('SALE_CANCEL', 300, 'Cancelled/Voided Bill #X1', '2025-03-06T11:00:00+05:30'),
        entry('PAYMENT', 150, 'Payment for Bill #D1', '2025-03-07T10:00:00+05:30'),
        entry('PAYMENT_REVERSAL', 150, 'Cash refund for Deleted Bill #D1', '2025-03-08T10:00:00+05:30'),
      ],
    });
    expect(brief(daybookRows)).toEqual(['2025-03-08 Payment Reversal -150', '2025-03-07 Udhar Payment Recd 150']);
    expect(cashflowSummary).toEqual({ totalInflow: 150, totalOutflow: 150, netCashFlow: 0 });
  });

  it.each([
    ['an unpaid bill without a payment method', { invoices: [bill('U1', '', '2025-03-05T10:00:00+05:30', 500, 'Unpaid')] }],
    ['an unpaid bill paid by cash', { invoices: [bill('U2', 'Cash', '2025-03-05T10:00:00+05:30', 500, 'Unpaid')] }],
    ['a ledger payment after the period', { udharEntries: [entry('PAYMENT', 300, 'Payment for Bill #K3', '2025-04-01T10:00:00+05:30')] }],
    ['a ledger payment before the period', { udharEntries: [entry('PAYMENT', 300, 'Udhar collected', '2025-02-28T23:00:00+05:30')] }],
  ])('leaves %s out of the day book and the inflow', (_, input: Partial<DayBookInput>) => {
    const { daybookRows, cashflowSummary } = build(input);
    expect(daybookRows).toEqual([]);
    expect(cashflowSummary.totalInflow).toBe(0);
  });

  it('adds no receipt for a payment whose note names no bill', () => {
    const { daybookRows } = build({
      udharEntries: [
        entry('PAYMENT', 100, 'Remaining balance payment for Bill #K5', '2025-03-05T10:00:00+05:30'),
        entry('CREDIT', 100, 'Marked Unpaid: Bill #K5', '2025-03-06T10:00:00+05:30'),
      ],
    });
    expect(brief(daybookRows)).toEqual(['2025-03-05 Udhar Payment Recd 100']);
  });

  it('never lists opening balances, balance edits or credit sales, whatever their type', () => {
    const { daybookRows, cashflowRows } = build({
      udharEntries: [
        entry('PAYMENT', 100, 'Opening Balance', '2025-03-05'),
        entry('PAYMENT_REVERSAL', 100, 'Balance Adjustment', '2025-03-05'),
        entry('CREDIT', 900, 'Credit sale INV-4', '2025-03-05'),
        entry('PAYMENT', 0, 'Payment for Bill #Z', '2025-03-05'),
      ],
    });
    expect(daybookRows).toEqual([]);
    expect(cashflowRows).toHaveLength(9);
    for (const row of cashflowRows) expect(Object.is(row.amount, -0)).toBe(false);
  });

  it('takes a negative payment as a reversal and splits expenses from vendor payments', () => {
    const { daybookRows, cashflowRows } = build({
      udharEntries: [entry('payment', -40, 'Correction', '2025-03-09T10:00:00+05:30')],
      expenses: [
        { category: 'Vendor Payment', amount: 700, expense_date: '2025-03-09', reference: '' },
        { category: '', amount: 60.005, expense_date: '', created_at: '2025-03-09T12:00:00+05:30', description: 'Tea' },
        { category: 'Rent', amount: 5000, expense_date: '2025-02-28' },
      ],
    });
    expect(daybookRows.map((r) => [r.type, r.ref, r.party, r.debit])).toEqual([
      ['Expense (Misc)', 'EXP', 'Tea', 60.01],
      ['Payment Reversal', 'UDH-' + (nextId - 1), 'Asha', 40],
      ['Vendor Payment', 'VND', '—', 700], // a bare date is midnight UTC
    ]);
    expect(cashflowRows.map((r) => r.amount)).toEqual([0, 0, 0, 0, -60.01, -700, -40, -800.01, 0, -800.01]);
  });

  it('orders the ledger by instant then id, and keeps rows of one instant in the order made', () => {
    const same = '2025-03-05T10:00:00+05:30';
    const { daybookRows } = build({
      invoices: [bill('C7', 'UPI', same, 100)],
      udharEntries: [
        { id: 9, type: 'PAYMENT', amount: 20, notes: 'x', date: same, reference: 'R9' },
        { id: 3, type: 'PAYMENT', amount: 30, notes: 'x', date: same },
        { id: 4, type: 'PAYMENT', amount: 10, notes: 'x', date: 'not a date' },
      ],
      expenses: [{ category: 'Tea', amount: 5, expense_date: '', created_at: same }],
      isAllTime: true,
    });
    expect(daybookRows.map((r) => r.ref)).toEqual(['C7', 'UDH-3', 'R9', 'EXP', 'UDH-4']);
  });

  it('makes no date test for all time', () => {
    const { cashflowSummary } = build({ invoices: [bill('OLD', 'Cash', '1999-12-31T10:00:00+05:30', 250)], isAllTime: true });
    expect(cashflowSummary.totalInflow).toBe(250);
    expect(build({ invoices: [bill('OLD', 'Cash', '1999-12-31T10:00:00+05:30', 250)] }).cashflowSummary.totalInflow).toBe(0);
  });
});
