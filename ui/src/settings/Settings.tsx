// The Settings page of the Owner and Admins: one scrolling page of sections
// with a bar that scrolls to each, deep links ("/settings?section=users"),
// and the settings and users loaded once on opening. Each section keeps its
// edits until its own save.
import { Building2, DatabaseBackup, Keyboard, Lock, Network, Printer, ScanBarcode, Settings as SettingsIcon, Tag, Users, type LucideIcon } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useLocation, useSearchParams } from 'react-router-dom';
import { useAppStore } from '../shell/store';
import { ScannerSection, ShortcutsSection } from './DeviceSections';
import { LabelPrinterSection, ReceiptPrinterSection } from './PrinterSections';
import { ShopProfileCard, ProfilePictureCard } from './ProfileSections';
import { EMPTY_PROFILE, mergeStoredProfile, type ShopProfileForm } from './profileForm';
import { LanSection } from './LanSection';
import { SecuritySection } from './SecuritySection';
import './settings.css';
import { UserAccountsSection } from './UserAccountsSection';
import { loadLastBackup, loadPageSettings } from './settingsData';
import { loadUsers, type UserAccount } from '../accounts';
import { BACKUP_UPDATED_EVENT, BackupPanel } from '../backup';
import { ReleaseCard } from '../updates';
import { dbService } from '../shell/dbService';
import { ScreenHeader } from '../shell/ScreenHeader';

export { LABEL_PRESET_GROUPS } from './printerSettings';

interface SectionLink {
  id: string;
  label: string;
  icon: LucideIcon;
  adminOnly?: boolean;
}

/** The section bar, in the page's order. */
const SECTION_LINKS: readonly SectionLink[] = [
  { id: 'business-profile', label: 'Business Profile', icon: Building2 },
  { id: 'user-accounts', label: 'User Accounts', icon: Users, adminOnly: true },
  { id: 'security-protection', label: 'Security & PIN', icon: Lock },
  { id: 'backup-recovery', label: 'Backup & Restore', icon: DatabaseBackup },
  { id: 'printer-configuration', label: 'Receipt Printer', icon: Printer },
  { id: 'label-printer-configuration', label: 'Label Printer', icon: Tag },
  { id: 'scanner-configuration', label: 'Scanner & Sound', icon: ScanBarcode },
  { id: 'shortcuts-configuration', label: 'POS Shortcuts', icon: Keyboard },
  { id: 'lan-configuration', label: 'Multi-Counter LAN', icon: Network },
];

const SCROLL_DELAY_MS = 150;
const HIGHLIGHT_MS = 3500;
const USER_SECTION_NAMES = new Set(['users', 'user-accounts']);

/** Scrolls to a section and highlights it for a while; "users" names the user accounts. */
function useSectionScroll() {
  const [highlighted, setHighlighted] = useState<string | null>(null);
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);
  useEffect(() => () => timers.current.forEach(clearTimeout), []);
  const scrollTo = useCallback((section: string) => {
    const id = USER_SECTION_NAMES.has(section) ? 'user-accounts' : section;
    setHighlighted(id);
    timers.current.push(
      setTimeout(() => document.getElementById(id)?.scrollIntoView({ behavior: 'smooth', block: 'start' }), SCROLL_DELAY_MS),
      setTimeout(() => setHighlighted((h) => (h === id ? null : h)), HIGHLIGHT_MS),
    );
  }, []);
  return { highlighted, scrollTo };
}

