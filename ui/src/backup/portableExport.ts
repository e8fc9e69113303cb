// The portable JSON export: every business table read through the
// data-access object and written as one readable file that the host's
// restore reads back.
import { sanitizeFileSlug } from '../shell/sanitize';
import { SCHEMA_TABLES } from '../shell/schema';

export type Row = Record<string, unknown>;

/** Tables whose failed read ends the export, read first. */
export const REQUIRED_EXPORT_TABLES = ['users', 'settings', 'customers', 'vendors', 'products', 'invoices', 'invoice_items', 'expenses'] as const;
/** Tables a failed read leaves empty in the file, read after. */
export const OPTIONAL_EXPORT_TABLES = ['udhar_ledger', 'stock_movements', 'stock_adjustments', 'purchases', 'purchase_items', 'activity_logs'] as const;
/** The members of `data` follow the schema's table order. */
const FILE_ORDER = SCHEMA_TABLES;

export type ExportTable = (typeof FILE_ORDER)[number];

export interface PortableExport {
  timestamp: string;
  version: '2.0';
  app: 'Tarvenix Pro';
  data: Record<ExportTable, Row[]>;
}

/** Reads every row of one table. */
export type TableReader = (table: ExportTable) => Promise<Row[]>;

export async function buildPortableExport(read: TableReader, now: Date): Promise<PortableExport> {
  const rows = new Map<ExportTable, Row[]>();
  for (const table of REQUIRED_EXPORT_TABLES) rows.set(table, await read(table));
  for (const table of OPTIONAL_EXPORT_TABLES) {
    try {
      rows.set(table, await read(table));
    } catch {
      rows.set(table, []);
    }
  }
  const data = Object.fromEntries(FILE_ORDER.map((table) => [table, rows.get(table) ?? []])) as Record<ExportTable, Row[]>;
  return { timestamp: now.toISOString(), version: '2.0', app: 'Tarvenix Pro', data };
}

export const exportText = (file: PortableExport): string => JSON.stringify(file, null, 2);

/** Shree Ganesh Stores on 4 May 2026 (UTC) gives Shree_Ganesh_Stores_Backup_2026-05-04.json. */
export function exportFileName(businessName: unknown, now: Date): string {
  return `${sanitizeFileSlug(businessName, 'Store')}_Backup_${now.toISOString().slice(0, 10)}.json`;
}

export const EXPORT_SAVE_OPTIONS = {
  description: 'Tarvenix Portable JSON Backup (*.json)',
  mimeType: 'application/json',
  extension: 'json',
} as const;

export const exportSavedNotice = (fileName: string): string => `Portable JSON Backup "${fileName}" saved!`;

/**
 * A secondary counter reads through the main counter, whose network filter
 * removes the PIN hashes: such a file holds no user who could log in, and the
 * restore would refuse it.
 */
export const SECONDARY_COUNTER_EXPORT_REFUSAL =
  'JSON export is not available on a secondary counter: the main counter does not share PIN credentials, so the file could not be restored. Please export from the main counter PC.';
