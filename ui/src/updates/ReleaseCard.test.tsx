// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getVersion, invoke, isDesktopShell } from '../shell/host';
import { useAppStore } from '../shell/store';
import type { UpdateManifest } from './manifest';
import { ReleaseCard } from './ReleaseCard';
import { updateRecord } from './testRecords';

vi.mock('../shell/host', () => ({
  invoke: vi.fn(),
  listen: vi.fn(async () => () => {}),
  getVersion: vi.fn(),
  isDesktopShell: vi.fn(() => true),
}));

const record = (status: string, extra: Partial<UpdateManifest> = {}) => updateRecord({ status, ...extra });

const toasts = () => useAppStore.getState().toasts.map((t) => `${t.type}: ${t.message}`);

beforeEach(() => {
  vi.stubGlobal('fetch', vi.fn(async () => new Response('down', { status: 503 })));
  vi.mocked(getVersion).mockResolvedValue('1.0.1');
  vi.mocked(isDesktopShell).mockReturnValue(true);
  useAppStore.setState({ toasts: [] });
  sessionStorage.clear();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('Software Release card', () => {
  it('finds a release, opens its dialog even for a dismissed version, and closing records nothing', async () => {
    sessionStorage.setItem('qz_dismissed_update_ver', '1.2.0');
    vi.mocked(invoke).mockResolvedValue(record('available'));
    render(<ReleaseCard />);
    expect(await screen.findByText('Tarvenix Pro v1.0.1')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Check Update' }));
    expect(await screen.findByText('Tarvenix Pro Update Available')).toBeTruthy();
    expect(toasts()).toContain('info: Update v1.2.0 is ready to install!');
    fireEvent.click(screen.getByRole('button', { name: 'Remind Me Later' }));
    expect(screen.queryByText('Tarvenix Pro Update Available')).toBeNull();
    expect(sessionStorage.getItem('qz_dismissed_update_ver')).toBe('1.2.0');
    fireEvent.click(screen.getByRole('button', { name: 'Update v1.2.0' }));
    expect(screen.getByText('Tarvenix Pro Update Available')).toBeTruthy();
  });

  it('says up to date with the version label', async () => {
    vi.mocked(getVersion).mockResolvedValue('v2.0.0');
    vi.mocked(invoke).mockResolvedValue(record('up_to_date', { latest_version: '2.0.0' }));
    render(<ReleaseCard />);
    await screen.findByText('Tarvenix Pro v2.0.0');
    fireEvent.click(screen.getByRole('button', { name: 'Check Update' }));
    await vi.waitFor(() => expect(toasts()).toContain('success: Tarvenix Pro v2.0.0 is up to date.'));
  });

  it('shows the host refusal on the card and as a toast, then offers a retry', async () => {
    vi.mocked(invoke).mockRejectedValue('Update check failed: could not resolve host');
    render(<ReleaseCard />);
    fireEvent.click(screen.getByRole('button', { name: 'Check Update' }));
    const line = await screen.findByText('Update check failed: could not resolve host');
    expect(line.getAttribute('title')).toBe('Update check failed: could not resolve host');
    expect(toasts()).toContain('error: Update check failed: could not resolve host');
    expect(screen.getByRole('button', { name: 'Retry Check' })).toBeTruthy();
  });
});
