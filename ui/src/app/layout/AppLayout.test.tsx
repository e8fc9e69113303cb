// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, useLocation } from 'react-router-dom';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { COUNTS_SQL } from '../../dashboard/dashboardData';
import { dbService } from '../../shell/dbService';
import { readAheadFor } from '../readAhead';
import { AppRoutes } from '../routes';
import { useAppStore } from '../../shell/store';
import { IDLE_LOGOUT_MS } from './AppLayout';

vi.mock('../../shell/host', () => ({ isDesktopShell: () => false, invoke: vi.fn() }));
vi.mock('../readAhead', async (importOriginal) => {
  const { readAheadFor } = await importOriginal<typeof import('../readAhead')>();
  return { readAheadFor: vi.fn(readAheadFor) };
});

let shownPath = '';
function PathProbe() {
  shownPath = useLocation().pathname;
  return null;
}

function openAt(path: string, role: string, profileComplete = true) {
  useAppStore.setState({ businessProfileComplete: profileComplete });
  useAppStore.getState().setCurrentUser({ id: 1, name: 'Asha Mehta', role });
  useAppStore.getState().setAuthenticated(true);
  render(
    <MemoryRouter initialEntries={[path]}>
      <AppRoutes />
      <PathProbe />
    </MemoryRouter>,
  );
}

beforeEach(() => {
  vi.stubGlobal('fetch', vi.fn(() => Promise.reject(new TypeError('offline'))));
  vi.spyOn(dbService, 'select').mockResolvedValue([]);
});
afterEach(() => {
  cleanup();
  useAppStore.getState().logout();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('routes', () => {
  it.each([
    ['a Cashier at the start page', '/', 'Cashier', true, '/invoices'],
    ['an Owner at the start page', '/', 'Owner', true, '/'],
    ['an Owner at an unknown path', '/nowhere', 'Owner', true, '/'],
    ['a Staff user at the reports', '/reports', 'Staff', true, '/'],
    ['an Owner without a profile', '/invoices', 'Owner', false, '/setup-profile'],
  ])('%s lands on %s', async (_, path, role, complete, landing) => {
    openAt(path, role, complete);
    await vi.waitFor(() => expect(shownPath).toBe(landing), { timeout: 5000 });
  });
});

describe('idle logout', () => {
  it('logs out after ten minutes without input; any input restarts the count', async () => {
    vi.useFakeTimers();
    openAt('/', 'Owner');
    expect(screen.getByRole('button', { name: 'Logout' })).toBeTruthy();
    act(() => vi.advanceTimersByTime(IDLE_LOGOUT_MS - 1000));
    fireEvent.mouseMove(window);
    act(() => vi.advanceTimersByTime(IDLE_LOGOUT_MS - 1000));
    fireEvent.keyDown(document.body, { key: 'a' });
    act(() => vi.advanceTimersByTime(IDLE_LOGOUT_MS - 1));
    expect(useAppStore.getState().isAuthenticated).toBe(true);
    act(() => vi.advanceTimersByTime(1));
    expect(useAppStore.getState().isAuthenticated).toBe(false);
    expect(shownPath).toBe('/login');
  });
});

describe('the sidebar', () => {
  const countsRead = () => vi.mocked(dbService.select).mock.calls.filter(([sql]) => sql === COUNTS_SQL).length;

  it('starts the start screen\'s reads from its link, and the screen takes them up without reading again', async () => {
    vi.mocked(readAheadFor).mockClear();
    openAt('/customers', 'Owner');
    fireEvent.click(await screen.findByRole('link', { name: 'Dashboard' }, { timeout: 5000 }));
    expect(readAheadFor).toHaveBeenCalledExactlyOnceWith('/');
    await screen.findByText('Here is your business overview', undefined, { timeout: 5000 });
    await new Promise((settle) => setTimeout(settle, 50));
    expect(countsRead()).toBe(1);
    // The open screen's own link starts nothing.
    fireEvent.click(screen.getByRole('link', { name: 'Dashboard' }));
    expect(readAheadFor).toHaveBeenCalledOnce();
  });
});
