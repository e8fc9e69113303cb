// The Software Release card of the Settings title row: the installed version
// and a check by hand. It keeps its own state and mounts its own update
// dialog; a dismissal here is not recorded, and the session's dismissal does
// not hold it back.
import { useEffect, useState } from 'react';
import { Download, RefreshCw } from 'lucide-react';
import { getVersion, isDesktopShell } from '../shell/host';
import { hostErrorText } from '../shell/hostError';
import { useAppStore } from '../shell/store';
import { checkForAppUpdate } from './checker';
import type { UpdateManifest } from './manifest';
import { UpdateModal } from './UpdateModal';
import './updates.css';

export type ReleaseCheckState = 'idle' | 'checking' | 'available' | 'up_to_date' | 'error';

export const UNREACHABLE_MESSAGE = 'Could not reach update server. Check your internet connection.';

/** "v" in front of the shell's version unless it carries one already. */
export const versionLabel = (version: string): string => (version.startsWith('v') ? version : `v${version}`);

function useVersionLabel(): string {
  const [label, setLabel] = useState('v1.0.1');
  useEffect(() => {
    if (!isDesktopShell()) return;
    let live = true;
    getVersion()
      .then((version) => {
        if (live && version) setLabel(versionLabel(version));
      })
      .catch(() => {});
    return () => {
      live = false;
    };
  }, []);
  return label;
}

function buttonContent(state: ReleaseCheckState, found: UpdateManifest | null) {
  if (state === 'available' && found) {
    return (
      <>
        <Download size={14} aria-hidden="true" /> Update v{found.latest_version}
      </>
    );
  }
  if (state === 'checking') {
    return (
      <>
        <RefreshCw size={14} className="update-spin" aria-hidden="true" /> Checking...
      </>
    );
  }
  return state === 'error' ? 'Retry Check' : 'Check Update';
}

export function ReleaseCard() {
  const label = useVersionLabel();
  const addToast = useAppStore((s) => s.addToast);
  const [state, setState] = useState<ReleaseCheckState>('idle');
  const [error, setError] = useState('');
  const [found, setFound] = useState<UpdateManifest | null>(null);
  const [open, setOpen] = useState(false);

  const fail = (message: string) => {
    setState('error');
    setError(message);
    addToast('error', message);
  };

  const check = async () => {
    setState('checking');
    setError('');
    try {
      const result = await checkForAppUpdate(label);
      if (result.status === 'available' && result.update_url) {
        setFound(result);
        setState('available');
        setOpen(true);
        addToast('info', `Update v${result.latest_version} is ready to install!`);
      } else if (result.status === 'up_to_date') {
        setState('up_to_date');
        addToast('success', `Tarvenix Pro ${label} is up to date.`);
      } else {
        fail(result.error_message || UNREACHABLE_MESSAGE);
      }
    } catch (e) {
      fail(hostErrorText(e, UNREACHABLE_MESSAGE));
    }
  };

  const onButton = () => {
    if (state === 'available' && found) setOpen(true);
    else void check();
  };

  return (
    <>
      <div className="release-card" data-state={state}>
        <span className={`release-dot ${state}`} aria-hidden="true" />
        <div className="release-text">
          <span className="release-label">Software Release</span>
          <span className="release-version">Tarvenix Pro {label}</span>
          {state === 'error' && (
            <span className="release-error" title={error}>
              {error}
            </span>
          )}
        </div>
        <button type="button" className="release-button" disabled={state === 'checking'} onClick={onButton}>
          {buttonContent(state, found)}
        </button>
      </div>
      <UpdateModal isOpen={open} manifest={found} onClose={() => setOpen(false)} />
    </>
  );
}
