// What other features use of billing: the document numbering that purchase
// receipts share with bills, the payment settlement rules, and the counter's
// reading of a mobile number and of the state a customer is stored with.
export { composeDocumentNumber, monthKey, nextSequence } from './rules/billing';
export { allocatePaymentFifo, reversePaymentFifo, type SettlementDocument, type SettlementUpdate } from './rules/settlement';
export { normalizePhone, quickAddState } from './counter/customerPicker';
