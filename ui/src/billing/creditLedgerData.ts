// A customer's credit as billing changes it, at the counter and in the
// register: the balance moved by a difference (never set from a read); the
// ledger row that explains each move is the shell's `ledgerRowStep`, which
// writes none for a customer gone meanwhile.

export const BALANCE_UP = 'UPDATE customers SET balance = COALESCE(balance, 0) + ? WHERE id = ?';
export const BALANCE_DOWN = 'UPDATE customers SET balance = COALESCE(balance, 0) - ? WHERE id = ?';
