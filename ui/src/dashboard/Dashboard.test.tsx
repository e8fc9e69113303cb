// @vitest-environment jsdom
// The chart's periods on the screen: the opening period's points come with the
// cards, a period chosen later reads its own days, and a quick second choice
// is not overwritten by the first one's late reply.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router-dom';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dbService } from '../shell/dbService';
import { useAppStore } from '../shell/store';
import { openMemoryDb, useMemoryDb, type MemoryDb } from '../shell/testing/memoryDb';
import Dashboard from './Dashboard';
import { salesSumsSql } from './dashboardData';

vi.mock('../shell/host', () => ({ isDesktopShell: () => false, invoke: vi.fn() }));

// The 2nd of March: one sale ten days before, inside the last 30 days but neither the last 7 nor this month.
const NOW = new Date(2026, 2, 2, 12);
const sale = (number: string, at: Date) =>
  `INSERT INTO invoices (invoice_number, type, subtotal, tax_total, total, status, created_at) VALUES ('${number}', 'GST', 500, 0, 500, 'Paid', '${at.toISOString()}');`;
let memory: MemoryDb;
beforeEach(async () => {
  memory = await openMemoryDb();
  memory.run(sale('A-1', new Date(2026, 1, 20, 11)));
});
afterEach(() => {
  cleanup();
  memory.close();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const EMPTY = 'No sales data in this period';
const pressed = () => screen.getAllByRole('button', { pressed: true }).map((b) => b.textContent);
const chartShown = () => document.querySelector('.db-chart') !== null;

async function open() {
  vi.useFakeTimers({ now: NOW, toFake: ['Date'] });
  useAppStore.getState().setCurrentUser({ id: 1, name: 'Asha Mehta', role: 'Owner' });
  useMemoryDb(memory);
  const select = vi.mocked(dbService.select);
  render(
    <MemoryRouter>
      <Dashboard />
    </MemoryRouter>,
  );
  await screen.findByText('₹500.00'); // the newest documents are in: the opening's reads are back
  return select;
}

describe('the sales trend periods', () => {
  it('reads a chosen period of its own, and the opening one afresh when it is chosen again', async () => {
    await open();
    expect(screen.getByText(EMPTY)).toBeTruthy();
    expect(pressed()).toEqual(['7 Days']);
    fireEvent.click(screen.getByRole('button', { name: '30 Days' }));
    await vi.waitFor(() => expect(chartShown()).toBe(true));
    // Another counter sells meanwhile: the last 7 days, chosen again, show it.
    memory.run(sale('B-1', new Date(2026, 2, 2, 11)));
    fireEvent.click(screen.getByRole('button', { name: '7 Days' }));
    await vi.waitFor(() => expect(chartShown()).toBe(true));
    fireEvent.click(screen.getByRole('button', { name: 'This Month' }));
    await vi.waitFor(() => expect(chartShown()).toBe(true));
    expect(pressed()).toEqual(['This Month']);
  });

  it('shows the last period chosen when the one before answers late', async () => {
    const select = await open();
    // The 30 days' sums (six spans) wait until this month's have been read.
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    let late: Promise<unknown> = Promise.resolve();
    select.mockImplementation((query, values) => {
      const answer = (query === salesSumsSql(6) ? held : Promise.resolve()).then(() => memory.select<never>(query, values));
      if (query === salesSumsSql(6)) late = answer;
      return answer;
    });
    fireEvent.click(screen.getByRole('button', { name: '30 Days' }));
    fireEvent.click(screen.getByRole('button', { name: 'This Month' }));
    await vi.waitFor(() => expect(select.mock.calls.some(([query]) => query === salesSumsSql(5))).toBe(true));
    release();
    await act(async () => {
      await late;
      await new Promise((settled) => setTimeout(settled, 0));
    });
    expect(pressed()).toEqual(['This Month']);
    expect(screen.getByText(EMPTY)).toBeTruthy();
    expect(chartShown()).toBe(false);
  });
});
