// The update dialog: offers a release and runs its installation in three
// visible steps. A mandatory release cannot be closed or put off.
import { useEffect, useRef, useState } from 'react';
import { useDialogFocus } from '../shell/dialogFocus';
import { Download, Loader2, RotateCcw, ShieldCheck, X } from 'lucide-react';
import { listen } from '../shell/host';
import { barWidthPercent, progressSizes, type UpdateManifest } from './manifest';
import { installUpdate, type InstallStep } from './install';
import { DOWNLOAD_HOST_LABEL, UPDATE_MANIFEST_URL } from './checker';
import { FixList, NoteText } from './NoteLines';
import './updates.css';

export interface UpdateModalProps {
  isOpen: boolean;
  manifest: UpdateManifest | null;
  onClose: () => void;
}

interface Progress {
  downloaded: number;
  total: number;
  percent: number;
}

const NO_PROGRESS: Progress = { downloaded: 0, total: 0, percent: 0 };
const DEFAULT_NOTES = 'Performance improvements, bug fixes, and latest compatibility updates for Tarvenix Pro.';

function hostOf(url: string): string | null {
  try {
    return new URL(url).hostname;
  } catch {
    return null;
  }
}

export function sourceLabel(updateUrl: string | null): string {
  if (!updateUrl) return hostOf(UPDATE_MANIFEST_URL) ?? DOWNLOAD_HOST_LABEL;
  return hostOf(updateUrl) ?? DOWNLOAD_HOST_LABEL;
}

const num = (value: unknown): number => Number(value) || 0;

function useDownloadProgress(active: boolean, setProgress: (p: Progress) => void) {
  useEffect(() => {
    if (!active) return;
    let stop: (() => void) | undefined;
    let gone = false;
    void listen<Record<string, unknown>>('update-download-progress', ({ payload }) => {
      if (gone) return;
      setProgress({ downloaded: num(payload?.downloaded_bytes), total: num(payload?.total_bytes), percent: num(payload?.percent) });
    }).then((unlisten) => {
      if (gone) unlisten();
      else stop = unlisten;
    });
    return () => {
      gone = true;
      stop?.();
    };
  }, [active, setProgress]);
}

function StepBox({ title, text, children }: { title: string; text?: string; children?: React.ReactNode }) {
  return (
    <div className="update-step" role="status">
      <div className="update-step-title">
        <Loader2 className="update-spin" size={16} aria-hidden="true" /> {title}
      </div>
      {text && <p>{text}</p>}
      {children}
    </div>
  );
}

function DownloadBox({ progress, url }: { progress: Progress; url: string | null }) {
  return (
    <StepBox title="Step 2 of 3: Downloading Update Package...">
      <div className="update-progress-head">
        <span className="update-percent">{progress.percent}%</span>
        <span className="update-source">Source: {sourceLabel(url)}</span>
      </div>
      <div className="update-bar">
        <div className="update-bar-fill" style={{ width: `${barWidthPercent(progress.percent)}%` }} />
      </div>
      <div className="update-sizes">{progressSizes(progress.downloaded, progress.total)}</div>
    </StepBox>
  );
}

function ReleaseNotes({ manifest }: { manifest: UpdateManifest }) {
  const fixes = manifest.fixes ?? [];
  const hasNotes = Boolean(manifest.notes);
  return (
    <div className="update-notes-box">
      <h3>Release Notes &amp; Fixes</h3>
      {hasNotes && <NoteText notes={String(manifest.notes)} keepLines />}
      {fixes.length > 0 && <FixList fixes={fixes} />}
      {!hasNotes && fixes.length === 0 && <p className="update-notes">{DEFAULT_NOTES}</p>}
    </div>
  );
}

export function UpdateModal({ isOpen, manifest, onClose }: UpdateModalProps) {
  const [step, setStep] = useState<InstallStep>('ready');
  const [error, setError] = useState('');
  const [progress, setProgress] = useState<Progress>(NO_PROGRESS);
  const version = manifest?.latest_version;

  useEffect(() => {
    if (!isOpen) return;
    setStep('ready');
    setError('');
    setProgress(NO_PROGRESS);
  }, [isOpen, version]);

  useDownloadProgress(isOpen, setProgress);
  const dialogRef = useRef<HTMLDivElement>(null);
  useDialogFocus(dialogRef, isOpen && Boolean(manifest));

  if (!isOpen || !manifest) return null;
  const closable = !manifest.mandatory && (step === 'ready' || step === 'error');
  const busy = step === 'backing_up' || step === 'downloading' || step === 'installing';

  const install = async () => {
    if (!manifest.update_url) return;
    setError('');
    const failure = await installUpdate(manifest, setStep);
    if (failure !== null) {
      setError(failure);
      setStep('error');
    }
  };

  return (
    <div className="update-overlay">
      <div ref={dialogRef} className="update-window" role="dialog" aria-modal="true" aria-labelledby="update-modal-title">
        <header className="update-head">
          <div>
            <h2 id="update-modal-title">
              Tarvenix Pro Update Available <span className="update-badge">v{manifest.latest_version}</span>
            </h2>
            <p className="update-sub">
              Installed: v{manifest.current_version}
              {manifest.release_date ? ` • Released ${manifest.release_date}` : ''}
            </p>
          </div>
          {closable && (
            <button type="button" className="update-close" aria-label="Close" onClick={onClose}>
              <X size={18} aria-hidden="true" />
            </button>
          )}
        </header>
        <ReleaseNotes manifest={manifest} />
        <div className="update-protect">
          <ShieldCheck size={18} aria-hidden="true" />
          <div>
            <strong>Protected Upgrade</strong>
            <p>Your store database is automatically backed up to ZidoviVuzav before updating, then Tarvenix installs and restarts automatically.</p>
          </div>
        </div>
        {step === 'backing_up' && (
          <StepBox title="Step 1 of 3: Creating Pre-Update Backup..." text="Saving verified shop database snapshot to ZidoviVuzav & Documents." />
        )}
        {step === 'downloading' && <DownloadBox progress={progress} url={manifest.update_url} />}
        {step === 'installing' && (
          <StepBox
            title="Step 3 of 3: Installing Update & Restarting..."
            text="Tarvenix Pro will close briefly, apply the update, and reopen automatically."
          />
        )}
        {step === 'error' && (
          <div className="update-error" role="alert">
            <strong>Update Interrupted (Shop Data Safe)</strong>
            <p>{error}</p>
          </div>
        )}
        {!busy && (
          <footer className="update-actions">
            {!manifest.mandatory && (
              <button type="button" className="update-later" onClick={onClose}>
                Remind Me Later
              </button>
            )}
            <button type="button" className="update-install" onClick={() => void install()}>
              {step === 'error' ? (
                <>
                  <RotateCcw size={16} aria-hidden="true" /> Retry Update
                </>
              ) : (
                <>
                  <Download size={16} aria-hidden="true" /> Install v{manifest.latest_version} &amp; Restart
                </>
              )}
            </button>
          </footer>
        )}
      </div>
    </div>
  );
}
