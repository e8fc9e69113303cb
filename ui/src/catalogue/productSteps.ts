// The transaction steps of saving and deleting a product: the stored form of
// the product, its stock-journal and adjustment rows, and the activity row,
// so that all of them are written together or not at all.

import type { TransactionStep } from '../shell/dbService';
import { roundTo } from '../shell/money';
import {
  COLUMNS_WITHOUT_STOCK,
  DELETE_PRODUCT_WITHOUT_HISTORY,
  INSERT_CATALOG_EDIT_ADJUSTMENT,
  INSERT_CATALOG_EDIT_MOVEMENT,
  INSERT_OPENING_MOVEMENT,
  INSERT_PRODUCT,
  INSERT_SERVICE_CONVERSION,
  PRODUCT_COLUMNS,
  PRODUCT_EXISTS,
  UPDATE_PRODUCT_KEEP_STOCK,
  UPDATE_PRODUCT_WITH_STOCK,
} from './catalogueData';
import type { CatalogueProduct } from './catalogueProduct';
import { isMedicineSpec, type ProductFormValues } from './productForm';
import { fieldNumber, nonNegative } from './productValidation';
import { activityStep } from '../shell/activityLogData';
import { countOf } from '../shell/counts';

/** A product as its row stores it, in the columns' order. */
export interface ProductRecord {
  name: string;
  sku: string;
  barcode: string;
  category: string;
  brand: string;
  unit: string;
  purchase_price: number;
  selling_price: number;
  mrp: number;
  stock: number;
  low_stock_alert: number;
  hsn: string;
  gst_rate: number;
  item_type: string;
  purity: string | null;
  huid: string | null;
  gross_weight: number;
  net_weight: number;
  stone_weight: number;
  making_charge: number;
  is_service: 0 | 1;
  reorder_level: number;
  default_vendor_id: number | null;
}

/**
 * The form's values as the row stores them. A service never stores medicine
 * details or the medicine kind, whatever the form held.
 */
export function productRecord(values: ProductFormValues): ProductRecord {
  const alert = fieldNumber(values.low_stock_alert);
  const lowStockAlert = alert !== null && alert >= 0 ? alert : 10;
  const reorder = fieldNumber(values.reorder_level);
  const vendor = fieldNumber(values.default_vendor_id);
  const spec = values.purity.trim();
  const purity = values.is_service && isMedicineSpec(spec) ? '' : spec;
  const kind = values.item_type || 'standard';
  const huid = values.huid.trim().toUpperCase();
  return {
    name: values.name.trim(),
    sku: values.sku.trim(),
    barcode: values.barcode.trim(),
    category: values.category.trim() || 'General',
    brand: values.brand.trim(),
    unit: values.unit.trim() || 'PCS',
    purchase_price: fieldNumber(values.purchase_price) ?? 0,
    selling_price: fieldNumber(values.selling_price) ?? 0,
    mrp: fieldNumber(values.mrp) ?? 0,
    stock: values.is_service ? 0 : (fieldNumber(values.stock) ?? 0),
    low_stock_alert: lowStockAlert,
    hsn: values.hsn.trim(),
    gst_rate: fieldNumber(values.gst_rate) ?? 0,
    item_type: values.is_service && kind === 'pharmacy' ? 'standard' : kind,
    purity: purity === '' ? null : purity,
    huid: huid === '' ? null : huid,
    gross_weight: nonNegative(values.gross_weight),
    net_weight: nonNegative(values.net_weight),
    stone_weight: nonNegative(values.stone_weight),
    making_charge: nonNegative(values.making_charge),
    is_service: values.is_service ? 1 : 0,
    reorder_level: reorder !== null && reorder >= 0 ? reorder : lowStockAlert,
    default_vendor_id: vendor !== null && vendor > 0 ? vendor : null,
  };
}

export interface SaveStepsInput {
  values: ProductFormValues;
  /** The row the form was opened with; null for a new product. */
  original: CatalogueProduct | null;
  userName: string | null | undefined;
  now: string;
}

export const productGoneText = (name: string) => `Product "${name}" no longer exists. It may have been deleted on another counter.`;
export const stockChangedText = (name: string) =>
  `The stock of "${name}" changed since the form was opened (a sale, purchase or adjustment elsewhere), or the product was deleted. Reopen the product and try again.`;

function createSteps(record: ProductRecord, user: string, now: string): TransactionStep[] {
  const steps: TransactionStep[] = [{ query: INSERT_PRODUCT, values: [...PRODUCT_COLUMNS.map((c) => record[c]), now], saveLastIdAs: 'productId' }];
  if (!record.is_service && record.stock > 0) {
    steps.push({ query: INSERT_OPENING_MOVEMENT, values: ['$ref:productId', record.stock, record.stock, record.purchase_price, user, now] });
  }
  steps.push(activityStep('Product Added', record.name, now));
  return steps;
}

