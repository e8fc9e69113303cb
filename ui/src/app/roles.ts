// Who may open what. The route guard decides with these tables and the
// sidebar mirrors them; roles are compared as exact texts.
import {
  Barcode,
  BookOpen,
  ChartColumn,
  FileText,
  LayoutDashboard,
  Package,
  Receipt,
  Settings,
  Smartphone,
  Truck,
  Users,
  type LucideIcon,
} from 'lucide-react';

export type Role = 'Owner' | 'Admin' | 'Staff' | 'Accountant' | 'Cashier';

export const ALL_ROLES: readonly Role[] = ['Owner', 'Admin', 'Staff', 'Accountant', 'Cashier'];
const BACK_OFFICE: readonly Role[] = ['Owner', 'Admin', 'Accountant'];

export const LOGIN_PATH = '/login';
export const SETUP_PROFILE_PATH = '/setup-profile';
export const CASHIER_START_PATH = '/invoices';

/** Roles of the guarded routes that not every role may open. */
export const ROUTE_ROLES = {
  products: ['Owner', 'Admin', 'Staff', 'Accountant'],
  customers: BACK_OFFICE,
  vendors: BACK_OFFICE,
  expenses: BACK_OFFICE,
  udhar: BACK_OFFICE,
  reports: BACK_OFFICE,
  settings: ['Owner', 'Admin'],
} as const satisfies Record<string, readonly Role[]>;

export interface NavItem {
  label: string;
  path: string;
  icon: LucideIcon;
  roles: readonly Role[];
  badge?: string;
}

export const NAV_ITEMS: readonly NavItem[] = [
  { label: 'Dashboard', path: '/', icon: LayoutDashboard, roles: ['Owner', 'Admin', 'Staff', 'Accountant'] },
  { label: 'Customers', path: '/customers', icon: Users, roles: ROUTE_ROLES.customers },
  { label: 'Vendors', path: '/vendors', icon: Truck, roles: ROUTE_ROLES.vendors },
  { label: 'Products', path: '/products', icon: Package, roles: ROUTE_ROLES.products },
  { label: 'Invoices', path: '/invoices', icon: FileText, roles: ALL_ROLES },
  { label: 'Barcode & Labels', path: '/barcode-generator', icon: Barcode, roles: ALL_ROLES },
  { label: 'Android Scanner', path: '/companion-app', icon: Smartphone, roles: ALL_ROLES, badge: 'Beta' },
  { label: 'Expenses', path: '/expenses', icon: Receipt, roles: ROUTE_ROLES.expenses },
  { label: 'Udhar (Ledger)', path: '/udhar', icon: BookOpen, roles: ROUTE_ROLES.udhar },
  { label: 'Reports', path: '/reports', icon: ChartColumn, roles: ROUTE_ROLES.reports },
  { label: 'Settings', path: '/settings', icon: Settings, roles: ROUTE_ROLES.settings },
];

/** The sidebar entries of a role; a user record without a role is shown the Owner's. */
export function navItemsFor(role: string | null | undefined): NavItem[] {
  const effective = role ? role : 'Owner';
  return NAV_ITEMS.filter((item) => (item.roles as readonly string[]).includes(effective));
}

export interface GuardInput {
  isAuthenticated: boolean;
  role: string | null;
  businessProfileComplete: boolean;
  pathname: string;
  allowedRoles?: readonly string[];
}

/** Where the guard sends a navigation, or null to show the route. */
export function guardRedirect({ isAuthenticated, role, businessProfileComplete, pathname, allowedRoles }: GuardInput): string | null {
  if (!isAuthenticated) return LOGIN_PATH;
  if (role === 'Owner' && !businessProfileComplete && pathname !== SETUP_PROFILE_PATH) return SETUP_PROFILE_PATH;
  if (allowedRoles && role !== null && !allowedRoles.includes(role)) return '/';
  return null;
}
