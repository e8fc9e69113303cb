// The invoice register's actions on a stored document, as flows: who may,
// the question, the re-read, the steps of invoiceActions.ts in one
// transaction, and the notice. One action runs at a time across the register.

import type { TransactionResult, TransactionStep } from '../../shell/dbService';
import { isSaleDocument } from '../rules/billing';
import {
  alreadyCancelledText,
  buildCancelSteps,
  buildDeleteSteps,
  buildMarkStatusSteps,
  cancelQuestion,
  concurrentChangeText,
  currentStateFromRow,
  deleteQuestion,
  deleteRestoresStock,
  paymentTargetFor,
  planStockRestores,
  type ActionTarget,
  type CurrentState,
  type ProductStock,
  type SoldLine,
  type StockRestore,
} from './invoiceActions';
import { PRODUCT_STOCK_READ, SOLD_LINES_READ, STATUS_REREAD_SQL } from './invoiceActionsData';
import type { RegisterRow } from './invoiceRows';
import type { ToastType } from '../../shell/store';
import { hostErrorText } from '../../shell/hostError';

export interface RegisterActionDeps {
  db: {
    select<T = Record<string, unknown>>(query: string, values?: unknown[]): Promise<T[]>;
    executeTransaction(steps: readonly TransactionStep[]): Promise<TransactionResult>;
  };
  notify(type: ToastType, message: string): void;
  confirm(message: string, title: string): Promise<boolean>;
  error(message: string, title: string): Promise<void>;
  /** The logged-in user's name and role, if any. */
  user(): { name?: string; role?: string } | null;
  reload(): Promise<void>;
  /** Which document's action runs now (null when none). */
  setRunning(id: number | null): void;
  now?(): string;
}

export type ActionOutcome = 'done' | 'stopped' | 'failed';

export const canManageInvoices = (role: string | undefined): boolean => role === 'Owner' || role === 'Admin';

export function createRegisterActions(deps: RegisterActionDeps) {
  let running = false;
  const now = deps.now ?? (() => new Date().toISOString());

  /** Runs `body` as the one action of the register; nothing happens while another runs. */
  async function exclusive(id: number, body: () => Promise<ActionOutcome>): Promise<ActionOutcome> {
    if (running) return 'stopped';
    running = true;
    deps.setRunning(id);
    try {
      return await body();
    } finally {
      running = false;
      deps.setRunning(null);
    }
  }

  async function reRead(id: number): Promise<CurrentState | null> {
    const rows = await deps.db.select(STATUS_REREAD_SQL, [id]);
    return rows[0] ? currentStateFromRow(rows[0]) : null;
  }

  /** Each goods line's stock given back, from the lines and products as they are now. */
  async function stockRestores(id: number): Promise<StockRestore[]> {
    const lines = await deps.db.select<SoldLine>(SOLD_LINES_READ, [id]);
    const products = new Map<number, ProductStock>();
    for (const line of lines) {
      const productId = Number(line.product_id);
      if (!(productId > 0) || products.has(productId)) continue;
      const [product] = await deps.db.select<ProductStock>(PRODUCT_STOCK_READ, [productId]);
      if (product) products.set(productId, product);
    }
    return planStockRestores(lines, products);
  }

  const targetOf = (row: RegisterRow, fallbackUser: string): ActionTarget => ({
    id: row.id,
    number: row.invoice_number,
    type: row.type,
    user: deps.user()?.name || fallbackUser,
    now: now(),
  });

  /** Marks a paid row unpaid and any other row paid, with its credit-ledger rows. */
  async function markPaymentStatus(row: RegisterRow): Promise<ActionOutcome> {
    if (deps.user()?.role === 'Accountant') {
      deps.notify('error', 'Accountants have read-only access.');
      return 'stopped';
    }
    if (running) return 'stopped';
    const to = paymentTargetFor(row.status);
    if (to === 'Unpaid' && !(row.customer_id > 0)) {
      await deps.error(
        'Walk-in bills cannot be marked Unpaid because no customer account is linked. Link a customer or void this bill.',
        'Customer Required for Credit',
      );
      return 'stopped';
    }
    return exclusive(row.id, async () => {
      const target = targetOf(row, 'User');
      try {
        const current = await reRead(row.id);
        if (!current || current.status === 'Cancelled' || current.status !== row.status) {
          deps.notify('info', concurrentChangeText(row.invoice_number));
          await deps.reload();
          return 'stopped';
        }
        await deps.db.executeTransaction(buildMarkStatusSteps(target, current, to));
        deps.notify('success', `Invoice ${row.invoice_number} marked as ${to}`);
        await deps.reload();
        return 'done';
      } catch (error) {
        await deps.error(hostErrorText(error, 'Failed to update invoice status.'), 'Status Update Failed');
        await deps.reload();
        return 'failed';
      }
    });
  }

  /** Voids a document: status, stock back for a sale, the credit of an unpaid bill cleared. */
  async function cancelInvoice(row: RegisterRow): Promise<ActionOutcome> {
    if (!canManageInvoices(deps.user()?.role)) return 'stopped';
    if (row.status === 'Cancelled') {
      deps.notify('info', alreadyCancelledText(row.invoice_number));
      return 'stopped';
    }
    if (running) return 'stopped';
    if (!(await deps.confirm(cancelQuestion(row.invoice_number, row.type, row), 'Cancel Invoice (Void Bill)'))) return 'stopped';
    return exclusive(row.id, async () => {
      const target = targetOf(row, 'Admin');
      try {
        const current = await reRead(row.id);
        if (!current || current.status === 'Cancelled') {
          deps.notify('info', alreadyCancelledText(row.invoice_number));
          await deps.reload();
          return 'stopped';
        }
        const sale = isSaleDocument(row.type);
        await deps.db.executeTransaction(buildCancelSteps(target, current, sale ? await stockRestores(row.id) : []));
        deps.notify('success', `Invoice ${row.invoice_number} cancelled${sale ? ' and inventory restored.' : '.'}`);
        await deps.reload();
        return 'done';
      } catch (error) {
        deps.notify('error', hostErrorText(error, 'Failed to cancel invoice.'));
        return 'failed';
      }
    });
  }

  /** Deletes a document with its items; an open sale gives its stock and credit back first. */
  async function deleteInvoice(row: RegisterRow): Promise<ActionOutcome> {
    if (!canManageInvoices(deps.user()?.role) || running) return 'stopped';
    if (!(await deps.confirm(deleteQuestion(row.invoice_number, row.type, row.status), 'Delete Invoice'))) return 'stopped';
    return exclusive(row.id, async () => {
      const target = targetOf(row, 'Admin');
      try {
        const current = await reRead(row.id);
        if (!current) {
          await deps.reload();
          return 'done';
        }
        const restores = deleteRestoresStock(row.type, current.status) ? await stockRestores(row.id) : [];
        await deps.db.executeTransaction(buildDeleteSteps(target, current, restores));
        deps.notify('success', `Invoice ${row.invoice_number} deleted.`);
        await deps.reload();
        return 'done';
      } catch (error) {
        deps.notify('error', hostErrorText(error, 'Failed to delete invoice.'));
        return 'failed';
      }
    });
  }

  return { markPaymentStatus, cancelInvoice, deleteInvoice };
}

export type RegisterActions = ReturnType<typeof createRegisterActions>;
