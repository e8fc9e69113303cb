import { afterEach, describe, expect, it, vi } from 'vitest';
import { invoke } from '../shell/host';
import { companionRelease, fetchCompanionRelease, loadLanInfo, MANIFEST_TIMEOUT_MS } from './lanData';

vi.mock('../shell/host', () => ({ invoke: vi.fn() }));

afterEach(() => {
  vi.mocked(invoke).mockReset();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('this PC’s address and code', () => {
  it('takes both from the connection info', async () => {
    vi.mocked(invoke).mockResolvedValueOnce({ ip: '192.168.1.15', port: 41234, token: 'QZ-AAAA-BBBB-CCCC' });
    await expect(loadLanInfo()).resolves.toEqual({ ip: '192.168.1.15', port: 41234, token: 'QZ-AAAA-BBBB-CCCC' });
  });

  it.each([[undefined], [0], [70000], ['8766'], [87.5]])('takes the usual port when the info names none (%j)', async (named) => {
    vi.mocked(invoke).mockResolvedValueOnce({ ip: '192.168.1.15', port: named, token: 'QZ-1' });
    await expect(loadLanInfo()).resolves.toMatchObject({ port: 8765 });
  });

  it('falls back to the address alone when the code cannot be read', async () => {
    vi.mocked(invoke).mockRejectedValueOnce('Failed to read LAN access token: denied').mockResolvedValueOnce('10.0.0.9');
    await expect(loadLanInfo()).resolves.toEqual({ ip: '10.0.0.9', port: 8765, token: '' });
    expect(vi.mocked(invoke).mock.calls.map((c) => c[0])).toEqual(['get_lan_connection_info', 'get_local_ip']);
  });

  it('fails with the address look-up’s error when both fail', async () => {
    vi.mocked(invoke).mockRejectedValueOnce('no code').mockRejectedValueOnce('no address');
    await expect(loadLanInfo()).rejects.toBe('no address');
  });
});

describe('companion app release', () => {
  it.each([
    [{ status: 'success', android_update_url: 'https://x.example/a.apk', android_latest_version: '0.9.2' }, { url: 'https://x.example/a.apk', version: '0.9.2' }],
    [{ status: 'success', android_update_url: 'https://x.example/a.apk' }, { url: 'https://x.example/a.apk', version: 'Latest' }],
    [{ status: 'success', android_update_url: '  ' }, null],
    [{ status: 'error', android_update_url: 'https://x.example/a.apk' }, null],
    [[], null],
    ['success', null],
  ])('manifest %j', (manifest, release) => {
    expect(companionRelease(manifest)).toEqual(release);
  });

  it('gives up when the service does not answer in time, and on a body that is not JSON', async () => {
    vi.useFakeTimers();
    const fetch = vi.fn(
      (_url: string, init: RequestInit) =>
        new Promise<Response>((_, reject) => init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')))),
    );
    vi.stubGlobal('fetch', fetch);
    const pending = fetchCompanionRelease();
    await vi.advanceTimersByTimeAsync(MANIFEST_TIMEOUT_MS - 1);
    expect(fetch.mock.calls[0][1].signal?.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await expect(pending).resolves.toBeNull();

    vi.stubGlobal('fetch', vi.fn(async () => new Response('<html>down</html>', { status: 502 })));
    await expect(fetchCompanionRelease()).resolves.toBeNull();
  });
});
