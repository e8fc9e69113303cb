import { createHash } from 'node:crypto';
import { describe, expect, it, vi } from 'vitest';
import {
  buildBrandedFilename,
  escapeHtml,
  formatCurrency,
  formatDate,
  generateCSV,
  hashPin,
  isSafeExternalUrl,
  numberToIndianWords,
  resolveSaveTarget,
  roundTo,
  safeFixed,
  safeNumber,
  safePercent,
  sanitizeFileSlug,
  sanitizeImageSrc,
  sanitizeSpreadsheetFormula,
  sha256Bytes,
  sha256Utf8Hex,
  toDateInputValue,
} from './appUtils';

vi.mock('./host', () => ({ invoke: vi.fn(), isDesktopShell: vi.fn(() => false), saveDialog: vi.fn(), openUrl: vi.fn() }));

const nodeSha256 = (data: string | Uint8Array) => createHash('sha256').update(data).digest('hex');

describe('roundTo', () => {
  it.each([
    [1.005, 2, 1.01], // binary 1.00499… must not round down
    [-1.005, 2, -1.01],
    [8.345, 2, 8.35],
    [2.345, 2, 2.35],
    [-2.5, 0, -3], // half away from zero
    [2.5, 0.9, 3], // digits truncated
    [12.5, -3, 13], // digits below 0 count as 0
    [1.23456789012345, 12, 1.2345678901], // digits above 10 count as 10
    [1e21, 2, 1e21], // exponent text
    [1.5e-7, 10, 1.5e-7],
    [0.1 + 0.2, 2, 0.3],
  ])('roundTo(%s, %s) = %s', (value, digits, expected) => {
    expect(roundTo(value, digits)).toBe(expected);
  });

  it.each([[-0.001], [-0.004], [0], [-0]])('never returns -0 (%s)', (value) => {
    expect(Object.is(roundTo(value), 0)).toBe(true);
  });

  it.each([['abc'], [null], [undefined], [''], [Infinity], [NaN]])('unreadable or non-finite %s gives 0', (value) => {
    expect(roundTo(value)).toBe(0);
  });

  it('reads numeric text', () => {
    expect(roundTo('12.345')).toBe(12.35);
  });
});

describe('number readers', () => {
  it.each([
    ['', 0],
    [null, 0],
    [undefined, 0],
    ['abc', 0],
    ['12.5', 12.5],
    [7, 7],
  ])('safeNumber(%s) = %s', (value, expected) => {
    expect(safeNumber(value)).toBe(expected);
  });

  it('safePercent and safeFixed', () => {
    expect(safePercent(5, 0)).toBe(0);
    expect(safePercent(1, 3)).toBe(33.3);
    expect(safePercent('1', '8')).toBe(12.5);
    expect(safeFixed('abc')).toBe('0.00');
    expect(safeFixed(2.5, 0)).toBe('3');
    expect(safeFixed(1234.5, 3)).toBe('1234.500');
  });
});

