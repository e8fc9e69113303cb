// The phone-scanner page: the QR code that pairs the companion app with this
// PC, how it works, and the companion app's download link.
import { Download, LoaderCircle, QrCode, ScanBarcode, Smartphone, Wifi } from 'lucide-react';
import QRCode from 'qrcode';
import { useEffect, useRef, useState } from 'react';
import { openExternalUrl } from '../shell/externalLinks';
import { useAppStore } from '../shell/store';
import { ScreenHeader } from '../shell/ScreenHeader';
import { fetchCompanionRelease, loadLanInfo, type CompanionRelease } from './lanData';
import { LAN_PORT, LOOPBACK_ADDRESS, pairingPayload } from './pairing';
import './lan.css';

const BETA_LINE = 'We are building! Beta coming soon.';

/** This PC's address ("Loading..." until known), server port and access code, read once. */
function useOwnAddress() {
  const [ip, setIp] = useState('Loading...');
  const [port, setPort] = useState(LAN_PORT);
  const [token, setToken] = useState('');
  useEffect(() => {
    let live = true;
    loadLanInfo().then(
      (info) => {
        if (!live) return;
        setIp(info.ip || LOOPBACK_ADDRESS);
        setPort(info.port);
        setToken(info.token);
      },
      (error) => {
        console.error('Failed to get local IP', error);
        if (live) setIp(LOOPBACK_ADDRESS);
      },
    );
    return () => {
      live = false;
    };
  }, []);
  return { ip, port, token };
}

function PairingCode({ payload }: { payload: string }) {
  const box = useRef<HTMLSpanElement>(null);
  useEffect(() => {
    let live = true;
    QRCode.toString(payload, { type: 'svg', errorCorrectionLevel: 'H', margin: 0, width: 220, color: { dark: '#1e1e2e', light: '#ffffff' } }).then(
      (svg) => {
        if (live && box.current) box.current.innerHTML = svg;
      },
      (error) => console.error('Failed to draw the pairing QR code:', error),
    );
    return () => {
      live = false;
    };
  }, [payload]);
  return <span ref={box} className="cmp-qr" role="img" aria-label="Pairing QR code" data-payload={payload} />;
}

type DownloadState = 'idle' | 'checking' | 'available' | 'error';

function DownloadButton() {
  const [state, setState] = useState<DownloadState>('idle');
  const release = useRef<CompanionRelease | null>(null);
  const download = async () => {
    if (release.current) {
      openExternalUrl(release.current.url);
      return;
    }
    setState('checking');
    const found = await fetchCompanionRelease();
    if (!found) {
      setState('error');
      return;
    }
    release.current = found;
    setState('available');
    openExternalUrl(found.url);
  };
  const version = release.current?.version;
  return (
    <div className="cmp-download">
      <button type="button" className="cmp-download-btn" disabled={state === 'checking'} onClick={download}>
        {state === 'checking' ? <LoaderCircle className="spin" size={17} aria-hidden="true" /> : <Download size={17} aria-hidden="true" />}
        {version ? `Download APK (v${version})` : 'Download APK'}
      </button>
      {state === 'error' && (
        <p className="cmp-error" role="alert">
          Failed to fetch download link. Please contact support.
          <span>{BETA_LINE}</span>
        </p>
      )}
    </div>
  );
}

const STEPS = [
  ['Connect to the same Wi-Fi', 'Ensure your phone and computer are on the same Wi-Fi network.'],
  ['Scan the Connection QR', 'Open the companion app and scan the QR code on the left to link your device.'],
  ['Start Scanning Products', 'Open the "POS Billing" screen on this PC: every product barcode you scan with the phone is added to the invoice.'],
] as const;

export function CompanionApp() {
  const businessName = useAppStore((s) => s.currentUser?.business_name);
  const { ip, port, token } = useOwnAddress();
  const payload = pairingPayload(ip, token, businessName, port);
  return (
    <div className="cmp-page">
      <ScreenHeader
        icon={Smartphone}
        title={
          <>
            Android Companion App <span className="cmp-badge">Beta Coming Soon</span>
          </>
        }
        line={`Turn your Android phone into a wireless barcode scanner for Tarvenix Pro. ${BETA_LINE}`}
      />

      <div className="cmp-grid">
        <section className="cmp-card" aria-labelledby="cmp-connect">
          <h2 id="cmp-connect">
            <QrCode size={18} aria-hidden="true" /> Connect Your Phone
          </h2>
          <p>Scan this QR code with the Tarvenix Android App to connect your phone as a wireless barcode scanner over Wi-Fi.</p>
          <div className="cmp-qr-box">
            <PairingCode payload={payload} />
          </div>
          <p className="cmp-address">
            Local Network: <code>{`http://${ip}:${port}`}</code>
          </p>
        </section>

        <section className="cmp-card" aria-labelledby="cmp-how">
          <h2 id="cmp-how">
            <Wifi size={18} aria-hidden="true" /> How it works
          </h2>
          <ol className="cmp-steps">
            {STEPS.map(([title, text], i) => (
              <li key={title}>
                <span className="cmp-step-number">{i + 1}</span>
                <div>
                  <strong>{title}</strong>
                  <p>{text}</p>
                </div>
              </li>
            ))}
          </ol>
        </section>

        <section className="cmp-card wide" aria-labelledby="cmp-get">
          <h2 id="cmp-get">
            <ScanBarcode size={18} aria-hidden="true" /> Get the Android App <span className="cmp-badge">Beta Coming Soon</span>
          </h2>
          <p className="cmp-beta">
            <strong>{BETA_LINE}</strong> The official Tarvenix Scanner companion app for Android is actively in development.
          </p>
          <p>Download the official Tarvenix Scanner companion app for Android.</p>
          <DownloadButton />
        </section>
      </div>
    </div>
  );
}

export default CompanionApp;
