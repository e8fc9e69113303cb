import { describe, expect, it } from 'vitest';
import type { LedgerRow } from './customersData';
import {
  balanceBadge,
  buildLedgerStatement,
  drCr,
  entryAmount,
  entryTime,
  ledgerFigures,
  ledgerView,
  shownPage,
  toLocalYmd,
  type Period,
} from './ledgerRules';

// The tests run in Asia/Kolkata (UTC+05:30).
const row = (id: number, type: string, amount: number, date: string, extra: Partial<LedgerRow> = {}): LedgerRow => ({
  id, customer_id: 7, type, amount, date, notes: '', created_by: 'Asha', ...extra,
});
const OFF: Period = { on: false, from: '', to: '' };
const june = (from = '2025-06-01', to = '2025-06-30'): Period => ({ on: true, from, to });

describe('entry dates', () => {
  it.each([
    ['a bare date is local midnight', '2025-06-10', new Date(2025, 5, 10).getTime()],
    ['a timestamp is itself', '2025-06-09T20:00:00.000Z', Date.UTC(2025, 5, 9, 20)],
    ['empty text comes first', '', 0],
    ['unreadable text comes first', 'yesterday', 0],
  ])('%s', (_, date, ms) => {
    expect(entryTime(date)).toBe(ms);
  });

  it.each([
    ['a bare date is kept', '2025-06-30', '2025-06-30'],
    ['a UTC evening is the next local day', '2025-06-30T19:00:00.000Z', '2025-07-01'],
    ['unreadable text gives its first ten characters', 'not a date at all', 'not a date'],
  ])('local day: %s', (_, date, ymd) => {
    expect(toLocalYmd(date)).toBe(ymd);
  });
});

