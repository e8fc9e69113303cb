// The baselines of the reports benchmark: for the start screen and each report
// tab over this month, one statement that computes exactly the figures its
// cards show (checked equal to them in every round), in the fastest form the
// engine allows, timed in the engine itself. A period is bounded by the
// stored UTC instants of its local days' first moments, a range of the date
// index (the bills' and the ledger's dates are the counter's UTC instants,
// whose text orders as the instant); expenses by the range of their date's
// index. Each rule is the tab's own as the benchmark's shop exercises it: a
// line's cost falls back to its product's purchase price when it is 0, vendor
// payments are no operating expense, a bill's received amount is its total
// once Paid and else its paid amount within 0 and its total, CGST is the
// lower half of a bill's tax in paise, a Paid bill sold on credit is no sale
// receipt of the day book (its ledger payment is).
import { summaryCardLabel } from '../../ui/src/reports/reportFormats';

export interface Baseline {
  sql: string;
  values: unknown[];
  /** The card each figure is shown on (its label as written) and the figure, from the statement's rows. */
  figures(rows: unknown[][]): Record<string, number>;
}

const SALE = "status != 'Cancelled' AND type IN ('GST', 'NON_GST')";
const n = (value: unknown): number => Number(value ?? 0);
/** Cards of a report from its summary keys, in the labels the cards show. */
const cards = (figures: Record<string, number>): Record<string, number> =>
  Object.fromEntries(Object.entries(figures).map(([key, value]) => [summaryCardLabel(key), value]));

/** The shop's state code: within it a bill's tax is CGST and SGST, across it IGST. */
const SHOP_STATE_CODE = '27';

