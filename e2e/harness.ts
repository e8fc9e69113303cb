// Starts the real host core (tarvenix-harness) with a fresh data folder and
// drives its page from headless Chromium.
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { patient } from './patience';

const ROOT = resolve(import.meta.dirname, '..');
const HARNESS = process.env.TARVENIX_HARNESS ?? join(ROOT, 'build', 'tarvenix-harness');

export interface IpcReply<T = unknown> {
  ok: boolean;
  value?: T;
  error?: string;
}

export interface Harness {
  url: string;
  token: string;
  home: string;
  dataDir: string;
  /** The host process, for benchmarks that read its memory. */
  pid: number;
  ipc<T = unknown>(cmd: string, args?: unknown): Promise<IpcReply<T>>;
  queueDialog(answer: string | string[] | null): Promise<void>;
  calls(): Promise<Array<{ kind: string; cmd: string; args: unknown }>>;
  /** Settles with the program's exit code once it has ended on its own or been stopped. */
  exited: Promise<number | null>;
  stop(): Promise<void>;
}

// Ports a test hands a host to listen on (its network server). A port the
// system hands out for `listen(0)` is free only until the probe lets it go:
// another test's server or any outgoing connection of a busy machine may
// take it before the host listens, and the host's network server then fails
// to start, or a test reaches another test's server. So they are taken below
// the system's range for those (32768 and up here), where nothing is handed
// out on its own; each process starts at its own place there and never
// hands out one port twice.
const EPHEMERAL_FLOOR = Number(/^(\d+)/.exec(readFileOr('/proc/sys/net/ipv4/ip_local_port_range', '32768'))?.[1] ?? 32768);
const PORT_SPAN = Math.min(12_000, EPHEMERAL_FLOOR - 1_025);
const PORT_BASE = EPHEMERAL_FLOOR - PORT_SPAN;
let portOffset = (process.pid * 97) % PORT_SPAN;

function readFileOr(path: string, fallback: string): string {
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return fallback;
  }
}

const canListen = (port: number): Promise<boolean> =>
  new Promise((done) => {
    const probe = createServer();
    probe.once('error', () => done(false));
    probe.listen(port, '0.0.0.0', () => probe.close(() => done(true)));
  });

/** A port no other server listens on, for a host's network server. */
export async function freePort(): Promise<number> {
  for (let tries = 0; tries < PORT_SPAN; tries++) {
    const port = PORT_BASE + portOffset;
    portOffset = (portOffset + 1) % PORT_SPAN;
    if (await canListen(port)) return port;
  }
  throw new Error(`no free port from ${PORT_BASE} to ${EPHEMERAL_FLOOR - 1}`);
}

/**
 * Every folder the host reads from its environment, inside `home`: the
 * user's data, state, configuration and cache folders, the shared backup
 * vault's bases (which would otherwise lie under /var/lib), the user's
 * profile (its Documents folder takes a copy of each backup), the system
 * drive's last-resort folder and the temporary folder. A test passes its own
 * value for any of them on top.
 */
