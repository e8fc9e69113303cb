// What other features use of billing: the document numbering that purchase
// receipts share with bills.
export { composeDocumentNumber, monthKey, nextSequence } from './rules/billing';
