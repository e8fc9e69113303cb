// The page's root: opens the database before any screen runs, and shows the
// recovery screen instead of the screens when it could not be opened. The
// window's title bar stands above both.
import { Suspense, useEffect, useState } from 'react';
import { BrowserRouter } from 'react-router-dom';
import { startAutoBackup } from '../backup/autoBackup';
import { dbService, type DatabaseService, type Row } from '../shell/dbService';
import { isDesktopShell } from '../shell/host';
import { LoadingScreen } from '../shell/LoadingScreen';
import { ToastContainer } from '../shell/notices';
import { readBackupList, RecoveryScreen, type BackupEntry } from '../backup/RecoveryScreen';
import { AppRoutes, preloadSignedInFrame, preloadSignIn } from './routes';
import { useAppStore } from '../shell/store';
import { TitleBar } from '../shell/TitleBar';
import { readSetting } from '../shell/settings';
import { onReloadedAfterFault, RELOADED_AFTER_FAULT_TEXT } from '../shell/reloadNotice';
import { readUserRows } from './rootData';
import {
  rememberDismissal,
  sessionStore,
  startUpdateStep,
  UpdatedNotice,
  UpdateModal,
  type PendingUpdateNotice,
  type UpdateManifest,
} from '../updates';

export interface StartOutcome {
  hasError: boolean;
  reason: string;
  /** The verified backups the recovery screen offers. */
  backups: BackupEntry[];
}

async function refreshProfileFlag(db: DatabaseService): Promise<void> {
  if (useAppStore.getState().businessProfileComplete) return;
  const value = await readSetting(db, 'businessName');
  if (value !== undefined && value !== '') {
    useAppStore.getState().setBusinessProfileComplete(true);
  }
}

export const ACCOUNT_REMOVED_TEXT = 'Your account was removed.';
export const ACCOUNT_DEACTIVATED_TEXT = 'Your account was deactivated. Contact your admin.';
/** How often a login is checked against its account while the window is open. */
export const ACCOUNT_CHECK_MS = 30_000;

// A login remembered for this window is checked against the users table: an
// account removed or switched off meanwhile is logged out. On a secondary
// counter the main counter checks the session first, and a session it has
// ended ends the login with its reason (the store hears of it).
export async function refreshRememberedUser(db: DatabaseService): Promise<void> {
  const { currentUser, isAuthenticated, setCurrentUser, endSession } = useAppStore.getState();
  if (!currentUser || !isAuthenticated) return;
  let rows: Row[];
  try {
    rows = await readUserRows(db, currentUser.id);
  } catch {
    return;
  }
  // Logged out, or in as someone else, while the read ran.
  if (useAppStore.getState().currentUser?.id !== currentUser.id) return;
  const row = rows[0];
  if (!row || Number(row.is_active ?? 1) !== 1) {
    endSession(row ? ACCOUNT_DEACTIVATED_TEXT : ACCOUNT_REMOVED_TEXT);
    return;
  }
  setCurrentUser({
    id: row.id,
    email: row.email,
    name: row.name,
    business_name: row.business_name,
    phone: row.phone ?? '',
    role: row.role || 'Owner',
    profile_pic: row.profile_pic || undefined,
  });
}

/** Opens the database and runs the start-up reads; says whether the recovery screen must show. */
export async function runStartSequence(db: DatabaseService = dbService): Promise<StartOutcome> {
  try {
    await db.init();
    if (db.integrityError || db.dbLoadError) {
      return {
        hasError: true,
        reason: db.integrityError || db.dbLoadError || 'Database initialization failed.',
        backups: await readBackupList(),
      };
    }
    startAutoBackup();
    await refreshProfileFlag(db);
    await refreshRememberedUser(db);
  } catch (error) {
    console.error('Failed to initialize database', error);
  }
  return { hasError: false, reason: '', backups: [] };
}

const FRAME_PRELOAD_DELAY_MS = 400;

interface UpdateOffer {
  manifest: UpdateManifest;
  open: boolean;
}

export function AppRoot() {
  const [outcome, setOutcome] = useState<StartOutcome | null>(null);
  const [updateNotice, setUpdateNotice] = useState<PendingUpdateNotice | null>(null);
  const [updateOffer, setUpdateOffer] = useState<UpdateOffer | null>(null);

  // The update step runs only in the program and only once the database
  // opened: never on the recovery screen.
  const started = (result: StartOutcome) => {
    setOutcome(result);
    if (!result.hasError && isDesktopShell()) {
      startUpdateStep(setUpdateNotice, (manifest) => setUpdateOffer({ manifest, open: true }));
    }
  };

  useEffect(() => {
    let mounted = true;
    preloadSignIn();
    void runStartSequence().then((result) => {
      if (mounted) started(result);
    });
    return () => {
      mounted = false;
    };
  }, []);

  // Once the notices can be shown.
  const ready = outcome !== null;
  useEffect(() => {
    if (!ready) return undefined;
    // After the first screen's own reads and drawing, well before a PIN is typed.
    const timer = window.setTimeout(preloadSignedInFrame, FRAME_PRELOAD_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [ready]);
  useEffect(() => (ready ? onReloadedAfterFault(() => useAppStore.getState().addToast('warning', RELOADED_AFTER_FAULT_TEXT)) : undefined), [ready]);

  // The login is checked against its account now and then and whenever the
  // window comes back, so that one ended elsewhere does not stay open.
  const opened = outcome !== null && !outcome.hasError;
  useEffect(() => {
    if (!opened) return undefined;
    const check = () => void refreshRememberedUser(dbService);
    const timer = window.setInterval(check, ACCOUNT_CHECK_MS);
    window.addEventListener('focus', check);
    return () => {
      window.clearInterval(timer);
      window.removeEventListener('focus', check);
    };
  }, [opened]);

  const retry = async () => {
    setOutcome(null);
    await dbService.reinit();
    started(await runStartSequence());
  };

  const closeOffer = () => {
    rememberDismissal(sessionStore(), updateOffer?.manifest ?? null);
    setUpdateOffer((offer) => (offer ? { ...offer, open: false } : offer));
  };

  if (!outcome) return <LoadingScreen />;
  const desktop = isDesktopShell();
  return (
    <div className={`app-frame${desktop ? ' with-title-bar' : ''}`}>
      <TitleBar />
      {outcome.hasError ? (
        <RecoveryScreen reason={outcome.reason} backups={outcome.backups} onRetry={() => void retry()} />
      ) : (
        <BrowserRouter>
          <ToastContainer />
          <UpdatedNotice notice={updateNotice} onClose={() => setUpdateNotice(null)} />
          <UpdateModal isOpen={updateOffer?.open ?? false} manifest={updateOffer?.manifest ?? null} onClose={closeOffer} />
          <Suspense fallback={<LoadingScreen />}>
            <AppRoutes />
          </Suspense>
        </BrowserRouter>
      )}
    </div>
  );
}