export function sandboxFolders(home: string): Record<string, string> {
  return {
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_STATE_HOME: join(home, 'state'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(home, 'cache'),
    TMPDIR: home,
    ProgramData: join(home, 'ProgramData'),
    PUBLIC: join(home, 'Public'),
    LOCALAPPDATA: join(home, 'LocalAppData'),
    USERPROFILE: join(home, 'profile'),
    SystemDrive: join(home, 'C'),
    ProgramFiles: join(home, 'ProgramFiles'),
  };
}

// The harness's server waits a second for a connection's first request (its
// keep-alive wait covers it), then closes the connection unread. On a busy
// machine this process can take longer than that between connecting and
// writing. A request the server closed before reading (closed with nothing
// sent back, or reset with the request still in its buffer) never ran, so it
// is sent again on a new connection.
const unread = (error: unknown): boolean => {
  const cause = (error as { cause?: { code?: string; socket?: { bytesRead?: number } } }).cause;
  return cause?.code === 'ECONNRESET' || (cause?.code === 'UND_ERR_SOCKET' && cause.socket?.bytesRead === 0);
};

async function toHarness(url: string, init: RequestInit): Promise<Response> {
  for (let attempt = 1; ; attempt++) {
    try {
      return await fetch(url, init);
    } catch (error) {
      if (attempt === 3 || !unread(error)) throw error;
    }
  }
}

export async function startHarness(env: Record<string, string> = {}): Promise<Harness> {
  const home = mkdtempSync(join(tmpdir(), 'tarvenix-e2e-'));
  const dataDir = join(home, 'data');
  const child: ChildProcessWithoutNullStreams = spawn(HARNESS, ['--port', '0'], {
    env: {
      ...process.env,
      ...sandboxFolders(home),
      ...env,
    },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  // A network server that could not start on the port a test gave it is told in the test's own log at
  // once: the test would otherwise fail without the reason. (Without a port of their own, the hosts of
  // tests side by side all try the default one, and all but one fail to start it, which is no matter.)
  if (env.TARVENIX_LAN_PORT) {
    createInterface({ input: child.stderr }).on('line', (line) => {
      if (line.startsWith('Failed to start')) process.stderr.write(`[harness ${child.pid}] ${line}\n`);
    });
  }
  let ended = false;
  const exited = new Promise<number | null>((done) =>
    child.once('exit', (code) => {
      ended = true;
      done(code);
    }),
  );
  // A program that ended by itself has closed its end of the pipe.
  child.stdin.on('error', () => {});
  const first = await new Promise<string>((resolveLine, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once('line', resolveLine);
    child.once('exit', (code) => reject(new Error(`harness exited with ${code}: ${stderr}`)));
  });
  const { url, token } = JSON.parse(first) as { url: string; token: string };
  const headers = { 'Content-Type': 'application/json', 'X-Harness-Token': token };

  return {
    url,
    token,
    home,
    dataDir,
    pid: child.pid ?? 0,
    async ipc(cmd, args = {}) {
      const r = await toHarness(`${url}/__ipc`, { method: 'POST', headers, body: JSON.stringify({ cmd, args }) });
      return r.json();
    },
    async queueDialog(answer) {
      await toHarness(`${url}/__harness/dialog`, { method: 'POST', headers, body: JSON.stringify({ answer }) });
    },
    async calls() {
      const r = await toHarness(`${url}/__harness/calls`, { headers });
      return r.json();
    },
    exited,
    async stop() {
      if (!ended) {
        child.stdin.end();
        const timer = setTimeout(() => child.kill('SIGKILL'), patient(5000));
        await exited;
        clearTimeout(timer);
      }
      rmSync(home, { recursive: true, force: true });
    },
  };
}

let shared: Promise<Browser> | undefined;

// One browser per test file (each file runs in its own worker); every
// session gets a fresh context, so no storage crosses tests.
export function sharedBrowser(): Promise<Browser> {
  shared ??= launchBrowser();
  return shared;
}

export async function launchBrowser(extraArgs: readonly string[] = []): Promise<Browser> {
  // The browser keeps its crash reports and caches under HOME and the XDG
  // folders: a folder of its own, gone with it, so a run by hand leaves
  // nothing in the real home.
  const home = mkdtempSync(join(tmpdir(), 'tarvenix-browser-'));
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    env: { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, 'config'), XDG_CACHE_HOME: join(home, 'cache') },
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      ...extraArgs,
    ],
  });
  browser.once('disconnected', () => rmSync(home, { recursive: true, force: true }));
  return browser;
}

export interface Session {
  harness: Harness;
  browser: Browser;
  context: BrowserContext;
  page: Page;
  violations: () => Promise<string[]>;
  close(): Promise<void>;
}

// A harness, a browser and one page that records every policy violation. A
// test may pass a browser of its own (with flags of its own); it stays open.
export async function openSession(env: Record<string, string> = {}, own?: Browser): Promise<Session> {
  const harness = await startHarness(env);
  const browser = own ?? (await sharedBrowser());
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript(() => {
    const seen: string[] = [];
    (window as unknown as { __violations: string[] }).__violations = seen;
    document.addEventListener('securitypolicyviolation', (e) => seen.push(`${e.violatedDirective}: ${e.blockedURI}`));
  });
  // Every wait without a budget of its own (clicks, fills, locator waits)
  // gets the machine's.
  context.setDefaultTimeout(patient(30_000));
  const page = await context.newPage();
  return {
    harness,
    browser,
    context,
    page,
    violations: () => page.evaluate(() => (window as unknown as { __violations: string[] }).__violations),
    async close() {
      await context.close();
      await harness.stop();
    },
  };
}
