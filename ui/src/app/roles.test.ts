import { describe, expect, it } from 'vitest';
import { guardRedirect, navItemsFor, ROUTE_ROLES, type GuardInput } from './roles';

const owner: GuardInput = { isAuthenticated: true, role: 'Owner', businessProfileComplete: true, pathname: '/' };

describe('guardRedirect', () => {
  it.each<[string, Partial<GuardInput>, string | null]>([
    ['nobody logged in', { isAuthenticated: false }, '/login'],
    ['nobody logged in, even on a route open to all', { isAuthenticated: false, allowedRoles: undefined, pathname: '/invoices' }, '/login'],
    ['an Owner without a profile', { businessProfileComplete: false, pathname: '/invoices' }, '/setup-profile'],
    ['an Owner without a profile on the wizard', { businessProfileComplete: false, pathname: '/setup-profile' }, null],
    ['an Admin without a profile', { role: 'Admin', businessProfileComplete: false }, null],
    ['Staff on the reports', { role: 'Staff', pathname: '/reports', allowedRoles: ROUTE_ROLES.reports }, '/'],
    ['Staff on the products', { role: 'Staff', pathname: '/products', allowedRoles: ROUTE_ROLES.products }, null],
    ['an Accountant on the settings', { role: 'Accountant', pathname: '/settings', allowedRoles: ROUTE_ROLES.settings }, '/'],
    ['a role in other letter case', { role: 'admin', pathname: '/settings', allowedRoles: ROUTE_ROLES.settings }, '/'],
    ['a flag without a user record', { role: null, pathname: '/settings', allowedRoles: ROUTE_ROLES.settings }, null],
    ['an Owner anywhere', { pathname: '/settings', allowedRoles: ROUTE_ROLES.settings }, null],
  ])('%s: %s', (_, change, target) => {
    expect(guardRedirect({ ...owner, ...change })).toBe(target);
  });
});

describe('navItemsFor', () => {
  const labels = (role: string | null) => navItemsFor(role).map((item) => item.label);

  it('gives a user record without a role the Owner’s sections', () => {
    expect(labels('')).toEqual(labels('Owner'));
    expect(labels('Owner')).toHaveLength(11);
  });

  it('mirrors the route table: every section shown can be opened by that role', () => {
    for (const role of ['Owner', 'Admin', 'Staff', 'Accountant', 'Cashier']) {
      for (const item of navItemsFor(role)) {
        const limited = ROUTE_ROLES[item.path.slice(1) as keyof typeof ROUTE_ROLES] as readonly string[] | undefined;
        if (limited) expect(limited).toContain(role);
      }
    }
  });

  it('shows an unknown role nothing', () => {
    expect(labels('Manager')).toEqual([]);
  });
});
