// The engine's figures of a period are shown only where they are the page's
// own: one bill, line or expense about the period that the page reads
// otherwise than the engine sends the report back to its rows.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { openMemoryDb, type MemoryDb } from '../shell/testing/memoryDb';
import { loadPeriodFigureRows } from './periodFiguresData';
import { cashFlowFiguresOf, dayBookFiguresOf, gstFiguresOf, profitAndLossFiguresOf, salesFiguresOf } from './periodFigures';
import { getReportPeriodRange, periodTextBounds } from './periods';
import { loadReportRows } from './reportData';
import { buildReportFigures, type ScreenFilters } from './reportView';

const NO_FILTERS: ScreenFilters = { search: '', statusFilter: 'ALL', taxTypeFilter: 'ALL', stockFilter: 'ALL', balanceFilter: 'ALL' };
const STORE = { gstin: '27ABCDE1234F1Z0', state: 'Maharashtra' };
const MARCH = { from: '2026-03-01', to: '2026-03-31' };
const range = getReportPeriodRange('CUSTOM', MARCH, new Date('2026-04-10T12:00:00+05:30'));

// A month of bills as the counter writes them: one within the state, one to Karnataka on credit, a cancelled
// one, their lines (one costed at the product's price), the credit given and a part payment, a payment of a
// bill of the month before, rent and a vendor payment.
const SHOP = `
INSERT INTO products (id, name, purchase_price, selling_price, stock) VALUES (7, 'Soap', 40, 55, 3), (8, 'Oil', 80.5, 120, 9);
INSERT INTO invoices (id, invoice_number, type, subtotal, discount, tax_total, total, paid_amount, status, customer_name, place_of_supply, is_interstate, created_at)
  VALUES (1, 'INV-1', 'GST', 100, 0, 18, 118, 118, 'Paid', 'Asha', '27', 0, '2026-02-28T18:30:00.000Z'),
         (2, 'INV-2', 'GST', 200, 10.5, 34.11, 223.61, 50, 'Unpaid', 'Ravi', '29', 1, '2026-03-31T18:29:59.999Z'),
         (3, 'INV-3', 'GST', 70, 0, 12.6, 82.6, 0, 'Cancelled', 'Asha', '27', 0, '2026-03-10T05:00:00.000Z'),
         (4, 'INV-4', 'NON_GST', 55, 0, 0, 55, 55, 'Paid', 'Asha', '', 0, '2026-03-12T05:00:00.000Z'),
         (5, 'INV-0', 'GST', 10, 0, 1.8, 11.8, 11.8, 'Paid', 'Asha', '27', 0, '2026-02-28T18:29:59.999Z');
UPDATE invoices SET payment_method = CASE id WHEN 2 THEN 'Credit' WHEN 4 THEN 'UPI' ELSE 'Cash' END;
INSERT INTO udhar_ledger (id, customer_id, type, amount, notes, date)
  VALUES (1, 1, 'CREDIT', 223.61, 'Bill #INV-2', '2026-03-31T18:29:59.999Z'), (2, 1, 'PAYMENT', 50, 'Cash received', '2026-03-31T18:29:59.999Z'),
         (3, 1, 'PAYMENT', 11.8, 'Payment for Bill #INV-0', '2026-03-03T10:00:00.000Z'), (4, 1, 'PAYMENT', 100, 'Opening balance', '2026-03-04T10:00:00.000Z');
INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, cost_price, total)
  VALUES (1, 7, 'Soap', 2, 50, 35.25, 118), (2, 8, 'Oil', 1.5, 133.33, 0, 223.61), (4, 7, 'Soap', 1, 55, 40, 55);
INSERT INTO expenses (category, amount, expense_date) VALUES ('Rent', 5000, '2026-03-01'), ('Vendor Payment', 1200, '2026-03-15'), ('Rent', 10, '2026-02-28');
`;

const FIGURES = {
  SALES: (rows: Parameters<typeof salesFiguresOf>[0]) => salesFiguresOf(rows),
  GST: (rows: Parameters<typeof salesFiguresOf>[0]) => gstFiguresOf(rows, STORE),
  'P&L': (rows: Parameters<typeof salesFiguresOf>[0]) => profitAndLossFiguresOf(rows)?.summary ?? null,
  DAYBOOK: (rows: Parameters<typeof salesFiguresOf>[0]) => dayBookFiguresOf(rows),
  CASHFLOW: (rows: Parameters<typeof salesFiguresOf>[0]) => cashFlowFiguresOf(rows)?.cashflowSummary ?? null,
};
type Report = keyof typeof FIGURES;
const REPORTS = Object.keys(FIGURES) as Report[];
const CASH_BOOK = ['DAYBOOK', 'CASHFLOW'];

