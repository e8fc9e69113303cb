// Every SQL text of the catalogue screens: the screen's reads, the product's
// insert, update and delete, the stock journal and the adjustment register.
// A secondary counter sends these same texts to the main counter, so each of
// them must pass the network SQL guard as written.

import { readSetting } from '../shell/settings';
import { normalizeCatalogueRow, type CatalogueProduct } from './catalogueProduct';

type Row = Record<string, unknown>;

export interface CatalogueReader {
  select<T = Row>(query: string, values?: unknown[]): Promise<T[]>;
}

export interface Vendor {
  id: number;
  name: string;
}

// ---- The screen's reads ------------------------------------------------------------------------

export const READ_PRODUCTS = 'SELECT * FROM products ORDER BY id DESC';
export const READ_VENDORS = 'SELECT id, name FROM vendors ORDER BY name ASC';
/** The codes of every product as stored now, for the uniqueness check just before a save. */
export const READ_PRODUCT_CODES = 'SELECT id, name, sku, barcode FROM products';

/** The catalogue, newest first. */
export const loadCatalogue = async (db: CatalogueReader): Promise<CatalogueProduct[]> => (await db.select(READ_PRODUCTS)).map(normalizeCatalogueRow);

export const loadVendors = async (db: CatalogueReader): Promise<Vendor[]> =>
  (await db.select(READ_VENDORS)).map((r) => ({ id: Number(r.id), name: String(r.name ?? '') }));

/** The shop-kinds text, or null when none is stored. */
export async function loadBusinessType(db: CatalogueReader): Promise<string | null> {
  return (await readSetting(db, 'businessType')) || null;
}

export const loadProductCodes = async (db: CatalogueReader): Promise<CatalogueProduct[]> => (await db.select(READ_PRODUCT_CODES)).map(normalizeCatalogueRow);

// ---- Saving a product --------------------------------------------------------------------------

/** Column order of the product's insert and update. */
export const PRODUCT_COLUMNS = [
  'name', 'sku', 'barcode', 'category', 'brand', 'unit', 'purchase_price', 'selling_price', 'mrp', 'stock', 'low_stock_alert', 'hsn',
  'gst_rate', 'item_type', 'purity', 'huid', 'gross_weight', 'net_weight', 'stone_weight', 'making_charge', 'is_service', 'reorder_level',
  'default_vendor_id',
] as const;

/** The columns an edit writes when it leaves the stored stock alone. */
export const COLUMNS_WITHOUT_STOCK = PRODUCT_COLUMNS.filter((c) => c !== 'stock');

const placeholders = (n: number) => Array(n).fill('?').join(', ');
const assignments = (columns: readonly string[]) => columns.map((c) => `${c}=?`).join(', ');

export const INSERT_PRODUCT = `INSERT INTO products (${PRODUCT_COLUMNS.join(', ')}, created_at) VALUES (${placeholders(PRODUCT_COLUMNS.length + 1)})`;
/** Sets the stock only while it is still what the form was opened with. */
export const UPDATE_PRODUCT_WITH_STOCK = `UPDATE products SET ${assignments(PRODUCT_COLUMNS)} WHERE id=? AND COALESCE(stock, 0)=?`;
/** Leaves the stored stock alone, so that a sale or purchase made meanwhile stays counted. */
export const UPDATE_PRODUCT_KEEP_STOCK = `UPDATE products SET ${assignments(COLUMNS_WITHOUT_STOCK)} WHERE id=?`;

const MOVEMENT_COLUMNS =
  'stock_movements (product_id, movement_type, quantity, previous_stock, new_stock, unit_cost, reference_type, reference_id, reason, created_by, created_at)';
const ADJUSTMENT_COLUMNS = 'stock_adjustments (product_id, adjusted_quantity, adjustment_type, reason, notes, created_by, created_at)';

