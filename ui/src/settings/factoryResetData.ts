// The factory reset's statements: the Owner's PIN read before it, the same
// check again inside its transaction, and the delete of one whole table.

export const OWNER_PIN_READ = "SELECT id, pin_hash, role FROM users WHERE id = ? AND role = 'Owner' AND is_active = 1";
export const OWNER_PIN_HOLDS =
  "SELECT COUNT(*) FROM users WHERE id = ? AND role = 'Owner' AND is_active = 1 AND (pin_hash = ? OR pin_hash = ?)";

/** Empties one table of the schema (a name from the reset's fixed list, never typed text). */
export const tableDelete = (table: string): string => `DELETE FROM ${table}`;
