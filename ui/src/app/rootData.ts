// The root's reads at start-up: the remembered user's row.
import type { DatabaseService, Row } from '../shell/dbService';

const USER_READ = 'SELECT id, email, name, business_name, phone, role, profile_pic, is_active FROM users WHERE id = ?';

/** The users row of the id (none when the account was removed). */
export function readUserRows(db: DatabaseService, id: unknown): Promise<Row[]> {
  return db.select<Row>(USER_READ, [id]);
}
