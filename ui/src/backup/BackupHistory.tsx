// The list of backups the host found, five to a page, newest first as the
// host lists them.
import { Download, RotateCcw } from 'lucide-react';
import { useEffect, useState } from 'react';
import { clampPage, historyPage, pageCount, sizeInKb, type BackupEntry } from './backupRules';
import { countOf } from '../shell/counts';

interface Props {
  entries: readonly BackupEntry[];
  syncing: boolean;
  restoring: boolean;
  onDownload(entry: BackupEntry): void;
  onRestore(entry: BackupEntry): void;
}

export function BackupHistory({ entries, syncing, restoring, onDownload, onRestore }: Props) {
  const [page, setPage] = useState(1);
  const pages = pageCount(entries.length);
  useEffect(() => setPage((p) => clampPage(p, entries.length)), [entries.length]);
  const current = clampPage(page, entries.length);

  return (
    <div className="backup-history">
      <div className="backup-history-head">
        <h4>Auto Backup History ({entries.length})</h4>
        <span className="backup-hint">Last 7–14 Days • 5 per page</span>
      </div>
      {entries.length === 0 ? (
        <div className="backup-empty">
          <div>{syncing ? 'Creating your first daily snapshot...' : 'No daily snapshots listed yet'}</div>
          <div className="backup-hint">
            Click <strong>Create Safe Backup</strong> above to save today&apos;s snapshot right now.
          </div>
        </div>
      ) : (
        <ul className="backup-entries">
          {historyPage(entries, current).map(({ entry, index }) => (
            <li key={String(entry.id ?? entry.file_path)} className="backup-entry">
              <div className="backup-entry-lines">
                <div className="backup-entry-main">
                  <span>{entry.local_date}</span>
                  {index === 0 && <span className="backup-badge latest">LATEST</span>}
                  <span className="backup-badge type">{entry.backup_type}</span>
                </div>
                <div className="backup-hint">
                  {sizeInKb(entry)} KB • {countOf(Number(entry.invoices_count) || 0, 'Bill')} • {entry.location_label}
                </div>
              </div>
              <div className="backup-entry-actions">
                <button type="button" className="backup-button small" title="Download / Save backup copy" onClick={() => onDownload(entry)}>
                  <Download size={14} aria-hidden="true" /> Download
                </button>
                <button
                  type="button"
                  className="backup-button small"
                  title="Restore this backup"
                  disabled={restoring}
                  onClick={() => onRestore(entry)}
                >
                  <RotateCcw size={14} aria-hidden="true" /> Restore
                </button>
              </div>
            </li>
          ))}
        </ul>
      )}
      {entries.length > 5 && (
        <div className="backup-pager">
          <button type="button" className="backup-button small" disabled={current <= 1} onClick={() => setPage(current - 1)}>
            Prev
          </button>
          <span>
            Page {current} of {pages}
          </span>
          <button type="button" className="backup-button small" disabled={current >= pages} onClick={() => setPage(current + 1)}>
            Next
          </button>
        </div>
      )}
    </div>
  );
}
