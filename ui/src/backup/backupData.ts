// The backup panel's door to the host and the database: the backup commands,
// the shell's file dialogs, and the reads of the portable export.
import { saveFileWithPrompt } from '../shell/files';
import { dbService } from '../shell/dbService';
import { invoke, isDesktopShell, openDialog, saveDialog } from '../shell/host';
import type { BackupEntry, BackupOverview } from './backupRules';
import { buildPortableExport, EXPORT_SAVE_OPTIONS, exportFileName, exportText, type ExportTable, type Row } from './portableExport';

export interface BackupAnswer {
  ok?: boolean;
  message?: string;
  file_name?: string;
}

export interface RestoreAnswer {
  ok?: boolean;
  message?: string;
  restored_tables?: number;
  restored_rows?: number;
  rollback_backup_path?: string | null;
  /** Nothing was restored because no safety copy of the current data could be saved. */
  safety_backup_failed?: boolean;
}

export const BACKUP_FILE_FILTER = { name: 'Tarvenix Backups (*.qzbackup, *.db, *.json)', extensions: ['qzbackup', 'db', 'json'] };
const FOLDER_DIALOG_TITLE = 'Choose Secondary Backup Folder (e.g. D:\\ drive, Pen Drive, or OneDrive/Google Drive)';

// One fixed statement per table; the table names never come from outside.
const EXPORT_READS: Record<ExportTable, string> = {
  users: 'SELECT * FROM users',
  settings: 'SELECT * FROM settings',
  customers: 'SELECT * FROM customers',
  vendors: 'SELECT * FROM vendors',
  products: 'SELECT * FROM products',
  invoices: 'SELECT * FROM invoices',
  invoice_items: 'SELECT * FROM invoice_items',
  expenses: 'SELECT * FROM expenses',
  activity_logs: 'SELECT * FROM activity_logs',
  udhar_ledger: 'SELECT * FROM udhar_ledger',
  stock_movements: 'SELECT * FROM stock_movements',
  stock_adjustments: 'SELECT * FROM stock_adjustments',
  purchases: 'SELECT * FROM purchases',
  purchase_items: 'SELECT * FROM purchase_items',
};

export interface Selector {
  select<T = Row>(query: string, values?: unknown[]): Promise<T[]>;
}

export const readOverview = () => invoke<BackupOverview>('get_backup_overview');
export const runFirstBackup = () => invoke<BackupAnswer>('run_auto_backup_if_needed');
const createSafeBackup = (backupType: 'manual' | 'pre_reset') => invoke<BackupAnswer>('create_safe_backup', { backupType, customExportPath: null });
export const createManualBackup = () => createSafeBackup('manual');
/** The verified copy of everything a factory reset is about to delete, kept under its own retention. */
export const createPreResetBackup = () => createSafeBackup('pre_reset');
export const setExtraFolder = (path: string, autoEnabled: boolean) => invoke('set_custom_backup_dir', { path, autoEnabled });
export const copyBackupFile = (sourcePath: string, destPath: string) => invoke('copy_backup_file_to', { sourcePath, destPath });
/** `withoutSafetyCopy`: the user agreed to go on although no safety copy could be saved. */
export const restoreBackup = (filePath: string | null, rawContent: string | null = null, withoutSafetyCopy = false) =>
  invoke<RestoreAnswer | null>('restore_safe_backup', withoutSafetyCopy ? { filePath, rawContent, withoutSafetyCopy } : { filePath, rawContent });

export const isSecondaryCounter = (): boolean => dbService.isRemote;
export const inDesktopShell = (): boolean => isDesktopShell();

const firstPath = (chosen: string | string[] | null): string | null => (Array.isArray(chosen) ? (chosen[0] ?? null) : chosen);

/** A backup file chosen in the shell's dialog, or null when cancelled. */
export async function chooseBackupFile(): Promise<string | null> {
  return firstPath(await openDialog({ multiple: false, filters: [BACKUP_FILE_FILTER] }));
}

export async function chooseFolder(): Promise<string | null> {
  return firstPath(await openDialog({ directory: true, multiple: false, title: FOLDER_DIALOG_TITLE }));
}

/** Where a copy of a listed backup should go, or null when cancelled. */
export function chooseCopyTarget(entry: BackupEntry, extension: string): Promise<string | null> {
  return saveDialog({ defaultPath: entry.file_name, filters: [{ name: 'Tarvenix Safe Backup', extensions: [extension] }] });
}

/** The whole database as the portable export's text and file name. */
export async function buildExportFile(db: Selector = dbService, now = new Date()): Promise<{ text: string; fileName: string }> {
  const file = await buildPortableExport((table) => db.select<Row>(EXPORT_READS[table]), now);
  const businessName = file.data.settings.find((row) => row.key === 'businessName')?.value ?? '';
  return { text: exportText(file), fileName: exportFileName(businessName, now) };
}

/** Asks where to save the export and writes it: the name of the file written, null when the user cancelled. */
export const saveExportFile = (text: string, fileName: string) => saveFileWithPrompt(text, fileName, EXPORT_SAVE_OPTIONS);

/** Starts the page again on the restored database. */
export function reloadPage(): void {
  window.location.reload();
}
