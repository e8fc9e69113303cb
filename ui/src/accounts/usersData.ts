// The users table's statements: the login's reads, the Owner's first row and
// the user accounts' reads and writes.

// ---- Login ----------------------------------------------------------------------------
export const ACCOUNTS_READ = 'SELECT id, name, role, is_active FROM users';
export const PIN_ROWS_READ = 'SELECT id, email, name, business_name, phone, profile_pic, role, is_active, pin_hash FROM users';
export const PIN_ROWS_BY_NAME_READ = `${PIN_ROWS_READ} WHERE name = ?`;
/** A PIN stored as typed is replaced by its hash at its first login. */
export const PIN_UPGRADE = 'UPDATE users SET pin_hash = ? WHERE id = ?';

// ---- First start ----------------------------------------------------------------------
export const OWNER_INSERT =
  'INSERT INTO users (email, name, business_name, phone, pin_hash, role, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)';

// ---- User accounts --------------------------------------------------------------------
export const USERS_LIST = 'SELECT id, name, email, role, is_active, created_at FROM users';
export const NAME_TAKEN = 'SELECT id FROM users WHERE LOWER(name) = LOWER(?)';
export const NAME_TAKEN_BY_OTHER = `${NAME_TAKEN} AND id != ?`;
export const EMAIL_TAKEN = 'SELECT id FROM users WHERE LOWER(email) = LOWER(?)';
export const EMAIL_TAKEN_BY_OTHER = `${EMAIL_TAKEN} AND id != ?`;
export const PIN_TAKEN = 'SELECT id FROM users WHERE pin_hash = ? OR pin_hash = ?';
export const PIN_TAKEN_BY_OTHER = 'SELECT id FROM users WHERE (pin_hash = ? OR pin_hash = ?) AND id != ?';
export const USER_INSERT = 'INSERT INTO users (email, name, pin_hash, role, is_active, created_at) VALUES (?, ?, ?, ?, 1, ?)';
// The writes on someone else's account name the Owner's row out, so that a
// stale list or a crafted call cannot reach it; no row changed means refused.
export const USER_UPDATE = "UPDATE users SET name = ?, email = ?, role = ? WHERE id = ? AND role != 'Owner'";
export const PIN_RESET = "UPDATE users SET pin_hash = ? WHERE id = ? AND role != 'Owner'";
export const ACTIVE_UPDATE = "UPDATE users SET is_active = ? WHERE id = ? AND role != 'Owner'";
export const USER_DELETE = "DELETE FROM users WHERE id = ? AND role != 'Owner'";
export const PIN_UPDATE = 'UPDATE users SET pin_hash = ? WHERE id = ?';
export const OWN_PIN_READ = 'SELECT id, pin_hash FROM users WHERE id = ?';
export const PICTURE_UPDATE = 'UPDATE users SET profile_pic = ? WHERE id = ?';
