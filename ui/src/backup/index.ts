// What other features use of the backup: starting the daily check and the
// event that tells screens a backup changed.
export { BACKUP_UPDATED_EVENT, startAutoBackup } from './autoBackup';
