// The profile wizard's writes: the settings rows and the Owner's business name.
import { dbService } from '../shell/dbService';
import { writeSettings } from '../shell/settings';

/** Stores the profile's settings one by one (a failure stops there and rejects). */
export function saveProfileSettings(rows: Iterable<readonly [string, string]>): Promise<void> {
  return writeSettings(dbService, rows);
}

/** Writes the business name onto the user's row. */
export async function saveUserBusinessName(userId: unknown, name: string): Promise<void> {
  await dbService.execute('UPDATE users SET business_name = ? WHERE id = ?', [name, userId]);
}
