// The Products screen's writes as flows: who may, the checks and re-reads,
// the steps of productSteps.ts and stockSteps.ts in one transaction, and the
// notices. The screen passes in the data-access object and its dialogs.

import type { TransactionResult, TransactionStep } from '../shell/dbService';
import { hostErrorText as errorText } from '../shell/hostError';
import { roundTo, safeNumber } from '../shell/money';
import type { ToastType } from '../shell/store';
import {
  loadProductCodes,
  READ_INVOICE_LINE_COUNT,
  READ_PRODUCT_FOR_DELETE,
  READ_PURCHASE_LINE_COUNT,
  READ_STOCK,
  READ_STOCK_AND_COST,
} from './catalogueData';
import { normalizeCatalogueRow, type CatalogueProduct } from './catalogueProduct';
import type { ProductFormValues } from './productForm';
import {
  buildProductDeleteSteps,
  buildProductSaveSteps,
  deleteQuestion,
  historyRefusalText,
} from './productSteps';
import { uniquenessRefusal, validateProductForm, type FormRefusal } from './productValidation';
import {
  buildAdjustmentSteps,
  buildRestockSteps,
  checkBeforeRead,
  planAdjustment,
  serviceRestockWarning,
  type AdjustRequest,
  type StoredStock,
} from './stockSteps';

type Row = Record<string, unknown>;

export interface ProductActionDeps {
  db: {
    select<T = Row>(query: string, values?: unknown[]): Promise<T[]>;
    executeTransaction(steps: readonly TransactionStep[]): Promise<TransactionResult>;
  };
  notify(type: ToastType, message: string): void;
  confirm(message: string, title: string): Promise<boolean>;
  error(message: string, title: string): Promise<void>;
  chime(): void;
  /** The logged-in user's name and role, if any. */
  user(): { name?: string; role?: string } | null;
  now?(): string;
}


export const canDeleteProducts = (role: string | undefined): boolean => role === 'Owner' || role === 'Admin';

export function createProductActions(deps: ProductActionDeps) {
  const now = deps.now ?? (() => new Date().toISOString());

  async function refuse(refusal: FormRefusal): Promise<void> {
    if (refusal.kind === 'warning') deps.notify('warning', refusal.message);
    else await deps.error(refusal.message, refusal.title);
  }

  /**
   * Checks and saves the form. Barcodes and SKUs are checked against the list
   * the screen holds, then against the catalogue as stored now: another
   * counter may have added the same code since the list was read.
   */
  async function saveProduct(values: ProductFormValues, original: CatalogueProduct | null, allProducts: readonly CatalogueProduct[]): Promise<boolean> {
    const editingId = original?.id ?? null;
    const refusal = validateProductForm(values, allProducts, editingId);
    if (refusal) {
      await refuse(refusal);
      return false;
    }
    try {
      const stored = await loadProductCodes(deps.db);
      const duplicate = uniquenessRefusal(values, stored, editingId);
      if (duplicate) {
        await refuse(duplicate);
        return false;
      }
      await deps.db.executeTransaction(buildProductSaveSteps({ values, original, userName: deps.user()?.name, now: now() }));
    } catch (error) {
      deps.notify('error', errorText(error, 'Failed to save product.'));
      return false;
    }
    const name = values.name.trim();
    deps.notify('success', original ? `Product "${name}" updated.` : `Product "${name}" added.`);
    return true;
  }

  /** Deletes a product that no bill or purchase refers to, after the question. True when it was deleted. */
  async function deleteProduct(product: CatalogueProduct): Promise<boolean> {
    const user = deps.user();
    if (!canDeleteProducts(user?.role)) {
      await deps.error('Only Store Owners and Administrators have permission to delete products.', 'Access Restricted');
      return false;
    }
    let stored: CatalogueProduct | null;
    let invoiceLines: number;
    let purchaseLines: number;
    try {
      const count = async (query: string) => Number((await deps.db.select<{ cnt: unknown }>(query, [product.id]))[0]?.cnt) || 0;
      invoiceLines = await count(READ_INVOICE_LINE_COUNT);
      purchaseLines = await count(READ_PURCHASE_LINE_COUNT);
      const [row] = await deps.db.select(READ_PRODUCT_FOR_DELETE, [product.id]);
      stored = row ? normalizeCatalogueRow({ id: product.id, ...row }) : null;
    } catch (error) {
      deps.notify('error', errorText(error, 'Failed to delete product.'));
      return false;
    }
    if (invoiceLines > 0 || purchaseLines > 0) {
      await deps.error(historyRefusalText(stored?.name ?? null, invoiceLines, purchaseLines), 'Product Has Transaction History');
      return false;
    }
    const question = deleteQuestion({ name: stored?.name ?? product.name, stock: stored?.stock ?? 0, isService: stored?.is_service ?? false });
    if (!(await deps.confirm(question.message, question.title))) return false;
    try {
      await deps.db.executeTransaction(buildProductDeleteSteps({ id: product.id, name: stored?.name ?? null, userName: user?.name, now: now() }));
    } catch (error) {
      deps.notify('error', errorText(error, 'Failed to delete product.'));
      return false;
    }
    deps.notify('success', 'Product deleted successfully.');
    return true;
  }

  /** Applies the adjustment dialog's change. True when it was written. */
  async function adjustStock(request: AdjustRequest): Promise<boolean> {
    const early = checkBeforeRead(request);
    if (early) {
      deps.notify('warning', early);
      return false;
    }
    try {
      const [stored] = await deps.db.select<StoredStock>(READ_STOCK_AND_COST, [request.product.id]);
      const outcome = planAdjustment(request, stored ?? null);
      if (!outcome.ok) {
        deps.notify('warning', outcome.warning);
        return false;
      }
      await deps.db.executeTransaction(buildAdjustmentSteps({ request, plan: outcome.plan, userName: deps.user()?.name, now: now() }));
      deps.chime();
      deps.notify('success', `Stock adjusted for "${request.product.name}". New Stock: ${outcome.plan.next} ${request.product.unit || 'units'}`);
      return true;
    } catch (error) {
      deps.notify('error', errorText(error, 'Failed to adjust stock.'));
      return false;
    }
  }

  /** Scan-to-Stock: one unit more of a goods product. Answers the new stock, or null when nothing was written. */
  async function restockByScan(product: CatalogueProduct, code: string): Promise<number | null> {
    if (product.is_service) {
      deps.notify('warning', serviceRestockWarning(product.name));
      return null;
    }
    try {
      await deps.db.executeTransaction(buildRestockSteps({ product, code, userName: deps.user()?.name, now: now() }));
    } catch (error) {
      deps.notify('error', errorText(error, 'Failed to update product stock.'));
      return null;
    }
    const next = await stockAfterRestock(product);
    deps.chime();
    deps.notify('success', `Restocked: +1 added to "${product.name}". New Stock: ${next}`);
    return next;
  }

  /** The stock as stored once the restock is in (another counter may have sold meanwhile); the listed one plus 1 when it cannot be read. */
  async function stockAfterRestock(product: CatalogueProduct): Promise<number> {
    try {
      const [stored] = await deps.db.select<{ stock: unknown }>(READ_STOCK, [product.id]);
      if (stored) return safeNumber(stored.stock);
    } catch {
      // The restock is stored; only its figure is not known.
    }
    return roundTo(safeNumber(product.stock) + 1, 3);
  }

  return { saveProduct, deleteProduct, adjustStock, restockByScan };
}

export type ProductActions = ReturnType<typeof createProductActions>;
