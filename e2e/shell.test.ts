import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { openSession, type Session } from './harness';

let s: Session;
beforeEach(async () => {
  s = await openSession();
});
afterEach(async () => {
  await s.close();
});

describe('the served page', () => {
  test('loads under the policy with no violation', async () => {
    const response = await s.page.goto(s.harness.url + '/');
    const policy = response!.headers()['content-security-policy'];
    expect(policy).toContain("style-src 'self' 'unsafe-inline'");
    expect(policy.match(/'nonce-\d+'/g)).toHaveLength(1);
    // The page's own script replaced the splash: scripts and styles loaded.
    await s.page.waitForFunction(() => !document.getElementById('splash') && document.getElementById('root')!.childElementCount > 0);
    await expect(s.page.getByText('Tarvenix').first().isVisible()).resolves.toBe(true);
    expect(await s.violations()).toEqual([]);
  });

  test('a client-side path serves the page', async () => {
    const response = await s.page.goto(s.harness.url + '/reports');
    expect(response!.status()).toBe(200);
    expect(response!.headers()['content-type']).toContain('text/html');
    expect(response!.headers()['content-security-policy']).toContain("'sha256-");
    expect(await s.page.locator('#root').count()).toBe(1);
  });

  test('a style element without the nonce has no effect, one with it applies', async () => {
    await s.page.goto(s.harness.url + '/');
    const colours = await s.page.evaluate(() => {
      const add = (css: string, nonce?: string) => {
        const el = document.createElement('style');
        if (nonce) el.nonce = nonce;
        el.textContent = css;
        document.head.appendChild(el);
      };
      add('body { background: rgb(255, 0, 0) !important; }');
      const without = getComputedStyle(document.body).backgroundColor;
      const nonce = (document.querySelector('style[nonce]') as HTMLStyleElement).nonce;
      add('body { background: rgb(0, 0, 255) !important; }', nonce);
      return { without, withNonce: getComputedStyle(document.body).backgroundColor };
    });
    expect(colours.without).not.toBe('rgb(255, 0, 0)');
    expect(colours.withNonce).toBe('rgb(0, 0, 255)');
    expect((await s.violations()).some((v) => v.startsWith('style-src'))).toBe(true);
  });
});

describe('the bridge', () => {
  test('answers from the page and over the harness alike', async () => {
    await s.page.goto(s.harness.url + '/');
    const fromPage = await s.page.evaluate(async () => {
      const bridge = (window as unknown as { __TARVENIX__: { invoke(c: string, a?: unknown): Promise<unknown> } }).__TARVENIX__;
      const version = await bridge.invoke('plugin:app|version');
      const refused = await bridge.invoke('plugin:window|set_title', { title: 'x' }).catch((e: unknown) => e);
      const missing = await bridge.invoke('no_such_command').catch((e: unknown) => e);
      return { version, refused, missing };
    });
    expect(fromPage).toEqual({
      version: '1.0.1',
      refused: 'Command plugin:window|set_title not allowed by ACL',
      missing: 'Command no_such_command not found',
    });
    expect(await s.harness.ipc('plugin:app|name')).toEqual({ ok: true, value: 'Tarvenix Pro' });
    expect(await s.harness.ipc('no_such_command')).toEqual({ ok: false, error: 'Command no_such_command not found' });
  });

  test('the drag region moves and maximizes the window', async () => {
    await s.page.goto(s.harness.url + '/');
    await s.page.waitForFunction(() => !document.getElementById('splash') && document.getElementById('root')!.childElementCount > 0);
    await s.page.evaluate(() => {
      const bar = document.createElement('div');
      bar.setAttribute('data-drag-region', '');
      bar.id = 'bar';
      // Above the page and out of its layout, so the screen's entrance
      // animations (slow on a busy machine) never move it under the pointer.
      bar.style.cssText = 'position: fixed; top: 0; left: 0; width: 200px; height: 24px; z-index: 2147483647; background: #fff';
      bar.textContent = 'title';
      const button = document.createElement('button');
      button.textContent = 'x';
      bar.appendChild(button);
      document.body.prepend(bar);
    });
    await s.page.click('#bar', { position: { x: 2, y: 2 } });
    await s.page.click('#bar button');
    await s.page.dblclick('#bar', { position: { x: 2, y: 2 } });
    // The three presses travel as separate requests, so only the set counts;
    // the press on the button inside the region sends nothing.
    const windowCalls = async () => (await s.harness.calls()).filter((c) => c.kind === 'window').map((c) => c.cmd).sort();
    await expect.poll(windowCalls).toEqual(['internal_toggle_maximize', 'start_dragging', 'start_dragging']);
  });
});