/**
 * The steps of an edit. The stock is written only when the form changes it,
 * and then only if nothing else changed it since the form was opened: the
 * journal row records the change from that stock, and writing over a sale
 * made meanwhile would lose it.
 */
function editSteps(record: ProductRecord, original: CatalogueProduct, user: string, now: string): TransactionStep[] {
  const id = original.id;
  const previous = original.stock ?? 0;
  const toService = !original.is_service && record.is_service === 1;
  const change = roundTo(record.stock - previous, 3);
  const writesStock = toService || (record.is_service === 0 && change !== 0);

  const steps: TransactionStep[] = [
    writesStock
      ? {
          query: UPDATE_PRODUCT_WITH_STOCK,
          values: [...PRODUCT_COLUMNS.map((c) => record[c]), id, previous],
          assertMinChanges: 1,
          assertError: stockChangedText(original.name),
        }
      : {
          query: UPDATE_PRODUCT_KEEP_STOCK,
          values: [...COLUMNS_WITHOUT_STOCK.map((c) => record[c]), id],
          assertMinChanges: 1,
          assertError: productGoneText(original.name),
        },
  ];
  if (toService) {
    if (previous > 0) steps.push({ query: INSERT_SERVICE_CONVERSION, values: [id, -previous, previous, record.purchase_price, user, now] });
  } else if (writesStock) {
    steps.push(
      { query: INSERT_CATALOG_EDIT_MOVEMENT, values: [id, change > 0 ? 'ADJUSTMENT_IN' : 'ADJUSTMENT_OUT', change, previous, record.stock, record.purchase_price, user, now] },
      { query: INSERT_CATALOG_EDIT_ADJUSTMENT, values: [id, change, change > 0 ? 'ADD' : 'SUBTRACT', user, now] },
    );
  }
  return steps;
}

/** One transaction for a new product (with its opening stock) or an edit (with its stock correction). */
export function buildProductSaveSteps({ values, original, userName, now }: SaveStepsInput): TransactionStep[] {
  const record = productRecord(values);
  const user = userName || 'Owner';
  return original ? editSteps(record, original, user, now) : createSteps(record, user, now);
}

// ---- Deleting ----------------------------------------------------------------------------------

export const ALREADY_DELETED_TEXT = 'Product was already deleted.';

export const historyRefusalText = (name: string | null, invoiceLines: number, purchaseLines: number) =>
  `Cannot delete "${name || 'Product'}": it is referenced in ${invoiceLines} invoice item(s) and ${purchaseLines} purchase record(s). Set stock to 0 instead to retire it cleanly.`;

export const historyAddedText = (name: string) =>
  `Cannot delete "${name}": it was put on a bill or purchase after the check. Set stock to 0 instead to retire it cleanly.`;

/** The question before deleting: goods still in stock are named with their quantity. */
export function deleteQuestion(product: { name: string; stock: number; isService: boolean }): { title: string; message: string } {
  if (!product.isService && product.stock > 0) {
    return {
      title: 'Product Still In Stock',
      message: `"${product.name}" still has ${countOf(product.stock, 'unit')} in stock. Deleting it permanently removes those stock assets from inventory valuation. Continue?`,
    };
  }
  return { title: 'Delete Product', message: 'Are you sure you want to delete this product?' };
}

export interface DeleteStepsInput {
  id: number;
  /** The stored name; null when the product was not found. */
  name: string | null;
  userName: string | null | undefined;
  now: string;
}

/**
 * The delete and its activity row. The activity row comes first, on the
 * condition that the product is still there; the delete itself refuses a
 * product that a bill or purchase line refers to, since one may have been
 * made on another counter while the question was open. Both run in one
 * transaction, so a refused delete leaves no activity row either.
 */
export function buildProductDeleteSteps({ id, name, userName, now }: DeleteStepsInput): TransactionStep[] {
  const shownName = name || `#${id}`;
  return [
    {
      ...activityStep('Product Deleted', `${shownName} deleted by ${userName || 'Admin'}`, now),
      assertQuery: PRODUCT_EXISTS,
      assertValues: [id],
      assertError: ALREADY_DELETED_TEXT,
    },
    { query: DELETE_PRODUCT_WITHOUT_HISTORY, values: [id, id, id], assertMinChanges: 1, assertError: historyAddedText(shownName) },
  ];
}
