// The bar above every guarded screen: navigation toggle, search, the maker's
// notices and who is logged in.
import { Menu } from 'lucide-react';
import { useAppStore } from '../../shell/store';
import { UserAvatar } from './AppSidebar';
import { GlobalSearch } from './GlobalSearch';
import { NotificationBell } from './NotificationBell';

export function AppHeader() {
  const toggleSidebar = useAppStore((s) => s.toggleSidebar);
  const user = useAppStore((s) => s.currentUser);
  return (
    <header className="app-header no-print">
      <button type="button" className="icon-button" onClick={toggleSidebar} title="Toggle Navigation" aria-label="Toggle Navigation">
        <Menu size={20} aria-hidden="true" />
      </button>
      <GlobalSearch />
      <div className="header-end">
        <NotificationBell />
        <div className="header-user">
          <UserAvatar user={user} />
          <div className="header-user-text">
            <span className="header-user-name">{user?.name}</span>
            <span className="header-user-role">{user?.role}</span>
          </div>
        </div>
      </div>
    </header>
  );
}
