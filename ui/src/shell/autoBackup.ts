// Lets the host make the daily backup when one is due, in the background.
import { runAutoBackupIfNeeded } from './appUtils';
import { dbService } from './dbService';

/** Starts the check without waiting for it; the helper logs and records its own failures. */
export function startAutoBackup(): void {
  void runAutoBackupIfNeeded(dbService);
}
