import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { UpdateManifest } from './manifest';
import { updateRecord } from './testRecords';
import { DISMISSED_VERSION_KEY, rememberDismissal, runUpdateStep, type PendingUpdateNotice, type UpdateStepDeps } from './startup';

function memoryStorage(): Storage {
  const map = new Map<string, string>();
  return {
    get length() {
      return map.size;
    },
    clear: () => map.clear(),
    getItem: (k) => map.get(k) ?? null,
    key: (i) => [...map.keys()][i] ?? null,
    removeItem: (k) => void map.delete(k),
    setItem: (k, v) => void map.set(k, String(v)),
  };
}

const offer = (version: string, extra: Partial<UpdateManifest> = {}) => updateRecord({ latest_version: version, ...extra });

const nothingPending: PendingUpdateNotice = { updated: false, from_version: '', to_version: '', notes: '', fixes: [] };

function deps(storage: Storage, result: UpdateManifest, pending: Promise<PendingUpdateNotice> = Promise.resolve(nothingPending)) {
  return {
    consumePending: vi.fn(() => pending),
    getVersion: vi.fn(async () => '1.0.1'),
    check: vi.fn(async () => result),
    storage: () => storage,
    wait: (ms: number) => new Promise<void>((done) => setTimeout(done, ms)),
    onNotice: vi.fn(),
    onOffer: vi.fn(),
  } satisfies UpdateStepDeps;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('the update step of the page start', () => {
  it('reports a pending update and runs no check, even long after', async () => {
    const d = deps(memoryStorage(), offer('1.2.0'));
    const notice = { updated: true, from_version: '1.0.1', to_version: '1.2.0', notes: 'n', fixes: ['a'] };
    d.consumePending.mockResolvedValue(notice);
    const done = runUpdateStep(d);
    await vi.advanceTimersByTimeAsync(60_000);
    await done;
    expect(d.onNotice).toHaveBeenCalledWith(notice);
    expect(d.check).not.toHaveBeenCalled();
  });

  it('checks 4 seconds after the pending query answered, also when it was refused', async () => {
    const d = deps(memoryStorage(), offer('1.2.0'), Promise.reject('vault unreadable'));
    const done = runUpdateStep(d);
    await vi.advanceTimersByTimeAsync(3_999);
    expect(d.check).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(d.check).toHaveBeenCalledWith('1.0.1');
    expect(d.onOffer).toHaveBeenCalledWith(offer('1.2.0'));
  });

  it('asks with 1.0.1 when the version cannot be read', async () => {
    const d = deps(memoryStorage(), offer('1.2.0'));
    d.getVersion.mockRejectedValue('no app plug-in');
    const done = runUpdateStep(d);
    await vi.advanceTimersByTimeAsync(4_000);
    await done;
    expect(d.check).toHaveBeenCalledWith('1.0.1');
  });

  it('does not offer a dismissed version again after a reload, but offers another and any mandatory one', async () => {
    const storage = memoryStorage();
    rememberDismissal(storage, offer('1.2.0'));
    expect(storage.getItem(DISMISSED_VERSION_KEY)).toBe('1.2.0');
    const cases: Array<[UpdateManifest, boolean]> = [
      [offer('1.2.0'), false],
      [offer('1.3.0'), true],
      [offer('1.2.0', { mandatory: true }), true],
      [offer('1.3.0', { update_url: null }), false],
      [offer('1.3.0', { status: 'up_to_date' }), false],
    ];
    for (const [result, offered] of cases) {
      const d = deps(storage, result);
      const done = runUpdateStep(d);
      await vi.advanceTimersByTimeAsync(4_000);
      await done;
      expect(d.onOffer).toHaveBeenCalledTimes(offered ? 1 : 0);
    }
  });

  it('swallows a failing check', async () => {
    const d = deps(memoryStorage(), offer('1.2.0'));
    d.check.mockRejectedValue(new Error('boom'));
    const done = runUpdateStep(d);
    await vi.advanceTimersByTimeAsync(4_000);
    await expect(done).resolves.toBeUndefined();
    expect(d.onOffer).not.toHaveBeenCalled();
  });
});
