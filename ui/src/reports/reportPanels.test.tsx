// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ExportMenu } from './ExportMenu';
import { ReportChart } from './ReportChart';
import { GstTaxPanels, ReportInsights, SummaryCards } from './ReportPanels';
import { ReportTabs } from './ReportControls';
import { ReportTable } from './ReportTable';
import type { ReportScreen } from './useReportScreen';
import { testView } from './testViews';

afterEach(cleanup);

const bills = Array.from({ length: 45 }, (_, i) => ({ id: i + 1, invoice_number: `INV-${i + 1}`, total: 100, discount: 0, status: 'Paid' }));

describe('report table', () => {
  it('counts and totals every filtered record in the footer while showing one page', () => {
    const view = testView('SALES', bills);
    render(<ReportTable view={view} pageRows={bills.slice(0, 20)} onClearFilters={() => {}} />);
    const table = screen.getByRole('table');
    expect(within(table).getAllByRole('row')).toHaveLength(1 + 20 + 1);
    const foot = table.querySelector('tfoot tr')!;
    expect(foot.textContent).toBe('Grand Total (45 Records)₹4,500.00');
    expect(foot.querySelectorAll('td')[1].getAttribute('colspan')).toBe('3');
  });

  it('offers the reset in the empty row only while filters are active', () => {
    const onClear = vi.fn();
    const { rerender } = render(<ReportTable view={testView('STOCK', [])} pageRows={[]} onClearFilters={onClear} />);
    expect(screen.getByText('No records found for the selected period or filters.')).toBeTruthy();
    expect(screen.queryByText('Clear search & filters')).toBeNull();
    rerender(<ReportTable view={testView('STOCK', [], { filtersActive: true })} pageRows={[]} onClearFilters={onClear} />);
    fireEvent.click(screen.getByText('Clear search & filters'));
    expect(onClear).toHaveBeenCalledOnce();
    expect(document.querySelector('tfoot')).toBeNull();
  });

  it('writes a loss in red and no footer for the statements', () => {
    const rows = [{ label: 'NET REAL PROFIT / (LOSS)', amount: -500, type: 'total' }];
    render(<ReportTable view={testView('P&L', rows)} pageRows={rows} onClearFilters={() => {}} />);
    const cell = screen.getByText('-₹500.00');
    expect(cell.className).toContain('rpt-red');
    expect(document.querySelector('tfoot')).toBeNull();
  });

  it('marks GSTINs and the place of supply of each bill', () => {
    const rows = [
      { id: 1, invoice_number: 'G-1', subtotal: 100, tax_total: 18, total: 118, customer_name: 'Asha', customer_gstin: '27AAPFU0939F1ZV', customer_state: 'Maharashtra' },
      { id: 2, invoice_number: 'G-2', subtotal: 100, tax_total: 18, total: 118, customer_name: '', customer_gstin: '27ABCDE1234F1Z1', customer_state: 'Karnataka', place_of_supply: '29' },
    ];
    render(<ReportTable view={testView('GST', rows)} pageRows={rows} onClearFilters={() => {}} />);
    expect(screen.getByText('Invalid GSTIN: 27ABCDE1234F1Z1').getAttribute('title')).toBe('Invalid GSTIN format/checksum — treated as B2C until corrected');
    expect(screen.getByText('IGST (29)').getAttribute('title')).toBe('Inter-State Supply (POS: 29 - Karnataka)');
    expect(screen.getByText('POS: 27').getAttribute('title')).toBe('Intra-State Supply (POS: 27 - Maharashtra)');
    expect(document.querySelector('tfoot tr')?.textContent).toContain('Grand Total (2 GST Bills)');
  });
});

