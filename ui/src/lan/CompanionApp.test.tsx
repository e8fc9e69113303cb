// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { openExternalUrl } from '../shell/externalLinks';
import { invoke } from '../shell/host';
import { useAppStore } from '../shell/store';
import { CompanionApp } from './CompanionApp';

vi.mock('../shell/host', () => ({ invoke: vi.fn(), isDesktopShell: vi.fn(() => true) }));
vi.mock('../shell/externalLinks', () => ({ openExternalUrl: vi.fn() }));

beforeEach(() => {
  useAppStore.setState({ currentUser: { id: 1, email: '', name: 'Asha', business_name: '', phone: '', role: 'Cashier' } });
});
afterEach(() => {
  cleanup();
  vi.mocked(invoke).mockReset();
  vi.mocked(openExternalUrl).mockReset();
  vi.unstubAllGlobals();
});

const qr = () => screen.getByRole('img', { name: 'Pairing QR code' });

describe('companion page', () => {
  it('pairs with this PC’s address and code, drawn as a 220-pixel SVG', async () => {
    vi.mocked(invoke).mockResolvedValue({ ip: '192.168.1.15', token: 'QZ-AAAA-BBBB-CCCC' });
    render(<CompanionApp />);
    expect(qr().dataset.payload).toBe('{"app":"Tarvenix Pro","ip":"Loading...:8765","business":"My Business"}');
    await vi.waitFor(() => expect(qr().dataset.payload).toContain('"token":"QZ-AAAA-BBBB-CCCC"'));
    expect(screen.getByText('http://192.168.1.15:8765')).toBeTruthy();
    await vi.waitFor(() => expect(qr().querySelector('svg')?.getAttribute('width')).toBe('220'));
  });

  it('names the port this PC’s server listens on', async () => {
    vi.mocked(invoke).mockResolvedValue({ ip: '192.168.1.15', port: 41234, token: 'QZ-1' });
    render(<CompanionApp />);
    await vi.waitFor(() => expect(qr().dataset.payload).toBe('{"app":"Tarvenix Pro","ip":"192.168.1.15:41234","token":"QZ-1","business":"My Business"}'));
    expect(screen.getByText('http://192.168.1.15:41234')).toBeTruthy();
  });

  it('uses the loopback address when neither look-up answers', async () => {
    vi.mocked(invoke).mockRejectedValue('no network');
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<CompanionApp />);
    await vi.waitFor(() => expect(qr().dataset.payload).toBe('{"app":"Tarvenix Pro","ip":"127.0.0.1:8765","business":"My Business"}'));
    expect(log).toHaveBeenCalledWith('Failed to get local IP', 'no network');
    log.mockRestore();
  });

  it('tries the download again after a failure and keeps the link once found', async () => {
    vi.mocked(invoke).mockResolvedValue({ ip: '10.0.0.2', token: '' });
    const fetch = vi
      .fn()
      .mockResolvedValueOnce(new Response('{"status":"error"}'))
      .mockResolvedValueOnce(new Response('{"status":"success","android_update_url":"https://maker.example/scanner.apk"}'));
    vi.stubGlobal('fetch', fetch);
    render(<CompanionApp />);

    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Download APK' })));
    expect(await screen.findByText(/Failed to fetch download link\. Please contact support\./)).toBeTruthy();
    expect(vi.mocked(openExternalUrl)).not.toHaveBeenCalled();

    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Download APK' })));
    const labelled = await screen.findByRole('button', { name: 'Download APK (vLatest)' });
    await act(async () => fireEvent.click(labelled));
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(vi.mocked(openExternalUrl).mock.calls).toEqual([['https://maker.example/scanner.apk'], ['https://maker.example/scanner.apk']]);
  });
});
