// The barcode scanner and sound section with its live scan test, and the
// counter's keyboard shortcuts.
import { Keyboard, Music, Play, RotateCcw, Save, ScanBarcode, ScanLine, Square, Usb, Volume2, VolumeX } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import type { ShortcutAction, ShortcutKeys } from '../billing';
import { getAudioVolume, playCashRegister, playErrorBuzz, playScanChime, setAudioVolume } from '../billing';
import { formatCurrency } from '../shell/money';
import { useAppStore } from '../shell/store';
import {
  addScanRead,
  createScanReader,
  FUNCTION_KEYS,
  SCANNER_DEFAULTS,
  scannerForm,
  scannerRows,
  scanTime,
  SHORTCUT_DEFAULTS,
  SHORTCUT_FIELDS,
  shortcutForm,
  shortcutRows,
  type ScannedProduct,
  type ScannerForm,
  type ScanRead,
} from './deviceSettings';
import { ActionButton, NumberField, SettingsCard, SwitchRow, useSectionSave } from './settingsParts';
import { findScannedProduct, removeStoredShortcuts } from './settingsData';
import { typedInteger } from './settingsRows';

const ERROR_BUZZ_AFTER_MS = 450;

// ---- Scan test ---------------------------------------------------------------------------

function ScanTest({ form, onStop }: { form: ScannerForm; onStop(): void }) {
  const [typed, setTyped] = useState('');
  const [latest, setLatest] = useState<{ code: string; product: ScannedProduct | null } | null>(null);
  const [history, setHistory] = useState<ScanRead[]>([]);
  const input = useRef<HTMLInputElement>(null);
  const beep = form.scannerBeepEnabled;

  const read = useCallback(
    async (code: string, announce: boolean) => {
      setLatest({ code, product: null });
      if (beep) playScanChime();
      const time = scanTime(new Date());
      let product: ScannedProduct | null;
      try {
        product = await findScannedProduct(code);
      } catch {
        return;
      }
      setLatest({ code, product });
      setHistory((h) => addScanRead(h, { code, time, length: code.length, product }));
      if (!announce) return;
      const { addToast } = useAppStore.getState();
      if (product) addToast('success', `Scanned: ${code} (${product.name})`);
      else addToast('info', `Scanned: ${code} (Valid format, not in products)`);
    },
    [beep],
  );

  // The reader sees every key first; a burst it takes as a scan does not reach the field.
  useEffect(() => {
    const reader = createScanReader({ minLength: form.scannerMinLength, maxDelay: form.scannerMaxDelay }, (code) => {
      setTyped('');
      void read(code, true);
    });
    const onKey = (e: KeyboardEvent) => reader.keydown(e);
    window.addEventListener('keydown', onKey, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      reader.dispose();
    };
  }, [form.scannerMinLength, form.scannerMaxDelay, read]);

  useEffect(() => input.current?.focus(), []);

  return (
    <div className="set-scan-test" aria-live="polite">
      <div className="set-scan-listening">
        <span className="set-pulse" aria-hidden="true" />
        Listening for scanner input...
      </div>
      <input
        ref={input}
        className="set-input"
        aria-label="Scan test input"
        placeholder="Point scanner & pull trigger (or type & press Enter)..."
        value={typed}
        onChange={(e) => setTyped(e.target.value)}
        onKeyDown={(e) => {
          if (e.key !== 'Enter') return;
          e.preventDefault();
          const code = typed.trim();
          setTyped('');
          if (code) void read(code, false);
        }}
      />
      <div className="set-scan-result">
        <span className="set-label">Latest Scanned Barcode Result</span>
        {latest ? (
          <>
            <code className="set-scan-code">{latest.code}</code>
            <span className="set-hint">
              {latest.product ? (
                <>
                  Linked Product: <strong>{latest.product.name}</strong> {formatCurrency(latest.product.price)} ({latest.product.stock} in stock)
                </>
              ) : (
                'Barcode detected successfully (Not currently assigned to any product)'
              )}
            </span>
          </>
        ) : (
          <span className="set-hint">Point your handheld scanner at any barcode and squeeze the trigger.</span>
        )}
      </div>
      {history.length > 0 && (
        <div className="set-scan-history">
          <div className="set-scan-history-head">
            <span className="set-label">Recent Scans History</span>
            <button type="button" className="set-link" onClick={() => setHistory([])}>
              Clear
            </button>
          </div>
          <ul>
            {history.map((h, i) => (
              <li key={`${h.time}-${i}`}>
                <code>{h.code}</code>
                {h.product && <span className="set-scan-product">• {h.product.name}</span>}
                <span className="set-scan-time">{h.time}</span>
              </li>
            ))}
          </ul>
        </div>
      )}
      <div className="set-actions">
        <ActionButton kind="ghost" icon={Square} onClick={onStop}>
          Stop Test
        </ActionButton>
      </div>
    </div>
  );
}

