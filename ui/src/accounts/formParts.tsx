// Pieces shared by the login, first-run and profile screens: the backdrop with
// the product name, labelled fields with an icon, the error box and the
// submit button, the state of one submission at a time, the role badge and
// the trade tiles.
import { Check, LoaderCircle, type LucideIcon } from 'lucide-react';
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import './accounts.css';
import { BUSINESS_SEGMENTS } from './businessSegments';

const SHAKE_MS = 500;

/** The error text with its shake, and a busy flag that lets one submission run at a time. */
export function useFormFeedback() {
  const [error, setError] = useState('');
  const [shake, setShake] = useState(false);
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const shakeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(shakeTimer.current), []);

  /** Shows a refusal; a new one shakes for half a second. */
  const refuse = useCallback((text: string) => {
    setError(text);
    clearTimeout(shakeTimer.current);
    setShake(true);
    shakeTimer.current = setTimeout(() => setShake(false), SHAKE_MS);
  }, []);

  /** Runs the work unless another submission is still running. */
  const submit = useCallback(async (work: () => Promise<void>) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    try {
      await work();
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  }, []);

  return { error, setError, refuse, shake, busy, submit };
}

/** The soft backdrop of the screens before the frame, with the product name on top. */
export function AccountsBackdrop({ width, children }: { width: 'narrow' | 'wide' | 'profile'; children: ReactNode }) {
  return (
    <main className="login-screen">
      <div className="login-glow login-glow-a" aria-hidden="true" />
      <div className="login-glow login-glow-b" aria-hidden="true" />
      <div className={`login-column ${width}`}>
        <header className="login-brand">
          <h1 className="brand-name">
            Tarvenix <span>Pro</span>
          </h1>
          <p>Offline-First High-Speed POS &amp; Billing Software</p>
        </header>
        {children}
      </div>
    </main>
  );
}

/** A labelled input with its icon inside; the input is the child. */
export function IconField({ label, icon: Icon, children }: { label: string; icon: LucideIcon; children: ReactNode }) {
  return (
    <label className="field">
      <span className="field-label">{label}</span>
      <span className="input-with-icon">
        <Icon size={16} aria-hidden="true" />
        {children}
      </span>
    </label>
  );
}

export function FormError({ error, shake }: { error: string; shake: boolean }) {
  if (!error) return null;
  return (
    <div className={`form-error${shake ? ' shake' : ''}`} role="alert">
      {error}
    </div>
  );
}

export function SubmitButton({ busy, children }: { busy: boolean; children: ReactNode }) {
  return (
    <button type="submit" className="primary-button" disabled={busy}>
      {busy && <LoaderCircle className="spin" size={16} aria-hidden="true" />}
      {children}
    </button>
  );
}

const BADGE_ROLES = new Set(['Owner', 'Admin', 'Accountant', 'Staff', 'Cashier']);

/** A user's role in its colour; a role the program does not know is grey. */
export function RoleBadge({ role }: { role: string }) {
  return <span className={`role-badge role-${BADGE_ROLES.has(role) ? role.toLowerCase() : 'other'}`}>{role}</span>;
}

/** The eight trade tiles; a press toggles its trade (the caller applies the selection rule). */
export function SegmentGrid({ selected, onToggle }: { selected: readonly string[]; onToggle(id: string): void }) {
  return (
    <div className="segment-grid">
      {BUSINESS_SEGMENTS.map((segment) => {
        const on = selected.includes(segment.id);
        const Icon = segment.icon;
        return (
          <button key={segment.id} type="button" className={`segment-tile${on ? ' selected' : ''}`} aria-pressed={on} onClick={() => onToggle(segment.id)}>
            <span className="segment-icon">
              <Icon size={18} aria-hidden="true" />
            </span>
            <span className="segment-text">
              <span className="segment-label">{segment.label}</span>
              <span className="segment-sub">{segment.sub}</span>
            </span>
            {on && <Check className="segment-tick" size={16} aria-hidden="true" />}
          </button>
        );
      })}
    </div>
  );
}
