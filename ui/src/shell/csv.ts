// CSV files with formula-safe cells, saved through the host.

import { saveFileWithPrompt } from './files';
import { sanitizeSpreadsheetFormula } from './sanitize';

function csvCell(value: unknown): string {
  const cell = sanitizeSpreadsheetFormula(value);
  return /[",\n\r]/.test(cell) ? `"${cell.replace(/"/g, '""')}"` : cell;
}

/** CSV text with a byte-order mark, CR LF line ends and formula-safe cells. */
export function generateCSV(headers: readonly unknown[], rows: readonly (readonly unknown[])[]): string {
  const lines = [headers, ...rows].map((row) => row.map(csvCell).join(','));
  return `\uFEFF${lines.join('\r\n')}`;
}

/** Saves the CSV through `saveFileWithPrompt`; resolves to its result, the name of the file written or null. */
export function downloadCSV(headers: readonly unknown[], rows: readonly (readonly unknown[])[], fileName: string): Promise<string | null> {
  const blob = new Blob([generateCSV(headers, rows)], { type: 'text/csv;charset=utf-8;' });
  return saveFileWithPrompt(blob, fileName, {
    description: 'CSV Comma Delimited Spreadsheet (*.csv)',
    mimeType: 'text/csv',
    extension: 'csv',
  });
}
