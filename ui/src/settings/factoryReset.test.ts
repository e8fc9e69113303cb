import { describe, expect, it, vi } from 'vitest';
import { hashPin } from '../shell/pinHash';
import type { Row, TransactionStep } from '../shell/dbService';
import {
  factoryResetGate,
  factoryResetSteps,
  RESET_BLOCKED_REMOTE,
  RESET_INVALID_PIN,
  RESET_OWNER_ONLY,
  resetQuestion,
  runFactoryReset,
  type ResetDb,
  type SafetyBackupAnswer,
} from './factoryReset';
import { OWNER_PIN_READ } from './factoryResetData';

describe('factoryResetGate', () => {
  it.each([
    [false, 'Owner', true, 'Factory reset deletes all local data after saving a pre-reset safety backup of it.', null],
    [false, 'Admin', false, 'Only the Store Owner can perform a factory reset.', RESET_OWNER_ONLY],
    [false, undefined, false, 'Only the Store Owner can perform a factory reset.', RESET_OWNER_ONLY],
    [true, 'Owner', false, 'Factory reset is only available on the Main Host PC.', RESET_BLOCKED_REMOTE],
    [true, 'Admin', false, 'Factory reset is only available on the Main Host PC.', RESET_BLOCKED_REMOTE],
  ])('remote %s, role %s: allowed %s', (remote, role, allowed, line, refusal) => {
    expect(factoryResetGate(remote, role)).toEqual({ allowed, line, refusal });
  });
});

describe('factoryResetSteps', () => {
  it('empties the fourteen tables, children first, the Owner\'s PIN re-checked before the first delete', () => {
    const steps = factoryResetSteps(1, '1234', 'abc');
    expect(steps.map((s) => s.query)).toEqual([
      'DELETE FROM purchase_items', 'DELETE FROM purchases', 'DELETE FROM stock_adjustments', 'DELETE FROM stock_movements',
      'DELETE FROM udhar_ledger', 'DELETE FROM activity_logs', 'DELETE FROM expenses', 'DELETE FROM invoice_items',
      'DELETE FROM invoices', 'DELETE FROM products', 'DELETE FROM vendors', 'DELETE FROM customers',
      'DELETE FROM settings', 'DELETE FROM users',
    ]);
    expect(steps[0]).toMatchObject({ assertValues: [1, 'abc', '1234'], assertError: RESET_INVALID_PIN });
    expect(steps[0].assertQuery).toContain("role = 'Owner' AND is_active = 1");
    expect(steps.slice(1).every((s) => s.values === undefined && s.assertQuery === undefined)).toBe(true);
  });
});

