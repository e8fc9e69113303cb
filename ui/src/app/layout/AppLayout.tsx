// The frame of every screen behind the login: sidebar, header and the
// scrolling content area. Ten minutes without any input log the user out.
import { Suspense, useEffect } from 'react';
import { Outlet } from 'react-router-dom';
import { LoadingScreen } from '../../shell/LoadingScreen';
import { useAppStore } from '../../shell/store';
import { AppHeader } from './AppHeader';
import { AppSidebar } from './AppSidebar';
import './layout.css';

export const IDLE_LOGOUT_MS = 600_000;
const ACTIVITY_EVENTS = ['mousedown', 'mousemove', 'keydown', 'scroll', 'touchstart'] as const;

/** Logs out after the given time without input; the guard then shows the login. */
export function useIdleLogout(ms: number = IDLE_LOGOUT_MS): void {
  useEffect(() => {
    const logoutLater = () => setTimeout(() => useAppStore.getState().logout(), ms);
    let timer = logoutLater();
    const restart = () => {
      clearTimeout(timer);
      timer = logoutLater();
    };
    for (const name of ACTIVITY_EVENTS) window.addEventListener(name, restart, { capture: true, passive: true });
    return () => {
      clearTimeout(timer);
      for (const name of ACTIVITY_EVENTS) window.removeEventListener(name, restart, { capture: true });
    };
  }, [ms]);
}

export function AppLayout() {
  const sidebarOpen = useAppStore((s) => s.sidebarOpen);
  useIdleLogout();
  return (
    <div className={`app-layout${sidebarOpen ? ' sidebar-open' : ''}`}>
      <AppSidebar />
      <div className="app-column">
        <AppHeader />
        <main className="app-main">
          <div className="app-content">
            <Suspense fallback={<LoadingScreen />}>
              <Outlet />
            </Suspense>
          </div>
        </main>
      </div>
    </div>
  );
}
