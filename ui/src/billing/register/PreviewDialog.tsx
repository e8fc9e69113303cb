// The preview of one stored document: its heading with the actions that
// change it, then the paper as printed (shop, document facts, items, totals
// with the tax split) and a reprint.

import { Ban, LoaderCircle, Printer, Trash2, X } from 'lucide-react';
import { formatDate } from '../../shell/dates';
import { numberToIndianWords } from '../../shell/indianWords';
import { formatCurrency, roundTo } from '../../shell/money';
import { DEFAULT_RECEIPT_SETTINGS, receiptFigures, signedAmount, STANDARD_TERMS, STORED_DOCUMENT_FOOTER } from '../documents/receipt';
import { documentKind } from '../rules/billing';
import { isWalkInDocument, storedReceiptOptions, taxContext, type InvoiceItem, type RegisterRow } from './invoiceRows';
import { Modal } from './registerDialogs';
import type { RegisterData } from './registerData';
import { StatusBadge } from './registerParts';
import type { Preview } from './useRegister';

type Shop = RegisterData['shop'];
type TaxContext = ReturnType<typeof taxContext>;
type ReceiptOptions = ReturnType<typeof storedReceiptOptions>;

const PREVIEW_HEADINGS: Readonly<Record<string, string>> = {
  GST: 'TAX INVOICE',
  ESTIMATE: 'ESTIMATE / KACCHA BILL',
  QUOTATION: 'QUOTATION / PROFORMA',
};

interface PreviewDialogProps {
  preview: Preview;
  shop: Shop;
  canManage: boolean;
  busy: boolean;
  onClose(): void;
  onPrint(): void;
  onCancel(): void;
  onDelete(): void;
}

export function PreviewDialog({ preview, shop, canManage, busy, onClose, onPrint, onCancel, onDelete }: PreviewDialogProps) {
  const { doc } = preview;
  const items = preview.items ?? [];
  const tax = taxContext(doc, shop);
  const options = storedReceiptOptions(doc, items, shop, DEFAULT_RECEIPT_SETTINGS);
  const figures = receiptFigures(options);

  return (
    <Modal className="preview" labelledBy="preview-title" onClose={onClose}>
      <PreviewHead doc={doc} canManage={canManage} busy={busy} onClose={onClose} onCancel={onCancel} onDelete={onDelete} />

      <div className="preview-body">
        <div className="preview-paper">
          <ShopBlock shop={shop} />
          <div className="preview-heading">{PREVIEW_HEADINGS[doc.type] ?? 'RETAIL CASH MEMO'}</div>
          <PreviewFacts doc={doc} tax={tax} />
          <PreviewItems doc={doc} items={preview.items} />
          <PreviewTotals doc={doc} tax={tax} options={options} figures={figures} />

          {figures.mrpTotal > options.grandTotal && (
            <div className="preview-savings">You have saved {formatCurrency(figures.savings)} on MRP!</div>
          )}
          <div className="preview-terms">{STANDARD_TERMS.join(' \u00a0•\u00a0 ')}</div>
          <div className="preview-thanks">{STORED_DOCUMENT_FOOTER}</div>
        </div>
      </div>

      <footer className="reg-modal-foot">
        <button type="button" className="reg-btn ghost" title="Close Preview" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="reg-btn primary" title="Print Thermal Receipt Directly" onClick={onPrint}>
          <Printer size={16} /> Print Receipt
        </button>
      </footer>
    </Modal>
  );
}

interface PreviewHeadProps {
  doc: RegisterRow;
  canManage: boolean;
  busy: boolean;
  onClose(): void;
  onCancel(): void;
  onDelete(): void;
}

function PreviewHead({ doc, canManage, busy, onClose, onCancel, onDelete }: PreviewHeadProps) {
  const walkIn = isWalkInDocument(doc);
  const cancelled = doc.status === 'Cancelled';
  return (
    <header className="preview-head">
      <div className="preview-head-text">
        <h2 id="preview-title">
          {documentKind(doc.type).previewTitle}: <span className="doc-number">{doc.invoice_number}</span>
        </h2>
        <p>
          {formatDate(doc.created_at)} • {walkIn ? 'Walk-in' : doc.customer_name}
        </p>
      </div>
      <StatusBadge label={doc.status} />
      {canManage && !cancelled && (
        <button type="button" className="preview-void" disabled={busy} onClick={onCancel}>
          <Ban size={15} /> Void Bill
        </button>
      )}
      {canManage && (
        <button type="button" className="icon-button preview-delete" title="Delete Invoice" aria-label="Delete Invoice" disabled={busy} onClick={onDelete}>
          <Trash2 size={17} />
        </button>
      )}
      <button type="button" className="icon-button" title="Close" aria-label="Close" onClick={onClose}>
        <X size={18} />
      </button>
    </header>
  );
}

