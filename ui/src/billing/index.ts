// What other features use of billing: the payment settlement rules, and the
// counter's reading of a mobile number and of the state a customer is stored
// with.
export { allocatePaymentFifo, reversePaymentFifo, type SettlementDocument, type SettlementUpdate } from './rules/settlement';
export { normalizePhone, quickAddState } from './counter/customerPicker';
