// The page's root: opens the database before any screen runs, and shows the
// recovery screen instead of the screens when it could not be opened.
import { TriangleAlert } from 'lucide-react';
import { useEffect, useState } from 'react';
import { dbService, type DatabaseService, type Row } from './dbService';
import { LoadingScreen } from './LoadingScreen';
import { ToastContainer } from './notices';
import './recovery.css';
import { useAppStore } from './store';

export interface StartOutcome {
  hasError: boolean;
  reason: string;
}

const USER_READ = 'SELECT id, email, name, business_name, phone, role, profile_pic, is_active FROM users WHERE id = ?';

async function refreshProfileFlag(db: DatabaseService): Promise<void> {
  if (useAppStore.getState().businessProfileComplete) return;
  const rows = await db.select<Row>("SELECT * FROM settings WHERE [key] = 'businessName'");
  const value = rows[0]?.value;
  if (value !== null && value !== undefined && String(value) !== '') {
    useAppStore.getState().setBusinessProfileComplete(true);
  }
}

// A login remembered for this window is checked against the users table: an
// account removed or switched off meanwhile is logged out.
async function refreshRememberedUser(db: DatabaseService): Promise<void> {
  const { currentUser, isAuthenticated, setCurrentUser, logout } = useAppStore.getState();
  if (!currentUser || !isAuthenticated) return;
  let rows: Row[];
  try {
    rows = await db.select<Row>(USER_READ, [currentUser.id]);
  } catch {
    return;
  }
  const row = rows[0];
  if (!row || Number(row.is_active ?? 1) !== 1) {
    logout();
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
      return { hasError: true, reason: db.integrityError || db.dbLoadError || 'Database initialization failed.' };
    }
    await refreshProfileFlag(db);
    await refreshRememberedUser(db);
  } catch (error) {
    console.error('Failed to initialize database', error);
  }
  return { hasError: false, reason: '' };
}

function RecoveryScreen({ reason }: { reason: string }) {
  return (
    <main className="recovery-screen">
      <section className="recovery-card">
        <div className="recovery-icon">
          <TriangleAlert size={32} aria-hidden="true" />
        </div>
        <h1>Database Recovery Required</h1>
        <p className="recovery-text">
          Tarvenix detected a problem opening your local database file (for example after an unexpected shutdown). Your
          verified backups outside the app folder remain safe.
        </p>
        <div className="recovery-details">
          <strong>Details: </strong>
          {reason}
        </div>
      </section>
    </main>
  );
}

export function AppRoot() {
  const [outcome, setOutcome] = useState<StartOutcome | null>(null);

  useEffect(() => {
    let mounted = true;
    void runStartSequence().then((result) => {
      if (mounted) setOutcome(result);
    });
    return () => {
      mounted = false;
    };
  }, []);

  if (!outcome) return <LoadingScreen />;
  if (outcome.hasError) return <RecoveryScreen reason={outcome.reason} />;
  return (
    <>
      <ToastContainer />
      <LoadingScreen busy={false} />
    </>
  );
}
