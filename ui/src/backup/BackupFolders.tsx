// Where backups are written: the vault, the Documents folder and the extra
// folder with its quick-add suggestions; and the cloud card, which only
// announces.
import { Cloud, HardDrive } from 'lucide-react';
import { quickAddLocations, type BackupOverview } from './backupRules';

interface Props {
  overview: BackupOverview | null;
  overviewError: string;
  folderBusy: boolean;
  onRetry(): void;
  onChoose(path?: string): void;
  onClear(): void;
}

function LoadedFolders({ overview, folderBusy, onChoose, onClear }: Omit<Props, 'overview' | 'overviewError' | 'onRetry'> & { overview: BackupOverview }) {
  const extra = overview.custom_backup_dir || '';
  const quickAdd = quickAddLocations(overview);
  return (
    <>
      <div className="backup-folder">
        <div className="backup-folder-name">
          1. System ZidoviVuzav <span className="backup-badge">Survives Uninstall</span>
        </div>
        <div className="backup-path">{overview.system_vault_dir}</div>
      </div>
      <div className="backup-folder">
        <div className="backup-folder-name">2. Documents Folder</div>
        <div className="backup-path">{overview.documents_dir}</div>
      </div>
      <div className="backup-folder">
        <div className="backup-folder-name">3. Extra Drive / Secondary Folder (Recommended)</div>
        <div className="backup-path">{extra || 'Not selected — choose D:\\ drive, Pen Drive, OneDrive, or Google Drive'}</div>
        <div className="backup-folder-actions">
          <button type="button" className="backup-button small" disabled={folderBusy} onClick={() => onChoose()}>
            {extra ? 'Change Folder' : 'Choose Folder'}
          </button>
          {extra && (
            <button type="button" className="backup-button small" disabled={folderBusy} onClick={onClear}>
              Clear
            </button>
          )}
        </div>
        {quickAdd.length > 0 && (
          <div className="backup-quick-add">
            <span>Quick Add:</span>
            {quickAdd.map((location) => (
              <button
                key={location.path}
                type="button"
                className="backup-button small"
                title={`Save backups also to ${location.path}`}
                disabled={folderBusy}
                onClick={() => onChoose(location.path)}
              >
                {location.category === 'cloud_sync' ? <Cloud size={14} aria-hidden="true" /> : <HardDrive size={14} aria-hidden="true" />}
                {location.label}
              </button>
            ))}
          </div>
        )}
      </div>
    </>
  );
}

export function BackupFolders(props: Props) {
  const { overview, overviewError, onRetry } = props;
  return (
    <div className="backup-card">
      <div className="backup-card-head">
        <h4>Multi-Folder Backups (Where Backups Are Saved)</h4>
        <span className="backup-badge">Free Multi-Folder Sync</span>
      </div>
      {overviewError ? (
        <div className="backup-retry">
          <div>Unable to load desktop backup locations</div>
          <div className="backup-hint">{overviewError}</div>
          <button type="button" className="backup-button small" onClick={onRetry}>
            Retry
          </button>
        </div>
      ) : overview ? (
        <LoadedFolders {...props} overview={overview} />
      ) : (
        <>
          <div className="backup-folder">
            <div className="backup-folder-name">1. System ZidoviVuzav</div>
            <div className="backup-path">C:\ProgramData\Tarvenix Pro\ZidoviVuzav</div>
          </div>
          <div className="backup-folder">
            <div className="backup-folder-name">2. Documents Folder</div>
            <div className="backup-path">Documents\Tarvenix Pro Backups</div>
          </div>
          <div className="backup-folder">
            <div className="backup-folder-name">3. Custom Drive / USB</div>
            <div className="backup-path">Available in Windows Desktop App</div>
          </div>
        </>
      )}
    </div>
  );
}

export function CloudVaultCard() {
  return (
    <div className="backup-card backup-cloud">
      <div className="backup-card-head">
        <h4>Tarvenix Cloud Vault</h4>
        <span className="backup-badge">Coming Soon</span>
      </div>
      <p className="backup-hint">
        Encrypted online backup and automatic restore across multiple billing PCs. Local multi-folder backup above remains 100%
        free and active offline.
      </p>
      <div className="backup-badges">
        <span className="backup-badge">AES-256 Encrypted</span>
        <span className="backup-badge">Multi-PC Restore</span>
        <span className="backup-badge">Auto Sync</span>
      </div>
    </div>
  );
}
