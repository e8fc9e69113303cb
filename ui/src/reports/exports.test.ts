// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { resolveSaveTarget } from '../shell/files';
import { buildReportCsv, buildReportJson, buildReportXls, reportDocumentBase, spreadsheetFileName } from './exportFiles';
import { buildExportTable } from './exportTable';
import { getRecordDateYmd } from './periods';
import { buildProfitAndLoss } from './profitAndLoss';
import { testView } from './testViews';

const VALID = '27AAPFU0939F1ZV';
const NOW = new Date('2025-03-31T09:30:00+05:30');

const FIXTURES: Record<string, Record<string, unknown>[]> = {
  SALES: [
    { invoice_number: 'INV-1', subtotal: 1000, discount: 50, total: 950, status: 'Paid', created_at: '2025-03-05T10:00:00+05:30', customer_name: '=HYPERLINK("x")' },
    { invoice_number: 'INV-2', subtotal: 200, discount: 0, total: 200, status: '', created_at: '2025-03-06T10:00:00+05:30', customer_name: '<script>alert(1)</script>' },
  ],
  GST: [
    { invoice_number: 'G-1', subtotal: 1000, discount: 0, tax_total: 180, total: 1180, created_at: '2025-03-05T10:00:00+05:30', customer_gstin: VALID, customer_state: 'Maharashtra' },
    { invoice_number: 'G-2', subtotal: 500, discount: 0, tax_total: 90, total: 590, created_at: '2025-03-06T10:00:00+05:30', customer_gstin: '', customer_state: 'Karnataka', place_of_supply: '29' },
  ],
  EXPENSES: [{ category: 'Rent', description: 'March', amount: 3000, payment_mode: '', reference: 'R-1', expense_date: '2025-03-02' }],
  CUSTOMERS: [{ name: 'Anand', phone: '98', gstin: '', credit_limit: 0, balance: 1200 }, { name: 'Bala', balance: -12.5 }],
  STOCK: [{ name: 'Rice', sku: '', barcode: '890', category: 'Grains', stock: 4, purchase_price: 40, selling_price: 50, is_service: 0 }],
  DAYBOOK: [{ date: '2025-03-05', ref: 'INV-1', type: 'Sale (Paid Receipt)', party: 'Asha', debit: 0, credit: 950 }],
};

describe('export tables', () => {
  it.each(Object.keys(FIXTURES))('%s: a row per record and a total row as wide as the header', (report) => {
    const table = buildExportTable(testView(report, FIXTURES[report]));
    expect(table.rows).toHaveLength(FIXTURES[report].length);
    for (const row of table.rows) expect(row).toHaveLength(table.headers.length);
    expect(table.totalRow).toHaveLength(table.headers.length);
    expect(buildExportTable(testView(report, [])).totalRow).toBeNull();
  });

  it('writes the GST place of supply, classification and split', () => {
    const table = buildExportTable(testView('GST', FIXTURES.GST));
    expect(table.rows[0].slice(3)).toEqual([VALID, '27 - Maharashtra', 'B2B Registered', '1000.00', '90.00', '90.00', '0.00', '180.00', '1180.00']);
    expect(table.rows[1].slice(3)).toEqual(['Unregistered', '29 - Karnataka', 'B2C Retail', '500.00', '0.00', '0.00', '90.00', '90.00', '590.00']);
    expect(table.totalRow).toEqual(['GRAND TOTAL', '2 Invoices', '', '', '', '', '1500.00', '90.00', '90.00', '90.00', '270.00', '1770.00']);
  });

  it('writes the P&L statement without separators or a total, deductions signed', () => {
    const pnl = buildProfitAndLoss({
      invoices: [{ subtotal: 1000, discount: 150, tax_total: 0, status: 'Paid', type: 'GST', created_at: '2025-03-05' }],
      cogsItems: [], expenses: [], isAllTime: true, startYmd: '', endYmd: '', getRecordDateYmd,
    });
    const csv = buildReportCsv(testView('P&L', pnl.rows, { summary: pnl.summary }));
    const lines = csv.replace(/^\uFEFF/, '').split('\r\n');
    expect(lines).toHaveLength(1 + pnl.rows.filter((r) => r.type !== 'separator').length);
    expect(lines).toContain('Less: Customer Discounts Allowed,-150.00');
    expect(lines).toContain('Less: Cost of Goods Sold (COGS),0.00');
    expect(lines.some((l) => l.startsWith(',') || l.includes('GRAND TOTAL'))).toBe(false);
  });

  it('exports every filtered record, not only a page', () => {
    const rows = Array.from({ length: 45 }, (_, i) => ({ invoice_number: `INV-${i}`, total: 10, status: 'Paid' }));
    const lines = buildReportCsv(testView('SALES', rows)).split('\r\n');
    expect(lines).toHaveLength(1 + 45 + 1);
    expect(lines[46]).toBe('GRAND TOTAL,45 Invoices,,0.00,0.00,450.00,,');
  });
});

describe('file names', () => {
  const view = testView('P&L', [], { periodLabel: 'This Month (01 Mar 2025 to 31 Mar 2025)' });
  it('slugs the code in spreadsheet names and keeps it in the JSON and HTML names', () => {
    expect(spreadsheetFileName(view, 'csv')).toBe('Ravi_Sons_P_L_Report_This_Month_01_Mar_2025_to_31_Mar_2025.csv');
    expect(resolveSaveTarget(`${reportDocumentBase(view)}.json`).fileName).toBe('Ravi_Sons_P&L_Report_This_Month_01_Mar_2025_to_31_Mar_2025.json');
  });
});

