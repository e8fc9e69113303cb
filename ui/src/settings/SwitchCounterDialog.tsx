// The dialog that turns this PC into a secondary counter of another PC's
// main counter: the address and pairing token, a test, and the switch.
import { ArrowLeftRight, CheckCircle2, ClipboardPaste, LoaderCircle, MonitorSmartphone, Plug, XCircle } from 'lucide-react';
import { useState } from 'react';
import { readClipboardText } from '../shell/clipboard';
import { dbService } from '../shell/dbService';
import { useAppStore } from '../shell/store';
import { QUICK_PREFIXES, testOrSwitch, type SwitchAction, type SwitchOutcome } from '../lan';
import { SettingsModal } from './settingsParts';

export function SwitchCounterDialog({ initialAddress, reload, onClose }: { initialAddress: string; reload(): void; onClose(): void }) {
  const reloadAsSecondary = () => {
    // The logged-in user belongs to this PC's own database: the main
    // counter's login comes next.
    useAppStore.getState().logout();
    reload();
  };
  const [address, setAddress] = useState(initialAddress);
  const [code, setCode] = useState(dbService.remoteToken ?? '');
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<SwitchOutcome | null>(null);

  const editAddress = (text: string) => {
    setAddress(text);
    setResult(null);
  };
  const editCode = (text: string) => {
    setCode(text);
    setResult(null);
  };

  const run = async (action: SwitchAction) => {
    if (busy || address.trim() === '') return;
    setBusy(true);
    setResult(null);
    try {
      const outcome = await testOrSwitch(dbService, action, address, code, reloadAsSecondary);
      if (!outcome) return;
      setAddress(outcome.address);
      setResult(outcome);
      if (action === 'connect' && outcome.ok) useAppStore.getState().addToast('success', 'Connected to Main Counter! Reloading...');
    } finally {
      setBusy(false);
    }
  };

  return (
    <SettingsModal
      icon={ArrowLeftRight}
      title="Switch to Secondary Counter Mode"
      subtitle="Connect this PC to Main Counter (PC 1)"
      onClose={onClose}
      onSubmit={() => run('ping')}
      footer={
        <>
          <button type="button" className="set-btn ghost" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className="set-btn ghost" disabled={busy}>
            <Plug size={16} aria-hidden="true" /> Test Ping
          </button>
          <button type="button" className="set-btn primary" disabled={busy} onClick={() => run('connect')}>
            {busy ? <LoaderCircle className="spin" size={16} aria-hidden="true" /> : <MonitorSmartphone size={16} aria-hidden="true" />}
            {busy ? 'Connecting...' : 'Connect & Switch'}
          </button>
        </>
      }
    >
      <span className="set-tag">Port 8765</span>
      <div className="lan-link-picture" aria-hidden="true">
        <span>
          <b>Main Counter (PC 1)</b>Database Host
        </span>
        <span>
          <b>Local Sync</b>Instant Data Relay
        </span>
        <span>
          <b>This Computer</b>Counter 2 / 3
        </span>
      </div>
      <p className="set-hint">
        Enter the Main Counter Host PC address found in <strong>Settings &gt; LAN Network &amp; Multi-Counter</strong> on Counter 1:
      </p>

      <label className="set-field">
        <span className="set-label with-chip">
          Main Counter Server Address <span className="set-hint">Must include Port :8765</span>
        </span>
        <span className="lan-input-row">
          <input className="set-input" value={address} placeholder="http://192.168.1.50:8765" onChange={(e) => editAddress(e.target.value)} />
          <button type="button" className="set-btn ghost" onClick={async () => editAddress((await readClipboardText()).trim())}>
            <ClipboardPaste size={15} aria-hidden="true" /> Paste
          </button>
        </span>
      </label>
      <div className="lan-prefixes">
        Quick Prefixes:
        {QUICK_PREFIXES.map((prefix) => (
          <button key={prefix} type="button" onClick={() => editAddress(prefix)}>
            {prefix}
          </button>
        ))}
      </div>

      <label className="set-field">
        <span className="set-label with-chip">
          LAN Pairing Security Token <span className="set-hint">From Host Settings &gt; LAN</span>
        </span>
        <span className="lan-input-row">
          <input className="set-input" value={code} placeholder="Paste Host LAN Pairing Token" onChange={(e) => editCode(e.target.value)} />
          <button type="button" className="set-btn ghost" title="Paste token from clipboard" onClick={async () => editCode((await readClipboardText()).trim())}>
            <ClipboardPaste size={15} aria-hidden="true" /> Paste
          </button>
        </span>
      </label>

      {busy && (
        <div className="lan-result busy" role="status">
          <strong>
            <LoaderCircle className="spin" size={15} aria-hidden="true" /> Pinging Main Counter PC on Port 8765...
          </strong>
          <p>Testing connection to shared store database</p>
        </div>
      )}
      {result && (
        <div className={`lan-result ${result.ok ? 'ok' : 'bad'}`} role="status">
          <strong>
            {result.ok ? <CheckCircle2 size={15} aria-hidden="true" /> : <XCircle size={15} aria-hidden="true" />}
            {result.ok ? 'Connection Verified!' : 'Connection Unsuccessful'}
            {result.ok && <span className="set-tag green">LAN Ping OK</span>}
          </strong>
          <p>{result.message}</p>
        </div>
      )}
    </SettingsModal>
  );
}
