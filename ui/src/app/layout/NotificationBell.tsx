// The maker's notices, read every minute while someone is logged in.
import { Bell } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { openExternalUrl } from '../../shell/externalLinks';
import { fetchNotifications, type MakerNotification } from '../../shell/makerService';
import { useAppStore } from '../../shell/store';

export const FEED_INTERVAL_MS = 60_000;

function shownDate(value: string): string {
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleDateString();
}

export function NotificationBell() {
  const [notifications, setNotifications] = useState<MakerNotification[]>([]);
  const [open, setOpen] = useState(false);
  const readIds = useAppStore((s) => s.readNotifications);
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let live = true;
    const read = () =>
      void fetchNotifications().then((list) => {
        if (live && list) setNotifications(list);
      });
    read();
    const timer = setInterval(read, FEED_INTERVAL_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, []);

  const unread = notifications.filter((n) => !readIds.includes(n.id));

  // Closing the list, however it closes, counts every shown notice as read.
  const close = useCallback(() => {
    setOpen(false);
    useAppStore.getState().markNotificationsAsRead(notifications.map((n) => n.id));
  }, [notifications]);

  useEffect(() => {
    if (!open) return;
    const outside = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) close();
    };
    document.addEventListener('mousedown', outside);
    return () => document.removeEventListener('mousedown', outside);
  }, [open, close]);

  return (
    <div className="notification-box" ref={box}>
      <button
        type="button"
        className="icon-button bell"
        title="Notifications"
        aria-label="Notifications"
        aria-expanded={open}
        onClick={() => (open ? close() : setOpen(true))}
      >
        <Bell size={18} aria-hidden="true" />
        {unread.length > 0 && <span className="bell-count">{unread.length}</span>}
      </button>
      {open && (
        <div className="notification-panel" role="dialog" aria-label="Notifications">
          <div className="notification-head">
            <span>Notifications</span>
            {unread.length > 0 && <span className="chip">{unread.length} New</span>}
          </div>
          {notifications.length === 0 ? (
            <div className="notification-empty">No notifications right now.</div>
          ) : (
            <ul className="notification-list">
              {notifications.map((n) => {
                const isUnread = !readIds.includes(n.id);
                return (
                  <li key={String(n.id)}>
                    <button
                      type="button"
                      className={`notification${isUnread ? ' unread' : ''}${n.url ? ' linked' : ''}`}
                      onClick={(e) => n.url && openExternalUrl(n.url, e)}
                    >
                      {isUnread && <span className="unread-dot" aria-label="Unread" />}
                      <span className="notification-title">{n.title}</span>
                      <span className="notification-message">{n.message}</span>
                      <span className="notification-date">{shownDate(n.created_at)}</span>
                    </button>
                  </li>
                );
              })}
            </ul>
          )}
        </div>
      )}
    </div>
  );
}
