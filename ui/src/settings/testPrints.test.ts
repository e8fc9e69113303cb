// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { receiptDateTime } from '../billing';
import { LABEL_DEFAULTS, receiptPrinterForm } from './printerSettings';
import { EMPTY_PROFILE } from './profileForm';
import { buildTestReceiptHtml, printTestLabel, printTestReceipt, testLabelCss, testLabelHtml, TEST_LABEL_CONTAINER_ID, TEST_LABEL_STYLE_ID } from './testPrints';

const printer = receiptPrinterForm(new Map());
const NOW = new Date('2026-03-05T06:30:00Z');
const profile = { ...EMPTY_PROFILE, businessName: 'Mehta <Kirana>', address: 'FC Road, Pune', gstin: '27AAPFU0939F1ZV', logo_url: 'data:image/png;base64,AAAA' };

describe('buildTestReceiptHtml', () => {
  it('prints the shop from the form, escaped, and the sample bill', () => {
    const html = buildTestReceiptHtml(printer, profile, 'Asha', NOW);
    expect(html).toContain('<div class="title">Mehta &lt;Kirana&gt;</div>');
    expect(html).toContain('GSTIN: 27AAPFU0939F1ZV');
    expect(html).toContain('<img class="logo" src="data:image/png;base64,AAAA" alt="Logo">');
    expect(html).toContain('TEST RECEIPT');
    const { date, time } = receiptDateTime(NOW);
    expect(html).toContain(`Inv: <span class="bold">TEST-0001</span></span><span>${date} ${time}</span>`);
    for (const piece of ['Subtotal (Pre-Tax)', 'Add. Discount (10%)</span><span>-₹10.00', 'CGST (9%)</span><span>₹8.10', 'Round Off</span><span>-₹0.20', '₹106.00', '₹ One Hundred Six Only', 'YOU HAVE SAVED&nbsp;&nbsp;₹14.00&nbsp;&nbsp;ON MRP', 'For Mehta &lt;Kirana&gt;', 'Billed By: Asha']) {
      expect(html).toContain(piece);
    }
    expect(html).not.toContain('FSSAI');
  });

  it('follows the switches and texts of the form', () => {
    const off = { ...printer, showLogoOnReceipt: false, showTermsOnReceipt: false, receiptTermsText: 'no returns\nafter 5 pm', receiptFooterText: 'Visit again' };
    const html = buildTestReceiptHtml(off, profile, '', NOW);
    expect(html).not.toContain('<img');
    expect(html).not.toContain('Subject to local jurisdiction');
    expect(html).toContain('<div class="terms-custom">NO RETURNS<br>AFTER 5 PM</div>');
    expect(html).toContain('<div class="footer-quote">Visit again</div>');
    expect(html).toContain('Billed By: Admin');
    expect(buildTestReceiptHtml({ ...off, showCustomTermsOnReceipt: false }, profile, '', NOW)).not.toContain('terms-custom');
  });

  it('without a business name reads "Your Business Name" and the standard closing line', () => {
    const html = buildTestReceiptHtml(printer, EMPTY_PROFILE, 'Asha', NOW);
    expect(html).toContain('<div class="title">Your Business Name</div>');
    expect(html).toContain('Thank you for shopping with us!');
    expect(html).toContain('1. Goods once sold will not be taken back.');
  });
});

describe('test prints on the page', () => {
  afterEach(() => {
    vi.useRealTimers();
    document.body.className = '';
    document.head.innerHTML = '';
    document.body.innerHTML = '';
  });

  it('a test receipt at 58mm prints on a 58 mm page with the 58 mm class, unsaved', async () => {
    const seen: string[] = [];
    window.print = () => seen.push(`${document.getElementById('dynamic-thermal-page-size')?.textContent} ${document.body.className}`);
    await printTestReceipt({ ...printer, printerWidth: '58mm' }, EMPTY_PROFILE, 'Asha');
    expect(seen).toEqual(['@media print { @page { size: 58mm auto !important; margin: 0mm !important; } } print-58mm']);
    expect(document.querySelector('.print-area')?.innerHTML).toContain('TEST RECEIPT');
  });

  it('a test label prints alone on a page of its size and is removed after the print', () => {
    vi.useFakeTimers();
    const print = vi.fn();
    window.print = print;
    const form = { ...LABEL_DEFAULTS, labelOrientation: 'landscape' as const, labelMarginTop: 1 };
    printTestLabel(form, '');
    printTestLabel(form, '');
    expect(document.querySelectorAll(`#${TEST_LABEL_CONTAINER_ID}`)).toHaveLength(1);
    expect(document.getElementById(TEST_LABEL_STYLE_ID)?.textContent).toContain('@page { size: 25mm 50mm; margin: 1mm 0mm 0mm 0mm; }');
    vi.advanceTimersByTime(150);
    expect(print).toHaveBeenCalled();
    window.dispatchEvent(new Event('afterprint'));
    expect(document.getElementById(TEST_LABEL_CONTAINER_ID)).toBeNull();
    expect(document.getElementById(TEST_LABEL_STYLE_ID)).toBeNull();
  });

  it('a test label that does not print says why, as a receipt does', async () => {
    vi.useFakeTimers();
    window.__TARVENIX__ = { invoke: vi.fn(), listen: vi.fn(), printReports: true };
    const detail = { ok: false, error: 'Printer not found' };
    window.print = () => void setTimeout(() => window.dispatchEvent(new CustomEvent('tarvenix:printed', { detail })), 10);
    const outcome = printTestLabel(LABEL_DEFAULTS, '');
    await vi.advanceTimersByTimeAsync(500);
    delete window.__TARVENIX__;
    await expect(outcome).resolves.toMatchObject(detail);
    expect(document.getElementById(TEST_LABEL_CONTAINER_ID)).toBeNull();
  });

  it('the label shows the shop name in capitals, "TARVENIX STORE" without one', () => {
    expect(testLabelHtml('mehta & sons')).toContain('MEHTA &amp; SONS');
    expect(testLabelHtml(' ')).toContain('TARVENIX STORE');
    expect(testLabelCss(LABEL_DEFAULTS)).toContain('width: 50mm; height: 25mm;');
  });
});
