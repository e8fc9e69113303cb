// What other features may use of billing: the GST rules over stored bills.
export {
  getB2clThreshold,
  getPlaceOfSupplyCode,
  isInterstateInvoice,
  splitGst,
  summarizeGstRateSlabs,
  summarizeSalesGst,
  type GstInvoiceRow,
  type GstItemRow,
  type GstSlabRow,
} from './rules/gst';
