import { describe, expect, it, vi } from 'vitest';
import { normalizeInvoiceRows } from './invoiceRows';
import { createRegisterActions, type RegisterActionDeps } from './registerActions';

const [bill] = normalizeInvoiceRows(
  [{ id: 4, invoice_number: 'BILL-1', type: 'NON_GST', status: 'Unpaid', customer_id: 2, total: 1000, paid_amount: 400 }],
  [],
  { gstin: '', state: '' },
);

function setup(reRead: Record<string, unknown>[] = [{ status: 'Unpaid', customer_id: 2, total: 1000, paid_amount: 400 }], role = 'Owner') {
  let release: () => void = () => undefined;
  const select = vi.fn(async (query: string) => (query.startsWith('SELECT status') ? reRead : []));
  const deps = {
    db: {
      select: <T,>(query: string) => select(query) as Promise<T[]>,
      executeTransaction: vi.fn(() => new Promise<never>((_, reject) => (release = () => reject('Transaction step failed: disk I/O error')))),
    },
    notify: vi.fn(),
    confirm: vi.fn(async () => true),
    error: vi.fn(async () => undefined),
    user: () => ({ name: 'Asha', role }),
    reload: vi.fn(async () => undefined),
    setRunning: vi.fn(),
    now: () => '2026-09-05T05:00:00.000Z',
  } satisfies RegisterActionDeps;
  return { deps, select, actions: createRegisterActions(deps), release: () => release() };
}

describe('register actions', () => {
  it('runs one action at a time and shows the host error text of a failed one', async () => {
    const { deps, actions, release } = setup();
    const first = actions.cancelInvoice(bill);
    await vi.waitFor(() => expect(deps.db.executeTransaction).toHaveBeenCalledTimes(1));
    expect(await actions.markPaymentStatus(bill)).toBe('stopped');
    expect(await actions.deleteInvoice(bill)).toBe('stopped');
    release();
    expect(await first).toBe('failed');
    expect(deps.db.executeTransaction).toHaveBeenCalledTimes(1);
    expect(deps.notify).toHaveBeenCalledWith('error', 'Transaction step failed: disk I/O error');
    expect(deps.setRunning.mock.calls).toEqual([[4], [null]]);
  });

  it('refuses an Accountant before anything is read', async () => {
    const { deps, select, actions } = setup(undefined, 'Accountant');
    expect(await actions.markPaymentStatus(bill)).toBe('stopped');
    expect(deps.notify).toHaveBeenCalledWith('error', 'Accountants have read-only access.');
    expect(await actions.cancelInvoice(bill)).toBe('stopped');
    expect(select).not.toHaveBeenCalled();
  });

  it('counts a delete of a document already gone as done, without writing', async () => {
    const { deps, actions } = setup([]);
    expect(await actions.deleteInvoice(bill)).toBe('done');
    expect(deps.db.executeTransaction).not.toHaveBeenCalled();
    expect(deps.reload).toHaveBeenCalled();
  });

  it('stops a cancel that the user declines, and a cancel of a document cancelled meanwhile', async () => {
    const declined = setup();
    declined.deps.confirm.mockResolvedValue(false);
    expect(await declined.actions.cancelInvoice(bill)).toBe('stopped');
    expect(declined.select).not.toHaveBeenCalled();

    const raced = setup([{ status: 'Cancelled', customer_id: 2, total: 1000, paid_amount: 0 }]);
    expect(await raced.actions.cancelInvoice(bill)).toBe('stopped');
    expect(raced.deps.notify).toHaveBeenCalledWith('info', 'Invoice BILL-1 is already cancelled.');
    expect(raced.deps.db.executeTransaction).not.toHaveBeenCalled();
  });
});
