// @vitest-environment jsdom
import { afterEach, expect, it, vi } from 'vitest';
import { onReloadedAfterFault } from './reloadNotice';

afterEach(() => {
  window.__tarvenixReloaded = undefined;
});

it('tells once, whether the mark came before the page listened or after', () => {
  const notify = vi.fn();
  window.__tarvenixReloaded = true;
  const stop = onReloadedAfterFault(notify);
  expect(notify).toHaveBeenCalledTimes(1);
  window.dispatchEvent(new Event('tarvenix:reloaded'));
  expect(notify).toHaveBeenCalledTimes(1);

  window.__tarvenixReloaded = true;
  window.dispatchEvent(new Event('tarvenix:reloaded'));
  expect(notify).toHaveBeenCalledTimes(2);
  stop();
  window.__tarvenixReloaded = true;
  window.dispatchEvent(new Event('tarvenix:reloaded'));
  expect(notify).toHaveBeenCalledTimes(2);
});
