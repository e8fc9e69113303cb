// The credit ledger's row as every writer writes it: billing (credit bills,
// bill payments, cancelled and deleted bills), the customer dialog (opening
// balance and adjustments) and the ledger screen (credit and payments).
// A row is written only for a customer that exists inside the transaction,
// so no writer leaves a row for a customer another counter deleted meanwhile.
import type { TransactionStep } from './dbService';

const LEDGER_ROW_INSERT =
  'INSERT INTO udhar_ledger (customer_id, type, amount, notes, date, created_by, settled_bills) SELECT id, ?, ?, ?, ?, ?, ? FROM customers WHERE id = ?';

export interface LedgerRowValues {
  /** The customer's id, or the "$ref:" of a customer inserted by an earlier step. */
  customerId: number | string;
  type: string;
  amount: number;
  notes: string;
  /** The moment, as UTC ISO text. */
  date: string;
  user: string;
  /** For a payment that settles bills: the JSON record of what it put on which bill. */
  settledBills?: string | null;
}

/** The step that writes one ledger row for the customer, or none when the customer is gone. */
export function ledgerRowStep(row: LedgerRowValues): TransactionStep {
  return { query: LEDGER_ROW_INSERT, values: [row.type, row.amount, row.notes, row.date, row.user, row.settledBills ?? null, row.customerId] };
}