export function Settings() {
  const currentUser = useAppStore((s) => s.currentUser);
  const isManager = currentUser?.role === 'Owner' || currentUser?.role === 'Admin';
  const [stored, setStored] = useState<ReadonlyMap<string, string>>(() => new Map());
  const [profile, setProfile] = useState<ShopProfileForm>(EMPTY_PROFILE);
  const [savedName, setSavedName] = useState('');
  const [lastBackup, setLastBackup] = useState('');
  const [users, setUsers] = useState<UserAccount[]>([]);
  // Busy until the stored settings are read and handed to the sections.
  const [reading, setReading] = useState(true);
  const { highlighted, scrollTo } = useSectionScroll();
  const [params] = useSearchParams();
  const location = useLocation();

  const reloadUsers = useCallback(() => {
    loadUsers(dbService).then(setUsers, (error) => console.error('Failed to load users:', error));
  }, []);

  useEffect(() => {
    let live = true;
    loadPageSettings()
      .then((map) => {
        if (!live) return;
        setStored(map);
        setLastBackup(map.get('lastAutoBackup') ?? '');
        setProfile((form) => mergeStoredProfile(form, map));
        setSavedName(map.get('businessName') ?? '');
      })
      .catch((error) => console.error('Failed to load settings:', error))
      .finally(() => live && setReading(false));
    reloadUsers();
    // A backup made meanwhile changes only the backup keys: the sections keep
    // their unsaved edits.
    const onBackup = () => {
      loadLastBackup().then((value) => live && setLastBackup(value), () => undefined);
    };
    window.addEventListener(BACKUP_UPDATED_EVENT, onBackup);
    return () => {
      live = false;
      window.removeEventListener(BACKUP_UPDATED_EVENT, onBackup);
    };
  }, [reloadUsers]);

  const stateSection = (location.state as { section?: unknown } | null)?.section;
  const requested = params.get('section') || (typeof stateSection === 'string' ? stateSection : '');
  // A section asked for by the link is scrolled to once the stored settings
  // are in the sections: until then the sections above it may still grow,
  // which would leave it below where the scroll ended.
  useEffect(() => {
    if (requested && !reading) scrollTo(requested);
  }, [requested, reading, location.key, scrollTo]);

  const links = SECTION_LINKS.filter((l) => !l.adminOnly || isManager);
  const page = useBarScrollMargin();

  return (
    <div className="set-page" ref={page} aria-busy={reading}>
      <ScreenHeader icon={SettingsIcon} title="Settings" line="Configure business profile, security, and user accounts.">
        <ReleaseCard />
      </ScreenHeader>

      <nav className="set-bar" aria-label="Settings sections">
        {links.map(({ id, label, icon: Icon }) => (
          <button key={id} type="button" className={`set-bar-item${highlighted === id ? ' active' : ''}`} onClick={() => scrollTo(id)}>
            <Icon size={15} aria-hidden="true" />
            {label}
            {id === 'user-accounts' && <span className="set-bar-count">{users.length}</span>}
          </button>
        ))}
      </nav>

      <div className="set-columns">
        <div className="set-column">
          <ProfilePictureCard />
          <ShopProfileCard
            form={profile}
            onChange={setProfile}
            onSaved={(saved) => {
              setSavedName(saved.businessName);
            }}
          />
          {isManager && <UserAccountsSection users={users} workspace={savedName} ringed={highlighted === 'user-accounts'} onReload={reloadUsers} />}
        </div>
        <div className="set-column side">
          <SecuritySection lastAutoBackup={lastBackup} onManageBackups={() => scrollTo('backup-recovery')} />
        </div>
      </div>

      <div id="backup-recovery" className="set-slot">
        <BackupPanel userCount={users.length} lastAutoBackup={lastBackup || null} />
      </div>
      <ReceiptPrinterSection stored={stored} profile={profile} billedBy={currentUser?.name ?? ''} />
      <LabelPrinterSection stored={stored} businessName={profile.businessName} />
      <ShortcutsSection stored={stored} />
      <ScannerSection stored={stored} />
      <LanSection ringed={highlighted === 'lan-configuration'} />
    </div>
  );
}

export default Settings;

/**
 * The cards a link scrolls to stop just below the sticky bar, whose height
 * depends on how many rows its links wrap onto at the window's width.
 */
function useBarScrollMargin() {
  const page = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const root = page.current;
    const bar = root?.querySelector<HTMLElement>('.set-bar');
    if (!root || !bar || typeof ResizeObserver === 'undefined') return;
    // 64 px: the layout's sticky header the bar sits under.
    const measure = () => root.style.setProperty('--set-scroll-margin', `${64 + bar.offsetHeight + 12}px`);
    const observer = new ResizeObserver(measure);
    observer.observe(bar);
    measure();
    return () => observer.disconnect();
  }, []);
  return page;
}
