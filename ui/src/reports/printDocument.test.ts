// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { buildPrintDocument, type PrintOptions } from './printDocument';
import { pageCuts } from './printPages';
import { getPrintStyles } from './printStyles';
import { resolvePrintLogo } from './reportActions';
import { buildReportHtmlFile } from './reportHtml';
import { TEST_PROFILE, testView } from './testViews';

const OPTIONS: PrintOptions = { now: new Date('2025-03-31T09:30:00+05:30'), operator: 'Ravi', logoSrc: '' };
const bill = (n: number, extra: Record<string, unknown> = {}) => ({
  id: n, invoice_number: `G-${n}`, subtotal: 1000, discount: 0, tax_total: 0, total: 1000, status: 'Paid',
  created_at: '2025-03-05T10:00:00+05:30', customer_gstin: '', customer_state: 'Maharashtra', ...extra,
});
const render = (html: string) => {
  const root = document.createElement('div');
  root.innerHTML = html;
  return root;
};

describe('printed report', () => {
  it.each([
    ['GST', 'landscape'],
    ['SALES', 'landscape'],
    ['STOCK', 'landscape'],
    ['P&L', 'portrait'],
    ['DAYBOOK', 'portrait'],
  ])('%s prints on A4 %s with 8 mm at the top and 10 mm elsewhere', (report, orientation) => {
    expect(getPrintStyles(report)).toContain(`@page { size: A4 ${orientation}; margin: 8mm 10mm 10mm 10mm; }`);
  });

  it('keeps the empty 0, 5, 12 and 18 % slabs, drops empty 0.25, 3 and 28 %, and shares of no GST read 0.0%', () => {
    const doc = render(buildPrintDocument(testView('GST', [bill(1)]), OPTIONS).html);
    const slabTable = doc.querySelectorAll('table.rpd-table')[0];
    const rows = [...slabTable.querySelectorAll('tbody tr')];
    expect(rows.map((tr) => tr.querySelector('b')?.textContent)).toEqual(['0%', '5%', '12%', '18%'].map((rate) => expect.stringContaining(rate)));
    expect(rows.map((tr) => tr.lastElementChild?.textContent)).toEqual(['0.0%', '0.0%', '0.0%', '0.0%']);
    expect(slabTable.querySelector('tfoot tr')?.lastElementChild?.textContent).toBe('100.0%');
  });

  it('lists an empty rare slab when it has tax, with its share', () => {
    const items = [{ invoice_id: 1, tax_rate: 28, tax_amount: 280, total: 1280, quantity: 1, price: 1000 }];
    const doc = render(buildPrintDocument(testView('GST', [bill(1, { tax_total: 280, total: 1280 })], { items }), OPTIONS).html);
    const last = [...doc.querySelectorAll('table.rpd-table')[0].querySelectorAll('tbody tr')].at(-1)!;
    expect(last.querySelector('b')?.textContent).toContain('28%');
    expect(last.lastElementChild?.textContent).toBe('100.0%');
  });

  it('marks a filtered count and escapes the store name and the logo address', () => {
    const profile = { ...TEST_PROFILE, businessName: '<b>X</b>' };
    const rows = Array.from({ length: 12 }, (_, i) => ({ invoice_number: `INV-${i}`, total: 10, status: 'Paid' }));
    const logoSrc = 'https://x.test/a.png" onerror="alert(1)';
    const { html, title } = buildPrintDocument(testView('SALES', rows, { profile, filtersActive: true }), { ...OPTIONS, logoSrc });
    const doc = render(html);
    expect(doc.textContent).toContain('12 Entries (Filtered)');
    expect(doc.querySelector('.rpd-store')?.textContent).toBe('<B>X</B>');
    expect(doc.querySelector('b.rpd-store, .rpd-store b')).toBeNull();
    const img = doc.querySelector('img')!;
    expect(img.getAttribute('src')).toBe(logoSrc);
    expect(img.getAttribute('onerror')).toBeNull();
    expect(html).not.toMatch(/style="/);
    expect(title).toBe('b_X_b_SALES_Report_This_Month__01_Mar_2025_to_31_Mar_2025_');
    expect(render(buildPrintDocument(testView('SALES', rows), OPTIONS).html).textContent).toContain('12 Entries');
    expect(render(buildPrintDocument(testView('SALES', rows), OPTIONS).html).textContent).not.toContain('(Filtered)');
  });

  it('prints the monogram when no logo loads', async () => {
    const loads = async (src: string) => src.startsWith('/logo');
    expect(await resolvePrintLogo('https://x.test/broken.png', '/logo.png', loads)).toBe('/logo.png');
    expect(await resolvePrintLogo('https://x.test/broken.png', 'https://x.test/also-broken.png', loads)).toBe('');
    expect(await resolvePrintLogo('javascript:alert(1)', '', async () => true)).toBe('');
    const doc = render(buildPrintDocument(testView('SALES', []), OPTIONS).html);
    expect(doc.querySelector('img')).toBeNull();
    expect(doc.querySelector('.rpd-monogram')?.textContent).toBe('RA');
    expect(doc.querySelector('.rpd-empty')?.textContent).toBe('No sales invoices recorded for this period.');
  });

  it('writes the statement rows signed, the loss in red, without a footer', () => {
    const rows = [
      { label: 'NET SALES (TURNOVER)', amount: 1000, type: 'subtotal' },
      { label: '', amount: 0, type: 'separator' },
      { label: 'NET REAL PROFIT / (LOSS)', amount: -500, type: 'total' },
    ];
    const doc = render(buildPrintDocument(testView('P&L', rows, { summary: { netProfit: -500 } }), OPTIONS).html);
    const loss = doc.querySelector('.rpd-st-total .rpd-num')!;
    expect(loss.textContent).toBe('-₹500.00');
    expect(loss.classList.contains('rpd-red')).toBe(true);
    expect(doc.querySelector('.rpd-card-value')?.textContent).toBe('-₹500.00');
    expect(doc.querySelector('tfoot')).toBeNull();
  });

  it('saves a complete page with its own styles and a print button', () => {
    const { html, title } = buildReportHtmlFile(testView('P&L', [{ label: 'x', amount: 1, type: 'income' }]), OPTIONS);
    const doc = new DOMParser().parseFromString(html, 'text/html');
    expect(doc.documentElement.lang).toBe('en');
    expect(doc.title).toBe(title);
    expect(doc.querySelector('style')?.textContent).toContain('size: A4 portrait');
    expect(doc.querySelector('.rpd-actions button')?.textContent).toBe('🖨️ Print / Save as PDF');
    expect(doc.querySelector('.rpd-badge')?.textContent).toBe('STATEMENT OF PROFIT & LOSS (TRADING & P&L)');
  });
});

describe('page cuts of a long table', () => {
  it.each([
    ['everything on one page', 100, 20, [30, 30, 30], 400, []],
    ['a new page when the next row would overflow, its head repeated', 0, 20, [50, 50, 50, 50, 50], 130, [2, 4]],
    ['the first page starts lower after the letterhead', 300, 20, [50, 50, 50], 400, [1]],
    ['a row taller than a page still moves on', 0, 20, [500, 10], 100, [1]],
  ])('%s', (_name, top, head, rows, page, cuts) => {
    expect(pageCuts(top, head, rows, page)).toEqual(cuts);
  });
});
