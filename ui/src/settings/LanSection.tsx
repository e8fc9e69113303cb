// The section "LAN Network & Multi-Counter": on a main counter the address
// and access code that other counters and phones need, the code's renewal,
// the guide to connecting a second counter and the way into secondary
// mode; on a secondary counter the main counter it works against.
import { Activity, Check, Copy, KeyRound, MonitorSmartphone, RefreshCw, Server, Unplug, Wifi } from 'lucide-react';
import { useEffect, useState } from 'react';
import { writeClipboardText } from '../shell/clipboard';
import { dbService } from '../shell/dbService';
import { showConfirm } from '../shell/dialogs';
import { isDesktopShell } from '../shell/host';
import { useAppStore } from '../shell/store';
import { serverAddress, LAN_PORT, linkActiveText, loadLanInfo, regenerateLanToken, rotateFailureText, SWITCH_ADDRESS_START } from '../lan';
import { ActionButton } from './settingsParts';
import { SwitchCounterDialog } from './SwitchCounterDialog';
import './lanSection.css';

const GUIDE_STEPS = (address: string) =>
  [
    ['Same Wi-Fi Network', 'Connect this computer and your other billing computers to the same shop Wi-Fi or LAN cable.', '✓ Works 100% offline'],
    ['Add Cashier Accounts', 'Create your cashier accounts in User Accounts above and assign a 4-digit PIN for each person.', '✓ Saved on main computer'],
    ['Connect Computer 2', `Open Tarvenix on PC 2, click "Connect to Main Counter" and enter both the address and pairing token: ${address}`, '✓ One-time setup'],
    ['Log In with PIN', 'Cashiers select their name on Computer 2 and enter their PIN. Bills save instantly to this main computer.', '✓ Live shared inventory'],
  ] as const;

const HOW_IT_WORKS = [
  ['Instant account sync:', 'Accounts and PINs added on this main computer are available immediately on all counters.'],
  ['Shared inventory:', "Every sale on another counter deducts stock here in real time and records the cashier's name."],
  ['Complete data control:', 'All records remain safely stored on this main computer.'],
] as const;

function Note({ title, children }: { title: string; children: string }) {
  return (
    <p className="lan-note">
      <strong>{title}</strong> {children}
    </p>
  );
}

function CopyButton({ title, text, notice }: { title: string; text: string; notice: string }) {
  return (
    <button
      type="button"
      className="set-icon-btn"
      title={title}
      aria-label={title}
      onClick={async () => {
        const { addToast } = useAppStore.getState();
        if (await writeClipboardText(text)) addToast('success', notice);
        else addToast('error', 'Could not copy to the clipboard.');
      }}
    >
      <Copy size={15} aria-hidden="true" />
    </button>
  );
}

interface OwnServer {
  ip: string;
  port: number;
  token: string;
  setToken(code: string): void;
}

