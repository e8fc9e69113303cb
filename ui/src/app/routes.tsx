// The page's addresses. Screens load on first visit, each from its own file;
// a path that no screen serves leads to the start page.
import { lazy } from 'react';
import { Navigate, Route, Routes } from 'react-router-dom';
import { ProtectedRoute } from './ProtectedRoute';
import { CASHIER_START_PATH, LOGIN_PATH, ROUTE_ROLES, SETUP_PROFILE_PATH } from './roles';
import { useAppStore } from '../shell/store';

const loadLogin = () => import('../accounts/Login');
const Login = lazy(loadLogin);
// The signed-in frame (with the sidebar's animation library) is not needed to
// draw the sign-in screen, so it stays out of the file every start must read.
const loadLayout = () => import('./layout/AppLayout').then((m) => ({ default: m.AppLayout }));
const AppLayout = lazy(loadLayout);
const CompleteProfile = lazy(() => import('../accounts/CompleteProfile'));
const Invoices = lazy(() => import('../billing/Invoices'));
const Vendors = lazy(() => import('../purchases/Vendors'));
const Expenses = lazy(() => import('../expenses/Expenses'));
const Customers = lazy(() => import('../customers/Customers'));
const Udhar = lazy(() => import('../customers/Udhar'));
const Products = lazy(() => import('../catalogue/Products'));
const Settings = lazy(() => import('../settings/Settings'));
const BarcodeGenerator = lazy(() => import('../labels/BarcodeGenerator'));
const CompanionApp = lazy(() => import('../lan/CompanionApp'));
const Reports = lazy(() => import('../reports/Reports'));
const Dashboard = lazy(() => import('../dashboard/Dashboard'));

/**
 * Nearly every start ends at the sign-in screen: its file is fetched while the
 * database opens instead of after; the visit then waits on that same fetch.
 */
export function preloadSignIn(): void {
  loadLogin().catch(() => undefined);
}

/** Fetches the signed-in frame ahead of the sign-in, once the first screen is up. */
export function preloadSignedInFrame(): void {
  loadLayout().catch(() => undefined);
}

/** "/": a Cashier starts at the invoices, everyone else at the dashboard. */
function StartPage() {
  const role = useAppStore((s) => s.currentUser?.role);
  if (role === 'Cashier') return <Navigate to={CASHIER_START_PATH} replace />;
  return <Dashboard />;
}

export function AppRoutes() {
  return (
    <Routes>
      <Route path={LOGIN_PATH} element={<Login />} />
      <Route path={SETUP_PROFILE_PATH} element={<CompleteProfile />} />
      <Route path="/" element={<ProtectedRoute />}>
        <Route element={<AppLayout />}>
          <Route index element={<StartPage />} />
          {/* The Cashier's start page must exist, or "/" and the fallback would send each other round. */}
          <Route path="invoices" element={<Invoices />} />
          <Route path="barcode-generator" element={<BarcodeGenerator />} />
          <Route path="jewelry-tags" element={<BarcodeGenerator initialMode="jewelry" />} />
          <Route element={<ProtectedRoute allowedRoles={ROUTE_ROLES.vendors} />}>
            <Route path="vendors" element={<Vendors />} />
          </Route>
          <Route element={<ProtectedRoute allowedRoles={ROUTE_ROLES.expenses} />}>
            <Route path="expenses" element={<Expenses />} />
          </Route>
          <Route element={<ProtectedRoute allowedRoles={ROUTE_ROLES.customers} />}>
            <Route path="customers" element={<Customers />} />
          </Route>
          <Route element={<ProtectedRoute allowedRoles={ROUTE_ROLES.udhar} />}>
            <Route path="udhar" element={<Udhar />} />
          </Route>
          <Route element={<ProtectedRoute allowedRoles={ROUTE_ROLES.products} />}>
            <Route path="products" element={<Products />} />
          </Route>
          <Route path="companion-app" element={<CompanionApp />} />
          <Route element={<ProtectedRoute allowedRoles={ROUTE_ROLES.reports} />}>
            <Route path="reports" element={<Reports />} />
          </Route>
          <Route element={<ProtectedRoute allowedRoles={ROUTE_ROLES.settings} />}>
            <Route path="settings" element={<Settings />} />
          </Route>
        </Route>
      </Route>
      <Route path="*" element={<Navigate to="/" replace />} />
    </Routes>
  );
}
