// The report panels, exports and print against the real engine: every file
// leaves through the harness's save dialog and holds the filtered records of
// all pages; the print goes through the page's A4 container under the policy.
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { openSession, type Session } from './harness';
import { patient } from './patience';
import { notice, pageTimersPast, seedShop } from './posShop';
import { write } from './workspace';

const SHOTS = process.env.TARVENIX_SCREENSHOTS ?? join(import.meta.dirname, '..', 'build', 'screenshots', 'reports');

let s: Session;
beforeEach(async () => {
  s = await openSession();
});
afterEach(async () => {
  await s.close();
});

const HOUR = 3_600_000;

/** Thirty bills over the last week (22 paid), four kinds of expense and five customers with balances. */
async function seedReports(): Promise<void> {
  await seedShop(s);
  const now = Date.now();
  const bills = Array.from({ length: 30 }, (_, i) => {
    const at = new Date(now - i * 5 * HOUR).toISOString();
    const status = i % 4 === 3 ? 'Unpaid' : 'Paid';
    const subtotal = 500 + i * 40;
    return `('INV-${1000 + i}', 0, '${i % 5 === 0 ? 'NON_GST' : 'GST'}', ${subtotal}, ${subtotal * 0.18}, 10, ${subtotal * 1.18 - 10}, '${status}', 'Asha Mehta', '${at}', '${i === 0 ? '=SUM(A1)' : `Customer ${i}`}', 'Cash')`;
  });
  await write(
    s,
    `INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, discount, total, status, created_by, created_at, customer_name, payment_method) VALUES ${bills.join(', ')}`,
  );
  const day = (back: number) => new Date(now - back * 24 * HOUR).toISOString();
  await write(
    s,
    `INSERT INTO expenses (category, description, amount, payment_mode, reference, expense_date, created_at) VALUES
     ('Rent', 'Shop rent', 12000, 'Bank Transfer', '', '', '${day(1)}'), ('Electricity', 'Bill', 2400, 'UPI', '', '', '${day(2)}'),
     ('Salary', 'Helper', 8000, 'Cash', '', '', '${day(3)}'), ('Tea', 'Staff tea', 600, 'Cash', '', '', '${day(0)}')`,
  );
  await write(
    s,
    `INSERT INTO customers (name, phone, balance) VALUES ('Ravi Traders', '98200', 4500), ('Anand Provision', '98201', 2200),
     ('Bala Stores', '98202', 900), ('Chitra Foods', '98203', 350), ('Deepak Advance', '98204', -1200)`,
  );
}

async function openReport(tab: string): Promise<void> {
  await s.page.goto(s.harness.url + '/reports');
  await s.page.getByRole('heading', { name: 'Reports & Financial Analytics' }).waitFor({ timeout: patient(20_000) });
  await s.page.getByRole('button', { name: tab, exact: true }).click();
  await s.page.getByRole('button', { name: 'All Time', exact: true }).click();
  await s.page.getByText('Updating financial records...').waitFor({ state: 'detached' });
}

async function saveFromMenu(entry: string, file: string): Promise<void> {
  await s.harness.queueDialog(file);
  await s.page.getByTitle('Save report in HTML, JSON, Excel, or CSV format').click();
  await s.page.getByRole('menuitem', { name: entry }).click();
}

