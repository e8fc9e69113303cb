// The page's shared state: sidebar, login, business-profile flag, read
// notifications and notices. The login lives in session storage (it ends with
// the window); the profile flag and the read notifications in local storage.
// A login the main counter (or this PC's own account check) ended goes back
// to the sign-in with why.
import { create } from 'zustand';
import { createJSONStorage, persist, type StateStorage } from 'zustand/middleware';
import { dbService } from './dbService';

export type ToastType = 'success' | 'error' | 'warning' | 'info';

export interface Toast {
  id: number;
  type: ToastType;
  message: string;
}

/** The logged-in user as the page holds it: never the PIN hash. */
export interface SessionUser {
  id: number;
  email: string;
  name: string;
  business_name: string;
  phone: string;
  role: string;
  profile_pic?: string;
}

export type NotificationId = string | number;

export interface AppState {
  sidebarOpen: boolean;
  isAuthenticated: boolean;
  currentUser: SessionUser | null;
  /** Why the last login was ended from outside (the sign-in shows it), null after a logout of one's own or a new login. */
  signedOutBecause: string | null;
  businessProfileComplete: boolean;
  readNotifications: NotificationId[];
  toasts: Toast[];
  toggleSidebar(): void;
  setAuthenticated(flag: unknown): void;
  setCurrentUser(user: unknown): void;
  setBusinessProfileComplete(flag: boolean): void;
  markNotificationsAsRead(ids: readonly NotificationId[]): void;
  addToast(type: ToastType, message: string): void;
  removeToast(id: number): void;
  logout(): void;
  /** Logs out because the login may not go on, and says why on the sign-in. */
  endSession(because: string): void;
}

type PersistedState = Pick<AppState, 'businessProfileComplete' | 'readNotifications'>;

export const STORE_KEY = 'tarvenix-store';
export const SESSION_KEY = 'tarvenix-auth-session';
export const TOAST_DURATION_MS = 3500;

const textOr = (value: unknown, fallback: string) =>
  value === null || value === undefined || value === '' ? fallback : String(value);

/** The user record the store may hold, or null when the input is not a usable user. */
export function normalizeSessionUser(raw: unknown): SessionUser | null {
  if (raw === null || typeof raw !== 'object' || Array.isArray(raw)) return null;
  const record = raw as Record<string, unknown>;
  if (!record.id || !record.name) return null;
  const id = Number(record.id);
  if (!Number.isFinite(id)) return null;
  const user: SessionUser = {
    id,
    email: textOr(record.email, ''),
    name: String(record.name),
    business_name: textOr(record.business_name, ''),
    phone: textOr(record.phone, ''),
    role: textOr(record.role, 'Staff'),
  };
  if (record.profile_pic) user.profile_pic = String(record.profile_pic);
  return user;
}

function session(): Storage | undefined {
  return typeof window === 'undefined' ? undefined : window.sessionStorage;
}

/** Remembers the login for this window, or forgets it (null). Storage failures are skipped. */
function writeSession(user: SessionUser | null): void {
  try {
    if (user) session()?.setItem(SESSION_KEY, JSON.stringify({ isAuthenticated: true, currentUser: user }));
    else session()?.removeItem(SESSION_KEY);
  } catch {
    // The store still holds the login; only a reload would lose it.
  }
}

function readSession(): Pick<AppState, 'isAuthenticated' | 'currentUser'> {
  try {
    const text = session()?.getItem(SESSION_KEY);
    if (text) {
      const record = JSON.parse(text) as { isAuthenticated?: unknown; currentUser?: unknown } | null;
      const user = normalizeSessionUser(record?.currentUser);
      if (record?.isAuthenticated === true && user) return { isAuthenticated: true, currentUser: user };
    }
  } catch {
    // Unreadable storage or a damaged record: start logged out.
  }
  return { isAuthenticated: false, currentUser: null };
}

const localArea: StateStorage = {
  getItem(name) {
    try {
      return window.localStorage.getItem(name);
    } catch {
      return null;
    }
  },
  setItem(name, value) {
    try {
      window.localStorage.setItem(name, value);
    } catch {
      // Full or disabled storage: the preference lasts for this page only.
    }
  },
  removeItem(name) {
    try {
      window.localStorage.removeItem(name);
    } catch {
      // As above.
    }
  },
};

let lastToastId = 0;

export const useAppStore = create<AppState>()(
  persist(
    (set, get) => ({
      sidebarOpen: true,
      ...readSession(),
      signedOutBecause: null,
      businessProfileComplete: false,
      readNotifications: [],
      toasts: [],

      toggleSidebar: () => set((s) => ({ sidebarOpen: !s.sidebarOpen })),

      setAuthenticated(flag) {
        const user = flag ? normalizeSessionUser(get().currentUser) : null;
        writeSession(user);
        set(flag ? { isAuthenticated: true, signedOutBecause: null } : { isAuthenticated: false });
      },

      setCurrentUser(raw) {
        const user = normalizeSessionUser(raw);
        writeSession(get().isAuthenticated ? user : null);
        set({ currentUser: user });
      },

      setBusinessProfileComplete: (flag) => set({ businessProfileComplete: flag }),

      markNotificationsAsRead: (ids) =>
        set((s) => {
          const merged = [...new Set([...s.readNotifications, ...ids])];
          return merged.length === s.readNotifications.length ? s : { readNotifications: merged };
        }),

      addToast(type, message) {
        // What the person was told, in the window's console log (TARVENIX_CONSOLE) for support and the window checks.
        console.info(`[Notice] ${type}: ${message}`);
        const id = ++lastToastId;
        set((s) => ({ toasts: [...s.toasts, { id, type, message }] }));
        setTimeout(() => get().removeToast(id), TOAST_DURATION_MS);
      },

      removeToast: (id) => set((s) => ({ toasts: s.toasts.filter((t) => t.id !== id) })),

      logout() {
        writeSession(null);
        set({ isAuthenticated: false, currentUser: null, signedOutBecause: null });
        dbService.setRemoteSession(null);
      },

      endSession(because) {
        if (!get().isAuthenticated) return;
        get().logout();
        set({ signedOutBecause: because });
      },
    }),
    {
      name: STORE_KEY,
      version: 0,
      storage: createJSONStorage(() => localArea),
      partialize: (s): PersistedState => ({
        businessProfileComplete: s.businessProfileComplete,
        readNotifications: s.readNotifications,
      }),
      // Only the two persisted fields, and only of the right kind, may come
      // back from storage; anything else in the record is ignored.
      merge(persisted, current) {
        const p = (persisted ?? {}) as Partial<Record<keyof PersistedState, unknown>>;
        return {
          ...current,
          ...(typeof p.businessProfileComplete === 'boolean' ? { businessProfileComplete: p.businessProfileComplete } : {}),
          ...(Array.isArray(p.readNotifications)
            ? {
                readNotifications: p.readNotifications.filter(
                  (id): id is NotificationId => typeof id === 'string' || typeof id === 'number',
                ),
              }
            : {}),
        };
      },
    },
  ),
);

// The main counter ending this counter's session ends its login here.
dbService.subscribeSessionEnd((because) => useAppStore.getState().endSession(because));
