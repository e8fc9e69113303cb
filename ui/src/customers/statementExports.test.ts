import { describe, expect, it } from 'vitest';
import { generateCSV } from '../shell/csv';
import type { LedgerRow } from './customersData';
import { buildLedgerStatement, type Period, type TypeFilter } from './ledgerRules';
import {
  balanceStatusText,
  CSV_HEADERS,
  entryDateText,
  letterheadFrom,
  periodLabel,
  statementCsvRows,
  statementFileBase,
  statementPrintHtml,
  statementXls,
  type StatementInput,
} from './statementExports';

const OFF: Period = { on: false, from: '2025-06-01', to: '2025-06-30' };
const JUNE: Period = { on: true, from: '2025-06-30', to: '2025-06-01' };
const AT = new Date('2025-07-01T06:15:00.000Z');
const shop = { storeName: 'Mehta Kirana', phone: '98200 11111', address: 'MG Road, Pune', gstin: '27AAPFU0939F1ZV', logo: '' };

const row = (id: number, type: string, amount: number, notes = '', date = '2025-06-10T06:00:00.000Z'): LedgerRow => ({
  id, type, amount, notes, date, created_by: id === 2 ? '' : 'Asha',
});

function input(rows: LedgerRow[], stored: number, filter: TypeFilter = 'ALL', period: Period = OFF): StatementInput {
  const newestFirst = [...rows].reverse();
  return { customer: { name: 'Ravi <Traders>', phone: '' }, statement: buildLedgerStatement(newestFirst, stored, 0, filter), filter, period, shop, at: AT };
}

const csv = (i: StatementInput) => generateCSV(CSV_HEADERS, statementCsvRows(i));
const lines = (text: string) => text.replace(/^\uFEFF/, '').split('\r\n');

describe('common texts', () => {
  it.each([
    [0.004, 'Settled'], [0.005, 'Dr (Receivable)'], [-300, 'Cr (Advance)'],
  ])('status of %d', (amount, status) => {
    expect(balanceStatusText(amount)).toBe(status);
  });

  it('period label: off, and on with the days in either order', () => {
    expect(periodLabel(OFF)).toBe('All Time (Till Date)');
    expect(periodLabel(JUNE)).toBe('01 Jun 2025 to 30 Jun 2025');
  });

  it.each([
    ['my  business', 'A/B & Co.', 'Store_A_B_Co_Udhar'],
    ['MyBusiness', 'Anu', 'Store_Anu_Udhar'],
    ['My Store', 'Ram Kumar', 'My_Store_Ram_Kumar_Udhar'],
    ['  ', 'Ram', 'Store_Ram_Udhar'],
    ['Mehta & Sons', '', 'Mehta_Sons_Udhar'],
  ])('file base of %j and %j', (store, customer, base) => {
    expect(statementFileBase(store, customer)).toBe(base);
  });

  it('letterhead: the first non-empty key, then the user', () => {
    const head = letterheadFrom(new Map([['businessName', ' '], ['storeName', 'Kirana'], ['gst', '27aapfu0939f1zv']]), { business_name: 'Other', profile_pic: '/me.png' });
    expect(head).toEqual({ storeName: 'Kirana', phone: '', address: '', gstin: '27AAPFU0939F1ZV', logo: '/me.png' });
  });
});

describe('CSV statement', () => {
  it('begins with the byte-order mark, ends lines with CR LF and leaves out a zero opening without a period', () => {
    const text = csv(input([row(1, 'CREDIT', 500, 'Opening Balance')], 500));
    expect(text.startsWith('\uFEFFDate & Time,Transaction Type,')).toBe(true);
    expect(lines(text)).toEqual([
      CSV_HEADERS.join(','),
      `"${entryDateText('2025-06-10T06:00:00.000Z')}",Opening Balance,500.00,0.00,500.00,Dr (Receivable),Opening Balance,Asha`,
      'CLOSING TOTAL,1 Entry,500.00,0.00,500.00,Dr (Receivable),All Time (Till Date),',
    ]);
  });

  it('with the period on, the opening row is always there, dated with the first day', () => {
    const [, opening] = lines(csv(input([], 0, 'ALL', JUNE)));
    expect(opening).toBe('2025-06-01,Opening Balance B/F,0.00,0.00,0.00,Settled,Balance brought forward before period,System');
  });

  it('an opening balance without a period shows as "Opening"', () => {
    const [, opening] = lines(csv(input([row(1, 'PAYMENT', 100)], 400)));
    expect(opening).toBe('Opening,Opening Balance B/F,0.00,0.00,500.00,Dr (Receivable),Opening balance,System');
  });

  it.each([
    ['CREDIT', ' (Credits Only)'],
    ['PAYMENT', ' (Payments Only)'],
  ] as const)('filter %s: no opening row, totals of the kept rows', (filter, suffix) => {
    const rows = lines(csv(input([row(1, 'CREDIT', 1000), row(2, 'PAYMENT', 1300, '=HYPERLINK("x")')], -300, filter, JUNE)));
    expect(rows).toHaveLength(3);
    expect(rows[2]).toMatch(new RegExp(`^CLOSING TOTAL,1 Entry${suffix.replace(/[()]/g, '\\$&')},`));
    expect(rows[2]).toContain(',300.00,Cr (Advance),01 Jun 2025 to 30 Jun 2025,');
    if (filter === 'PAYMENT') expect(rows[1]).toContain(`,"'=HYPERLINK(""x"")",Admin`);
  });
});

