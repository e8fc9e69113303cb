// Two counters of one shop: a main counter and a secondary one, each a
// harness with its own data folder, in one browser that maps the main
// counter's port 8765 onto the main harness's private port, so that the
// secondary's page reaches it the way a shop PC does (plain HTTP on 8765).
import type { Browser } from 'playwright-core';
import { freePort, launchBrowser, openSession, type Session } from './harness';
import { freshDatabase } from './posShop';
import { firstStart, seedUsers, write, type SeedUser } from './workspace';

export const MAIN_NAME = 'pc1.shop';
export const MAIN_URL = `http://${MAIN_NAME}:8765`;

export interface Counters {
  browser: Browser;
  main: Session;
  second: Session;
}

export async function openCounters(): Promise<Counters> {
  const mainPort = await freePort();
  const browser = await launchBrowser([`--host-resolver-rules=MAP ${MAIN_NAME}:8765 127.0.0.1:${mainPort}`]);
  const main = await openSession({ TARVENIX_LAN_PORT: String(mainPort) }, browser);
  const second = await openSession({ TARVENIX_LAN_PORT: String(await freePort()) }, browser);
  return { browser, main, second };
}

/** The main counter's shop in Maharashtra, with these users and any further settings. */
export async function seedMainCounter(main: Session, users: readonly SeedUser[], settings: Record<string, string> = {}): Promise<void> {
  await firstStart(main);
  for (const [key, value] of Object.entries({ businessName: 'Mehta Kirana Stores', state: 'Maharashtra', ...settings })) {
    await write(main, 'INSERT OR REPLACE INTO settings ([key], value) VALUES (?, ?)', [key, value]);
  }
  await seedUsers(main, users);
}

/** The main counter's access code. */
export async function accessCode(main: Session): Promise<string> {
  return (await main.harness.ipc<{ token: string }>('get_lan_connection_info')).value!.token;
}

/** The secondary's page on a fresh database of its own, a secondary counter of the main one from its start on. */
export async function startAsSecondary(second: Session, code: string): Promise<void> {
  await freshDatabase(second);
  await second.page.evaluate(
    ([url, token]) => {
      localStorage.setItem('tarvenix_host_server', url);
      localStorage.setItem('tarvenix_host_token', token);
    },
    [MAIN_URL, code],
  );
  await second.page.reload();
}