describe('spreadsheet', () => {
  const parse = (report: string) => new DOMParser().parseFromString(buildReportXls(testView(report, FIXTURES[report]), NOW), 'text/html');

  it('is an HTML workbook in the Office namespaces, without a byte-order mark', () => {
    const text = buildReportXls(testView('SALES', FIXTURES.SALES), NOW);
    expect(text.charCodeAt(0)).not.toBe(0xfeff);
    expect(text).toContain('xmlns:o="urn:schemas-microsoft-com:office:office"');
    expect(text).toContain('xmlns:x="urn:schemas-microsoft-com:office:excel"');
  });

  it('formats the number columns and guards and escapes the texts', () => {
    const doc = parse('SALES');
    const detail = [...doc.querySelectorAll('table')].at(-1)!;
    const first = [...detail.querySelectorAll('tbody tr')[0].querySelectorAll('td')];
    const numbered = first.map((td) => (td.getAttribute('style') ?? '').includes("mso-number-format:'#,##0.00'"));
    expect(numbered).toEqual([false, false, false, true, true, true, false, false]);
    expect(first[2].textContent).toBe(`'=HYPERLINK("x")`);
    expect(doc.querySelector('script')).toBeNull();
    expect(detail.querySelectorAll('tbody tr')[1].querySelectorAll('td')[2].textContent).toBe('<script>alert(1)</script>');
    expect(detail.querySelector('tfoot td')?.textContent).toBe('GRAND TOTAL');
  });

  it('opens a GST workbook with the summary and every core slab, empty ones too', () => {
    const doc = parse('GST');
    expect(doc.body.textContent).toContain('MONTHLY GST OUTWARD SUPPLIES & TAX LIABILITY AUDIT REGISTER');
    expect(doc.body.textContent).toContain('Table 5 - B2CL Large (>₹1L Inter-State) Taxable');
    const slabTable = [...doc.querySelectorAll('table')].find((t) => t.textContent?.includes('Bill Count'))!;
    const labels = [...slabTable.querySelectorAll('tbody tr')].map((tr) => tr.querySelector('td')?.textContent);
    expect(labels).toHaveLength(7);
    expect(slabTable.querySelector('tfoot')?.textContent).toContain('TOTAL RECONCILED SLABS');
    const counts = [...doc.querySelectorAll('td')].find((td) => td.textContent === 'B2B / B2CL / B2CS Counts')?.nextElementSibling;
    expect(counts?.textContent).toBe('1 / 0 / 1');
  });
});

describe('amounts in files', () => {
  const day = (debit: number) => ({ date: '2025-03-05', ref: 'E1', type: 'Expense (Tea)', party: '—', debit, credit: 0 });
  it.each([
    ['DAYBOOK', [day(0.1), day(0.2)], { totalOutflow: 0.3, netPosition: -0.3 }],
    ['EXPENSES', [{ category: 'Tea', amount: 0.1, expense_date: '2025-03-02' }, { category: 'Tea', amount: 0.2, expense_date: '2025-03-03' }], { totalExpenses: 0.3 }],
    ['CUSTOMERS', [{ name: 'Anand', balance: 1000.1 }, { name: 'Settled', balance: -1.82e-12 }], { totalToReceive: 1000.1, totalAdvances: 0 }],
    ['STOCK', [{ name: 'Rice', stock: 0.1, purchase_price: 0.1, selling_price: 0.2 }, { name: 'Dal', stock: 0.2, purchase_price: 0.2, selling_price: 0.3 }], { inventoryValue: 0.05, sellingValue: 0.08 }],
  ])('%s: the JSON dataset and the CSV carry every amount in paise, never float residue', (report, records, summary) => {
    const view = testView(report, records);
    const json = buildReportJson(view, NOW, '');
    expect(JSON.parse(json).summary).toMatchObject(summary);
    expect(json).not.toMatch(/\d\.\d{3,}|e-\d/);
    expect(buildReportCsv(view)).not.toMatch(/-0\.00|\d\.\d{3,}|e-\d/);
  });

  it('writes a money cell as the screen reads it: 1.005 is 1.01', () => {
    const csv = buildReportCsv(testView('EXPENSES', [{ category: 'Tea', amount: 1.005, expense_date: '2025-03-02' }]));
    expect(csv.split('\r\n')[1]).toMatch(/,1\.01$/);
  });
});

describe('JSON dataset', () => {
  it('holds the meta, summary, insights and every filtered record', () => {
    const data = JSON.parse(buildReportJson(testView('SALES', FIXTURES.SALES), NOW, ''));
    expect(data.meta).toMatchObject({ application: 'Ravi & Sons', reportType: 'SALES', gstin: '27ABCDE1234F1Z0', operator: 'Admin', totalRecords: 2 });
    expect(Object.keys(data.summary)).toEqual(['totalSubtotal', 'totalRevenue', 'totalPaid', 'totalUnpaid', 'totalDiscount', 'totalInvoices']);
    expect(data.insights[0]).toBe('Average bill turnover is ₹575.00 across 2 invoices.');
    expect(data.records).toEqual(FIXTURES.SALES);
  });
});
