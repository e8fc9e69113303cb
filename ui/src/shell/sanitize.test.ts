import { describe, expect, it, vi } from 'vitest';
import { generateCSV } from './csv';
import { buildBrandedFilename, escapeHtml, sanitizeFileSlug, sanitizeImageSrc, sanitizeSpreadsheetFormula } from './sanitize';

vi.mock('./host', () => ({ invoke: vi.fn(), isDesktopShell: vi.fn(() => false), saveDialog: vi.fn(), openUrl: vi.fn() }));

describe('escaping and sanitising', () => {
  it('escapes the five HTML characters, ampersand first', () => {
    expect(escapeHtml(`<a href="x">Tom & 'Jerry' &amp;</a>`)).toBe(
      '&lt;a href=&quot;x&quot;&gt;Tom &amp; &#39;Jerry&#39; &amp;amp;&lt;/a&gt;',
    );
    expect(escapeHtml(null)).toBe('');
    expect(escapeHtml(0)).toBe('0');
  });

  it.each([
    ['  data:image/png;base64,iVBORw0KGgo=  ', 'data:image/png;base64,iVBORw0KGgo='],
    ['DATA:IMAGE/X-ICON;BASE64,AAAB', 'DATA:IMAGE/X-ICON;BASE64,AAAB'],
    ['data:image/svg+xml;base64,PHN2Zz4=', ''], // scripts can live in SVG
    ['data:image/png;base64,abc"onerror=x', ''],
    ['https://cdn.example.com/logo.png', 'https://cdn.example.com/logo.png'],
    ['blob:tarvenix://localhost/5f1c', 'blob:tarvenix://localhost/5f1c'],
    ['asset://localhost/logo.png', 'asset://localhost/logo.png'],
    ['/assets/x.png', '/assets/x.png'],
    ['//evil.example/x.png', ''],
    ['/\\evil.example/x.png', ''],
    ['javascript:alert(1)', ''],
    ['ftp://host/x.png', ''],
    [null, ''],
  ])('sanitizeImageSrc(%j) = %j', (value, expected) => {
    expect(sanitizeImageSrc(value)).toBe(expected);
  });

  it.each([
    ['-5', '-5'],
    ['-12.75', '-12.75'],
    ['-5a', "'-5a"],
    ['=SUM(A1)', "'=SUM(A1)"],
    ['  +1', "'  +1"],
    ['@cmd', "'@cmd"],
    ['\tx', "'\tx"],
    ['\rx', "'\rx"],
    ['a=b', 'a=b'],
    ['', ''],
    [null, ''],
    [42.5, '42.5'],
    [-3, '-3'],
    [Infinity, ''],
  ])('sanitizeSpreadsheetFormula(%j) = %j', (value, expected) => {
    expect(sanitizeSpreadsheetFormula(value)).toBe(expected);
  });

  it('builds file slugs and branded names', () => {
    expect(sanitizeFileSlug('  Shree Ganesh & Sons!! ')).toBe('Shree_Ganesh_Sons');
    expect(sanitizeFileSlug('***')).toBe('Store');
    expect(sanitizeFileSlug('', 'Report')).toBe('Report');
    expect(buildBrandedFilename('My Store', 'Sales Report', '', '2026-04')).toBe('My_Store_Sales_Report_2026_04');
    expect(buildBrandedFilename('', '!!', 'GST')).toBe('Store_GST');
  });

  it('generates CSV with a byte-order mark, CR LF and quoted, formula-safe cells', () => {
    const csv = generateCSV(['Name', 'Note'], [
      ['Rice, 5kg', 'says "hi"'],
      ['=HYPERLINK("x")', -5],
      ['two\nlines', null],
      ['a\rb', 'x'],
    ]);
    expect(csv).toBe('\uFEFFName,Note\r\n"Rice, 5kg","says ""hi"""\r\n"\'=HYPERLINK(""x"")",-5\r\n"two\nlines",\r\n"a\rb",x');
  });
});