/** This PC's address, server port and access code, read once when the section opens in the program as a main counter. */
function useLanInfo(wanted: boolean): OwnServer {
  const [ip, setIp] = useState('');
  const [port, setPort] = useState(LAN_PORT);
  const [token, setToken] = useState('');
  useEffect(() => {
    if (!wanted || !isDesktopShell()) return;
    let live = true;
    loadLanInfo().then(
      (info) => {
        if (!live) return;
        setIp(info.ip);
        setPort(info.port);
        setToken(info.token);
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [wanted]);
  return { ip, port, token, setToken };
}

function MainCounterPanel({ server, onSwitch }: { server: OwnServer; onSwitch?(): void }) {
  const { ip, port, token, setToken } = server;
  const [rotating, setRotating] = useState(false);
  const address = serverAddress(ip, port);

  const rotate = async () => {
    const yes = await showConfirm(
      'Regenerating the LAN pairing token will disconnect any secondary counters and mobile companions until they enter the new token. Continue?',
      'Regenerate LAN Pairing Token',
    );
    if (!yes) return;
    const { addToast } = useAppStore.getState();
    setRotating(true);
    try {
      const code = await regenerateLanToken();
      if (code) setToken(code);
      addToast('success', 'New LAN Pairing Token generated!');
    } catch (error) {
      console.error('Failed to regenerate LAN token:', error);
      addToast('error', rotateFailureText(error));
    } finally {
      setRotating(false);
    }
  };

  return (
    <>
      <div className="lan-box">
        <div className="lan-box-head">
          <Server size={16} aria-hidden="true" />
          <span>Host PC Store Server Address</span>
          <span className="set-tag">Port {port}</span>
        </div>
        <div className="lan-value-row">
          <code className="lan-value" data-testid="lan-server-address">{address}</code>
          <CopyButton title="Copy address" text={address} notice="Host LAN address copied!" />
        </div>
      </div>

      {token && (
        <div className="lan-box">
          <div className="lan-box-head">
            <KeyRound size={16} aria-hidden="true" />
            <span>LAN Pairing Security Token</span>
            <span className="set-tag">Required by Counter 2 &amp; Companion App</span>
          </div>
          <div className="lan-value-row">
            <code className="lan-value" data-testid="lan-access-code">{token}</code>
            <CopyButton title="Copy Pairing Token" text={token} notice="LAN Pairing Token copied!" />
            <ActionButton kind="ghost" icon={RefreshCw} busy={rotating} title="Regenerate LAN Pairing Token" onClick={rotate}>
              Rotate
            </ActionButton>
          </div>
        </div>
      )}

      <div className="lan-guide">
        <h3 className="set-subtitle">Connect Another Counter to This Computer</h3>
        <p className="set-hint">Quick steps to connect a second billing computer on your local shop network</p>
        <ol className="lan-steps">
          {GUIDE_STEPS(address).map(([title, text, footer], i) => (
            <li key={title} className="lan-step">
              <span className="lan-step-number">{i + 1}</span>
              <strong>{title}</strong>
              <span>{text}</span>
              <span className="lan-step-foot">{footer}</span>
            </li>
          ))}
        </ol>
      </div>

      <div className="set-info">
        <Check size={16} aria-hidden="true" />
        <div>
          <strong>How multi-counter billing works in your store:</strong>
          <ul className="lan-points">
            {HOW_IT_WORKS.map(([title, text]) => (
              <li key={title}>
                <b>{title}</b> {text}
              </li>
            ))}
          </ul>
        </div>
      </div>

      <Note title="Multi-Counter Billing:">Other PCs on this Wi-Fi connect to this Host PC and log in directly with their cashier PIN.</Note>
      <Note title="Mobile Barcode Scanner:">Scan the QR code in "Android Scanner" with the companion app to turn any phone into a live barcode reader.</Note>

      {onSwitch && (
      <div className="lan-convert">
        <div>
          <strong>Need to convert this computer into Counter 2 / 3?</strong>
          <p className="set-hint">Connect to another computer running as your Main Counter Host.</p>
        </div>
        <ActionButton kind="ghost" icon={MonitorSmartphone} onClick={onSwitch}>
          Switch PC to Secondary Counter Mode
        </ActionButton>
      </div>
      )}
    </>
  );
}

function SecondaryCounterPanel({ reload }: { reload(): void }) {
  const [testing, setTesting] = useState(false);
  const mainCounter = dbService.remoteHost ?? '';

  const testLink = async () => {
    const { addToast } = useAppStore.getState();
    setTesting(true);
    try {
      const result = await dbService.testHostConnection(mainCounter, dbService.remoteToken ?? undefined);
      if (result.ok) addToast('success', linkActiveText(result));
      else addToast('error', result.error || 'Connection failed.');
    } finally {
      setTesting(false);
    }
  };

  const disconnect = async () => {
    const yes = await showConfirm('Disconnect this computer from the Main Counter and return to local mode?', 'Disconnect from Main Counter');
    if (!yes) return;
    dbService.setRemoteHost(null);
    // The logged-in user was the main counter's; this PC's own accounts log in next.
    useAppStore.getState().logout();
    reload();
  };

  return (
    <>
      <div className="lan-box">
        <div className="lan-box-head">
          <Server size={16} aria-hidden="true" />
          <span>Connected Main Counter (Host PC)</span>
          <span className="set-tag green">Live Shared Database</span>
        </div>
        <div className="lan-value-row">
          <code className="lan-value" data-testid="lan-main-counter">{mainCounter}</code>
          <ActionButton kind="ghost" icon={Activity} busy={testing} onClick={testLink}>
            Test Link
          </ActionButton>
          <ActionButton kind="danger" icon={Unplug} onClick={disconnect}>
            Disconnect
          </ActionButton>
        </div>
      </div>
      <Note title="Live Synchronization:">Invoices and customer updates save directly to your main store computer in real time.</Note>
      <Note title="Cashier Login:">Staff log in using their 4-digit PIN configured on the main computer.</Note>
    </>
  );
}

export function LanSection({ ringed, reload = () => window.location.reload() }: { ringed: boolean; reload?(): void }) {
  const role = useAppStore((s) => s.currentUser?.role);
  const [switchAddress, setSwitchAddress] = useState<string | null>(null);
  const remote = dbService.isRemote;
  const allowed = role === 'Owner' || role === 'Admin';
  const server = useLanInfo(allowed && !remote);
  if (!allowed) return null;
  return (
    <section id="lan-configuration" className={`set-card${ringed ? ' ringed' : ''}`} aria-labelledby="lan-configuration-title">
      <header className="set-card-head">
        <span className="set-card-icon">
          <Wifi size={19} aria-hidden="true" />
        </span>
        <div className="set-card-title">
          <h2 id="lan-configuration-title">LAN Network &amp; Multi-Counter</h2>
        </div>
        <span className={`lan-badge${remote ? ' remote' : ''}`}>{remote ? 'Secondary Counter Connected' : `Main Counter Active (Port ${server.port})`}</span>
      </header>
      <div className="set-card-body">
        {remote ? <SecondaryCounterPanel reload={reload} /> : <MainCounterPanel server={server} onSwitch={() => setSwitchAddress(SWITCH_ADDRESS_START)} />}
      </div>
      {switchAddress !== null && <SwitchCounterDialog initialAddress={switchAddress} reload={reload} onClose={() => setSwitchAddress(null)} />}
    </section>
  );
}