describe('runFactoryReset', () => {
  const shop = (ownerRow: Row | null, remote = false, failTransaction: string | null = null) => {
    const ran: TransactionStep[][] = [];
    const db: ResetDb = {
      isRemote: remote,
      select: vi.fn(async (query: string, values?: unknown[]) => {
        expect([query, values]).toEqual([OWNER_PIN_READ, [1]]);
        return (ownerRow ? [ownerRow] : []) as never[];
      }),
      executeTransaction: vi.fn(async (steps: readonly TransactionStep[]) => {
        if (failTransaction) throw failTransaction;
        ran.push([...steps]);
        return { results: [], savedIds: {} };
      }),
    };
    return { db, ran };
  };
  const owner = { id: 1, role: 'Owner' };
  const SAVED: SafetyBackupAnswer = { ok: true, message: 'Safe verified backup created across 2 location(s).', file_name: 'Tarvenix_pre_reset_2026-05-04_10-00-00.qzbackup' };
  const saved = () => vi.fn(async () => SAVED);

  it('runs the transaction for the right PIN, hashed or bare, after the safety backup, then ends the network sessions', async () => {
    for (const stored of [await hashPin('1234'), '1234']) {
      const { db, ran } = shop({ id: 1, pin_hash: stored, role: 'Owner' });
      const backup = vi.fn(async () => {
        // The copy is taken while every row is still there.
        expect(ran).toHaveLength(0);
        return SAVED;
      });
      const endSessions = vi.fn(async () => expect(ran).toHaveLength(1));
      expect(await runFactoryReset(db, owner, '1234', backup, endSessions)).toEqual({ outcome: 'done', detail: SAVED.file_name });
      expect(backup).toHaveBeenCalledTimes(1);
      expect(ran).toHaveLength(1);
      expect(ran[0]).toHaveLength(14);
      expect(endSessions).toHaveBeenCalledTimes(1);
    }
    // the reset stands when the sessions cannot be ended
    const { db } = shop({ id: 1, pin_hash: '1234', role: 'Owner' });
    vi.spyOn(console, 'error').mockImplementationOnce(() => {});
    const refused = () => Promise.reject('Command end_lan_sessions not found');
    expect(await runFactoryReset(db, owner, '1234', saved(), refused)).toEqual({ outcome: 'done', detail: SAVED.file_name });
  });

  it('a copy saved to some folders only still resets, and says which folder it is missing from', async () => {
    const { db, ran } = shop({ id: 1, pin_hash: '1234', role: 'Owner' });
    const message = 'Backup saved locally, but secondary location had an issue: Documents Folder failed: No space left on device';
    const partial = vi.fn(async () => ({ ...SAVED, message, failed_targets: ['Documents Folder failed: No space left on device'] }));
    expect(await runFactoryReset(db, owner, '1234', partial, async () => {})).toEqual({ outcome: 'done', detail: SAVED.file_name, warning: message });
    expect(ran).toHaveLength(1);
  });

  it.each([
    ['refused', async () => ({ ok: false, message: 'Backup failed: System ZidoviVuzav failed: Permission denied' }), 'Backup failed: System ZidoviVuzav failed: Permission denied'],
    ['rejected by the host', async () => Promise.reject('Command create_safe_backup not found'), 'Command create_safe_backup not found'],
    ['answered with nothing', async () => null, 'Could not create backup.'],
  ])('a safety backup %s deletes nothing and says why', async (_, backup, detail) => {
    const { db, ran } = shop({ id: 1, pin_hash: '1234', role: 'Owner' });
    expect(await runFactoryReset(db, owner, '1234', backup)).toEqual({ outcome: 'no_backup', detail });
    expect(ran).toEqual([]);
  });

  it('the question names the safety backup it makes first, as the file would be named now', () => {
    const question = resetQuestion(new Date(2026, 4, 4, 9, 5, 7));
    expect(question).toContain('a verified pre-reset safety backup of all of it is saved');
    expect(question).toContain('named for the moment it is made (now it would be Tarvenix_pre_reset_2026-05-04_09-05-07.qzbackup)');
    expect(question).not.toMatch(/<date>|<time>/);
    expect(question).not.toContain('cannot be undone');
  });

  it.each([
    ['a wrong PIN', { id: 1, pin_hash: 'x', role: 'Owner' }, 'invalid'],
    ['no active Owner with that id', null, 'invalid'],
  ])('%s deletes nothing and takes no backup', async (_, row, outcome) => {
    const { db, ran } = shop(row as Row | null);
    const backup = saved();
    expect(await runFactoryReset(db, owner, '1234', backup)).toEqual({ outcome });
    expect(ran).toEqual([]);
    expect(backup).not.toHaveBeenCalled();
  });

  it.each([
    ['an empty PIN', false, owner, ''],
    ['a secondary counter', true, owner, '1234'],
    ['an Admin', false, { id: 2, role: 'Admin' }, '1234'],
    ['no user', false, null, '1234'],
  ])('ignores the press with %s', async (_, remote, user, pin) => {
    const { db } = shop({ id: 1, pin_hash: '1234', role: 'Owner' }, remote);
    const backup = saved();
    expect(await runFactoryReset(db, user, pin, backup)).toEqual({ outcome: 'ignored' });
    expect(db.select).not.toHaveBeenCalled();
    expect(backup).not.toHaveBeenCalled();
  });

  it.each([
    ['a failed step is a failure', 'Transaction step failed: database is locked', 'failed'],
    ['a PIN changed since the check is an invalid PIN', RESET_INVALID_PIN, 'invalid'],
  ])('%s', async (_, hostError, outcome) => {
    const { db } = shop({ id: 1, pin_hash: '1234', role: 'Owner' }, false, hostError);
    vi.spyOn(console, 'error').mockImplementationOnce(() => {});
    const endSessions = vi.fn(async () => {});
    expect(await runFactoryReset(db, owner, '1234', saved(), endSessions)).toEqual({ outcome });
    expect(endSessions).not.toHaveBeenCalled();
  });
});
