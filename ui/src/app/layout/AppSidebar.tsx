// The sections the user's role may open, with the user and the logout below.
import { LogOut, X } from 'lucide-react';
import { AnimatePresence, motion } from 'motion/react';
import { NavLink, useLocation, useNavigate } from 'react-router-dom';
import { sanitizeImageSrc } from '../../shell/sanitize';
import { MAKER_NAME } from '../../shell/makerService';
import { readAheadFor } from '../readAhead';
import { LOGIN_PATH, navItemsFor } from '../roles';
import { useAppStore, type SessionUser } from '../../shell/store';

/** The user's picture, or the first letter of the name ("U" without one). */
export function UserAvatar({ user, className = 'avatar' }: { user: SessionUser | null; className?: string }) {
  const picture = sanitizeImageSrc(user?.profile_pic);
  if (picture) return <img className={className} src={picture} alt="" />;
  return (
    <span className={className} aria-hidden="true">
      {user?.name?.charAt(0).toUpperCase() || 'U'}
    </span>
  );
}

export function AppSidebar() {
  const open = useAppStore((s) => s.sidebarOpen);
  const toggleSidebar = useAppStore((s) => s.toggleSidebar);
  const user = useAppStore((s) => s.currentUser);
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const items = navItemsFor(user?.role);

  const logout = () => {
    useAppStore.getState().logout();
    navigate(LOGIN_PATH, { replace: true });
  };

  return (
    <AnimatePresence initial={false}>
      {open && (
        <motion.aside
          key="sidebar"
          className="app-sidebar no-print"
          aria-label="Main navigation"
          initial={{ x: -300 }}
          animate={{ x: 0 }}
          exit={{ x: -300 }}
          transition={{ type: 'spring', stiffness: 300, damping: 30 }}
        >
          <div className="sidebar-head">
            <div>
              <div className="brand-name small">
                Tarvenix <span>Pro</span>
              </div>
              <div className="sidebar-maker">by {MAKER_NAME}</div>
            </div>
            <button type="button" className="icon-button sidebar-close" onClick={toggleSidebar} title="Close Navigation" aria-label="Close Navigation">
              <X size={18} aria-hidden="true" />
            </button>
          </div>

          <nav className="sidebar-nav">
            {items.map(({ path, label, icon: Icon, badge }) => (
              <NavLink
                key={path}
                to={path}
                end={path === '/'}
                className={({ isActive }) => `nav-item${isActive ? ' active' : ''}`}
                onClick={() => path !== pathname && readAheadFor(path)}
              >
                <Icon size={18} aria-hidden="true" />
                <span className="nav-label">{label}</span>
                {badge && <span className="nav-badge">{badge}</span>}
              </NavLink>
            ))}
          </nav>

          <div className="sidebar-foot">
            <UserAvatar user={user} />
            <div className="sidebar-user">
              <div className="sidebar-user-name" title={user?.name}>
                {user?.name}
              </div>
              <div className="sidebar-user-role">{user?.role}</div>
            </div>
            <button type="button" className="icon-button logout" onClick={logout} title="Logout" aria-label="Logout">
              <LogOut size={18} aria-hidden="true" />
            </button>
          </div>
        </motion.aside>
      )}
    </AnimatePresence>
  );
}
