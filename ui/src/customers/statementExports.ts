// The statement of one customer's credit account in three forms: CSV rows,
// the .xls HTML workbook and the printed A4 page. All three are pure texts of
// the statement the ledger screen computed, under its filter and period, with
// the shop's profile as letterhead. Each row is named as what it is: a
// cancelled bill is no payment, and a cash refund shows what was handed back
// though it leaves the balance as it was. The credit side's totals are
// "paid or credited", since not every credit is a payment.

import { formatDate } from '../shell/dates';
import { formatCurrency, moneySign, safeFixed } from '../shell/money';
import { countOf } from '../shell/counts';
import { buildBrandedFilename, escapeHtml, sanitizeImageSrc, sanitizeSpreadsheetFormula } from '../shell/sanitize';
import { drCr, localDay, periodBounds, type EntryKind, type LedgerStatement, type Period, type StatementEntry, type TypeFilter } from './ledgerRules';

export interface ShopLetterhead {
  storeName: string;
  phone: string;
  address: string;
  gstin: string;
  logo: string;
}

export interface StatementInput {
  customer: { name?: unknown; phone?: unknown };
  statement: LedgerStatement;
  filter: TypeFilter;
  period: Period;
  shop: ShopLetterhead;
  /** The moment of export or printing. */
  at: Date;
}

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));
const firstOf = (settings: ReadonlyMap<string, string>, keys: readonly string[]): string =>
  keys.map((k) => (settings.get(k) ?? '').trim()).find((v) => v !== '') ?? '';

/** The letterhead from the settings, with the logged-in user's shop name and picture as last resorts. */
export function letterheadFrom(settings: ReadonlyMap<string, string>, user?: { business_name?: string; profile_pic?: string } | null): ShopLetterhead {
  return {
    storeName: firstOf(settings, ['businessName', 'business_name', 'storeName', 'companyName']) || text(user?.business_name).trim(),
    phone: firstOf(settings, ['phone', 'businessPhone', 'mobile']),
    address: firstOf(settings, ['address', 'businessAddress', 'storeAddress']),
    gstin: firstOf(settings, ['gstin', 'gst_number', 'gst']).toUpperCase(),
    logo: firstOf(settings, ['logo_url', 'logoUrl', 'logo', 'company_logo']) || text(user?.profile_pic).trim(),
  };
}

const displayStore = (shop: ShopLetterhead): string => shop.storeName || 'My Store';

export function balanceStatusText(amount: number): string {
  return ['Cr (Advance)', 'Settled', 'Dr (Receivable)'][moneySign(amount) + 1];
}

/** The period's days as the shared formatter writes them, each read as a local day. */
export function periodLabel(period: Period): string {
  if (!period.on) return 'All Time (Till Date)';
  const { first, last } = periodBounds(period);
  return `${formatDate(localDay(first) ?? first)} to ${formatDate(localDay(last) ?? last)}`;
}

const MY_BUSINESS = /^my\s*business$/i;

/** "<store>_<customer>_Udhar"; an empty store name or the placeholder "my business" becomes "Store". */
export function statementFileBase(storeName: string, customerName: unknown): string {
  const store = storeName.trim();
  return buildBrandedFilename(store === '' || MY_BUSINESS.test(store) ? 'Store' : store, text(customerName), 'Udhar');
}

/** Nothing to export: no entry under the filter and no opening balance. */
export const nothingToExport = (s: LedgerStatement): boolean => s.chronologicalFiltered.length === 0 && s.openingBalance === 0;

const ENTRY_DATE: Intl.DateTimeFormatOptions = { day: '2-digit', month: 'short', year: 'numeric', hour: '2-digit', minute: '2-digit' };
const MOMENT: Intl.DateTimeFormatOptions = { ...ENTRY_DATE, hour12: true };

/** An entry's date with time; a bare date is that local day. */
export const entryDateText = (date: unknown): string => formatDate(localDay(text(date)) ?? text(date), ENTRY_DATE);
export const momentText = (at: Date): string => formatDate(at, MOMENT);

const money = (n: number): string => safeFixed(n);
const abs = (n: number): number => Math.abs(n);
/** The notes of an entry; a refund's begin with what was handed back, as neither amount column holds it. */
const noteText = (e: StatementEntry): string => {
  const notes = text(e.notes);
  if (e.kind !== 'refund') return notes;
  const what = `${formatCurrency(e.numAmount)} paid back in cash; balance unchanged`;
  return notes ? `${what}. ${notes}` : what;
};
const recorder = (e: StatementEntry): string => text(e.created_by) || 'Admin';
const entriesText = (s: LedgerStatement): string => countOf(s.chronologicalFiltered.length, 'Entry', 'Entries');

// ---- CSV -------------------------------------------------------------------------------

