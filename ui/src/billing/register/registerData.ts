// The register's reads: the stored documents with their customers, the shop
// profile and a document's items.
import { dbService } from '../../shell/dbService';
import { readSettings } from '../../shell/settings';
import {
  normalizeInvoiceItem,
  normalizeInvoiceRows,
  shopProfileFromSettings,
  type CustomerRow,
  type InvoiceItem,
  type RegisterRow,
  type Row,
  type ShopProfile,
} from './invoiceRows';

export interface RegisterData {
  rows: RegisterRow[];
  shop: ShopProfile;
  confirmBeforePrint: boolean;
}

/** Reads the documents and the shop profile. A failed document read keeps the rows shown. */
export async function loadRegister(previous: RegisterRow[]): Promise<RegisterData> {
  const shopState = await readSettings(dbService, ['state', 'gstin']).catch(() => new Map<string, string>());
  let rows = previous;
  try {
    const invoices = await dbService.select<Row>('SELECT * FROM invoices ORDER BY id DESC');
    const customers = await dbService.select<CustomerRow>('SELECT * FROM customers').catch(() => []);
    rows = normalizeInvoiceRows(invoices, customers, { gstin: shopState.get('gstin') ?? '', state: shopState.get('state') ?? '' });
  } catch (error) {
    console.error('Failed to load invoices', error);
  }
  const settings = await readSettings(dbService).catch(() => new Map<string, string>());
  return { rows, shop: shopProfileFromSettings(settings), confirmBeforePrint: settings.get('confirmBeforePrint') !== 'false' };
}

export async function readItems(id: number): Promise<InvoiceItem[]> {
  const rows = await dbService.select<Row>('SELECT * FROM invoice_items WHERE invoice_id = ?', [id]);
  return rows.map(normalizeInvoiceItem);
}