describe('report exports', () => {
  test('the CSV, JSON and HTML files hold every filtered record across pages', async () => {
    await seedReports();
    await openReport('Sales Report');
    await s.page.getByRole('group', { name: 'Status:' }).getByRole('button', { name: 'Paid', exact: true }).click();
    await expect.poll(() => s.page.locator('.rp-count').textContent()).toBe('23 of 30 records');
    await expect.poll(() => s.page.locator('.rpt-main tbody tr').count()).toBe(20);
    await expect.poll(() => s.page.locator('.rpt-main tfoot').textContent()).toMatch(/^Grand Total \(23 Records\)/);

    const csv = join(s.harness.home, 'sales.csv');
    await saveFromMenu('CSV Spreadsheet (.csv)', csv);
    await notice(s, 'CSV spreadsheet "sales.csv" saved successfully!');
    const bytes = readFileSync(csv);
    expect([...bytes.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    const lines = bytes.toString('utf8').split('\r\n');
    expect(lines).toHaveLength(1 + 23 + 1);
    expect(lines.some((l) => l.includes(",'=SUM(A1),"))).toBe(true);
    expect(lines.at(-1)).toMatch(/^GRAND TOTAL,23 Invoices,/);

    const json = join(s.harness.home, 'sales.json');
    await saveFromMenu('Export Structured JSON (.json)', json);
    await notice(s, 'Report JSON dataset "sales.json" saved successfully!');
    const data = JSON.parse(readFileSync(json, 'utf8'));
    expect(data.meta).toMatchObject({ reportType: 'SALES', businessName: 'Mehta Kirana Stores', operator: 'Asha Mehta', totalRecords: 23 });
    expect(data.records).toHaveLength(23);

    const html = join(s.harness.home, 'sales.html');
    await saveFromMenu('Save as HTML Report (.html)', html);
    await notice(s, 'Report document "sales.html" saved successfully!');
    await s.page.goto(`file://${html}`);
    expect(await s.page.title()).toMatch(/^Mehta_Kirana_Stores_SALES_Report_All_Time/);
    await s.page.getByText('EXECUTIVE SALES & REVENUE REGISTER').waitFor();
    await s.page.getByText('23 Entries (Filtered)').waitFor();
  });

  test('the spreadsheet leaves through the Excel button', async () => {
    await seedReports();
    await openReport('Expenses');
    const xls = join(s.harness.home, 'expenses.xls');
    await s.harness.queueDialog(xls);
    await s.page.getByRole('button', { name: 'Excel', exact: true }).click();
    await notice(s, 'Excel workbook "expenses.xls" saved successfully!');
    const text = readFileSync(xls, 'utf8');
    expect(text.startsWith('<html xmlns:o="urn:schemas-microsoft-com:office:office"')).toBe(true);
    expect(text).toContain('GRAND TOTAL');
    expect(text).toContain('23000.00');
  });

  test('the print puts the document alone in the page container under the policy', async () => {
    await seedReports();
    await openReport('Sales Report');
    await s.page.evaluate(() => {
      const w = window as unknown as { printed: { html: string; css: string; nonce: string; title: string }[] };
      w.printed = [];
      window.print = () => {
        const style = document.getElementById('report-print-style') as HTMLStyleElement | null;
        w.printed.push({
          html: document.getElementById('report-print-container')?.innerHTML ?? '',
          css: style?.textContent ?? '',
          nonce: style?.nonce ?? '',
          title: document.title,
        });
      };
    });
    await s.page.getByRole('button', { name: 'Print / Save as PDF' }).click();
    const printed = (await (await s.page.waitForFunction(() => (window as unknown as { printed: unknown[] }).printed[0])).jsonValue()) as {
      html: string;
      css: string;
      nonce: string;
      title: string;
    };
    expect(printed.title).toMatch(/^Mehta_Kirana_Stores_SALES_Report_All_Time/);
    expect(printed.css).toContain('@page { size: A4 landscape; margin: 8mm 10mm 10mm 10mm; }');
    expect(printed.nonce).not.toBe('');
    expect(printed.html).toContain('GRAND TOTAL REVENUE (30 INVOICES):');
    expect(await s.violations()).toEqual([]);
  });
});

describe('report charts', () => {
  test.each([
    ['Sales Report', 'Revenue & Sales Velocity', 'sales'],
    ['Expenses', 'Operating Expense Distribution', 'expenses'],
    ['Customer Balances', 'Top Customer Receivables', 'customers'],
  ])('%s draws its chart', async (tab, title, shot) => {
    await seedReports();
    await openReport(tab);
    const panel = s.page.getByRole('region', { name: title });
    await panel.locator('svg.recharts-surface').first().waitFor();
    await expect.poll(() => panel.locator('.recharts-bar-rectangle, .recharts-pie-sector').count()).toBeGreaterThan(1);
    mkdirSync(SHOTS, { recursive: true });
    await panel.scrollIntoViewIfNeeded();
    // The chart's entry animation runs on the page's clock (1.9 s at the longest).
    await pageTimersPast(s, 2000);
    await panel.screenshot({ path: join(SHOTS, `${shot}.png`) });
    expect(await s.violations()).toEqual([]);
  });
});
