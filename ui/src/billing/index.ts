// What other features use of billing: the shop profile that documents and
// report headings print, the document numbering that purchase
// receipts share with bills, the payment settlement rules (what a bill still
// owes among them) and the note of a bill marked unpaid, the counter's reading of a mobile number and of the state
// a customer is stored with, the barcode-scanner detector with its tones for
// screens that take scans, the scan look-up that label QR texts are written
// for, for the Settings page the counter's shortcut table and the receipt's
// settings and print texts (its test receipt), and the GST rules over stored
// bills that the reports compute with.
export { composeDocumentNumber, monthKey, nextSequence } from './rules/billing';
export { EMPTY_SHOP, type ShopProfile } from './register/invoiceRows';
export { MARKED_UNPAID_NOTE } from './register/invoiceActions';
export {
  allocatePaymentFifo,
  creditCouldHavePaid,
  invoicePaymentState,
  readSettlementRecord,
  reversePaymentNewestFirst,
  reverseRecordedSettlement,
  settlementRecord,
  type SettlementBill,
  type SettlementUpdate,
} from './rules/settlement';
export { normalizePhone, quickAddState } from './counter/customerPicker';
export { getAudioVolume, playCashRegister, playErrorBuzz, playScanChime, setAudioVolume } from './counter/tones';
export { useBarcodeScanDetector } from './counter/useBarcodeScanDetector';
export { findProductByScan, normalizeProduct } from './counter/productLookup';
export { commandForKey, DEFAULT_SHORTCUTS, readShortcuts, SHORTCUTS, type ShortcutAction, type ShortcutKeys } from './counter/posShortcuts';
export { DEFAULT_RECEIPT_TERMS, paperForWidth, receiptDateTime, receiptSettingsFromRows, STANDARD_TERMS } from './documents/receipt';
export {
  buildGstr1Json,
  GST_RATE_SLABS,
  getB2clThreshold,
  getPlaceOfSupplyCode,
  groupItemsByInvoice,
  invoiceSlabShare,
  isInterstateBetween,
  isInterstateInvoice,
  splitGst,
  summarizeGstRateSlabs,
  summarizeSalesGst,
  slabKeyNumbering,
  slabShareOf,
  slabTexts,
  sumSlabShares,
  type GstInvoiceRow,
  type GstItemRow,
  type GstSlabRow,
  type InvoiceSlabShare,
} from './rules/gst';
