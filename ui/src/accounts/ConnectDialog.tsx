// The login screen's dialog "Connect to Main Counter (PC 1)": the main
// counter's address and access code, a test, and the switch of this PC to a
// secondary counter without a reload.
import { ArrowLeftRight, CheckCircle2, ClipboardPaste, Database, KeyRound, LoaderCircle, Monitor, Network, Server, XCircle } from 'lucide-react';
import { useId, useState } from 'react';
import { readClipboardText } from '../shell/clipboard';
import { dbService } from '../shell/dbService';
import { FormModal } from '../shell/FormModal';
import { checkTypedAddress, connectionMessage, switchToMainCounter } from './connectMainCounter';
import type { LoginAccount } from './pinLogin';

const PREFIXES = ['http://192.168.1.', 'http://192.168.0.', 'http://10.0.0.'];

export interface MainCounterJoined {
  storeName: string;
  /** Null when the account list could not be read; the screen keeps its own. */
  accounts: LoginAccount[] | null;
}

type Result = { ok: boolean; message: string } | null;

function LinkPicture() {
  const end = (Icon: typeof Server, name: string, role: string) => (
    <div className="hc-end">
      <Icon size={20} aria-hidden="true" />
      <strong>{name}</strong>
      <span>{role}</span>
    </div>
  );
  return (
    <div className="hc-link" aria-hidden="true">
      {end(Server, 'Main Counter (PC 1)', 'Store Database Host')}
      {end(ArrowLeftRight, 'Local Sync', 'Instant Data Relay')}
      {end(Monitor, 'This Computer', 'Counter 2 / 3 Mode')}
    </div>
  );
}

function ResultPanel({ result }: { result: NonNullable<Result> }) {
  if (result.ok) {
    return (
      <div className="hc-result ok" role="status">
        <div className="hc-result-title">
          <CheckCircle2 size={18} aria-hidden="true" /> Connection Verified! <span className="hc-badge ok">LAN Ping OK</span>
        </div>
        <p>{result.message}</p>
      </div>
    );
  }
  return (
    <div className="hc-result failed" role="alert">
      <div className="hc-result-title">
        <XCircle size={18} aria-hidden="true" /> Connection Unsuccessful
      </div>
      <p>{result.message}</p>
      <div className="hc-checklist">
        <strong>Checklist to connect successfully:</strong>
        <ul>
          <li>Ensure Tarvenix Pro is open and running on PC 1.</li>
          <li>Verify both computers are connected to the same Wi-Fi router.</li>
          <li>Verify Windows Firewall on PC 1 permits incoming traffic on Port 8765.</li>
        </ul>
      </div>
    </div>
  );
}

export function ConnectDialog({ onClose, onConnected }: { onClose(): void; onConnected(joined: MainCounterJoined): void }) {
  const [address, setAddress] = useState(() => dbService.remoteHost ?? 'http://192.168.1.');
  const [code, setCode] = useState(() => dbService.remoteToken ?? '');
  const [result, setResult] = useState<Result>(null);
  const [busy, setBusy] = useState(false);
  const addressId = useId();
  const codeId = useId();

  const editAddress = (value: string) => {
    setAddress(value);
    setResult(null);
  };
  const editCode = (value: string) => {
    setCode(value.toUpperCase());
    setResult(null);
  };

  const run = async (connect: boolean) => {
    if (busy) return;
    const typed = checkTypedAddress(address, code);
    if (!typed.ok) {
      setResult({ ok: false, message: typed.error });
      return;
    }
    setAddress(typed.address);
    setBusy(true);
    try {
      const test = await dbService.testHostConnection(typed.address, typed.code);
      setResult({ ok: test.ok, message: connectionMessage(test) });
      if (!test.ok || !connect) return;
      const accounts = await switchToMainCounter(dbService, typed.address, typed.code);
      onConnected({ storeName: test.storeName, accounts });
    } finally {
      setBusy(false);
    }
  };

  return (
    <FormModal
      icon={Network}
      title="Connect to Main Counter (PC 1)"
      subtitle={
        <>
          <span className="hc-badge">Port 8765</span> Multi-Counter Wi-Fi / LAN Terminal Sync
        </>
      }
      className="host-connect"
      onClose={onClose}
      footer={
        <>
          <button type="button" className="btn ghost" onClick={onClose}>
            Cancel
          </button>
          <span className="grow" />
          <button type="button" className="btn soft" disabled={busy} onClick={() => void run(false)}>
            Test Ping
          </button>
          <button type="button" className="btn primary" disabled={busy} onClick={() => void run(true)}>
            {busy ? 'Connecting...' : 'Connect & Start Billing'}
          </button>
        </>
      }
    >
      <LinkPicture />
      <div className="hc-help">
        <strong>How to find your Main Counter Address:</strong>
        <ol>
          <li>
            Open Tarvenix Pro on the <b>Main Counter PC (Counter 1)</b>.
          </li>
          <li>
            Go to <b>Settings</b> and scroll to <b>LAN Network &amp; Multi-Counter</b>.
          </li>
          <li>
            Copy the <b>Host PC Store Server Address</b> (e.g. <code>http://192.168.1.15:8765</code>).
          </li>
        </ol>
      </div>

      <div className="fm-field">
        <label className="hc-label" htmlFor={addressId}>
          Main Counter Server Address <span className="fm-hint">Must include Port :8765</span>
        </label>
        <span className="hc-input-row">
          <Database size={16} aria-hidden="true" />
          <input
            id={addressId}
            type="text"
            autoFocus
            value={address}
            placeholder="http://192.168.1.50:8765"
            spellCheck={false}
            onChange={(e) => editAddress(e.target.value)}
          />
          <button type="button" className="btn small soft" onClick={() => void readClipboardText().then((t) => editAddress(t.trim()))}>
            <ClipboardPaste size={14} aria-hidden="true" /> Paste
          </button>
        </span>
      </div>
      <div className="hc-prefixes">
        <span>Quick Prefixes:</span>
        {PREFIXES.map((prefix) => (
          <button key={prefix} type="button" className="btn small ghost" onClick={() => editAddress(prefix)}>
            {prefix}
          </button>
        ))}
      </div>

      <div className="fm-field">
        <label className="hc-label" htmlFor={codeId}>
          Host Access Code <span className="fm-hint">From PC 1 Settings → LAN</span>
        </label>
        <span className="hc-input-row">
          <KeyRound size={16} aria-hidden="true" />
          <input id={codeId} type="text" value={code} placeholder="QZ-XXXX-XXXX-XXXX" spellCheck={false} onChange={(e) => editCode(e.target.value)} />
          <button type="button" className="btn small soft" onClick={() => void readClipboardText().then((t) => editCode(t.trim()))}>
            <ClipboardPaste size={14} aria-hidden="true" /> Paste
          </button>
        </span>
      </div>

      {busy ? (
        <div className="hc-pinging" role="status">
          <LoaderCircle className="spin" size={18} aria-hidden="true" />
          <div>
            <strong>Pinging Main Counter PC on Port 8765...</strong>
            <span>Checking local network connectivity and shared database</span>
          </div>
        </div>
      ) : (
        result && <ResultPanel result={result} />
      )}
    </FormModal>
  );
}
