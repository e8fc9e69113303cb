// The shop's user accounts: the list with its actions, the form that adds an
// account, and the dialogs that edit one or give it a new PIN.
import { KeyRound, Lock, Pencil, RadioTower, ShieldCheck, Trash2, UserCheck, UserPlus, Users, UserX } from 'lucide-react';
import { useState } from 'react';
import { formatDate } from '../shell/dates';
import { dbService } from '../shell/dbService';
import { showConfirm } from '../shell/dialogs';
import { useAppStore } from '../shell/store';
import { ActionButton, PinField, SettingsCard, SettingsModal, SubcardForm } from './settingsParts';
import {
  RoleBadge,
  ASSIGNABLE_ROLES,
  createUser,
  DEFAULT_NEW_ROLE,
  deleteUser,
  isActiveUser,
  isOwner,
  resetUserPin,
  toggleUserActive,
  updateUser,
  type ActionOutcome,
  type UserAccount,
} from '../accounts';

/** Shows the outcome's notice; answers whether the action went through. */
function report(outcome: ActionOutcome): boolean {
  if (outcome.notice) useAppStore.getState().addToast(outcome.notice.type, outcome.notice.message);
  return outcome.done;
}

function RoleSelect({ value, onChange, label }: { value: string; onChange(role: string): void; label: string }) {
  return (
    <label className="set-field">
      <span className="set-label">{label}</span>
      {/* The roles' long names do not fit a narrow column: the chosen one's is on hover. */}
      <select className="set-input" value={value} title={ASSIGNABLE_ROLES.find((r) => r.role === value)?.text} onChange={(e) => onChange(e.target.value)}>
        {ASSIGNABLE_ROLES.map((r) => (
          <option key={r.role} value={r.role}>
            {r.text}
          </option>
        ))}
      </select>
    </label>
  );
}

const EMPTY_FORM = { name: '', email: '', pin: '', role: DEFAULT_NEW_ROLE as string };

function CreateUserForm({ onCreated }: { onCreated(): void }) {
  const [form, setForm] = useState(EMPTY_FORM);
  const [busy, setBusy] = useState(false);
  const submit = async () => {
    setBusy(true);
    try {
      if (report(await createUser(dbService, form))) {
        setForm(EMPTY_FORM);
        onCreated();
      }
    } finally {
      setBusy(false);
    }
  };
  return (
    <SubcardForm icon={UserPlus} title="Create User Account" onSubmit={() => void submit()}>
      <div className="set-grid two">
        <label className="set-field">
          <span className="set-label">Full Name *</span>
          <input className="set-input" required value={form.name} onChange={(e) => setForm({ ...form, name: e.target.value })} />
        </label>
        <label className="set-field">
          <span className="set-label">Email/Username</span>
          <input className="set-input" type="email" value={form.email} onChange={(e) => setForm({ ...form, email: e.target.value })} />
        </label>
        <PinField label="Access PIN (Exact 4 Digits) *" value={form.pin} onChange={(pin) => setForm({ ...form, pin })} onEnter={() => void submit()} />
        <RoleSelect label="Role *" value={form.role} onChange={(role) => setForm({ ...form, role })} />
      </div>
      <div className="set-actions">
        <ActionButton type="submit" icon={UserPlus} busy={busy}>
          Create Account
        </ActionButton>
      </div>
    </SubcardForm>
  );
}

function UserCard({ user, onEdit, onResetPin, onToggle, onDelete }: {
  user: UserAccount;
  onEdit(): void;
  onResetPin(): void;
  onToggle(): void;
  onDelete(): void;
}) {
  const active = isActiveUser(user);
  const created = user.created_at ? formatDate(user.created_at) : '';
  return (
    <li className={`set-user${active ? '' : ' disabled'}`}>
      <span className="set-user-initial">{user.name.charAt(0).toUpperCase() || '?'}</span>
      <div className="set-user-text">
        <div className="set-user-name">
          <span>{user.name}</span>
          <RoleBadge role={user.role} />
          {!active && <span className="set-disabled-badge">Disabled</span>}
        </div>
        <div className="set-user-meta">
          {user.email || 'No email'}
          {created && created !== '—' && <> · Created: {created}</>}
        </div>
      </div>
      {isOwner(user) ? (
        <span className="set-protected">
          <Lock size={13} aria-hidden="true" /> Protected
        </span>
      ) : (
        <div className="set-user-actions">
          <button type="button" className="set-icon-btn" title="Edit User" aria-label="Edit User" onClick={onEdit}>
            <Pencil size={15} />
          </button>
          <button type="button" className="set-icon-btn" title="Reset PIN" aria-label="Reset PIN" onClick={onResetPin}>
            <KeyRound size={15} />
          </button>
          <button
            type="button"
            className={`set-icon-btn ${active ? 'off' : 'on'}`}
            title={active ? 'Deactivate User' : 'Activate User'}
            aria-label={active ? 'Deactivate User' : 'Activate User'}
            onClick={onToggle}
          >
            {active ? <UserX size={15} /> : <UserCheck size={15} />}
          </button>
          <button type="button" className="set-icon-btn delete" title="Delete User" aria-label="Delete User" onClick={onDelete}>
            <Trash2 size={15} />
          </button>
        </div>
      )}
    </li>
  );
}

