// The frameless window's own title bar. Its empty parts carry the bridge's
// drag mark: a press there moves the window, a double press maximises it.
import { Copy, Minus, Square, X } from 'lucide-react';
import { useCallback, useEffect, useState, useSyncExternalStore } from 'react';
import { dbService } from './dbService';
import { isDesktopShell, windowCommand, windowIsMaximized, type WindowCommand } from './host';
import './titlebar.css';

function WindowBar() {
  const [maximized, setMaximized] = useState(false);
  const [iconFailed, setIconFailed] = useState(false);
  // A PC that joins a main counter from the login screen does so without a reload.
  const remote = useSyncExternalStore(dbService.subscribeRemote, () => dbService.isRemote);

  const readState = useCallback(() => {
    windowIsMaximized().then(setMaximized, () => undefined);
  }, []);

  useEffect(() => {
    readState();
    window.addEventListener('resize', readState);
    return () => window.removeEventListener('resize', readState);
  }, [readState]);

  // Window operations fail only outside a real window; the bar stays quiet then.
  const run = (cmd: WindowCommand) => {
    windowCommand(cmd).then(readState, () => undefined);
  };

  const sizeLabel = maximized ? 'Restore' : 'Maximize';
  return (
    <div className="title-bar" data-drag-region="">
      <div className="title-brand">
        {!iconFailed && <img src="/favicon.png" alt="" width={16} height={16} onError={() => setIconFailed(true)} />}
        <span className="title-name">
          Tarvenix <span>Pro</span>
        </span>
        {remote && (
          <span className="counter-badge">
            <span className="pulse-dot" aria-hidden="true" />
            Counter Terminal
          </span>
        )}
      </div>
      <div className="title-controls">
        <button type="button" className="title-button" title="Minimize" aria-label="Minimize" onClick={() => run('minimize')}>
          <Minus size={14} aria-hidden="true" />
        </button>
        <button
          type="button"
          className="title-button"
          title={sizeLabel}
          aria-label={sizeLabel}
          onClick={() => run(maximized ? 'unmaximize' : 'maximize')}
        >
          {maximized ? <Copy size={12} aria-hidden="true" /> : <Square size={12} aria-hidden="true" />}
        </button>
        <button type="button" className="title-button close" title="Close" aria-label="Close" onClick={() => run('close')}>
          <X size={15} aria-hidden="true" />
        </button>
      </div>
    </div>
  );
}

/** Shown only inside the desktop shell; a browser has its own frame. */
export function TitleBar() {
  return isDesktopShell() ? <WindowBar /> : null;
}
