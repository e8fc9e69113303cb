// The terminal's print path: the receipt options of the bill on screen, and
// the one function that prints them with the receipt settings of the moment.

import { dispatchThermalPrint, type PrintOutcome } from '../../shell/thermalPrint';
import { INDIAN_STATE_CODES } from '../../shell/gstStates';
import type { ShopProfile } from '../register/invoiceRows';
import { unitOf } from '../counter/productLookup';
import { buildThermalReceiptHtml, counterFooter, isWalkInName, loadReceiptSettings, paperForWidth, type ReceiptOptions, type SettingsReader } from './receipt';
import { billStatus, type BillDraft } from '../counter/saveBill';

/** The receipt of the bill on screen, short of what the receipt settings and the moment of printing add. */
export type BillPrintJob = Omit<ReceiptOptions, 'createdAt' | 'showLogo' | 'showStandardTerms' | 'showCustomTerms' | 'customTermsText'>;

/** The bill on the terminal: what a save would store, and what the receipt adds. */
export interface TerminalBill extends Omit<BillDraft, 'enforceStock'> {
  number: string;
  /** The place of supply was chosen by hand. */
  manualPlaceOfSupply: boolean;
  billedBy: string;
  shop: ShopProfile;
}

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

/**
 * The receipt's view of the bill on screen. A chosen customer under a walk-in
 * name prints as walk-in, as the register's copy of the bill does. The place
 * of supply prints for a customer, an inter-state or a hand-picked supply.
 */
export function billPrintJob(t: TerminalBill): BillPrintJob {
  const walkIn = !t.customer || isWalkInName(t.customer.name);
  const showPlace = !walkIn || t.isInterstate || t.manualPlaceOfSupply;
  const stateName = INDIAN_STATE_CODES[t.placeOfSupply];
  return {
    invoiceNumber: t.number,
    invoiceType: t.kind,
    status: billStatus(t.kind, t.paymentMode),
    paymentMode: t.paymentMode,
    isInterState: t.isInterstate,
    placeOfSupplyLabel: showPlace && t.placeOfSupply ? (stateName ? `${t.placeOfSupply} - ${stateName}` : t.placeOfSupply) : '',
    isWalkIn: walkIn,
    billedBy: t.billedBy,
    business: {
      name: t.shop.businessName,
      logo: t.shop.logo_url,
      address: t.shop.address,
      phone: t.shop.phone,
      gstin: t.shop.gstin,
      fssai: t.shop.fssai,
      cin: t.shop.cin,
    },
    customer: t.customer && !walkIn ? { name: text(t.customer.name), phone: text(t.customer.phone), gstin: text(t.customer.gstin) } : null,
    items: t.lines.map((line, i) => ({
      name: line.product.name,
      quantity: line.quantity,
      price: line.price,
      unit: unitOf(line.product),
      hsn: line.product.hsn,
      mrp: line.product.mrp || line.price,
      taxRate: line.product.gst_rate,
      taxAmt: t.bill.lineCalcs[i]?.taxAmt ?? 0,
      discAmt: t.bill.lineCalcs[i]?.discAmt ?? 0,
      lineTotal: t.bill.lineCalcs[i]?.lineTotal ?? 0,
    })),
    grossSubtotal: t.bill.grossSubtotal,
    totalDiscount: t.bill.totalDiscount,
    taxableAmount: t.bill.taxableAmount,
    taxTotal: t.bill.taxTotal,
    roundOff: t.bill.roundOff,
    grandTotal: t.bill.roundedTotal,
    totalMrp: t.bill.totalMrp,
  };
}

/** The full receipt options: the job, the receipt settings and the moment of printing. */
export function receiptOptionsFor(job: BillPrintJob, settings: Awaited<ReturnType<typeof loadReceiptSettings>>, at: Date, random?: () => number): ReceiptOptions {
  return {
    ...job,
    createdAt: at,
    business: { ...job.business, invoiceFooter: counterFooter(settings.footerText, random) },
    showLogo: settings.showLogo,
    showStandardTerms: settings.showStandardTerms,
    showCustomTerms: settings.showCustomTerms,
    customTermsText: settings.termsText,
  };
}

/** Prints the bill's thermal receipt on the paper of the settings; answers with how the print ended. */
export async function printBillReceipt(job: BillPrintJob, db: SettingsReader): Promise<PrintOutcome> {
  const settings = await loadReceiptSettings(db);
  return dispatchThermalPrint(buildThermalReceiptHtml(receiptOptionsFor(job, settings, new Date())), paperForWidth(settings.printerWidth));
}
