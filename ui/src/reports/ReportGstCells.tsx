// The GST report's cells: each bill's customer with its place of supply, its
// GSTIN and its tax split, in the table's ten columns, and folded into five
// where the frame is too narrow for ten (the number over the date, the GSTIN
// under the customer, CGST, SGST, IGST and their total stacked in one column).

import { Building2 } from 'lucide-react';
import type { ReactNode } from 'react';
import type { GstInvoiceRow } from '../billing/index';
import { countOf } from '../shell/counts';
import { formatDate } from '../shell/dates';
import { formatCurrency, safeNumber } from '../shell/money';
import { getBillGstBreakdown } from './gstBreakdown';
import type { ReportRow } from './recordFilters';
import { storeGstOf, textOf, type ReportView } from './panelView';

const money = formatCurrency;
const dashOr = (value: unknown): string => (safeNumber(value) === 0 ? '—' : money(value));
export const Num = ({ children, tone }: { children: ReactNode; tone?: string }) => <td className={`rpt-num${tone ? ` rpt-${tone}` : ''}`}>{children}</td>;

const breakdown = (row: ReportRow, view: ReportView) => getBillGstBreakdown(row as GstInvoiceRow, storeGstOf(view.profile));
type Breakdown = ReturnType<typeof getBillGstBreakdown>;

function CustomerText({ row, b }: { row: ReportRow; b: Breakdown }) {
  const where = `(POS: ${b.placeCode} - ${b.stateName})`;
  return (
    <>
      <div>
        {textOf(row.customer_name) || 'Walk-in'}
        {b.interState ? (
          <span className="rpt-chip rpt-chip-blue" title={`Inter-State Supply ${where}`}>IGST ({b.placeCode || '—'})</span>
        ) : b.placeCode ? (
          <span className="rpt-chip rpt-chip-grey" title={`Intra-State Supply ${where}`}>POS: {b.placeCode}</span>
        ) : null}
      </div>
      {textOf(row.customer_phone) && <div className="rpt-muted">{textOf(row.customer_phone)}</div>}
    </>
  );
}

/** The GSTIN in a cell of its own, or (`Box` "div") under the customer. */
function Gstin({ row, b, Box = 'td' }: { row: ReportRow; b: Breakdown; Box?: 'td' | 'div' }) {
  const gstin = textOf(row.customer_gstin).trim();
  if (b.gstinState === 'valid')
    return (
      <Box className="rpt-mono rpt-green">
        <Building2 size={12} aria-hidden="true" /> {gstin}
      </Box>
    );
  if (b.gstinState === 'invalid')
    return (
      <Box className="rpt-mono rpt-red" title="Invalid GSTIN format/checksum — treated as B2C until corrected">
        Invalid GSTIN: {gstin}
      </Box>
    );
  return <Box className="rpt-muted">Unregistered (B2C)</Box>;
}

/** CGST and SGST, or IGST, one over the other with their names, and under them the total GST. */
function TaxSplit({ cgst, sgst, igst, total }: { cgst: number; sgst: number; igst: number; total: unknown }) {
  const parts = ([['CGST', cgst], ['SGST', sgst], ['IGST', igst]] as const).filter(([, amount]) => amount !== 0);
  return (
    <>
      {parts.map(([name, amount]) => (
        <div key={name}>
          <span className="rpt-split-name">{name}</span> {money(amount)}
        </div>
      ))}
      <div className="rpt-split-total">
        <span className="rpt-split-name">TOTAL</span> {money(total)}
      </div>
    </>
  );
}

interface Figures {
  taxable: unknown;
  cgst: number;
  sgst: number;
  igst: number;
  tax: unknown;
  gross: unknown;
}

/** The folded table's figure cells: the taxable value, the tax split with its total, the gross. */
function FoldedFigures({ taxable, cgst, sgst, igst, tax, gross }: Figures) {
  return (
    <>
      <Num>{money(taxable)}</Num>
      <Num>
        <TaxSplit cgst={cgst} sgst={sgst} igst={igst} total={tax} />
      </Num>
      <Num>{money(gross)}</Num>
    </>
  );
}

export const GST_HEADERS = ['Date', 'Invoice #', 'Customer', 'Customer GSTIN', 'Taxable Turnover', 'CGST', 'SGST', 'IGST', 'Total GST', 'Gross Total'];
export const GST_FOLDED_HEADERS = ['Invoice # / Date', 'Customer / GSTIN', 'Taxable Turnover', 'CGST / SGST / IGST / Total GST', 'Gross Total'];

export function gstCells(r: ReportRow, v: ReportView, folded: boolean): ReactNode {
  const b = breakdown(r, v);
  if (folded)
    return (
      <>
        <td>
          <div className="rpt-mono">{textOf(r.invoice_number)}</div>
          <div className="rpt-muted">{formatDate(textOf(r.created_at))}</div>
        </td>
        <td>
          <CustomerText row={r} b={b} />
          <Gstin row={r} b={b} Box="div" />
        </td>
        <FoldedFigures taxable={b.taxable} cgst={b.cgst} sgst={b.sgst} igst={b.igst} tax={r.tax_total} gross={r.total} />
      </>
    );
  return (
    <>
      <td>{formatDate(textOf(r.created_at))}</td>
      <td className="rpt-mono">{textOf(r.invoice_number)}</td>
      <td>
        <CustomerText row={r} b={b} />
      </td>
      <Gstin row={r} b={b} />
      <Num>{money(b.taxable)}</Num>
      <Num>{dashOr(b.cgst)}</Num>
      <Num>{dashOr(b.sgst)}</Num>
      <Num>{dashOr(b.igst)}</Num>
      <Num>{money(r.tax_total)}</Num>
      <Num>{money(r.total)}</Num>
    </>
  );
}

/** The footer over every filtered bill. */
export function gstFooter(view: ReportView, folded: boolean): ReactNode {
  const s = view.summary;
  const label = `Grand Total (${countOf(view.records.length, 'GST Bill')})`;
  if (folded)
    return (
      <>
        <td colSpan={2}>{label}</td>
        <FoldedFigures taxable={s.totalTaxableSales} cgst={s.cgstCollected} sgst={s.sgstCollected} igst={s.igstCollected} tax={s.totalGSTCollected} gross={s.totalGross} />
      </>
    );
  return (
    <>
      <td colSpan={4}>{label}</td>
      {[s.totalTaxableSales, s.cgstCollected, s.sgstCollected, s.igstCollected].map((x, i) => (
        <Num key={i}>{money(x)}</Num>
      ))}
      <Num>{money(s.totalGSTCollected)}</Num>
      <Num>{money(s.totalGross)}</Num>
    </>
  );
}
