// The notice after an installed update: what was installed, from which
// version, and what changed (as plain text).
import { CheckCircle2 } from 'lucide-react';
import { useRef } from 'react';
import { useDialogFocus } from '../shell/dialogFocus';
import type { PendingUpdateNotice } from './startup';
import { FixList, NoteText } from './NoteLines';
import './updates.css';

export interface UpdatedNoticeProps {
  notice: PendingUpdateNotice | null;
  onClose: () => void;
}

export function UpdatedNotice({ notice, onClose }: UpdatedNoticeProps) {
  const dialogRef = useRef<HTMLDivElement>(null);
  useDialogFocus(dialogRef, notice?.updated === true);
  if (!notice || notice.updated !== true) return null;
  const fixes = Array.isArray(notice.fixes) ? notice.fixes : [];
  const notes = typeof notice.notes === 'string' ? notice.notes : '';
  return (
    <div className="update-overlay">
      <div ref={dialogRef} className="update-window update-done" role="dialog" aria-modal="true" aria-labelledby="updated-notice-title">
        <CheckCircle2 className="update-done-icon" size={40} aria-hidden="true" />
        <h2 id="updated-notice-title">Updated to Tarvenix Pro v{notice.to_version}</h2>
        <p className="update-sub">Upgraded from v{notice.from_version} • Store database verified</p>
        {(notes !== '' || fixes.length > 0) && (
          <div className="update-notes-box">
            <h3>Fixes &amp; Updates Applied</h3>
            {notes !== '' && <NoteText notes={notes} keepLines={false} />}
            {fixes.length > 0 && <FixList fixes={fixes} />}
          </div>
        )}
        <footer className="update-actions">
          <button type="button" className="update-install" onClick={onClose}>
            Continue to Tarvenix Pro
          </button>
        </footer>
      </div>
    </div>
  );
}
