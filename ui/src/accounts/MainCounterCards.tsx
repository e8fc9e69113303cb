// The login screen's cards of a secondary counter: the main counter that does
// not answer, the one this PC works on, the way to connect to one, and the
// first-run form's offer to join an existing main counter.
import { Link2, LogOut, MonitorSmartphone, RefreshCw, Server, Store, Unplug, WifiOff } from 'lucide-react';

/** Forgets the main counter (address, code and session) and starts again on this PC's own database. */
export function runStandalone(db: { setRemoteHost(address: null): void }, reload: () => void = () => window.location.reload()): void {
  db.setRemoteHost(null);
  reload();
}

export function UnreachableCard({ text, onChangeAddress, onStandalone }: { text: string; onChangeAddress(): void; onStandalone(): void }) {
  return (
    <div className="main-counter-card unreachable" role="alert">
      <div className="mc-title">
        <WifiOff size={16} aria-hidden="true" /> Main Counter Unreachable
      </div>
      <p>{text}</p>
      <div className="mc-actions">
        <button type="button" className="btn small soft" onClick={() => window.location.reload()}>
          <RefreshCw size={14} aria-hidden="true" /> Retry Connection
        </button>
        <button type="button" className="btn small ghost" onClick={onChangeAddress}>
          Change Host IP
        </button>
        <button type="button" className="btn small ghost" onClick={onStandalone}>
          Run Standalone
        </button>
      </div>
    </div>
  );
}

/** Why the last login ended without its user logging out: an account or a shop's data changed. */
export function SignedOutCard({ text }: { text: string }) {
  return (
    <div className="main-counter-card signed-out" role="alert">
      <div className="mc-title">
        <LogOut size={16} aria-hidden="true" /> Signed out
      </div>
      <p>{text}</p>
    </div>
  );
}

export function SecondaryCounterCard({ address, onDisconnect }: { address: string; onDisconnect(): void }) {
  return (
    <div className="main-counter-card secondary">
      <div className="mc-title">
        <Server size={16} aria-hidden="true" /> Secondary Billing Counter Active
      </div>
      <p>
        Host Server: <strong>{address}</strong>
      </p>
      <button type="button" className="btn small ghost" onClick={onDisconnect}>
        <Unplug size={14} aria-hidden="true" /> Disconnect
      </button>
    </div>
  );
}

export function StoreBadge({ storeName, onConnect }: { storeName: string; onConnect(): void }) {
  return (
    <>
      <div className="store-badge">
        <Store size={14} aria-hidden="true" />
        <span>
          <strong>{storeName || 'Store Workspace'}</strong> Active • PIN Login
        </span>
      </div>
      <button type="button" className="link-button" onClick={onConnect}>
        <Link2 size={14} aria-hidden="true" /> Connect this PC to Main Counter
      </button>
    </>
  );
}

export function JoinMainCounterCard({ onConnect }: { onConnect(): void }) {
  return (
    <div className="main-counter-card join">
      <MonitorSmartphone size={20} aria-hidden="true" />
      <div className="mc-join-text">
        <div className="mc-title">
          Setting up Counter 2 / 3? <span className="mc-tag">LAN Sync</span>
        </div>
        <p>Connect to existing Main Counter PC on local Wi-Fi</p>
      </div>
      <button type="button" className="btn small primary" onClick={onConnect}>
        Connect
      </button>
    </div>
  );
}
