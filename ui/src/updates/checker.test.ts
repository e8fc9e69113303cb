import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { checkForAppUpdate, NETWORK_ERROR_MESSAGE, UPDATE_MANIFEST_URL } from './checker';
import { invoke } from '../shell/host';
import { updateRecord } from './testRecords';

vi.mock('../shell/host', () => ({ invoke: vi.fn() }));

const available = { status: 'success', latest_version: '1.2.0', update_url: 'https://downloads.vantorelli.example/Setup.exe' };
// The host reads the scheme by its own rule: its record is passed on as it is.
const hostRecord = updateRecord({ update_url: 'http://downloads.vantorelli.example/Setup.exe' });

const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });
const fetchMock = vi.fn<typeof fetch>();

beforeEach(() => {
  vi.stubGlobal('fetch', fetchMock);
  vi.mocked(invoke).mockReset();
  fetchMock.mockReset();
});
afterEach(() => vi.unstubAllGlobals());

describe('checkForAppUpdate', () => {
  it('answers from its own request, a plain GET of the manifest address, without asking the host', async () => {
    fetchMock.mockResolvedValue(json(available));
    const record = await checkForAppUpdate('v1.0.1');
    expect(record).toMatchObject({ status: 'available', current_version: '1.0.1', latest_version: '1.2.0' });
    expect(fetchMock).toHaveBeenCalledWith(UPDATE_MANIFEST_URL);
    expect(UPDATE_MANIFEST_URL).toMatch(/^https:\/\/.*\/api\/check_update\.php$/);
    expect(invoke).not.toHaveBeenCalled();
  });

  it.each([
    ['a network failure', () => fetchMock.mockRejectedValue(new TypeError('Failed to fetch'))],
    ['status 500', () => fetchMock.mockResolvedValue(json(available, 500))],
    ['a body that is not JSON', () => fetchMock.mockResolvedValue(new Response('<html>down</html>'))],
    ['a record the page cannot use', () => fetchMock.mockResolvedValue(json({ status: 'error', message: 'x' }))],
    ['a newer release over http', () => fetchMock.mockResolvedValue(json({ ...available, update_url: 'http://downloads.vantorelli.example/Setup.exe' }))],
  ])('asks the host after %s and returns its record unchanged', async (_name, arrange) => {
    arrange();
    vi.mocked(invoke).mockResolvedValue(hostRecord);
    await expect(checkForAppUpdate('1.0.1')).resolves.toBe(hostRecord);
    expect(invoke).toHaveBeenCalledWith('check_update_manifest');
  });

  it.each([
    ['the host refusal text', () => vi.mocked(invoke).mockRejectedValue('Update check failed: timeout'), 'Update check failed: timeout'],
    ['an Error message', () => vi.mocked(invoke).mockRejectedValue(new Error('bridge gone')), 'bridge gone'],
    ['the host error record message', () => vi.mocked(invoke).mockResolvedValue({ status: 'error', error_message: 'Manifest unreadable' }), 'Manifest unreadable'],
    ['a host error without message', () => vi.mocked(invoke).mockResolvedValue({ status: 'error', error_message: null }), NETWORK_ERROR_MESSAGE],
    ['an empty refusal', () => vi.mocked(invoke).mockRejectedValue(''), NETWORK_ERROR_MESSAGE],
  ])('both failing gives an error record with %s', async (_name, arrange, message) => {
    fetchMock.mockRejectedValue(new TypeError('offline'));
    arrange();
    await expect(checkForAppUpdate('')).resolves.toEqual(
      updateRecord({ status: 'error', latest_version: '1.0.1', update_url: null, error_message: message }),
    );
  });
});
