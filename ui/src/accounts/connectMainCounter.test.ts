import { describe, expect, it } from 'vitest';
import { checkTypedAddress, CONNECT_FAILED, connectionMessage, NO_ADDRESS_ERROR, NO_CODE_ERROR, switchToMainCounter, type MainCounterSwitchDb } from './connectMainCounter';

describe('the connect dialog', () => {
  it.each([
    ['  ', 'QZ-1', { ok: false, error: NO_ADDRESS_ERROR }],
    ['192.168.1.50', ' ', { ok: false, error: NO_CODE_ERROR }],
    [' 192.168.1.50 ', ' QZ-ABCD-EFGH-JKLM ', { ok: true, address: 'http://192.168.1.50:8765', code: 'QZ-ABCD-EFGH-JKLM' }],
    ['https://pc1:9000', 'QZ-1', { ok: true, address: 'https://pc1:9000', code: 'QZ-1' }],
  ])('takes %j with the code %j as %j', (address, code, typed) => {
    expect(checkTypedAddress(address, code)).toEqual(typed);
  });

  it.each([
    [{ ok: true, storeName: 'Mehta Kirana Stores', usersCount: 3, securityWarning: '' }, 'Connected successfully! Store: "Mehta Kirana Stores" (3 staff accounts synced)'],
    [{ ok: true, storeName: '', usersCount: 0, securityWarning: '' }, 'Connected successfully! Store: "Tarvenix Store" (0 staff accounts synced)'],
    [{ ok: false, error: 'Host PC returned HTTP 500.' }, 'Host PC returned HTTP 500.'],
    [{ ok: false, error: '' }, CONNECT_FAILED],
  ] as const)('reports %j as %j', (result, message) => {
    expect(connectionMessage(result)).toBe(message);
  });

  it('remembers the main counter before reading its accounts there; a failed read keeps the old list', async () => {
    const calls: string[] = [];
    let failRead = false;
    const db = {
      isRemote: false,
      setRemoteHost: (address: string, code: string) => calls.push(`host ${address} ${code}`),
      select: async (sql: string) => {
        calls.push(sql);
        if (failRead) throw new Error('Host query error (500): {}');
        return [
          { id: 1, name: 'Meera', role: 'Owner', is_active: null },
          { id: 2, name: 'Gone', role: 'Staff', is_active: 0 },
        ];
      },
    } as unknown as MainCounterSwitchDb;
    expect(await switchToMainCounter(db, 'http://10.0.0.2:8765', 'QZ-1')).toEqual([{ id: 1, name: 'Meera', role: 'Owner' }]);
    expect(calls).toEqual(['host http://10.0.0.2:8765 QZ-1', 'SELECT id, name, role, is_active FROM users']);
    failRead = true;
    expect(await switchToMainCounter(db, 'http://10.0.0.2:8765', 'QZ-1')).toBeNull();
  });
});