describe('period view and statement', () => {
  const rows = [
    row(3, 'PAYMENT', 50, '2025-07-02T06:00:00.000Z'),
    row(1, 'CREDIT', 100, '2025-05-31T06:00:00.000Z'),
    row(2, 'CREDIT', 200, '2025-06-10T06:00:00.000Z'),
    row(4, 'PAYMENT_REVERSAL', 999, '2025-06-11T06:00:00.000Z'),
    row(5, 'VOID', 999, '2025-06-12T06:00:00.000Z'),
  ];

  it.each([
    ['1 to 30 June', june()],
    ['the dates swapped', june('2025-06-30', '2025-06-01')],
  ])('%s: closing 300, opening 100, the 10 June row and the refund that moves nothing', (_, period) => {
    const view = ledgerView(rows, period);
    expect(view.laterNet).toBe(-50);
    expect(view.inView.map((r) => r.id)).toEqual([4, 2]);
    const s = buildLedgerStatement(view.inView, 250, view.laterNet, 'ALL');
    expect(s).toMatchObject({ closingBalance: 300, openingBalance: 100, exportDebitTotal: 200, exportCreditTotal: 0 });
    expect(s.chronologicalAll.map((e) => e.runningBalance)).toEqual([300, 300]);
  });

  it('the last day is in the period; only the day after counts as later', () => {
    const rows = [row(1, 'CREDIT', 100, '2026-04-30T10:00:00.000Z'), row(2, 'PAYMENT', 40, '2026-05-01T04:00:00.000Z')];
    const view = ledgerView(rows, { on: true, from: '2026-04-01', to: '2026-04-30' });
    expect(view).toEqual({ inView: [rows[0]], laterNet: -40 });
  });

  it('a 30 June evening in UTC after the last local day counts as after the period', () => {
    const view = ledgerView([row(9, 'CREDIT', 10, '2025-06-30T19:00:00.000Z')], june());
    expect(view).toEqual({ inView: [], laterNet: 10 });
  });

  it('period off: everything but void rows, newest first, ordered by time then id', () => {
    const view = ledgerView([...rows, row(6, 'credit', 5, '2025-06-10'), row(7, 'CREDIT', 6, '')], OFF);
    expect(view.laterNet).toBe(0);
    // "2025-06-10" is local midnight, before the 06:00 UTC row of that day.
    expect(view.inView.map((r) => r.id)).toEqual([3, 4, 2, 6, 1, 7]);
  });

  it('a refund after the period moves nothing brought back from it', () => {
    const view = ledgerView([row(1, 'CREDIT', 100, '2025-06-10T06:00:00.000Z'), row(2, 'PAYMENT_REVERSAL', 40, '2025-07-02T06:00:00.000Z')], june());
    expect(view).toMatchObject({ laterNet: 0 });
  });

  it('an opening-balance row alone explains the whole stored balance', () => {
    const s = buildLedgerStatement([row(1, 'CREDIT', 500, '2025-06-01T00:00:00.000Z', { notes: 'Opening Balance' })], 500, 0, 'ALL');
    expect(s).toMatchObject({ openingBalance: 0, closingBalance: 500 });
  });

  it('each entry is named as what it is: a cancelled bill and a balance set in the dialog are no payment, a refund moves nothing', () => {
    // A bill of ₹683 with ₹427 paid on it, then cancelled: the due leaves the balance, the ₹427 goes back in cash.
    const oldestFirst = [
      row(1, 'CREDIT', 500, '2025-06-01T00:00:00.000Z', { notes: 'Opening Balance' }),
      row(2, 'CREDIT', 683, '2025-06-02T00:00:00.000Z', { notes: 'Bill #INV-7' }),
      row(3, 'PAYMENT', 427, '2025-06-03T00:00:00.000Z'),
      row(4, 'SALE_CANCEL', 256, '2025-06-04T00:00:00.000Z', { notes: 'Cancelled/Voided Bill #INV-7' }),
      row(5, 'PAYMENT_REVERSAL', 427, '2025-06-04T00:00:00.000Z', { notes: 'Cash refund for Cancelled Bill #INV-7' }),
      row(6, 'PAYMENT', 100, '2025-06-05T00:00:00.000Z', { notes: 'Balance Adjustment' }),
      row(7, 'SALE_CANCEL', 50, '2025-06-06T00:00:00.000Z', { notes: 'Deleted Bill #INV-8' }),
      row(8, 'REFUND', 20, '2025-06-07T00:00:00.000Z'),
      row(9, 'RETURN', 30, '2025-06-08T00:00:00.000Z'),
    ];
    const s = buildLedgerStatement([...oldestFirst].reverse(), 320, 0, 'ALL');
    expect(s.chronologicalAll.map((e) => [e.label, e.debit, e.credit, e.runningBalance])).toEqual([
      ['Opening Balance', 500, 0, 500],
      ['Udhar Given', 683, 0, 1183],
      ['Payment Received', 0, 427, 756],
      ['Bill Cancelled', 0, 256, 500],
      ['Cash Refund', 0, 0, 500],
      ['Balance Adjustment', 0, 100, 400],
      ['Bill Deleted', 0, 50, 350],
      ['Cash Refund', 0, 0, 350],
      ['Other Credit', 0, 30, 320],
    ]);
    expect(s).toMatchObject({ openingBalance: 0, closingBalance: 320, exportDebitTotal: 1183, exportCreditTotal: 863 });
    expect(ledgerFigures(oldestFirst)).toEqual({ creditGiven: 1183, paymentsReceived: 427, count: 9 });
  });

  it('the type filter keeps the running balance of the full sequence, and totals only what it keeps', () => {
    const inView = [
      row(3, 'SALE_CANCEL', 40, '2025-06-03T00:00:00.000Z'),
      row(2, 'PAYMENT', 100, '2025-06-02T00:00:00.000Z'),
      row(1, 'CREDIT', 300, '2025-06-01T00:00:00.000Z'),
    ];
    const credits = buildLedgerStatement(inView, 160, 0, 'CREDIT');
    expect(credits.chronologicalFiltered.map((e) => [e.id, e.runningBalance])).toEqual([[1, 300]]);
    expect([credits.exportDebitTotal, credits.exportCreditTotal]).toEqual([300, 0]);
    const payments = buildLedgerStatement(inView, 160, 0, 'PAYMENT');
    expect(payments.newestFirstFiltered.map((e) => [e.id, e.runningBalance, e.credit])).toEqual([[3, 160, 40], [2, 200, 100]]);
    expect(payments.exportCreditTotal).toBe(140);
    // The cancelled bill lowers the balance but is not a payment received.
    expect(ledgerFigures(inView)).toEqual({ creditGiven: 300, paymentsReceived: 100, count: 3 });
  });
});

describe('screen details', () => {
  it.each([
    ['', null], ['0', null], ['-5', null], ['abc', null], ['1500', 1500], ['0.5', 0.5],
  ])('amount %j', (typed, amount) => {
    expect(entryAmount(typed)).toBe(amount);
  });

  it.each([
    [1.82e-12, 'Settled', 'settled', ''], // float residue of relative updates
    [-1.82e-12, 'Settled', 'settled', ''],
    [-0.004, 'Settled', 'settled', ''],
    [0.005, '₹0.01 Due', 'due', 'Dr'],
    [-250, '₹250.00 Adv', 'advance', 'Cr'],
    [7090, '₹7,090.00 Due', 'due', 'Dr'],
    [-128450.5, '₹1,28,450.50 Adv', 'advance', 'Cr'],
  ])('a balance of %s has the badge %s (%s) and the side %j', (balance, label, tone, side) => {
    expect(balanceBadge(balance)).toEqual({ label, tone });
    expect(drCr(balance)).toBe(side);
  });

  it.each([
    [5, 25, 10, 3], [2, 25, 10, 2], [4, 0, 10, 1], [0, 5, 10, 1],
  ])('page %i of %i rows at %i shows page %i', (page, count, size, shown) => {
    expect(shownPage(page, count, size)).toBe(shown);
  });
});