/** The baselines of the start screen and the report tabs at `now`, over this month in the local zone. */
export function reportBaselines(now: Date): Record<string, Baseline> {
  const [y, m, d] = [now.getFullYear(), now.getMonth(), now.getDate()];
  const ymd = (date: Date) => `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;
  // The local month so far, and its local days' first instants as stored texts.
  const [from, before] = [new Date(y, m, 1).toISOString(), new Date(y, m, d + 1).toISOString()];
  const [firstDay, lastDay] = [ymd(new Date(y, m, 1)), ymd(now)];
  const bills = `created_at >= ? AND created_at < ? AND ${SALE}`;
  const expenses = "COALESCE(NULLIF(expense_date, ''), created_at) BETWEEN ? AND ?";

  const sales: Baseline = {
    sql:
      "SELECT TOTAL(subtotal), TOTAL(total), TOTAL(CASE WHEN status = 'Paid' THEN total ELSE MIN(total, MAX(0, paid_amount)) END), " +
      "TOTAL(CASE WHEN status != 'Paid' THEN total - MIN(total, MAX(0, paid_amount)) END), TOTAL(discount), COUNT(*) " +
      `FROM invoices WHERE ${bills}`,
    values: [from, before],
    figures: ([[subtotal, total, received, due, discount, count]]) =>
      cards({ totalSubtotal: n(subtotal), totalRevenue: n(total), totalPaid: n(received), totalUnpaid: n(due), totalDiscount: n(discount), totalInvoices: n(count) }),
  };

  const taxPaise = 'CAST(ROUND(MAX(0, tax_total) * 100) AS INTEGER)';
  const gst: Baseline = {
    sql:
      `SELECT TOTAL(MAX(0, subtotal - discount)), TOTAL(MAX(0, tax_total)), TOTAL(CASE WHEN place_of_supply = ? THEN ${taxPaise} / 2 END), ` +
      `TOTAL(CASE WHEN place_of_supply = ? THEN ${taxPaise} - ${taxPaise} / 2 END), TOTAL(CASE WHEN place_of_supply != ? THEN MAX(0, tax_total) END), ` +
      "COUNT(*), TOTAL(total) FROM invoices WHERE created_at >= ? AND created_at < ? AND type = 'GST' AND status != 'Cancelled'",
    values: [SHOP_STATE_CODE, SHOP_STATE_CODE, SHOP_STATE_CODE, from, before],
    figures: ([[taxable, tax, cgstPaise, sgstPaise, igst, count, gross]]) =>
      cards({
        totalTaxableSales: n(taxable), totalGSTCollected: n(tax), cgstCollected: n(cgstPaise) / 100, sgstCollected: n(sgstPaise) / 100,
        igstCollected: n(igst), gstInvoices: n(count), totalGross: n(gross),
      }),
  };

  const profitAndLoss: Baseline = {
    sql:
      'SELECT TOTAL(subtotal) - TOTAL(discount), TOTAL(tax_total), ' +
      '(SELECT TOTAL(ii.quantity * CASE WHEN ii.cost_price > 0 THEN ii.cost_price ELSE (SELECT p.purchase_price FROM products p WHERE p.id = ii.product_id) END) ' +
      `FROM invoices i JOIN invoice_items ii ON ii.invoice_id = i.id WHERE i.created_at >= ? AND i.created_at < ? AND i.status != 'Cancelled' AND i.type IN ('GST', 'NON_GST')), ` +
      `(SELECT TOTAL(amount) FROM expenses WHERE ${expenses} AND category != 'Vendor Payment') FROM invoices WHERE ${bills}`,
    values: [from, before, firstDay, lastDay, from, before],
    figures: ([[netSales, tax, cogs, overheads]]) => {
      const gross = n(netSales) - n(cogs);
      return cards({ netSales: n(netSales), cogs: n(cogs), grossProfit: gross, totalExpenses: n(overheads), netProfit: gross - n(overheads), totalGSTCollected: n(tax) });
    },
  };

  const expenseBook: Baseline = {
    sql: `SELECT TOTAL(amount), COUNT(*) FROM expenses WHERE ${expenses}`,
    values: [firstDay, lastDay],
    figures: ([[amount, count]]) => cards({ totalExpenses: n(amount), totalTransactions: n(count) }),
  };

  const customers: Baseline = {
    sql: 'SELECT TOTAL(MAX(0, balance)), TOTAL(MAX(0, -balance)), COUNT(*) FROM customers WHERE balance != 0',
    values: [],
    figures: ([[receive, advances, count]]) => cards({ totalToReceive: n(receive), totalAdvances: n(advances), totalCustomers: n(count) }),
  };

  // The stock tab's five cards: every product counted, and the goods' values at cost and at price, low and out of stock.
  const stock: Baseline = {
    sql:
      'SELECT TOTAL(CASE WHEN is_service THEN NULL ELSE stock * purchase_price END), TOTAL(CASE WHEN is_service THEN NULL ELSE stock * selling_price END), ' +
      'COUNT(CASE WHEN is_service THEN NULL WHEN stock > 0 AND stock <= COALESCE(low_stock_alert, reorder_level, 10) THEN 1 END), ' +
      'COUNT(CASE WHEN is_service THEN NULL WHEN stock IS NULL OR stock <= 0 THEN 1 END), COUNT(*) FROM products',
    values: [],
    figures: ([[cost, selling, low, out, count]]) =>
      cards({ inventoryValue: n(cost), sellingValue: n(selling), lowStockItems: n(low), outOfStock: n(out), totalProducts: n(count) }),
  };

  // Money in: the month's bills paid at the counter and the ledger's payments; out: every expense.
  const cashBook = {
    sql:
      `SELECT TOTAL(total), COUNT(*) FROM invoices WHERE created_at >= ? AND created_at < ? AND status = 'Paid' AND type IN ('GST', 'NON_GST') AND payment_method != 'Credit' ` +
      "UNION ALL SELECT TOTAL(amount), COUNT(*) FROM udhar_ledger WHERE date >= ? AND date < ? AND type = 'PAYMENT' AND amount > 0 " +
      `UNION ALL SELECT TOTAL(amount), COUNT(*) FROM expenses WHERE ${expenses}`,
    values: [from, before, from, before, firstDay, lastDay],
  };
  const inAndOut = (rows: unknown[][]) => {
    const [[sold, soldCount], [received, receivedCount], [spent, spentCount]] = rows;
    return { inflow: n(sold) + n(received), outflow: n(spent), count: n(soldCount) + n(receivedCount) + n(spentCount) };
  };
  const dayBook: Baseline = {
    ...cashBook,
    figures: (rows) => {
      const { inflow, outflow, count } = inAndOut(rows);
      return cards({ totalInflow: inflow, totalOutflow: outflow, netPosition: inflow - outflow, daybookEntries: count });
    },
  };
  const cashFlow: Baseline = {
    ...cashBook,
    figures: (rows) => {
      const { inflow, outflow } = inAndOut(rows);
      return cards({ totalInflow: inflow, totalOutflow: outflow, netCashFlow: inflow - outflow });
    },
  };

  // The start screen's six cards: today's and the calendar month's sales, the customers and products, what the open
  // bills still owe (from the partial index of them), and the goods at or below their low-stock line.
  const dashboard: Baseline = {
    sql:
      `SELECT (SELECT TOTAL(total) FROM invoices WHERE ${bills}), (SELECT TOTAL(total) FROM invoices WHERE ${bills}), ` +
      '(SELECT COUNT(*) FROM customers), (SELECT COUNT(*) FROM products), ' +
      "(SELECT TOTAL(total - MIN(total, MAX(0, paid_amount))) FROM invoices WHERE type IN ('GST', 'NON_GST') AND status IS NOT 'Cancelled' AND status IS NOT 'Paid'), " +
      '(SELECT COUNT(*) FROM products WHERE COALESCE(is_service, 0) = 0 AND COALESCE(stock, 0) <= COALESCE(low_stock_alert, reorder_level, 10))',
    values: [new Date(y, m, d).toISOString(), before, from, new Date(y, m + 1, 1).toISOString()],
    figures: ([[today, month, customerCount, productCount, outstanding, low]]) => ({
      "Today's Sales": n(today), 'Monthly Sales': n(month), Customers: n(customerCount), Products: n(productCount), Outstanding: n(outstanding),
      'Low Stock': n(low),
    }),
  };

  return { dashboard, GST: gst, SALES: sales, 'P&L': profitAndLoss, EXPENSES: expenseBook, CUSTOMERS: customers, STOCK: stock, DAYBOOK: dayBook, CASHFLOW: cashFlow };
}

/** A card's text as a number: "₹12,60,800.00" is 1260800, "6304" is 6304. */
export const cardNumber = (text: string): number => Number(text.replace(/[₹,\s]/g, ''));

/**
 * Where the cards a screen shows differ from its baseline's figures: a card
 * the baseline lacks, a figure no card shows, or a figure another paisa.
 * Empty when they are the same figures.
 */
export function figureDifferences(shown: Record<string, string>, expected: Record<string, number>): string[] {
  const differences: string[] = [];
  for (const label of Object.keys(shown)) if (!(label in expected)) differences.push(`${label}: shown ${shown[label]}, not in the baseline`);
  for (const [label, value] of Object.entries(expected)) {
    if (!(label in shown)) differences.push(`${label}: ${value} in the baseline, on no card`);
    else if (Math.round(cardNumber(shown[label]) * 100) !== Math.round(value * 100)) differences.push(`${label}: shown ${shown[label]}, baseline ${value}`);
  }
  return differences;
}