// ---- Scanner and sound ---------------------------------------------------------------

const SCANNER_SWITCHES = [
  { key: 'scannerBeepEnabled', label: 'Beep on Successful Scan', line: 'Play supermarket harmonic chime when a product barcode is detected' },
  {
    key: 'scannerErrorBeepEnabled',
    label: 'Error Beep on Unknown Barcode',
    line: 'Play double-buzz error tone when scanned barcode is not found in catalog',
  },
  {
    key: 'enforceStockOnPOS',
    label: 'Strict Inventory Stock Enforcement on POS',
    tag: 'Recommended',
    line: 'Prevent selling products when available stock is 0 or exceeds inventory quantity. Triggers hardware error beep on out-of-stock items.',
  },
] as const satisfies ReadonlyArray<{ key: keyof ScannerForm; label: string; line: string; tag?: string }>;

export function ScannerSection({ stored }: { stored: ReadonlyMap<string, string> }) {
  const [form, setForm] = useState(() => scannerForm(stored, getAudioVolume()).form);
  const [testing, setTesting] = useState(false);
  const { busy, save } = useSectionSave();
  const set = (change: Partial<ScannerForm>) => setForm((f) => ({ ...f, ...change }));

  // A stored volume replaces the one the tone module kept.
  useEffect(() => {
    const { form: loaded, storedVolume } = scannerForm(stored, getAudioVolume());
    if (storedVolume !== null) setAudioVolume(storedVolume / 100);
    setForm(loaded);
  }, [stored]);

  const volume = form.scannerVolume;
  const startTest = () => {
    setTesting(true);
    playScanChime();
    useAppStore.getState().addToast('info', 'Scanner test mode active: scan any barcode now!');
  };
  const testSounds = () => {
    playScanChime();
    setTimeout(playErrorBuzz, ERROR_BUZZ_AFTER_MS);
    useAppStore.getState().addToast('info', 'Testing supermarket chime & error buzz...');
  };
  const submit = async () => {
    if (await save(scannerRows(form), 'Scanner & audio configuration saved!', 'Failed to save scanner config')) setAudioVolume(volume / 100);
  };

  return (
    <SettingsCard
      id="scanner-configuration"
      icon={ScanBarcode}
      title="Barcode Scanner & Audio Setup"
      subtitle="Keyboard-emulating barcode scanners, counter sounds and the stock rule of the point of sale."
    >
      <div className="set-info success">
        <Usb size={18} aria-hidden="true" />
        <div>
          <strong>
            Hardware Ready — Auto HID Keystroke Detection Active <span className="set-tag green">Plug &amp; Play</span>
          </strong>
          <p>
            Standard USB &amp; 2.4GHz wireless barcode scanners work automatically without drivers. When you pull the trigger, Tarvenix detects the
            rapid HID keystroke stream, verifies the checksum, and rings the hardware confirmation chime.
          </p>
          <p>
            Universal Hardware Support: Plug-and-play compatibility with all standard USB, Bluetooth, and 2.4GHz wireless HID barcode scanners and 2D
            QR readers. Works natively without drivers.
          </p>
        </div>
      </div>

      <div className="set-split">
        <div className="set-stack">
          <div className="set-volume">
            <div className="set-volume-head">
              <span className="set-volume-icon">{volume === 0 ? <VolumeX size={18} aria-hidden="true" /> : <Volume2 size={18} aria-hidden="true" />}</span>
              <div>
                <strong>Scanner &amp; POS Master Volume</strong>
                <span className="set-hint">Adjust loudness of supermarket scan beeps and cash register alerts</span>
              </div>
              <span className="set-volume-value">{volume}%</span>
            </div>
            <input
              type="range"
              className="set-range"
              aria-label="Scanner & POS Master Volume"
              min={0}
              max={100}
              step={5}
              value={volume}
              onChange={(e) => {
                const v = Number(e.target.value);
                set({ scannerVolume: v });
                setAudioVolume(v / 100);
              }}
              onMouseUp={() => playScanChime()}
              onTouchEnd={() => playScanChime()}
            />
            <div className="set-range-marks">
              <span>Mute (0%)</span>
              <span>Soft (50%)</span>
              <span>Full Retail Loud (100%)</span>
            </div>
          </div>
          <div className="set-preview">
            <span className="set-label">Preview Sounds:</span>
            <ActionButton kind="ghost" icon={Music} onClick={playScanChime}>
              Supermarket Chime (1760Hz)
            </ActionButton>
            <ActionButton kind="ghost" icon={Music} onClick={playCashRegister}>
              Payment Ka-Ching
            </ActionButton>
            <ActionButton kind="ghost" icon={Music} onClick={playErrorBuzz}>
              Error Double Buzz
            </ActionButton>
          </div>
          <div className="set-grid two">
            <NumberField
              label="Min Barcode Length"
              hint="Minimum chars to detect as barcode"
              min={1}
              max={20}
              value={form.scannerMinLength}
              onType={(t) => set({ scannerMinLength: typedInteger(t, 1, SCANNER_DEFAULTS.minLength) })}
            />
            <NumberField
              label="Max Keystroke Delay (ms)"
              hint="Max ms between keystrokes for HID detection"
              min={20}
              max={200}
              value={form.scannerMaxDelay}
              onType={(t) => set({ scannerMaxDelay: typedInteger(t, 20, SCANNER_DEFAULTS.maxDelay) })}
            />
          </div>
        </div>
        <div className="set-switches">
          {SCANNER_SWITCHES.map((s) => (
            <SwitchRow key={s.key} label={s.label} line={s.line} tag={'tag' in s ? s.tag : undefined} checked={form[s.key]} onChange={(on) => set({ [s.key]: on })} />
          ))}
        </div>
      </div>

      {testing ? (
        <ScanTest form={form} onStop={() => setTesting(false)} />
      ) : (
        <div className="set-actions">
          <ActionButton kind="ghost" icon={ScanLine} onClick={startTest}>
            Test Scanner
          </ActionButton>
          <ActionButton kind="ghost" icon={Play} onClick={testSounds}>
            Test Sounds
          </ActionButton>
          <ActionButton icon={Save} busy={busy} onClick={() => void submit()}>
            Save Scanner Config
          </ActionButton>
        </div>
      )}
    </SettingsCard>
  );
}