describe('a cancelled part-paid bill', () => {
  // ₹683 on credit, ₹427 paid on it, then cancelled: ₹256 leaves the balance and ₹427 goes back in cash.
  const cancelled = input(
    [
      row(1, 'CREDIT', 683, 'Bill #INV-7'),
      row(3, 'PAYMENT', 427, 'Part payment'),
      row(4, 'SALE_CANCEL', 256, 'Cancelled/Voided Bill #INV-7'),
      row(5, 'PAYMENT_REVERSAL', 427, 'Cash refund for Cancelled Bill #INV-7'),
    ],
    0,
  );

  it('is a cancellation and a cash refund in every form, never a payment the customer did not make', () => {
    // Each line without its date (quoted: it holds a comma) and its recorder.
    const rows = lines(csv(cancelled)).slice(1).map((line) => line.replace(/^("[^"]*"|[^,]*),/, '').replace(/,[^,]*$/, ''));
    expect(rows).toEqual([
      'Udhar Given,683.00,0.00,683.00,Dr (Receivable),Bill #INV-7',
      'Payment Received,0.00,427.00,256.00,Dr (Receivable),Part payment',
      'Bill Cancelled,0.00,256.00,0.00,Settled,Cancelled/Voided Bill #INV-7',
      'Cash Refund,0.00,0.00,0.00,Settled,₹427.00 paid back in cash; balance unchanged. Cash refund for Cancelled Bill #INV-7',
      '4 Entries,683.00,683.00,0.00,Settled,All Time (Till Date)',
    ]);
    const xls = statementXls(cancelled);
    expect(xls).toContain('<td class="type cr">Bill Cancelled</td>');
    expect(xls).toContain('<td class="type flat">Cash Refund</td>');
    expect(xls).toContain('Total Paid / Credited:');
    const html = statementPrintHtml(cancelled);
    expect(html.match(/usp-badge [\w-]+">[^<]+/g)).toEqual([
      'usp-badge usp-badge-open">Opening Balance',
      'usp-badge usp-badge-dr">Udhar Given',
      'usp-badge usp-badge-cr">Payment Received',
      'usp-badge usp-badge-cr">Bill Cancelled',
      'usp-badge usp-badge-open">Cash Refund',
    ]);
    expect(html).toContain('₹427.00 paid back in cash; balance unchanged. Cash refund for Cancelled Bill #INV-7');
    expect(html).not.toContain('Payments Recd');
  });
});

describe('spreadsheet statement', () => {
  const xls = statementXls(input([row(1, 'CREDIT', 500, 'Opening Balance'), row(2, 'PAYMENT', 200, '=1+1 <b>')], 300));

  it('is an HTML workbook with the byte-order mark and the Office namespaces', () => {
    expect(xls.startsWith('\uFEFF<html xmlns:o="urn:schemas-microsoft-com:office:office" xmlns:x="urn:schemas-microsoft-com:office:excel" xmlns="http://www.w3.org/TR/REC-html40">')).toBe(true);
    expect(xls).toContain('<meta charset="UTF-8">');
    expect(xls).toContain('mso-number-format');
  });

  it('guards and escapes typed texts', () => {
    expect(xls).toContain('<td>&#39;=1+1 &lt;b&gt;</td>');
    expect(xls).toContain('Ravi &lt;Traders&gt;');
    expect(xls).not.toContain('<b>');
    expect(xls).toContain('<td>Admin</td>');
  });

  it('always has the opening row under "All", even at 0.00', () => {
    expect(xls).toMatch(/<tr class="opening"><td>—<\/td><td>Opening Balance B\/F<\/td>.*<td class="num">0\.00<\/td><td>Settled<\/td>/);
    expect(xls).toContain('CLOSING TOTALS (2 Entries)');
    expect(xls).toContain('Mehta Kirana — Account Statement');
  });
});

describe('printed statement', () => {
  it('letterhead, party, rows and totals, with classes only and every value escaped', () => {
    const html = statementPrintHtml(input([row(1, 'CREDIT', 1500, 'Rice <5kg>'), row(2, 'PAYMENT', 500)], 1000));
    expect(html).toContain('UDHAR LEDGER STATEMENT');
    expect(html).toContain('MEHTA KIRANA');
    expect(html).toContain('Ph: 98200 11111 • GSTIN: 27AAPFU0939F1ZV');
    expect(html).toContain('Phone: Not provided');
    expect(html).toContain('Rice &lt;5kg&gt;');
    expect(html).toContain('CLOSING TOTALS (2 Entries)');
    expect(html).toContain('₹1,000.00 Dr');
    expect(html).toContain('For Mehta Kirana (Authorized Signatory)');
    expect(html).not.toMatch(/style=/);
  });

  it('says so when the filter keeps nothing, and has no opening row under a filter', () => {
    const html = statementPrintHtml(input([row(1, 'CREDIT', 100)], 100, 'PAYMENT'));
    expect(html).toContain('No transactions recorded in the selected filter.');
    expect(html).not.toContain('Opening Balance</span>');
  });
});