export const CSV_HEADERS = [
  'Date & Time', 'Transaction Type', 'Udhar Given / Debit (₹)', 'Payment Received / Credit (₹)',
  'Running Balance (₹)', 'Dr / Cr Status', 'Notes / Reference', 'Recorded By',
] as const;

/** The CSV rows under the headers: the opening row when it says something, the entries, the closing totals. */
export function statementCsvRows({ statement: s, filter, period }: StatementInput): string[][] {
  const rows: string[][] = [];
  if (filter === 'ALL' && (s.openingBalance !== 0 || period.on)) {
    rows.push([
      period.on ? periodBounds(period).first : 'Opening', 'Opening Balance B/F', '0.00', '0.00',
      money(abs(s.openingBalance)), balanceStatusText(s.openingBalance),
      period.on ? 'Balance brought forward before period' : 'Opening balance', 'System',
    ]);
  }
  for (const e of s.chronologicalFiltered) {
    rows.push([
      entryDateText(e.date), e.label, money(e.debit), money(e.credit),
      money(abs(e.runningBalance)), balanceStatusText(e.runningBalance), noteText(e), recorder(e),
    ]);
  }
  const only = filter === 'CREDIT' ? ' (Credits Only)' : filter === 'PAYMENT' ? ' (Payments Only)' : '';
  rows.push([
    'CLOSING TOTAL', entriesText(s) + only, money(s.exportDebitTotal), money(s.exportCreditTotal),
    money(abs(s.closingBalance)), balanceStatusText(s.closingBalance), periodLabel(period), '',
  ]);
  return rows;
}

// ---- Spreadsheet -------------------------------------------------------------------------

const XLS_VIEW: Record<TypeFilter, string> = { ALL: 'All Transactions', CREDIT: 'Udhar Given (Credits Only)', PAYMENT: 'Payments Received Only' };
const esc = escapeHtml;
/** Texts typed by people: a leading formula character gets an apostrophe, then everything is escaped. */
const cell = (value: unknown): string => escapeHtml(sanitizeSpreadsheetFormula(text(value)));
const balanceCell = (n: number): string => `${money(abs(n))} ${balanceStatusText(n)}`;
const amountClass = (n: number, kind: 'dr' | 'cr'): string => (n > 0 ? kind : 'zero');
const statusClass = (n: number): string => ['cr', 'flat', 'dr'][moneySign(n) + 1];
const typeClass = (e: StatementEntry): string => (e.kind === 'refund' ? 'flat' : e.isCredit ? 'dr' : 'cr');

const XLS_STYLE = `
body { font-family: Calibri, "Segoe UI", Arial, sans-serif; color: #0f172a; margin: 12px; }
.store { font-size: 16pt; font-weight: bold; color: #52377c; }
.title { font-size: 11pt; font-weight: bold; }
.line { font-size: 9.5pt; }
td, th { border: 1px solid #cbd5e1; padding: 4px 6px; vertical-align: top; }
th { background: #52377c; color: #ffffff; font-weight: bold; border-color: #432b68; }
.facts td { border: none; }
.label { font-weight: bold; }
.num { mso-number-format: "\\#\\,\\#\\#0\\.00"; text-align: right; }
.dr { color: #b91c1c; } .cr { color: #047857; } .zero { color: #94a3b8; } .flat { color: #475569; }
.type { font-weight: bold; } .bal { font-weight: bold; }
.opening td { font-weight: bold; background: #f8fafc; }
.totals td { font-weight: bold; background: #f1f5f9; border-top: 2px solid #52377c; }
.totals .closing { color: #52377c; }
`;