// ---- Shortcuts -------------------------------------------------------------------------

export function ShortcutsSection({ stored }: { stored: ReadonlyMap<string, string> }) {
  const [keys, setKeys] = useState<ShortcutKeys>(() => shortcutForm(stored));
  const { busy, save } = useSectionSave();
  useEffect(() => setKeys(shortcutForm(stored)), [stored]);

  const resetDefaults = async () => {
    setKeys(SHORTCUT_DEFAULTS);
    try {
      await removeStoredShortcuts();
      useAppStore.getState().addToast('info', 'Shortcuts reset to standard defaults (F1-F12)');
    } catch {
      // The form shows the defaults; the stored keys stay until the next save.
    }
  };

  return (
    <SettingsCard
      id="shortcuts-configuration"
      icon={Keyboard}
      title="POS Keyboard Shortcuts"
      subtitle="Customize shortcut keys or use defaults."
      actions={
        <ActionButton kind="ghost" icon={RotateCcw} title="Reset to default keybindings" onClick={() => void resetDefaults()}>
          Reset Defaults
        </ActionButton>
      }
    >
      <div className="set-shortcuts">
        {SHORTCUT_FIELDS.map((f) => {
          return (
            <label key={f.action} className="set-shortcut">
              <span className="set-shortcut-text">
                <span className="set-shortcut-label">{f.label}</span>
                <span className="set-hint">{f.hint}</span>
              </span>
              <select
                className="set-input set-key"
                aria-label={f.label}
                value={keys[f.action]}
                onChange={(e) => setKeys({ ...keys, [f.action as ShortcutAction]: e.target.value })}
              >
                {FUNCTION_KEYS.map((k) => (
                  <option key={k} value={k}>
                    {k}
                  </option>
                ))}
              </select>
            </label>
          );
        })}
      </div>
      <div className="set-actions">
        <ActionButton icon={Save} busy={busy} onClick={() => void save(shortcutRows(keys), 'POS Keyboard shortcuts saved successfully!', 'Failed to save shortcuts')}>
          Save Keyboard Shortcuts
        </ActionButton>
      </div>
    </SettingsCard>
  );
}
