import { describe, expect, it } from 'vitest';
import {
  clampPage,
  historyPage,
  needsFirstBackup,
  panelState,
  quickAddLocations,
  restoreQuestion,
  restoreSubject,
  stateBadge,
  type BackupEntry,
  type PanelFacts,
} from './backupRules';

const NOW = Date.parse('2026-05-04T12:00:00Z');
const hoursAgo = (h: number) => new Date(NOW - h * 3_600_000).toISOString();
const entry = (n: number): BackupEntry => ({ id: n, file_path: `/vault/b${n}.qzbackup`, local_date: `day ${n}` });

const facts = (over: Partial<PanelFacts> = {}): PanelFacts => ({
  overview: { status: { last_status: 'ok', last_success_at: hoursAgo(2) }, backups: [entry(1)] },
  overviewError: '',
  lastAutoBackup: null,
  userCount: 2,
  firstBackupRunning: false,
  now: NOW,
  ...over,
});

describe('panel state', () => {
  it.each([
    ['a recent success', facts(), 'Protected', false],
    ['37 hours since the last success, status ok', facts({ overview: { status: { last_status: 'ok', last_success_at: hoursAgo(37) }, backups: [entry(1)] } }), 'Check Backup', true],
    ['35 hours is still fresh', facts({ overview: { status: { last_status: 'ok', last_success_at: hoursAgo(35) }, backups: [entry(1)] } }), 'Protected', false],
    ['no user never goes stale', facts({ userCount: 0, overview: { status: { last_status: 'ok', last_success_at: hoursAgo(100) }, backups: [] } }), 'Protected', false],
    ['no backup listed', facts({ overview: { status: { last_status: 'ok', last_success_at: hoursAgo(1) }, backups: [] } }), 'Check Backup', true],
    ['a failed last run', facts({ overview: { status: { last_status: 'failed', last_success_at: hoursAgo(1), last_error: 'disk full' }, backups: [entry(1)] } }), 'Check Backup', true],
    ['a warning last run', facts({ overview: { status: { last_status: 'warning', last_success_at: hoursAgo(1) }, backups: [entry(1)] } }), 'Check Backup', true],
    ['an unreadable overview', facts({ overview: null, overviewError: 'vault locked' }), 'Check Backup', true],
    ['still loading', facts({ overview: null }), 'Syncing Backup...', false],
    ['the first backup running', facts({ firstBackupRunning: true, overview: { backups: [] } }), 'Syncing Backup...', false],
  ])('%s', (_what, given, badge, warning) => {
    const state = panelState(given);
    expect(stateBadge(state)).toBe(badge);
    expect(state.needsAttention).toBe(warning);
  });

  it('takes the last success from the setting when the overview has none, and the reason from the error first', () => {
    const state = panelState(facts({ overview: { status: { last_error: 'old' }, backups: [entry(1)] }, lastAutoBackup: hoursAgo(3) }));
    expect(state.lastSuccess).toBe(hoursAgo(3));
    expect(state.hoursSince).toBeCloseTo(3);
    expect(state.reason).toBe('old');
    expect(panelState(facts({ overview: null, overviewError: 'cannot read' })).reason).toBe('cannot read');
    expect(panelState(facts({ overview: { backups: [] } })).hoursSince).toBe(999);
  });
});

describe('first automatic backup', () => {
  it('runs only when enabled, never run and nothing listed', () => {
    expect(needsFirstBackup({ backups: [] })).toBe(true);
    expect(needsFirstBackup({ status: { last_status: 'never' } })).toBe(true);
    expect(needsFirstBackup({ auto_backup_enabled: false, backups: [] })).toBe(false);
    expect(needsFirstBackup({ status: { last_status: 'ok' }, backups: [] })).toBe(false);
    expect(needsFirstBackup({ backups: [entry(1)] })).toBe(false);
  });
});

describe('history pages', () => {
  const eleven = Array.from({ length: 11 }, (_, i) => entry(i + 1));
  it('gives five a page and keeps every entry’s place in the whole list', () => {
    expect(historyPage(eleven, 1).map((e) => e.index)).toEqual([0, 1, 2, 3, 4]);
    expect(historyPage(eleven, 3).map((e) => e.entry.id)).toEqual([11]);
    // A page past the end shows the last one.
    expect(historyPage(eleven, 9).map((e) => e.index)).toEqual([10]);
    expect(clampPage(3, 6)).toBe(2);
    expect(clampPage(0, 0)).toBe(1);
  });
});

describe('texts and suggestions', () => {
  it('names a listed backup by date and bills, a chosen file by its name', () => {
    expect(restoreSubject({ entry: { file_path: 'x', local_date: '04-May-2026 10:00', invoices_count: 12 } })).toBe('04-May-2026 10:00 (12 Bills)');
    expect(restoreSubject({ path: 'D:\\Backups\\shop.qzbackup' })).toBe('"shop.qzbackup"');
    expect(restoreSubject({ path: '/media/usb/shop.json' })).toBe('"shop.json"');
    expect(restoreQuestion('"a.db"')).toBe(
      'Warning: Restoring "a.db" will replace your current shop data with the backup snapshot (a safety copy of your current data will be saved automatically first). Continue?',
    );
  });

  it('suggests at most four writable places other than the extra folder', () => {
    const at = (path: string, writable = true) => ({ label: path, path, writable });
    const overview = { custom_backup_dir: '/b', suggested_locations: [at('/a'), at('/b'), at('/c', false), at('/d'), at('/e'), at('/f'), at('/g')] };
    expect(quickAddLocations(overview).map((l) => l.path)).toEqual(['/a', '/d', '/e', '/f']);
  });
});
