import { afterEach, describe, expect, it, vi } from 'vitest';
import { fetchNotifications, MAKER_SERVICE_URL, parseNotificationFeed } from './makerService';

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('parseNotificationFeed', () => {
  it('keeps entries with an id, as texts, and a link only when one is given', () => {
    expect(
      parseNotificationFeed({
        status: 'success',
        data: [
          { id: 7, title: 'GST update', message: 'New slabs', url: 'https://www.vantorelli.example/gst', created_at: '2026-04-01' },
          { id: 'b', title: null, message: 3, url: '', created_at: undefined },
          { title: 'no id' },
          'text',
          null,
        ],
      }),
    ).toEqual([
      { id: 7, title: 'GST update', message: 'New slabs', url: 'https://www.vantorelli.example/gst', created_at: '2026-04-01' },
      { id: 'b', title: '', message: '3', created_at: '' },
    ]);
  });

  it.each([
    ['another status', { status: 'error', data: [] }],
    ['data that is not a list', { status: 'success', data: {} }],
    ['no object', 'success'],
  ])('answers nothing for %s', (_, answer) => {
    expect(parseNotificationFeed(answer)).toBeNull();
  });
});

describe('fetchNotifications', () => {
  it('asks the feed with the time, so that no cache answers', async () => {
    const fetch = vi.fn(async () => new Response(JSON.stringify({ status: 'success', data: [] })));
    vi.stubGlobal('fetch', fetch);
    expect(await fetchNotifications(1234)).toEqual([]);
    expect(fetch).toHaveBeenCalledWith(`${MAKER_SERVICE_URL}/api/get_notifications.php?t=1234`, { cache: 'no-store' });
  });

  it.each([
    ['no network', () => Promise.reject(new TypeError('Failed to fetch'))],
    ['an error page', async () => new Response('<html>', { status: 502 })],
    ['text that is no JSON', async () => new Response('<html>')],
  ])('answers nothing with %s', async (_, answer) => {
    vi.stubGlobal('fetch', vi.fn(answer));
    expect(await fetchNotifications()).toBeNull();
  });
});