function ShopBlock({ shop }: { shop: Shop }) {
  return (
    <div className="preview-shop">
      <div className="preview-shop-name">{(shop.businessName || 'Your Business Name').toUpperCase()}</div>
      {shop.address && <div>{shop.address}</div>}
      {shop.phone && <div>Ph: {shop.phone}</div>}
      {shop.gstin && <div>GSTIN: {shop.gstin}</div>}
    </div>
  );
}

function PreviewFacts({ doc, tax }: { doc: RegisterRow; tax: TaxContext }) {
  const walkIn = isWalkInDocument(doc);
  const showPlace = (!walkIn || tax.isInterState) && tax.placeOfSupplyLabel !== '';
  return (
    <div className="preview-facts">
      <div>
        <span className="fact-label">INVOICE NO.</span>
        <span className="doc-number strong">{doc.invoice_number}</span>
      </div>
      <div>
        <span className="fact-label">BILLED TO</span>
        <span className="strong">{walkIn ? 'Walk-in' : doc.customer_name}</span>
        {!walkIn && doc.customer_phone && <span>Ph: {doc.customer_phone}</span>}
        {!walkIn && doc.customer_gstin && <span>GSTIN: {doc.customer_gstin}</span>}
      </div>
      <div>
        <span className="fact-label">DATE &amp; TIME</span>
        <span>{formatDate(doc.created_at)}</span>
      </div>
      {showPlace && (
        <div>
          <span className="fact-label">PLACE OF SUPPLY</span>
          <span>{tax.placeOfSupplyLabel}</span>
        </div>
      )}
    </div>
  );
}

/** The items table; `items` is null while they are being read. */
function PreviewItems({ doc, items }: { doc: RegisterRow; items: InvoiceItem[] | null }) {
  const isGst = doc.type === 'GST';
  return (
    <table className="preview-items">
      <thead>
        <tr>
          <th>#</th>
          <th>ITEM DESCRIPTION</th>
          <th className="num">QTY</th>
          <th className="num">RATE</th>
          <th className="num">AMOUNT</th>
        </tr>
      </thead>
      <tbody>
        {items === null && (
          <tr>
            <td colSpan={5} className="preview-loading">
              <LoaderCircle size={16} className="spin" /> Loading items…
            </td>
          </tr>
        )}
        {(items ?? []).map((item, i) => (
          <tr key={String(item.id ?? i)}>
            <td className="muted">{i + 1}</td>
            <td>
              <div className="strong">{item.name}</div>
              <div className="sub-line">
                {[
                  item.hsn && `HSN: ${item.hsn}`,
                  isGst && item.tax_rate > 0 && `GST ${item.tax_rate}%`,
                  item.discount > 0 && `Disc: -${formatCurrency(item.discount)}`,
                ]
                  .filter(Boolean)
                  .join(' • ')}
              </div>
            </td>
            <td className="num">
              {item.quantity} {item.unit}
            </td>
            <td className="num">{formatCurrency(item.price)}</td>
            <td className="num strong">{formatCurrency(roundTo(item.price * item.quantity))}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

interface PreviewTotalsProps {
  doc: RegisterRow;
  tax: TaxContext;
  options: ReceiptOptions;
  figures: ReturnType<typeof receiptFigures>;
}

function PreviewTotals({ doc, tax, options, figures }: PreviewTotalsProps) {
  return (
    <div className="preview-totals">
      <TotalLine label="Subtotal" value={formatCurrency(options.grossSubtotal)} />
      {options.totalDiscount > 0 && <TotalLine label="Discount" value={`-${formatCurrency(options.totalDiscount)}`} />}
      {doc.type === 'GST' && (
        <>
          <TotalLine label="Taxable Amount" value={formatCurrency(options.taxableAmount)} />
          {tax.isInterState ? (
            <TotalLine label="Integrated GST (IGST)" value={formatCurrency(tax.split.igst)} />
          ) : (
            <>
              <TotalLine label="Central GST (CGST)" value={formatCurrency(tax.split.cgst)} />
              <TotalLine label="State GST (SGST)" value={formatCurrency(tax.split.sgst)} />
            </>
          )}
        </>
      )}
      {figures.showRoundOff && (
        <TotalLine label="Round Off" value={signedAmount(figures.roundOff)} />
      )}
      <div className="preview-grand">
        <span>GRAND TOTAL</span>
        <span>{formatCurrency(options.grandTotal)}</span>
      </div>
      <div className="preview-words">₹ {numberToIndianWords(options.grandTotal)}</div>
    </div>
  );
}

function TotalLine({ label, value }: { label: string; value: string }) {
  return (
    <div className="preview-total">
      <span>{label}</span>
      <span>{value}</span>
    </div>
  );
}