describe("a month's figures summed by the engine", () => {
  let db: MemoryDb;
  beforeEach(async () => {
    db = await openMemoryDb();
    db.run(SHOP);
  });
  afterEach(() => db.close());

  const figuresOf = async (report: Report) => {
    const rows = await loadPeriodFigureRows(report, (sql, values) => db.select(sql, values), periodTextBounds(range, false)!);
    return FIGURES[report](rows!);
  };

  it.each(REPORTS)('%s: are the figures the page sums from the month\'s rows', async (report) => {
    const loaded = await loadReportRows(report, (sql, values) => db.select(sql, values), periodTextBounds(range, false));
    const page = buildReportFigures(report, loaded, range, false, STORE, NO_FILTERS).summary;
    expect(await figuresOf(report)).toEqual(page);
  });

  it.each([
    ['a time not written as the counter writes it', "UPDATE invoices SET created_at = '2026-03-12 10:30:00' WHERE id = 4", REPORTS],
    ['a time of a day that is no day', "UPDATE invoices SET created_at = '2026-02-30T05:00:00.000Z' WHERE id = 4", REPORTS],
    ['a bill whose date is not a date', "UPDATE invoices SET created_at = '12/03/2026' WHERE id = 4", REPORTS],
    ['an amount in a fraction of a paisa', 'UPDATE invoices SET total = 55.005 WHERE id = 4', REPORTS],
    ['an amount stored as text', "UPDATE invoices SET discount = '10.5 off' WHERE id = 2", REPORTS],
    ['a status the counter never writes', "UPDATE invoices SET status = 'paid' WHERE id = 4", REPORTS],
    ['a place of supply read from the customer', "UPDATE invoices SET place_of_supply = 'Ksrnataka' WHERE id = 2", ['GST']],
    ['a bill paid without a method', "UPDATE invoices SET payment_method = ' ' WHERE id = 4", CASH_BOOK],
    ['a payment naming a cancelled bill', "UPDATE udhar_ledger SET notes = 'Payment for Bill #INV-3' WHERE id = 2", CASH_BOOK],
    ['a cancelled bill numbered with a "#"', "UPDATE invoices SET invoice_number = '#3' WHERE id = 3", CASH_BOOK],
    ['a payment taken back when its bill was cancelled', "UPDATE udhar_ledger SET type = 'PAYMENT_REVERSAL', notes = 'Cash refund for Cancelled Bill #INV-2' WHERE id = 2", CASH_BOOK],
    ['a paid bill marked unpaid again', "UPDATE udhar_ledger SET notes = 'Marked Unpaid: Bill #INV-0' WHERE id = 1", CASH_BOOK],
    ['a payment of a kind written otherwise', "UPDATE udhar_ledger SET type = 'Payment' WHERE id = 2", CASH_BOOK],
    ['a payment whose note holds a tab', "UPDATE udhar_ledger SET notes = 'Payment for Bill' || char(9) || '#INV-3' WHERE id = 2", CASH_BOOK],
    ['a payment dated as a day', "UPDATE udhar_ledger SET date = '2026-03-20' WHERE id = 2", CASH_BOOK],
    ['a payment in a fraction of a paisa', 'UPDATE udhar_ledger SET amount = 50.004 WHERE id = 2', CASH_BOOK],
    ['a line cost half a paisa from its rounding', 'UPDATE invoice_items SET cost_price = 0.125, quantity = 1 WHERE invoice_id = 4', ['P&L']],
    ["a product price stored as text, for a line costed at it", "UPDATE products SET purchase_price = 'Rs 80.5' WHERE id = 8", ['P&L']],
    ['a line quantity stored as text', "UPDATE invoice_items SET quantity = '1 pc' WHERE invoice_id = 4", ['P&L']],
    ['an expense date not written YYYY-MM-DD', "UPDATE expenses SET expense_date = '2026-03-15 09:00' WHERE category = 'Vendor Payment'", ['P&L', ...CASH_BOOK]],
    ['an expense in a fraction of a paisa', "UPDATE expenses SET amount = 5000.001 WHERE category = 'Rent'", ['P&L', ...CASH_BOOK]],
  ] as const)('are left to the page for %s', async (_, change, reports) => {
    db.run(change);
    for (const report of REPORTS) {
      const figures = await figuresOf(report);
      if ((reports as readonly string[]).includes(report)) expect(figures, report).toBeNull();
      else expect(figures, report).not.toBeNull();
    }
  });

  it('are still summed when the odd bill or entry is of another month, or the cancelled bill named by no payment', async () => {
    db.run("UPDATE invoices SET created_at = '2026-02-12 10:30:00', total = 0.001, status = 'paid' WHERE id = 5");
    db.run("UPDATE udhar_ledger SET date = '2026-02-20', type = 'REFUND', notes = 'Cash refund for Cancelled Bill #INV-3' WHERE id = 4");
    for (const report of REPORTS) expect(await figuresOf(report), report).not.toBeNull();
  });
});
