// The settings page's "Backup & Disaster Recovery" section: the state of the
// automatic backups on this PC, manual backup, JSON export and restore, the
// backup history and the folders backups go to.
import { FileJson, LifeBuoy, LoaderCircle, MonitorSmartphone, RotateCcw, ShieldAlert, ShieldCheck } from 'lucide-react';
import { formatDate } from '../shell/dates';
import { openExternalUrl } from '../shell/externalLinks';
import { SUPPORT_PAGE_URL, SUPPORT_PHONE } from '../shell/makerService';
import './backup.css';
import { BackupFolders, CloudVaultCard } from './BackupFolders';
import { BackupHistory } from './BackupHistory';
import { isSecondaryCounter } from './backupData';
import { panelState, SECONDARY_COUNTER_BACKUP_TEXT, stateBadge, type PanelState } from './backupRules';
import { useBackupPanel } from './useBackupPanel';

export interface BackupPanelProps {
  /** How many user accounts the shop has (the settings page loads them); none means no stale warning. */
  userCount: number;
  /** The setting `lastAutoBackup`, as the settings page read it. */
  lastAutoBackup: string | null;
}

function AttentionCard({ state, busy, onRetry }: { state: PanelState; busy: boolean; onRetry(): void }) {
  return (
    <div className="backup-warning" role="alert">
      <div className="backup-warning-title">
        <ShieldAlert size={18} aria-hidden="true" /> Auto-Backup Needs Attention on This PC
      </div>
      <p>
        Automatic daily backup did not complete properly on this computer. Click <strong>Retry Backup Now</strong> or choose
        another drive (like D:\). If this warning stays, please contact Tarvenix Customer Support so your shop bills stay safe.
      </p>
      {state.reason && <div className="backup-reason">Reason: {state.reason}</div>}
      <div className="backup-warning-actions">
        <button type="button" className="backup-button" disabled={busy} onClick={onRetry}>
          Retry Backup Now
        </button>
        <span>Support: {SUPPORT_PHONE}</span>
        <button type="button" className="backup-button" onClick={() => openExternalUrl(SUPPORT_PAGE_URL)}>
          Online Support
        </button>
      </div>
    </div>
  );
}

function StatusLine({ state }: { state: PanelState }) {
  return (
    <div className="backup-status-line">
      <span>
        Last Auto-Backup:{' '}
        {state.syncing ? 'Running initial backup...' : state.lastSuccess ? formatDate(state.lastSuccess) : 'Not recorded yet'} •
        Retention: Last 14 Daily Auto-Backups + Manual
      </span>
      <span className="backup-support">
        Backup issue on any PC? {SUPPORT_PHONE}
        <button type="button" className="backup-button small" onClick={() => openExternalUrl(SUPPORT_PAGE_URL)}>
          <LifeBuoy size={14} aria-hidden="true" /> Contact Support
        </button>
      </span>
    </div>
  );
}

export function BackupPanel({ userCount, lastAutoBackup }: BackupPanelProps) {
  const panel = useBackupPanel();
  const { overview, overviewError, busy } = panel;
  const state = panelState({ overview, overviewError, lastAutoBackup, userCount, firstBackupRunning: busy.firstBackup, now: Date.now() });
  const working = busy.backup || busy.firstBackup;
  // A secondary counter works on the main counter's data: a backup made here
  // would copy this PC's own unused file, and a restore would replace only that.
  const secondary = isSecondaryCounter();
  const offHere = secondary ? SECONDARY_COUNTER_BACKUP_TEXT : undefined;

  return (
    <section className="backup-panel" aria-labelledby="backup-recovery-title">
      <div className="backup-head">
        <div>
          <h3 id="backup-recovery-title">Backup &amp; Disaster Recovery</h3>
          <p className="backup-hint">Automatic daily backups (keeps last 7–14 days) stored safely outside the app folder.</p>
        </div>
        {secondary ? (
          <div className="backup-badges">
            <span className="backup-badge state">Main Counter PC</span>
          </div>
        ) : (
          <div className="backup-badges">
            <span className="backup-badge">Auto-Backup (24h)</span>
            <span className={`backup-badge state ${state.syncing ? 'syncing' : state.needsAttention ? 'attention' : 'protected'}`}>
              {state.syncing ? <LoaderCircle className="spin" size={12} aria-hidden="true" /> : <ShieldCheck size={12} aria-hidden="true" />}
              {stateBadge(state)}
            </span>
          </div>
        )}
      </div>

      {secondary ? (
        <div className="backup-note" role="note">
          <MonitorSmartphone size={18} aria-hidden="true" /> {SECONDARY_COUNTER_BACKUP_TEXT}
        </div>
      ) : (
        <StatusLine state={state} />
      )}

      {!secondary && state.needsAttention && <AttentionCard state={state} busy={working} onRetry={() => void panel.createBackup()} />}

      <div className="backup-actions">
        <button
          type="button"
          className="backup-button primary"
          disabled={working || secondary}
          title={offHere}
          onClick={() => void panel.createBackup()}
        >
          <ShieldCheck size={16} aria-hidden="true" /> {busy.backup ? 'Saving Backup...' : 'Create Safe Backup'}
        </button>
        <button
          type="button"
          className="backup-button"
          title="Save portable JSON copy anywhere (USB / Sharing)"
          disabled={working}
          onClick={() => void panel.exportJson()}
        >
          <FileJson size={16} aria-hidden="true" /> Export Backup (JSON)
        </button>
        <button
          type="button"
          className="backup-button"
          disabled={busy.restore || secondary}
          title={offHere}
          onClick={() => void panel.restore()}
        >
          <RotateCcw size={16} aria-hidden="true" /> {busy.restore ? 'Restoring...' : 'Restore Backup'}
        </button>
      </div>

      {!secondary && (
        <BackupHistory
          entries={overview?.backups ?? []}
          syncing={state.syncing}
          restoring={busy.restore}
          onDownload={(entry) => void panel.download(entry)}
          onRestore={(entry) => void panel.restore(entry)}
        />
      )}

      {!secondary && (
        <BackupFolders
          overview={overview}
          overviewError={overviewError}
          folderBusy={busy.folder}
          onRetry={() => void panel.load()}
          onChoose={(path) => void panel.connectFolder(path)}
          onClear={() => void panel.clearFolder()}
        />
      )}
      <CloudVaultCard />
    </section>
  );
}
