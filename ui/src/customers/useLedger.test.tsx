// @vitest-environment jsdom
import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { LedgerRow, PanelCustomer } from './customersData';
import { useLedger } from './useLedger';

const reads = new Map<number, Array<(rows: LedgerRow[]) => void>>();
vi.mock('./customersData', () => ({
  loadPanelCustomers: vi.fn(async () => []),
  loadSettings: vi.fn(async () => new Map<string, string>()),
  loadLedger: vi.fn(
    (id: number) =>
      new Promise((resolve) => {
        const waiting = reads.get(id) ?? [];
        waiting.push((rows) => resolve({ rows, customer: customer(id) }));
        reads.set(id, waiting);
      }),
  ),
  addLedgerEntry: vi.fn(),
  deleteLedgerEntry: vi.fn(),
}));

function customer(id: number): PanelCustomer {
  return { id, name: `Customer ${id}`, phone: '', balance: 1500 } as PanelCustomer;
}
const credit = (id: number, customerId: number): LedgerRow =>
  ({ id, customer_id: customerId, type: 'CREDIT', amount: 1500, notes: '', date: '2026-06-02T05:30:00.000Z' }) as LedgerRow;

/** Answers the oldest read still waiting for that customer. */
async function answer(id: number, rows: LedgerRow[]) {
  await waitFor(() => expect(reads.get(id)?.length).toBeGreaterThan(0));
  await act(async () => reads.get(id)!.shift()!(rows));
}

afterEach(() => reads.clear());

describe('the chosen customer’s ledger', () => {
  it('is not read until its own rows have come, so a statement never shows the balance as all brought forward', async () => {
    const { result } = renderHook(() => useLedger());
    expect(result.current.ledgerRead).toBe(false);
    act(() => result.current.choose(customer(1)));
    expect(result.current.ledgerRead).toBe(false);
    await answer(1, [credit(10, 1)]);
    expect(result.current.ledgerRead).toBe(true);
    expect(result.current.view.inView.map((r) => r.id)).toEqual([10]);
  });

  it('shows the customer chosen last when the one left answers after it', async () => {
    const { result } = renderHook(() => useLedger());
    act(() => result.current.choose(customer(1)));
    await waitFor(() => expect(reads.get(1)?.length).toBe(1));
    act(() => result.current.choose(customer(2)));
    await answer(2, [credit(20, 2)]);
    await answer(1, [credit(10, 1)]);
    expect(result.current.selectedId).toBe(2);
    expect(result.current.view.customerId).toBe(2);
    expect(result.current.view.inView.map((r) => r.id)).toEqual([20]);
    expect(result.current.ledgerRead).toBe(true);
  });
});
