// What other features use of the backup: starting the daily check and the
// event that tells screens a backup changed.
export { BACKUP_UPDATED_EVENT, startAutoBackup } from './autoBackup';
// The login screen's restore offers: the backups this PC holds, the file
// dialog and the host's restore.
export { chooseBackupFile, type RestoreAnswer } from './backupData';
export { askToRestoreWithoutCopy, restoreWithSafetyCopy } from './safeRestore';
export { safetyCopyLine } from './backupRules';
export { readBackupList, type BackupEntry } from './RecoveryScreen';
// The factory reset's safety copy.
export { createPreResetBackup } from './backupData';
// The settings page's backup section.
export { BackupPanel, type BackupPanelProps } from './BackupPanel';