/** The .xls workbook: an HTML document with a byte-order mark that spreadsheet programs open as a sheet. */
export function statementXls(input: StatementInput): string {
  const { statement: s, filter, period, shop, customer } = input;
  const store = displayStore(shop);
  const contact = [shop.address, shop.phone && `Ph: ${shop.phone}`, shop.gstin && `GSTIN: ${shop.gstin}`].filter(Boolean).join(' | ');
  const fact = (label: string, value: string) => `<td class="label">${esc(label)}</td><td>${value}</td>`;
  const lines: string[] = [];
  lines.push(
    '<html xmlns:o="urn:schemas-microsoft-com:office:office" xmlns:x="urn:schemas-microsoft-com:office:excel" xmlns="http://www.w3.org/TR/REC-html40">',
    '<head><meta charset="UTF-8"><meta http-equiv="Content-Type" content="text/html; charset=UTF-8">',
    '<!--[if gte mso 9]><xml><x:ExcelWorkbook><x:ExcelWorksheets><x:ExcelWorksheet><x:Name>Udhar Ledger</x:Name><x:WorksheetOptions><x:DisplayGridlines/></x:WorksheetOptions></x:ExcelWorksheet></x:ExcelWorksheets></x:ExcelWorkbook></xml><![endif]-->',
    `<style>${XLS_STYLE}</style></head><body>`,
    `<div class="store">${esc(store)}</div>`,
    '<div class="title">CUSTOMER UDHAR LEDGER STATEMENT</div>',
  );
  if (contact) lines.push(`<div class="line">${esc(contact)}</div>`);
  lines.push(
    '<br><table class="facts">',
    `<tr>${fact('Customer Name:', cell(customer.name))}${fact('Phone:', cell(text(customer.phone) || 'N/A'))}${fact('Period:', esc(periodLabel(period)))}${fact('View:', esc(XLS_VIEW[filter]))}</tr>`,
    `<tr>${fact('Opening Balance:', esc(balanceCell(s.openingBalance)))}${fact('Total Udhar Given:', esc(money(s.exportDebitTotal)))}${fact('Total Paid / Credited:', esc(money(s.exportCreditTotal)))}${fact('Closing Balance:', esc(balanceCell(s.closingBalance)))}</tr>`,
    `<tr>${fact('Exported On:', esc(momentText(input.at)))}</tr>`,
    '</table><br>',
    '<table><thead><tr>',
    ['Date & Time', 'Transaction Type', 'Udhar Given / Debit (₹)', 'Payment Recd / Credit (₹)', 'Running Balance (₹)', 'Dr / Cr', 'Notes / Reference', 'Recorded By']
      .map((h) => `<th>${esc(h)}</th>`)
      .join(''),
    '</tr></thead><tbody>',
  );
  if (filter === 'ALL') {
    lines.push(
      `<tr class="opening"><td>${esc(period.on ? periodBounds(period).first : '—')}</td><td>Opening Balance B/F</td><td class="num">0.00</td><td class="num">0.00</td>` +
        `<td class="num">${money(abs(s.openingBalance))}</td><td>${esc(balanceStatusText(s.openingBalance))}</td><td>Balance brought forward</td><td>System</td></tr>`,
    );
  }
  for (const e of s.chronologicalFiltered) {
    lines.push(
      `<tr><td>${esc(entryDateText(e.date))}</td><td class="type ${typeClass(e)}">${esc(e.label)}</td>` +
        `<td class="num ${amountClass(e.debit, 'dr')}">${money(e.debit)}</td><td class="num ${amountClass(e.credit, 'cr')}">${money(e.credit)}</td>` +
        `<td class="num bal">${money(abs(e.runningBalance))}</td><td class="${statusClass(e.runningBalance)}">${esc(balanceStatusText(e.runningBalance))}</td>` +
        `<td>${cell(noteText(e))}</td><td>${cell(recorder(e))}</td></tr>`,
    );
  }
  lines.push(
    `</tbody><tfoot><tr class="totals"><td colspan="2">CLOSING TOTALS (${esc(entriesText(s))})</td>` +
      `<td class="num dr">${money(s.exportDebitTotal)}</td><td class="num cr">${money(s.exportCreditTotal)}</td>` +
      `<td class="num closing">${money(abs(s.closingBalance))}</td><td>${esc(balanceStatusText(s.closingBalance))}</td>` +
      `<td colspan="2">${esc(store)} — Account Statement</td></tr></tfoot></table>`,
    '</body></html>',
  );
  return `\uFEFF${lines.join('\n')}`;
}

// ---- Printed page ----------------------------------------------------------------------------

const PRINT_FILTER: Record<TypeFilter, string> = { ALL: 'All Entries', CREDIT: 'Udhar Given Only', PAYMENT: 'Payments Only' };
const BADGE_CLASS: Readonly<Record<EntryKind, string>> = {
  credit: 'usp-badge-dr', payment: 'usp-badge-cr', opening: 'usp-badge-open', adjustment: 'usp-badge-open',
  cancelled: 'usp-badge-cr', deleted: 'usp-badge-cr', refund: 'usp-badge-open', other: 'usp-badge-cr',
};
const currencyOrDash = (n: number): string => (n > 0 ? esc(formatCurrency(n)) : '—');
const balanceWithSide = (n: number): string => esc(`${formatCurrency(abs(n))} ${drCr(n)}`.trim());

function printHeader(input: StatementInput): string {
  const { shop, period, filter } = input;
  const store = displayStore(shop);
  const logo = sanitizeImageSrc(shop.logo);
  const mark = logo
    ? `<img class="usp-logo" src="${esc(logo)}" alt="">`
    : `<div class="usp-monogram">${esc(store.slice(0, 2).toUpperCase())}</div>`;
  const contact = [shop.phone && `Ph: ${shop.phone}`, shop.gstin && `GSTIN: ${shop.gstin}`].filter(Boolean).join(' • ');
  return (
    '<header class="usp-head"><div class="usp-brand">' + mark +
    `<div><div class="usp-store">${esc(store.toUpperCase())}</div>` +
    (shop.address ? `<div class="usp-sub">${esc(shop.address)}</div>` : '') +
    (contact ? `<div class="usp-sub">${esc(contact)}</div>` : '') +
    '</div></div><div class="usp-meta"><div class="usp-label">UDHAR LEDGER STATEMENT</div>' +
    `<div>Period: ${esc(periodLabel(period))}</div><div>Filter: ${esc(PRINT_FILTER[filter])}</div><div>Printed: ${esc(momentText(input.at))}</div>` +
    '</div></header>'
  );
}

