import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ConnectionTestResult } from '../shell/dbService';
import { SWITCH_RELOAD_DELAY_MS, testOrSwitch, type SwitchDb } from './switchCounter';

function fakeDb(result: ConnectionTestResult) {
  return {
    testHostConnection: vi.fn<SwitchDb['testHostConnection']>(async () => result),
    setRemoteHost: vi.fn<SwitchDb['setRemoteHost']>(),
  };
}
const reachable: ConnectionTestResult = { ok: true, storeName: 'Mehta Kirana', usersCount: 4, securityWarning: '' };

afterEach(() => vi.useRealTimers());

describe('switching to a main counter', () => {
  it.each([
    ['a bare address gets scheme and port', '192.168.1.50', ' QZ-AAAA-BBBB-CCCC ', 'http://192.168.1.50:8765', 'QZ-AAAA-BBBB-CCCC'],
    ['a named port stays', 'http://10.0.0.7:8765', 'qz-lower-case', 'http://10.0.0.7:8765', 'qz-lower-case'],
    ['an empty code tests with the remembered one', ' 192.168.0.9 ', '   ', 'http://192.168.0.9:8765', undefined],
  ])('%s', async (_, typed, code, address, sentCode) => {
    const db = fakeDb(reachable);
    const outcome = await testOrSwitch(db, 'ping', typed, code, vi.fn());
    expect(db.testHostConnection).toHaveBeenCalledWith(address, sentCode);
    expect(outcome).toEqual({ address, ok: true, message: 'Ping OK! Store: "Mehta Kirana"' });
    expect(db.setRemoteHost).not.toHaveBeenCalled();
  });

  it('does nothing without an address', async () => {
    const db = fakeDb(reachable);
    expect(await testOrSwitch(db, 'connect', '  ', 'QZ-1', vi.fn())).toBeNull();
    expect(db.testHostConnection).not.toHaveBeenCalled();
  });

  it('remembers the main counter and reloads 800 ms after a successful connect; an empty code keeps the remembered one', async () => {
    vi.useFakeTimers();
    const db = fakeDb({ ...reachable, storeName: '' });
    const reload = vi.fn();
    const outcome = await testOrSwitch(db, 'connect', '192.168.1.50', '', reload);
    expect(outcome?.message).toBe('Connected! Store: "Main Counter"');
    expect(db.setRemoteHost).toHaveBeenCalledWith('http://192.168.1.50:8765', undefined);
    vi.advanceTimersByTime(SWITCH_RELOAD_DELAY_MS - 1);
    expect(reload).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(reload).toHaveBeenCalledOnce();
  });

  it.each([
    ['ping', 'Host PC returned HTTP 500.', 'Host PC returned HTTP 500.'],
    ['connect', '', 'Connection failed. Check IP, port, and Pairing Token.'],
  ] as const)('a failed %s remembers nothing and says why', async (action, error, message) => {
    vi.useFakeTimers();
    const db = fakeDb({ ok: false, error });
    const reload = vi.fn();
    expect(await testOrSwitch(db, action, '192.168.1.50', 'QZ-1', reload)).toEqual({ address: 'http://192.168.1.50:8765', ok: false, message });
    vi.runAllTimers();
    expect(db.setRemoteHost).not.toHaveBeenCalled();
    expect(reload).not.toHaveBeenCalled();
  });
});
