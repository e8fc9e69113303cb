// The first-run form of the login screen: creates the Owner and logs in.
import { Mail, UserRound } from 'lucide-react';
import { useRef, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { startAutoBackup } from '../backup';
import { dbService } from '../shell/dbService';
import { useAppStore } from '../shell/store';
import { FormError, IconField, SubmitButton, useFormFeedback } from './formParts';
import { EMPTY_PIN, EyeButton, PinBoxes, type PinBoxesHandle } from './PinBoxes';
import { PreviousBackupCard, RestoreCard, useLoginRestore } from './LoginRestore';
import { createOwner, ownerFormError } from './setup';
import { JoinMainCounterCard } from './MainCounterCards';
import type { BackupEntry } from '../backup';

export function OwnerSetup({ backups = [], onConnect }: { backups?: readonly BackupEntry[]; onConnect(): void }) {
  const navigate = useNavigate();
  const restore = useLoginRestore();
  const [name, setName] = useState('');
  const [email, setEmail] = useState('');
  const [pin, setPin] = useState<readonly string[]>(EMPTY_PIN);
  const [confirmPin, setConfirmPin] = useState<readonly string[]>(EMPTY_PIN);
  const [show, setShow] = useState(false);
  const confirmBoxes = useRef<PinBoxesHandle>(null);
  const { error, setError, refuse, shake, busy, submit } = useFormFeedback();

  const create = () =>
    submit(async () => {
      const form = { name, email, pin: pin.join(''), confirmPin: confirmPin.join('') };
      const refusal = ownerFormError(form);
      if (refusal) {
        refuse(refusal);
        return;
      }
      try {
        const user = await createOwner(dbService, form);
        startAutoBackup();
        const store = useAppStore.getState();
        store.setCurrentUser(user);
        store.setAuthenticated(true);
        navigate('/', { replace: true });
      } catch (failure) {
        console.error('Failed to create workspace:', failure);
        refuse('Failed to create workspace. Please try again.');
      }
    });

  const pinChange = (set: (d: string[]) => void) => (next: string[]) => {
    set(next);
    setError('');
  };

  return (
    <section className="glass login-card setup-card" aria-labelledby="setup-title">
      <h2 id="setup-title">Setup Your Workspace</h2>
      <p className="login-lead">Create your business account</p>
      {backups.length > 0 && <PreviousBackupCard backup={backups[0]} restore={restore} />}
      <JoinMainCounterCard onConnect={onConnect} />
      <form
        className="setup-form"
        onSubmit={(e) => {
          e.preventDefault();
          void create();
        }}
      >
        <div className="field-grid">
          <IconField label="Your Full Name *" icon={UserRound}>
            <input type="text" required autoFocus placeholder="Your full name" value={name} onChange={(e) => setName(e.target.value)} />
          </IconField>
          <IconField label="Email Address *" icon={Mail}>
            <input type="email" required placeholder="owner@yourshop.in" value={email} onChange={(e) => setEmail(e.target.value)} />
          </IconField>
        </div>

        <div className="field-grid">
          <div className="field">
            <span className="field-label with-action">
              Set 4-Digit Security PIN *
              <EyeButton show={show} onToggle={() => setShow((s) => !s)} />
            </span>
            {/* A full PIN moves on to its confirmation; Enter in either row submits the form. */}
            <PinBoxes
              label="PIN"
              digits={pin}
              show={show}
              disabled={busy}
              onChange={pinChange(setPin)}
              onComplete={() => confirmBoxes.current?.focusFirst()}
              onOverflow={(digit) => confirmBoxes.current?.typeDigit(digit)}
            />
          </div>
          <div className="field">
            <span className="field-label with-action">Confirm PIN *</span>
            <PinBoxes ref={confirmBoxes} label="Confirm PIN" digits={confirmPin} show={show} disabled={busy} onChange={pinChange(setConfirmPin)} />
          </div>
        </div>

        <FormError error={error} shake={shake} />
        <SubmitButton busy={busy}>Create Workspace</SubmitButton>
      </form>
      <RestoreCard restore={restore} />
    </section>
  );
}
