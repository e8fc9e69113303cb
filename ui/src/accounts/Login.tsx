// The login screen: the first-run form while the shop has no user, otherwise
// the PIN pad with its account list and the lock after repeated misses.
import { ChevronDown, Hourglass, KeyRound, LoaderCircle } from 'lucide-react';
import { lazy, Suspense, useCallback, useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { dbService } from '../shell/dbService';
import { readBackupList, type BackupEntry } from '../backup';
import { useAppStore } from '../shell/store';
import './accounts.css';
import { formatCountdown, LOCKOUT_MESSAGE } from './lockout';
import { RestoreLink, useLoginRestore } from './LoginRestore';
import { OwnerSetup } from './OwnerSetup';
import { EMPTY_PIN, EyeButton, PinBoxes, type PinBoxesHandle } from './PinBoxes';
import { checkPin, clearLockout, currentLockout, hasBusinessProfile, readWorkspace, type LoginAccount } from './pinLogin';
import type { MainCounterJoined } from './ConnectDialog';
import { runStandalone, SecondaryCounterCard, SignedOutCard, StoreBadge, UnreachableCard } from './MainCounterCards';
import { AccountsBackdrop, FormError, useFormFeedback } from './formParts';
import { countOf } from '../shell/counts';

type Mode = 'loading' | 'setup' | 'pin';

// Loaded when first opened: most starts of the login screen never show it.
const ConnectDialog = lazy(() => import('./ConnectDialog').then((m) => ({ default: m.ConnectDialog })));

const ROLE_CLASSES = new Set(['Owner', 'Admin', 'Accountant', 'Staff', 'Cashier']);

function AccountList({
  accounts,
  selected,
  onSelect,
}: {
  accounts: readonly LoginAccount[];
  selected: string | null;
  onSelect(name: string): void;
}) {
  const [open, setOpen] = useState(false);
  if (accounts.length < 2) return null;
  return (
    <div className="account-picker">
      <button type="button" className="link-button" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        {open ? 'Hide' : 'Show'} Account List ({countOf(accounts.length, 'user')})
        <ChevronDown size={14} className={open ? 'flip' : ''} aria-hidden="true" />
      </button>
      {open && (
        <div className="account-list">
          <div className="account-list-title">Select Account to Login</div>
          <ul>
            {accounts.map((account) => (
              <li key={account.id}>
                <button
                  type="button"
                  className={`account-entry${account.name === selected ? ' selected' : ''}`}
                  onClick={() => {
                    onSelect(account.name);
                    setOpen(false);
                  }}
                >
                  <span className="account-initial">{account.name.charAt(0).toUpperCase() || '?'}</span>
                  <span className="account-name">{account.name}</span>
                  <span className={`role-badge role-${ROLE_CLASSES.has(account.role) ? account.role.toLowerCase() : 'other'}`}>
                    {account.role}
                  </span>
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}
    </div>
  );
}

function LockoutPanel({ message, seconds }: { message: string; seconds: number }) {
  return (
    <div className="lockout-panel" role="alert">
      <Hourglass size={22} aria-hidden="true" />
      <div className="lockout-message">{message}</div>
      <div className="lockout-countdown">{formatCountdown(seconds)}</div>
      <div className="lockout-hint">You can try again after the timer expires</div>
    </div>
  );
}

interface PinPadProps {
  accounts: LoginAccount[];
  storeName: string;
  initialError: string;
  unreachable: string;
  onConnect(): void;
}

function PinPad({ accounts, storeName, initialError, unreachable, onConnect }: PinPadProps) {
  const navigate = useNavigate();
  const [digits, setDigits] = useState<readonly string[]>(EMPTY_PIN);
  const [show, setShow] = useState(false);
  const { error, setError, refuse, shake, busy, submit: once } = useFormFeedback();
  const [selected, setSelected] = useState<string | null>(null);
  const [lockout, setLockout] = useState<{ message: string; until: number } | null>(null);
  const [now, setNow] = useState(() => Date.now());
  const [focusRequest, setFocusRequest] = useState(0);
  const boxes = useRef<PinBoxesHandle>(null);
  const restore = useLoginRestore();
  const signedOutBecause = useAppStore((s) => s.signedOutBecause);

  const seconds = lockout ? Math.ceil((lockout.until - now) / 1000) : 0;

  const lockUntil = useCallback(
    (until: number, message: string = LOCKOUT_MESSAGE) => {
      setNow(Date.now());
      setLockout({ message, until });
      setError('');
    },
    [setError],
  );

  useEffect(() => {
    if (initialError) {
      setError(initialError);
      return;
    }
    let live = true;
    void currentLockout(dbService).then((until) => {
      if (live && until > 0) lockUntil(until);
    });
    return () => {
      live = false;
    };
  }, [initialError, lockUntil, setError]);

  // The countdown follows the stored end time rather than counting ticks, so
  // a window whose timers were held back (minimised, asleep) shows the truth.
  useEffect(() => {
    if (!lockout) return;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [lockout]);

  useEffect(() => {
    if (!lockout || seconds > 0) return;
    setLockout(null);
    setFocusRequest((n) => n + 1);
    void clearLockout(dbService);
  }, [lockout, seconds]);

  useEffect(() => {
    if (!busy && !lockout && focusRequest > 0) boxes.current?.focusFirst();
  }, [busy, lockout, focusRequest]);

  const submit = (pin: string) =>
    once(async () => {
      if (lockout) return;
      const outcome = await checkPin(dbService, pin, selected);
      if (outcome.kind === 'success') {
        if (dbService.isRemote && (await hasBusinessProfile(dbService))) useAppStore.getState().setBusinessProfileComplete(true);
        const store = useAppStore.getState();
        store.setCurrentUser(outcome.user);
        store.setAuthenticated(true);
        navigate('/', { replace: true });
        return;
      }
      if (outcome.kind === 'locked') lockUntil(outcome.until, outcome.message);
      else refuse(outcome.error);
      setDigits(EMPTY_PIN);
      setFocusRequest((n) => n + 1);
    });

  const complete = digits.every((d) => d !== '');

  return (
    <section className="glass login-card" aria-labelledby="login-title">
      <div className="login-icon">
        <KeyRound size={26} aria-hidden="true" />
      </div>
      <h2 id="login-title">Welcome Back</h2>
      <p className="login-lead">
        Enter your 4-digit PIN to unlock
        <EyeButton show={show} onToggle={() => setShow((s) => !s)} />
      </p>

      {signedOutBecause && <SignedOutCard text={signedOutBecause} />}
      {unreachable && (
        <UnreachableCard text={unreachable} onChangeAddress={onConnect} onStandalone={() => runStandalone(dbService)} />
      )}
      {dbService.isRemote && dbService.remoteHost ? (
        <SecondaryCounterCard address={dbService.remoteHost} onDisconnect={() => runStandalone(dbService)} />
      ) : (
        <StoreBadge storeName={storeName} onConnect={onConnect} />
      )}

      <AccountList
        accounts={accounts}
        selected={selected}
        onSelect={(name) => {
          setSelected(name);
          setDigits(EMPTY_PIN);
          setFocusRequest((n) => n + 1);
        }}
      />
      {selected !== null && (
        <div className="selected-account">
          Logging in as <strong>{selected}</strong>
        </div>
      )}

      {lockout ? (
        <LockoutPanel message={lockout.message} seconds={Math.max(seconds, 0)} />
      ) : (
        <form
          className="pin-form"
          onSubmit={(e) => {
            e.preventDefault();
            if (complete) void submit(digits.join(''));
          }}
        >
          <PinBoxes
            ref={boxes}
            label="PIN"
            digits={digits}
            show={show}
            disabled={busy}
            shake={shake}
            autoFocus
            onChange={(next) => {
              setDigits(next);
              setError('');
            }}
            onComplete={(pin) => void submit(pin)}
            onEnter={(pin) => void submit(pin)}
          />
          <button type="submit" className="primary-button" disabled={busy || !complete}>
            {busy ? 'Verifying PIN...' : 'Unlock Tarvenix Pro'}
          </button>
        </form>
      )}

      {!lockout && <FormError error={error} shake={false} />}
      <RestoreLink restore={restore} />
    </section>
  );
}

interface LoginWorkspace {
  accounts: LoginAccount[];
  storeName: string;
  error: string;
  unreachable: string;
}

export default function Login() {
  const [mode, setMode] = useState<Mode>('loading');
  const [workspace, setWorkspace] = useState<LoginWorkspace>({ accounts: [], storeName: '', error: '', unreachable: '' });
  const [backups, setBackups] = useState<BackupEntry[]>([]);
  const [connecting, setConnecting] = useState(false);

  useEffect(() => {
    let live = true;
    // A login the main counter ended held back the calls of its screens; the sign-in's own go out.
    dbService.resumeSignIn();
    void readWorkspace(dbService).then((found) => {
      if (!live) return;
      if (found.mode === 'setup') {
        // Backups this PC already holds are offered beside the first-run form.
        void readBackupList().then((list) => {
          if (live) setBackups(list);
        });
        setMode('setup');
        return;
      }
      setWorkspace({ accounts: found.accounts, storeName: found.storeName, error: found.error ?? '', unreachable: found.unreachable ?? '' });
      setMode('pin');
    });
    return () => {
      live = false;
    };
  }, []);

  // Joined in place: the same data-access object now works on the main counter.
  const joined = ({ storeName, accounts }: MainCounterJoined) => {
    setWorkspace((before) => ({ accounts: accounts ?? before.accounts, storeName, error: '', unreachable: '' }));
    setConnecting(false);
    setMode('pin');
  };

  return (
    <AccountsBackdrop width={mode === 'setup' ? 'wide' : 'narrow'}>
        {mode === 'loading' && (
          <div className="glass login-card login-loading" role="status">
            <LoaderCircle className="spin" size={28} aria-hidden="true" />
            <span>Initializing...</span>
          </div>
        )}
        {mode === 'setup' && <OwnerSetup backups={backups} onConnect={() => setConnecting(true)} />}
        {mode === 'pin' && (
          <PinPad
            key={dbService.remoteHost ?? 'this-pc'}
            accounts={workspace.accounts}
            storeName={workspace.storeName}
            initialError={workspace.error}
            unreachable={workspace.unreachable}
            onConnect={() => setConnecting(true)}
          />
        )}
        {connecting && (
          <Suspense fallback={null}>
            <ConnectDialog onClose={() => setConnecting(false)} onConnected={joined} />
          </Suspense>
        )}
    </AccountsBackdrop>
  );
}