function EditUserDialog({ user, onClose, onSaved }: { user: UserAccount; onClose(): void; onSaved(): void }) {
  const [form, setForm] = useState({ name: user.name, email: user.email, role: user.role });
  const submit = async () => {
    if (!report(await updateUser(dbService, user, form))) return;
    // One's own account: the header and the route guard follow the change at once.
    const { currentUser, setCurrentUser } = useAppStore.getState();
    if (currentUser?.id === user.id) setCurrentUser({ ...currentUser, name: form.name.trim(), email: form.email.trim(), role: form.role });
    onSaved();
  };
  return (
    <SettingsModal
      icon={Pencil}
      title={`Edit User: ${user.name}`}
      onClose={onClose}
      onSubmit={() => void submit()}
      footer={
        <>
          <ActionButton kind="ghost" onClick={onClose}>
            Cancel
          </ActionButton>
          <ActionButton type="submit">Save Changes</ActionButton>
        </>
      }
    >
      <label className="set-field">
        <span className="set-label">Full Name</span>
        <input className="set-input" value={form.name} autoFocus onChange={(e) => setForm({ ...form, name: e.target.value })} />
      </label>
      <label className="set-field">
        <span className="set-label">Email</span>
        <input className="set-input" type="email" value={form.email} onChange={(e) => setForm({ ...form, email: e.target.value })} />
      </label>
      <RoleSelect label="Role" value={form.role} onChange={(role) => setForm({ ...form, role })} />
    </SettingsModal>
  );
}

function ResetPinDialog({ user, onClose, onSaved }: { user: UserAccount; onClose(): void; onSaved(): void }) {
  const [pin, setPin] = useState('');
  const submit = async () => {
    if (report(await resetUserPin(dbService, user, pin))) {
      setPin('');
      onSaved();
    }
  };
  return (
    <SettingsModal
      icon={KeyRound}
      title={`Reset PIN: ${user.name}`}
      subtitle={`Set a new 4-digit PIN for ${user.name}.`}
      onClose={onClose}
      onSubmit={() => void submit()}
      footer={
        <>
          <ActionButton kind="ghost" onClick={onClose}>
            Cancel
          </ActionButton>
          <ActionButton type="submit">Reset PIN</ActionButton>
        </>
      }
    >
      <PinField label="New PIN (Exact 4 Digits)" value={pin} onChange={setPin} onEnter={() => void submit()} />
    </SettingsModal>
  );
}

export function UserAccountsSection({
  users,
  workspace,
  ringed,
  onReload,
}: {
  users: readonly UserAccount[];
  workspace: string;
  ringed: boolean;
  onReload(): void;
}) {
  const currentUser = useAppStore((s) => s.currentUser);
  const [dialog, setDialog] = useState<{ kind: 'edit' | 'pin'; user: UserAccount } | null>(null);
  const selfId = currentUser?.id ?? null;

  const afterDialog = () => {
    setDialog(null);
    onReload();
  };
  const toggle = async (user: UserAccount) => {
    if (report(await toggleUserActive(dbService, user, selfId))) onReload();
  };
  const remove = async (user: UserAccount) => {
    if (report(await deleteUser(dbService, user, selfId, showConfirm))) onReload();
  };

  return (
    <SettingsCard
      id="user-accounts"
      icon={Users}
      title="User Accounts"
      className={ringed ? 'ringed' : ''}
    >
      <div className="set-workspace">
        <ShieldCheck size={15} aria-hidden="true" />
        Active Workspace: <strong>{workspace.trim() || 'Main Store'}</strong>
      </div>
      <div className="set-info">
        <RadioTower size={18} aria-hidden="true" />
        <div>
          <strong>Multi-Counter Live PIN Sync Active</strong>
          <p>
            Any account created or edited below is immediately available across all connected billing counters (Counter 2, Counter 3). Cashiers
            simply select their name or enter their 4-digit PIN on any counter to start billing into your shared store database.
          </p>
        </div>
      </div>

      <CreateUserForm onCreated={onReload} />

      <ul className="set-user-list" aria-label="User accounts">
        {users.map((user) => (
          <UserCard
            key={user.id}
            user={user}
            onEdit={() => setDialog({ kind: 'edit', user })}
            onResetPin={() => setDialog({ kind: 'pin', user })}
            onToggle={() => void toggle(user)}
            onDelete={() => void remove(user)}
          />
        ))}
      </ul>

      {dialog?.kind === 'edit' && <EditUserDialog user={dialog.user} onClose={() => setDialog(null)} onSaved={afterDialog} />}
      {dialog?.kind === 'pin' && <ResetPinDialog user={dialog.user} onClose={() => setDialog(null)} onSaved={afterDialog} />}
    </SettingsCard>
  );
}