describe('panels', () => {
  it('shows counts as numbers and marks the tax cards', () => {
    const view = testView('STOCK', [1, 2, 3].map((i) => ({ id: i, name: `P${i}`, stock: 0, purchase_price: 5, is_service: 0 })));
    render(<SummaryCards summary={view.summary} />);
    const card = screen.getByText('OUT OF STOCK ITEMS').parentElement!;
    expect(card.textContent).toBe('OUT OF STOCK ITEMS3');
  });

  it('says there are no insights for a statement, and shows a placeholder without activity', () => {
    const view = testView('CASHFLOW', [{ particulars: 'x', amount: 0, type: 'inflow' }], { summary: { totalInflow: 0, totalOutflow: 0, netCashFlow: 0 } });
    render(
      <>
        <ReportInsights view={view} />
        <ReportChart view={view} />
      </>,
    );
    expect(screen.getByText('No insights available for this period.')).toBeTruthy();
    expect(screen.getByText('No Activity in this Filter')).toBeTruthy();
    expect(screen.getByText(`Records for ${view.periodLabel} will appear here automatically.`)).toBeTruthy();
  });

  it('fades empty slabs and warns of invalid GSTINs', () => {
    const rows = [{ id: 1, subtotal: 100, tax_total: 18, total: 118, customer_gstin: 'BAD', customer_state: 'Maharashtra' }];
    render(<GstTaxPanels view={testView('GST', rows)} />);
    expect(document.querySelectorAll('tbody tr.rpt-faded')).toHaveLength(6);
    expect(screen.getByText('⚠ 1 Invalid GSTIN(s)')).toBeTruthy();
    expect(screen.getByText('B2C Retail (Table 7)').parentElement?.textContent).toContain('1 Bill');
  });
});

describe('export menu', () => {
  it('lists the formats in order, JSON replaced by the GSTR-1 file for GST, and is off without records', () => {
    const onGstr1 = vi.fn();
    const { rerender } = render(<ExportMenu view={testView('GST', bills)} productLogo="" onGstr1={onGstr1} />);
    fireEvent.click(screen.getByTitle('Save report in HTML, JSON, Excel, or CSV format'));
    const entries = screen.getAllByRole('menuitem').map((e) => e.querySelector('strong')?.textContent);
    expect(entries).toEqual(['Save as HTML Report (.html)', 'GST Portal GSTR-1 JSON (.json)', 'Microsoft Excel (.xls)', 'CSV Spreadsheet (.csv)']);
    fireEvent.click(screen.getByText('GST Portal GSTR-1 JSON (.json)'));
    expect(onGstr1).toHaveBeenCalledOnce();
    expect(screen.queryByRole('menu')).toBeNull();

    rerender(<ExportMenu view={testView('SALES', [])} productLogo="" onGstr1={onGstr1} />);
    for (const title of ['Save report in HTML, JSON, Excel, or CSV format', 'Download Microsoft Excel workbook']) {
      expect((screen.getByTitle(title) as HTMLButtonElement).disabled).toBe(true);
    }
  });
});

describe('report tabs', () => {
  it('marks a clicked tab at once, until the screen shows it or another tab is clicked', () => {
    const selectReport = vi.fn();
    const tabs = (report: string) => <ReportTabs screen={{ report, selectReport } as unknown as ReportScreen} />;
    const { rerender } = render(tabs('GST'));
    const tab = (name: string) => screen.getByRole('button', { name });
    fireEvent.click(tab('Sales Report'));
    expect(selectReport).toHaveBeenLastCalledWith('SALES');
    expect([tab('Sales Report').className, tab('GST Collection').className]).toEqual(['rp-tab opening', 'rp-tab active']);
    fireEvent.click(tab('Expenses'));
    expect([tab('Sales Report').className, tab('Expenses').className]).toEqual(['rp-tab', 'rp-tab opening']);
    rerender(tabs('EXPENSES'));
    expect([tab('Expenses').className, tab('GST Collection').className]).toEqual(['rp-tab active', 'rp-tab']);
    // Back to the tab shown: nothing is opening.
    fireEvent.click(tab('Expenses'));
    expect(document.querySelectorAll('.rp-tab.opening')).toHaveLength(0);
  });
});
