// The checks a product passes before it is saved, in the order the form
// reports them: the first failure stops the save and the form stays open.

import type { CatalogueProduct } from './catalogueProduct';
import { duplicateOf, type ProductFormValues } from './productForm';

export type FormRefusal = { kind: 'warning'; message: string } | { kind: 'dialog'; title: string; message: string };

const warning = (message: string): FormRefusal => ({ kind: 'warning', message });

/** A field's number: null when empty or not a number. */
export function fieldNumber(text: string): number | null {
  if (text.trim() === '') return null;
  const n = Number(text);
  return Number.isFinite(n) ? n : null;
}

/** Weights and making charge as stored: a negative or non-numeric entry is 0. */
export const nonNegative = (text: string): number => Math.max(0, fieldNumber(text) ?? 0);

export const duplicateBarcodeRefusal = (code: string, otherName: string): FormRefusal => ({
  kind: 'dialog',
  title: 'Duplicate Barcode',
  message: `Barcode "${code}" is already assigned to "${otherName}". Barcodes must be unique to avoid POS scan ambiguity.`,
});

export const duplicateSkuRefusal = (code: string, otherName: string): FormRefusal => ({
  kind: 'dialog',
  title: 'Duplicate SKU',
  message: `SKU "${code}" is already assigned to "${otherName}". SKUs must be unique.`,
});

type CodeRow = Pick<CatalogueProduct, 'id' | 'name' | 'barcode' | 'sku'>;

/** The barcode, then the SKU, against every other product of the list. */
export function uniquenessRefusal(values: Pick<ProductFormValues, 'barcode' | 'sku'>, products: readonly CodeRow[], editingId: number | null): FormRefusal | null {
  const byBarcode = duplicateOf('barcode', values.barcode, products, editingId);
  if (byBarcode) return duplicateBarcodeRefusal(values.barcode.trim(), byBarcode.name);
  const bySku = duplicateOf('sku', values.sku, products, editingId);
  if (bySku) return duplicateSkuRefusal(values.sku.trim(), bySku.name);
  return null;
}

/** The first reason not to save, or null. `editingId` is the edited product's id (null for a new one). */
export function validateProductForm(values: ProductFormValues, allProducts: readonly CodeRow[], editingId: number | null): FormRefusal | null {
  if (values.name.trim() === '') return warning('Please enter a product title or name.');
  const purchase = fieldNumber(values.purchase_price);
  if (purchase === null) return warning('Please enter a valid purchase price.');
  const selling = fieldNumber(values.selling_price);
  if (selling === null) return warning('Please enter a valid selling price.');
  const stock = values.is_service ? 0 : fieldNumber(values.stock);
  if (stock === null) return warning('Please enter the initial stock quantity.');
  const mrp = fieldNumber(values.mrp) ?? 0;
  const rate = fieldNumber(values.gst_rate) ?? 0;
  if ([purchase, selling, mrp, stock, rate].some((n) => n < 0)) return warning('Prices, stock quantities, and GST rates cannot be negative.');
  const duplicate = uniquenessRefusal(values, allProducts, editingId);
  if (duplicate) return duplicate;
  const gross = nonNegative(values.gross_weight);
  if (gross > 0 && nonNegative(values.net_weight) > gross) return warning('Net weight cannot exceed gross weight.');
  return null;
}
