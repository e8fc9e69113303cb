// "Security & PIN": the logged-in user's own PIN change and the Danger Zone
// with the factory reset.
import { DatabaseBackup, KeyRound, Lock, RotateCcw, ShieldAlert, TriangleAlert } from 'lucide-react';
import { useState } from 'react';
import { formatDate } from '../shell/dates';
import { dbService } from '../shell/dbService';
import { showConfirm } from '../shell/dialogs';
import { useAppStore } from '../shell/store';
import { factoryResetGate, RESET_BACKUP_FAILED, RESET_DONE, RESET_FAILED, RESET_INVALID_PIN, resetBackupSaved, resetQuestion, runFactoryReset } from './factoryReset';
import { ActionButton, PinField, SettingsCard, SettingsModal, SubcardForm } from './settingsParts';
import { changeOwnPin } from '../accounts';
import { createPreResetBackup } from '../backup';

const RESTART_DELAY_MS = 1000;

function ChangePinCard() {
  const [current, setCurrent] = useState('');
  const [next, setNext] = useState('');
  const [busy, setBusy] = useState(false);
  const submit = async () => {
    const { currentUser, addToast } = useAppStore.getState();
    setBusy(true);
    try {
      const outcome = await changeOwnPin(dbService, currentUser?.id ?? null, current, next);
      if (outcome.notice) addToast(outcome.notice.type, outcome.notice.message);
      if (outcome.done) {
        setCurrent('');
        setNext('');
      }
    } finally {
      setBusy(false);
    }
  };
  return (
    <SubcardForm icon={KeyRound} title="Change Security PIN" onSubmit={() => void submit()}>
      <div className="set-grid two">
        <PinField label="Current PIN (4 Digits)" value={current} onChange={setCurrent} onEnter={() => void submit()} />
        <PinField label="New PIN (4 Digits)" value={next} onChange={setNext} onEnter={() => void submit()} />
      </div>
      <div className="set-actions">
        <ActionButton type="submit" icon={Lock} busy={busy}>
          Change PIN
        </ActionButton>
      </div>
    </SubcardForm>
  );
}

function ResetDialog({ onClose }: { onClose(): void }) {
  const [pin, setPin] = useState('');
  const [busy, setBusy] = useState(false);
  const close = () => {
    setPin('');
    onClose();
  };
  const confirm = async () => {
    if (busy) return;
    const { currentUser, addToast, setBusinessProfileComplete, logout } = useAppStore.getState();
    setBusy(true);
    const { outcome, detail, warning } = await runFactoryReset(dbService, currentUser, pin, createPreResetBackup);
    // After a reset the dialog stays busy until the page restarts.
    if (outcome !== 'done') setBusy(false);
    if (outcome === 'invalid') {
      addToast('error', RESET_INVALID_PIN);
      close();
    } else if (outcome === 'no_backup') {
      addToast('error', RESET_BACKUP_FAILED + (detail ?? ''));
    } else if (outcome === 'failed') {
      addToast('error', RESET_FAILED);
    } else if (outcome === 'done') {
      if (detail) addToast('info', resetBackupSaved(detail));
      // A copy missing from a folder is still a copy, but the Owner should know where it is not.
      if (warning) addToast('warning', warning);
      addToast('success', RESET_DONE);
      setTimeout(() => {
        // The shop starts again from the first-run setup, which goes on to the profile wizard.
        setBusinessProfileComplete(false);
        logout();
        window.location.reload();
      }, RESTART_DELAY_MS);
    }
  };
  return (
    <SettingsModal
      icon={ShieldAlert}
      title="Confirm Factory Reset"
      subtitle="Enter your current PIN to confirm Factory Reset."
      danger
      onClose={close}
      onSubmit={() => void confirm()}
      footer={
        <>
          <ActionButton kind="ghost" onClick={close}>
            Cancel
          </ActionButton>
          <ActionButton kind="danger" type="submit" busy={busy}>
            {busy ? 'Saving Safety Backup...' : 'Confirm Reset'}
          </ActionButton>
        </>
      }
    >
      <PinField label="Current PIN (4 Digits)" value={pin} onChange={setPin} onEnter={() => void confirm()} />
    </SettingsModal>
  );
}

/** The backups' line: when the last one was made, else where they are managed. */
function BackupsCard({ lastAutoBackup, onManage }: { lastAutoBackup: string; onManage(): void }) {
  return (
    <div className="set-subcard set-backups">
      <DatabaseBackup size={18} aria-hidden="true" />
      <div className="set-backups-text">
        <strong>Multi-Folder Backups</strong>
        <span>{lastAutoBackup ? `Last: ${formatDate(lastAutoBackup)}` : 'Managed in Backup section'}</span>
      </div>
      <ActionButton kind="ghost" onClick={onManage}>
        Manage
      </ActionButton>
    </div>
  );
}

export function SecuritySection({ lastAutoBackup, onManageBackups }: { lastAutoBackup: string; onManageBackups(): void }) {
  const role = useAppStore((s) => s.currentUser?.role);
  const gate = factoryResetGate(dbService.isRemote, role);
  const [resetOpen, setResetOpen] = useState(false);

  const startReset = async () => {
    if (gate.refusal) {
      useAppStore.getState().addToast('error', gate.refusal);
      return;
    }
    if (await showConfirm(resetQuestion(new Date()), 'Factory Reset')) setResetOpen(true);
  };

  return (
    <SettingsCard id="security-protection" icon={Lock} title="Security & PIN" subtitle="Access PIN management and factory reset.">
      <ChangePinCard />
      <BackupsCard lastAutoBackup={lastAutoBackup} onManage={onManageBackups} />
      <div className="set-danger">
        <div className="set-danger-head">
          <TriangleAlert size={17} aria-hidden="true" />
          <strong>Danger Zone</strong>
        </div>
        <p>{gate.line}</p>
        <ActionButton kind="danger" icon={RotateCcw} disabled={!gate.allowed} onClick={() => void startReset()}>
          Factory Reset
        </ActionButton>
      </div>
      {resetOpen && <ResetDialog onClose={() => setResetOpen(false)} />}
    </SettingsCard>
  );
}
