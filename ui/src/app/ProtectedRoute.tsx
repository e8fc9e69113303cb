// The guard of every route behind the login: not logged in goes to the login,
// an Owner without a business profile to the profile wizard, a role the route
// does not admit to the start page.
import { Navigate, Outlet, useLocation } from 'react-router-dom';
import { guardRedirect } from './roles';
import { useAppStore } from '../shell/store';

export function ProtectedRoute({ allowedRoles }: { allowedRoles?: readonly string[] }) {
  const isAuthenticated = useAppStore((s) => s.isAuthenticated);
  const currentUser = useAppStore((s) => s.currentUser);
  const businessProfileComplete = useAppStore((s) => s.businessProfileComplete);
  const { pathname } = useLocation();
  const target = guardRedirect({
    isAuthenticated,
    role: currentUser ? currentUser.role : null,
    businessProfileComplete,
    pathname,
    allowedRoles,
  });
  return target ? <Navigate to={target} replace /> : <Outlet />;
}