describe('formatting', () => {
  it('formats rupees in Indian digit grouping', () => {
    expect(formatCurrency(1234567.5)).toBe('₹12,34,567.50');
    expect(formatCurrency(-1234.5)).toBe('₹-1,234.50');
    expect(formatCurrency('abc')).toBe('₹0.00');
  });

  it.each([[''], ['not a date'], [null], [undefined], [new Date(Number.NaN)]])('formatDate(%s) is a dash', (value) => {
    expect(formatDate(value)).toBe('—');
  });

  it('formats a date with day, short month and year by default', () => {
    const expected = new Intl.DateTimeFormat('en-IN', { day: '2-digit', month: 'short', year: 'numeric' }).format(new Date(2026, 8, 5));
    expect(formatDate(new Date(2026, 8, 5))).toBe(expected);
    expect(formatDate(new Date(2026, 8, 5))).toMatch(/^05\D+Sept?\D+2026$/);
  });

  it('toDateInputValue uses the local calendar date, today when invalid', () => {
    vi.useFakeTimers({ now: new Date('2026-03-31T20:00:00Z') }); // 1 April 01:30 in India
    try {
      expect(toDateInputValue(new Date(2026, 0, 5, 23, 59))).toBe('2026-01-05');
      expect(toDateInputValue()).toBe('2026-04-01');
      expect(toDateInputValue(new Date('garbage'))).toBe('2026-04-01');
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('numberToIndianWords', () => {
  it.each([
    [0, 'Zero Only'],
    [20, 'Twenty Only'],
    [101, 'One Hundred One Only'],
    [1020, 'One Thousand Twenty Only'],
    [20020.2, 'Twenty Thousand Twenty and Twenty Paise Only'],
    [2000000, 'Twenty Lakh Only'],
    [200000000, 'Twenty Crore Only'],
    [110, 'One Hundred Ten Only'],
    [1.999, 'Two Only'], // paise round up into the rupees
    [1250.5, 'One Thousand Two Hundred Fifty and Fifty Paise Only'],
    [0.75, 'Zero and Seventy Five Paise Only'],
    [1.005, 'One and One Paise Only'],
    [-45, 'Forty Five Only'],
    [100000, 'One Lakh Only'],
    [10000000, 'One Crore Only'],
    [1000000000, 'One Hundred Crore Only'],
    [1000000000000, 'One Lakh Crore Only'],
    [12345678.9, 'One Crore Twenty Three Lakh Forty Five Thousand Six Hundred Seventy Eight and Ninety Paise Only'],
    [Number.NaN, ''],
    [Infinity, ''],
  ])('%s → %s', (value, words) => {
    expect(numberToIndianWords(value)).toBe(words);
  });
});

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

describe('resolveSaveTarget', () => {
  it.each([
    ['GST Report: May.csv', {}, 'GST_Report_May.csv', 'csv', 'text/csv'],
    ['a/b\\c?d%e*f|g"h<i>j.txt', {}, 'a_b_c_d_e_f_g_h_i_j.txt', 'txt', 'text/plain'],
    ['Sales  _ Report .pdf', {}, 'Sales_Report.pdf', 'pdf', 'application/pdf'],
    ['report', { extension: '.pdf' }, 'report.pdf', 'pdf', 'application/pdf'],
    ['Data.JSON', {}, 'Data.JSON', 'JSON', 'application/json'],
    ['notes', {}, 'notes.txt', 'txt', 'text/plain'],
    ['archive.qzbackup', {}, 'archive.qzbackup', 'qzbackup', 'application/octet-stream'],
    ['labels', { extension: 'svg', mimeType: 'image/svg+xml;charset=utf-8' }, 'labels.svg', 'svg', 'image/svg+xml;charset=utf-8'],
    ['odd.x/y', {}, 'odd.x_y', 'x_y', 'application/octet-stream'],
  ])('%j %j → %s', (name, options, fileName, extension, mimeType) => {
    expect(resolveSaveTarget(name, options)).toEqual({ fileName, extension, mimeType });
  });
});

describe('hashing', () => {
  it('hashes UTF-8 text with SHA-256', async () => {
    expect(await sha256Utf8Hex('abc')).toBe('ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad');
    expect(await sha256Utf8Hex('₹ बिल')).toBe(nodeSha256('₹ बिल'));
  });

  it.each([0, 1, 55, 56, 63, 64, 65, 1000])('own SHA-256 agrees with the standard for %i bytes', (length) => {
    const data = Uint8Array.from({ length }, (_, i) => (i * 31 + 7) & 0xff);
    expect(Buffer.from(sha256Bytes(data)).toString('hex')).toBe(nodeSha256(data));
  });

  it('hashes a PIN with its fixed prefix; an empty PIN stays empty', async () => {
    expect(await hashPin('')).toBe('');
    expect(await hashPin(undefined)).toBe('');
    expect(await hashPin('1234')).toBe(nodeSha256('qzpinmx_1234'));
  });
});

describe('isSafeExternalUrl', () => {
  it.each([
    ['https://tarvenix.example/help', true],
    ['  http://192.168.1.5:8765/ping ', true],
    ['HTTPS://EXAMPLE.COM', true],
    ['javascript:alert(1)', false],
    ['mailto:a@b.c', false],
    ['file:///etc/passwd', false],
    ['/relative/path', false],
    ['https://exa\nmple.com', false],
    ['https://example.com/\u007f', false],
    ['', false],
    [null, false],
  ])('%j → %s', (value, safe) => {
    expect(isSafeExternalUrl(value)).toBe(safe);
  });
});
