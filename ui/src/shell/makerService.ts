// The maker's services that the page reaches by itself: the notification feed
// of the header and the support page of the help cards. Their addresses are
// settings of the build (Vite env), with defaults on the maker's reserved
// domain; the content-security policy admits the same product-service host.
const env = import.meta.env;

const setting = (value: unknown, fallback: string): string =>
  typeof value === 'string' && value.trim() !== '' ? value.trim() : fallback;

export const MAKER_NAME = setting(env.VITE_MAKER_NAME, 'Vantorelli Software');
export const MAKER_SERVICE_URL = setting(env.VITE_MAKER_SERVICE_URL, 'https://api.vantorelli.example').replace(/\/+$/, '');
export const SUPPORT_PAGE_URL = setting(env.VITE_MAKER_SUPPORT_URL, 'https://www.vantorelli.example/support');
export const SUPPORT_CONTACT = setting(env.VITE_MAKER_SUPPORT_CONTACT, 'support@vantorelli.example');
/** The same number as the host's backup messages name. */
export const SUPPORT_PHONE = setting(env.VITE_MAKER_SUPPORT_PHONE, '1800-000-0000');

export const NOTIFICATION_FEED_PATH = '/api/get_notifications.php';

export interface MakerNotification {
  id: string | number;
  title: string;
  message: string;
  url?: string;
  created_at: string;
}

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

/** The feed entries that can be shown: each needs an id; texts stay texts. */
export function parseNotificationFeed(answer: unknown): MakerNotification[] | null {
  if (answer === null || typeof answer !== 'object') return null;
  const { status, data } = answer as { status?: unknown; data?: unknown };
  if (status !== 'success' || !Array.isArray(data)) return null;
  const entries: MakerNotification[] = [];
  for (const raw of data) {
    if (raw === null || typeof raw !== 'object') continue;
    const r = raw as Record<string, unknown>;
    if (typeof r.id !== 'string' && typeof r.id !== 'number') continue;
    const entry: MakerNotification = { id: r.id, title: text(r.title), message: text(r.message), created_at: text(r.created_at) };
    if (typeof r.url === 'string' && r.url.trim() !== '') entry.url = r.url;
    entries.push(entry);
  }
  return entries;
}

/**
 * Reads the feed once. Null when it cannot be read or does not answer
 * "success" (offline, an error page, anything unexpected): the caller keeps
 * what it showed.
 */
export async function fetchNotifications(now: number = Date.now()): Promise<MakerNotification[] | null> {
  try {
    const response = await fetch(`${MAKER_SERVICE_URL}${NOTIFICATION_FEED_PATH}?t=${now}`, { cache: 'no-store' });
    if (!response.ok) return null;
    return parseNotificationFeed(await response.json());
  } catch {
    return null;
  }
}