export const INSERT_OPENING_MOVEMENT = `INSERT INTO ${MOVEMENT_COLUMNS} VALUES (?, 'OPENING', ?, 0, ?, ?, 'MANUAL', 'OPENING_STOCK', 'Opening inventory balance', ?, ?)`;
export const INSERT_SERVICE_CONVERSION = `INSERT INTO ${MOVEMENT_COLUMNS} VALUES (?, 'ADJUSTMENT_OUT', ?, ?, 0, ?, 'MANUAL', 'CONVERTED_TO_SERVICE', 'Converted physical item to service (stock cleared)', ?, ?)`;
export const INSERT_CATALOG_EDIT_MOVEMENT = `INSERT INTO ${MOVEMENT_COLUMNS} VALUES (?, ?, ?, ?, ?, ?, 'MANUAL', 'CATALOG_EDIT', 'Product form stock update', ?, ?)`;
export const INSERT_CATALOG_EDIT_ADJUSTMENT = `INSERT INTO ${ADJUSTMENT_COLUMNS} VALUES (?, ?, ?, 'Correction', 'Manual catalog adjustment', ?, ?)`;

// ---- Deleting a product ------------------------------------------------------------------------

export const READ_INVOICE_LINE_COUNT = 'SELECT COUNT(*) as cnt FROM invoice_items WHERE product_id = ?';
export const READ_PURCHASE_LINE_COUNT = 'SELECT COUNT(*) as cnt FROM purchase_items WHERE product_id = ?';
export const READ_PRODUCT_FOR_DELETE = 'SELECT name, stock, is_service FROM products WHERE id = ?';
/** Above 0 while the product is stored. */
export const PRODUCT_EXISTS = 'SELECT COUNT(*) FROM products WHERE id = ?';
/**
 * Deletes only while no bill line and no purchase line refers to the product:
 * a sale on another counter after the screen counted them must not leave
 * lines that point at nothing.
 */
export const DELETE_PRODUCT_WITHOUT_HISTORY =
  'DELETE FROM products WHERE id = ? AND NOT EXISTS (SELECT 1 FROM invoice_items WHERE product_id = ?) AND NOT EXISTS (SELECT 1 FROM purchase_items WHERE product_id = ?)';

// ---- Stock adjustments and Scan-to-Stock -------------------------------------------------------

export const READ_STOCK_AND_COST = 'SELECT stock, purchase_price FROM products WHERE id = ?';
export const READ_STOCK = 'SELECT stock FROM products WHERE id = ?';
/** Sets the stock only while it is still what was read just before: a sale on another counter in between is not undone. */
export const SET_STOCK_IF_UNCHANGED = 'UPDATE products SET stock = ? WHERE id = ? AND COALESCE(stock, 0) = ?';
export const INSERT_MOVEMENT = `INSERT INTO ${MOVEMENT_COLUMNS} VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`;
export const INSERT_ADJUSTMENT = `INSERT INTO ${ADJUSTMENT_COLUMNS} VALUES (?, ?, ?, ?, ?, ?, ?)`;
export const RESTOCK_ONE = 'UPDATE products SET stock = COALESCE(stock, 0) + 1 WHERE id = ? AND COALESCE(is_service, 0) = 0';
/**
 * The restock's journal row from the stock as it is inside the transaction,
 * written just before the stock is raised, so that it chains on whatever
 * another counter did meanwhile.
 */
export const INSERT_RESTOCK_MOVEMENT = `INSERT INTO ${MOVEMENT_COLUMNS} SELECT id, 'PURCHASE', 1, COALESCE(stock, 0), COALESCE(stock, 0) + 1, ?, 'SCAN_TO_STOCK', ?, 'Barcode scan quick restock (+1)', ?, ? FROM products WHERE id = ? AND COALESCE(is_service, 0) = 0`;
/** The restock's activity row with the stock just raised. */
export const INSERT_RESTOCK_ACTIVITY =
  "INSERT INTO activity_logs (action, details, created_at) SELECT 'Stock Restocked', '+1 Stock added to ' || ? || ' (Barcode: ' || ? || '). Total: ' || printf('%.15g', COALESCE(stock, 0)), ? FROM products WHERE id = ?";
