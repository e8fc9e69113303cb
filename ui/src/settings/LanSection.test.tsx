// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dbService } from '../shell/dbService';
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
  expect(screen.getByTestId('lan-server-address').textContent).toBe('http://192.168.1.15:8765');
}

describe('this PC as the main counter', () => {
  it('names the port its server listens on', async () => {
    vi.mocked(invoke).mockImplementation(async (cmd: string) => {
      if (cmd === 'get_lan_connection_info') return { ip: '192.168.1.15', port: 41234, token: OLD_CODE };
      throw new Error(`unexpected ${cmd}`);
    });
    render(<LanSection ringed={false} />);
    await screen.findByText(OLD_CODE);
    expect(screen.getByTestId('lan-server-address').textContent).toBe('http://192.168.1.15:41234');
    expect(screen.getByText('Port 41234')).toBeTruthy();
    expect(screen.getByText('Main Counter Active (Port 41234)')).toBeTruthy();
  });
});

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
    expect(screen.getByTestId('lan-server-address').textContent).toBe('http://127.0.0.1:8765');
    expect(screen.queryByTitle('Regenerate LAN Pairing Token')).toBeNull();
    expect(container.querySelector('#lan-configuration')).not.toBeNull();
    unmount();

    useAppStore.setState({ currentUser: { id: 2, email: '', name: 'Ravi', business_name: '', phone: '', role: 'Cashier' } });
    const cashier = render(<LanSection ringed={false} />);
    expect(cashier.container.innerHTML).toBe('');
  });
});

describe('on a secondary counter', () => {
  beforeEach(() => dbService.setRemoteHost('http://192.168.1.50:8765', 'QZ-AAAA-BBBB-CCCC'));
  afterEach(() => dbService.setRemoteHost(null));

  it.each([
    [{ ok: true as const, storeName: 'Mehta Kirana', usersCount: 3, securityWarning: '' }, ['success', 'Connection Active: "Mehta Kirana" (3 staff accounts)']],
    [{ ok: false as const, error: '' }, ['error', 'Connection failed.']],
  ])('tests the remembered main counter with the remembered code', async (result, toast) => {
    const test = vi.spyOn(dbService, 'testHostConnection').mockResolvedValue(result);
    render(<LanSection ringed={false} reload={vi.fn()} />);
    expect(screen.getByText('Secondary Counter Connected')).toBeTruthy();
    expect(screen.getByTestId('lan-main-counter').textContent).toBe('http://192.168.1.50:8765');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Test Link' })));
    expect(test).toHaveBeenCalledWith('http://192.168.1.50:8765', 'QZ-AAAA-BBBB-CCCC');
    expect(toasts()).toEqual([toast]);
  });

  it('disconnects only after a yes, logged out, and starts the page again', async () => {
    const reload = vi.fn();
    render(<LanSection ringed={false} reload={reload} />);
    vi.mocked(showConfirm).mockResolvedValueOnce(false);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Disconnect' })));
    expect(dbService.isRemote).toBe(true);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Disconnect' })));
    expect(vi.mocked(showConfirm)).toHaveBeenLastCalledWith('Disconnect this computer from the Main Counter and return to local mode?', 'Disconnect from Main Counter');
    expect(dbService.isRemote).toBe(false);
    expect(dbService.remoteToken).toBeNull();
    expect(useAppStore.getState().currentUser).toBeNull();
    expect(reload).toHaveBeenCalledOnce();
  });
});

describe('the switch dialog', () => {
  afterEach(() => dbService.setRemoteHost(null));

  it('tests what was typed, then switches, logs out and reloads', async () => {
    host(async () => NEW_CODE);
    const test = vi.spyOn(dbService, 'testHostConnection').mockResolvedValue({ ok: true, storeName: 'Mehta Kirana', usersCount: 2, securityWarning: '' });
    const reload = vi.fn();
    render(<LanSection ringed={false} reload={reload} />);
    await screen.findByText(OLD_CODE);
    fireEvent.click(screen.getByRole('button', { name: 'Switch PC to Secondary Counter Mode' }));
    const address = screen.getByPlaceholderText('http://192.168.1.50:8765') as HTMLInputElement;
    expect(address.value).toBe('http://192.168.1.');
    fireEvent.change(address, { target: { value: '192.168.1.50' } });
    fireEvent.change(screen.getByPlaceholderText('Paste Host LAN Pairing Token'), { target: { value: 'qz-typed-code' } });

    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Test Ping' })));
    expect(test).toHaveBeenLastCalledWith('http://192.168.1.50:8765', 'qz-typed-code');
    expect(address.value).toBe('http://192.168.1.50:8765');
    expect(screen.getByText('Connection Verified!')).toBeTruthy();
    expect(screen.getByText('Ping OK! Store: "Mehta Kirana"')).toBeTruthy();
    expect(dbService.isRemote).toBe(false);

    // An edit clears the last result.
    fireEvent.change(address, { target: { value: 'http://192.168.1.50:8765 ' } });
    expect(screen.queryByText('Connection Verified!')).toBeNull();

    vi.useFakeTimers();
    try {
      await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Connect & Switch' })));
      expect(screen.getByText('Connected! Store: "Mehta Kirana"')).toBeTruthy();
      expect(dbService.remoteHost).toBe('http://192.168.1.50:8765');
      expect(dbService.remoteToken).toBe('qz-typed-code');
      expect(toasts()).toContainEqual(['success', 'Connected to Main Counter! Reloading...']);
      await act(async () => vi.advanceTimersByTime(800));
      expect(reload).toHaveBeenCalledOnce();
      expect(useAppStore.getState().currentUser).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });
});
