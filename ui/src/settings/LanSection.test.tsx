// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { showConfirm } from '../shell/dialogs';
import { invoke } from '../shell/host';
import { useAppStore } from '../shell/store';
import { LanSection } from './LanSection';

vi.mock('../shell/host', () => ({
  invoke: vi.fn(),
  isDesktopShell: vi.fn(() => true),
  sqlSelect: vi.fn(),
  sqlExecute: vi.fn(),
  sqlLoad: vi.fn(),
}));
vi.mock('../shell/dialogs', () => ({ showConfirm: vi.fn(async () => true) }));

const OLD_CODE = 'QZ-AAAA-BBBB-CCCC';
const NEW_CODE = 'QZ-DDDD-EEEE-FFFF';

function host(rotate: () => Promise<unknown>) {
  vi.mocked(invoke).mockImplementation(async (cmd: string) => {
    if (cmd === 'get_lan_connection_info') return { ip: '192.168.1.15', port: 8765, token: OLD_CODE };
    if (cmd === 'regenerate_lan_token') return rotate();
    throw new Error(`unexpected ${cmd}`);
  });
}

const toasts = () => useAppStore.getState().toasts.map((t) => [t.type, t.message]);

beforeEach(() => {
  useAppStore.setState({ currentUser: { id: 1, email: '', name: 'Asha', business_name: 'Mehta', phone: '', role: 'Owner' }, toasts: [] });
});
afterEach(() => {
  cleanup();
  vi.mocked(invoke).mockReset();
  vi.mocked(showConfirm).mockReset().mockResolvedValue(true);
  vi.restoreAllMocks();
});

async function renderLoaded() {
  render(<LanSection ringed={false} />);
  await screen.findByText(OLD_CODE);
  expect(screen.getByTestId('lan-host-address').textContent).toBe('http://192.168.1.15:8765');
}

describe('rotating the access code', () => {
  it('shows the new code after a yes, and nothing changes after a no', async () => {
    const rotate = vi.fn(async () => NEW_CODE);
    host(rotate);
    await renderLoaded();

    vi.mocked(showConfirm).mockResolvedValueOnce(false);
    await act(async () => fireEvent.click(screen.getByTitle('Regenerate LAN Pairing Token')));
    expect(rotate).not.toHaveBeenCalled();
    expect(screen.getByTestId('lan-access-code').textContent).toBe(OLD_CODE);

    await act(async () => fireEvent.click(screen.getByTitle('Regenerate LAN Pairing Token')));
    expect(vi.mocked(showConfirm)).toHaveBeenLastCalledWith(expect.stringContaining('will disconnect any secondary counters'), 'Regenerate LAN Pairing Token');
    expect(await screen.findByText(NEW_CODE)).toBeTruthy();
    expect(toasts()).toEqual([['success', 'New LAN Pairing Token generated!']]);
  });

  it.each([
    ['a command’s plain error text', 'Failed to write LAN access token: disk full', 'Failed to regenerate LAN token.'],
    ['an error with a message', new Error('Token file is read-only'), 'Token file is read-only'],
  ])('keeps the old code after %s', async (_, failure, notice) => {
    host(async () => Promise.reject(failure));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await renderLoaded();
    await act(async () => fireEvent.click(screen.getByTitle('Regenerate LAN Pairing Token')));
    await vi.waitFor(() => expect(toasts()).toEqual([['error', notice]]));
    expect(screen.getByTestId('lan-access-code').textContent).toBe(OLD_CODE);
  });
});

describe('who sees the section', () => {
  it('shows no code box without a code and nothing to a Cashier', async () => {
    vi.mocked(invoke).mockImplementation(async (cmd: string) => {
      if (cmd === 'get_local_ip') return '';
      throw 'Failed to read LAN access token';
    });
    const { container, unmount } = render(<LanSection ringed={false} />);
    await vi.waitFor(() => expect(vi.mocked(invoke)).toHaveBeenCalledWith('get_local_ip'));
    expect(screen.getByTestId('lan-host-address').textContent).toBe('http://127.0.0.1:8765');
    expect(screen.queryByTitle('Regenerate LAN Pairing Token')).toBeNull();
    expect(container.querySelector('#lan-configuration')).not.toBeNull();
    unmount();

    useAppStore.setState({ currentUser: { id: 2, email: '', name: 'Ravi', business_name: '', phone: '', role: 'Cashier' } });
    const cashier = render(<LanSection ringed={false} />);
    expect(cashier.container.innerHTML).toBe('');
  });
});