function printParty({ customer, statement: s }: StatementInput): string {
  const figure = (label: string, value: string, extra = '') => `<div class="usp-figure${extra}"><div class="usp-figure-label">${esc(label)}</div><div class="usp-figure-value">${value}</div></div>`;
  return (
    '<section class="usp-party"><div class="usp-customer"><div class="usp-caption">CUSTOMER ACCOUNT</div>' +
    `<div class="usp-name">${esc(customer.name)}</div><div class="usp-sub">Phone: ${esc(text(customer.phone) || 'Not provided')}</div></div>` +
    '<div class="usp-figures">' +
    figure('Opening Balance', balanceWithSide(s.openingBalance)) +
    figure('Udhar Given (+)', esc(formatCurrency(s.exportDebitTotal))) +
    figure('Paid / Credited (-)', esc(formatCurrency(s.exportCreditTotal))) +
    figure('Closing Balance', `${esc(formatCurrency(abs(s.closingBalance)))} <span class="usp-status">${esc(balanceStatusText(s.closingBalance))}</span>`, ' usp-closing') +
    '</div></section>'
  );
}

function printRows({ statement: s, filter, period }: StatementInput): string {
  const rows: string[] = [];
  const tr = (cells: string[], cls = '') => `<tr${cls ? ` class="${cls}"` : ''}>${cells.join('')}</tr>`;
  if (filter === 'ALL') {
    rows.push(
      tr([
        `<td>${esc(period.on ? periodBounds(period).first : '—')}</td>`, '<td><span class="usp-badge usp-badge-open">Opening Balance</span></td>',
        '<td class="usp-num">—</td>', '<td class="usp-num">—</td>', `<td class="usp-num">${balanceWithSide(s.openingBalance)}</td>`,
        '<td>Balance brought forward</td>', '<td>System</td>',
      ], 'usp-opening'),
    );
  }
  for (const e of s.chronologicalFiltered) {
    rows.push(
      tr([
        `<td>${esc(entryDateText(e.date))}</td>`,
        `<td><span class="usp-badge ${BADGE_CLASS[e.kind]}">${esc(e.label)}</span></td>`,
        `<td class="usp-num usp-dr">${currencyOrDash(e.debit)}</td>`, `<td class="usp-num usp-cr">${currencyOrDash(e.credit)}</td>`,
        `<td class="usp-num">${balanceWithSide(e.runningBalance)}</td>`, `<td>${esc(noteText(e) || '—')}</td>`, `<td>${esc(recorder(e))}</td>`,
      ]),
    );
  }
  if (s.chronologicalFiltered.length === 0) rows.push('<tr><td colspan="7" class="usp-empty">No transactions recorded in the selected filter.</td></tr>');
  return rows.join('');
}

/** The printed statement: letterhead, party bar, table with totals, page foot. Classes only; every value escaped. */
export function statementPrintHtml(input: StatementInput): string {
  const s = input.statement;
  const store = esc(displayStore(input.shop));
  return (
    '<div class="usp">' + printHeader(input) + printParty(input) +
    '<table class="usp-table"><colgroup><col class="usp-c-date"><col class="usp-c-type"><col class="usp-c-amt"><col class="usp-c-amt"><col class="usp-c-bal"><col class="usp-c-notes"><col class="usp-c-by"></colgroup>' +
    '<thead><tr><th>Date &amp; Time</th><th>Type</th><th class="usp-num">Debit (Udhar)</th><th class="usp-num">Credit (Paid / Less)</th><th class="usp-num">Running Balance</th><th>Notes / Ref</th><th>By</th></tr></thead>' +
    `<tbody>${printRows(input)}</tbody>` +
    `<tfoot><tr><td colspan="2">CLOSING TOTALS (${esc(entriesText(s))})</td><td class="usp-num usp-dr">${esc(formatCurrency(s.exportDebitTotal))}</td>` +
    `<td class="usp-num usp-cr">${esc(formatCurrency(s.exportCreditTotal))}</td><td class="usp-num">${balanceWithSide(s.closingBalance)}</td>` +
    `<td colspan="2" class="usp-right">${esc(balanceStatusText(s.closingBalance))}</td></tr></tfoot></table>` +
    `<footer class="usp-foot"><span>${store} — Customer Account Statement</span><span>For ${store} (Authorized Signatory)</span></footer></div>`
  );
}
