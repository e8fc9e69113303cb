// A customer's credit as billing changes it, at the counter and in the
// register: the balance moved by a difference (never set from a read), and
// the ledger row that explains each move.

export const BALANCE_UP = 'UPDATE customers SET balance = COALESCE(balance, 0) + ? WHERE id = ?';
export const BALANCE_DOWN = 'UPDATE customers SET balance = COALESCE(balance, 0) - ? WHERE id = ?';
export const LEDGER_INSERT = 'INSERT INTO udhar_ledger (customer_id, type, amount, notes, date, created_by) VALUES (?, ?, ?, ?, ?, ?)';
/** A payment row that records which bills it settled, so that its delete reopens those and no other. */
export const SETTLING_PAYMENT_INSERT =
  'INSERT INTO udhar_ledger (customer_id, type, amount, notes, date, created_by, settled_bills) VALUES (?, ?, ?, ?, ?, ?, ?)';
