// The maker's release service for the host in the update tests, on 127.0.0.1
// over HTTPS with a certificate made for the run: the host reads its manifest
// and downloads the installer from here (the harness is pointed at it and
// trusts only this certificate). The installer download can be held part-way,
// or made to fail. The installer is an installer-shaped filler, or a file the
// test gives (a Debian package it built).
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer, type Server } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export interface ReleaseService {
  /** "https://127.0.0.1:<port>", the harness's TARVENIX_HARNESS_UPDATE_SERVICE. */
  origin: string;
  /** The certificate file, the harness's TARVENIX_HARNESS_UPDATE_CA. */
  caFile: string;
  /** Manifest requests of the host so far. */
  manifestRequests(): number;
  /** The address of the installer: "/setup.exe", or "/<name>" of a given file. */
  installerUrl: string;
  installer: { size: number; sha256: string };
  /** GET requests of the installer so far. */
  downloads(): number;
  /** The next download stops after this many bytes until `release` is called. */
  holdAt(bytes: number): { reached: Promise<void>; release: () => void };
  /** The next download is answered 404, or closed after half the file. */
  failNext(how: 'missing' | 'closed early'): void;
  close(): Promise<void>;
}

/** An installer-shaped body: "MZ" and then filler. */
function installerBody(size: number): Buffer {
  const body = Buffer.alloc(size, 0x78);
  body.write('MZ', 0, 'latin1');
  return body;
}

export interface ManifestAnswer {
  status: number;
  body: string;
}

/**
 * `manifest` gives the answer of each manifest request at the time it comes;
 * `installer` is the size of a filler installer or a file to serve by name.
 */
export async function startReleaseService(
  manifest: () => ManifestAnswer,
  installer: number | { name: string; body: Buffer } = 10 * 1048576,
): Promise<ReleaseService> {
  const folder = mkdtempSync(join(tmpdir(), 'tarvenix-release-'));
  const caFile = join(folder, 'server.crt');
  const keyFile = join(folder, 'server.key');
  execFileSync('openssl', [
    'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', keyFile, '-out', caFile, '-days', '1',
    '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1,DNS:localhost',
  ], { stdio: 'ignore' });
  const body = typeof installer === 'number' ? installerBody(installer) : installer.body;
  const installerPath = typeof installer === 'number' ? '/setup.exe' : `/${installer.name}`;
  let downloads = 0;
  let failure: 'missing' | 'closed early' | null = null;
  let manifestRequests = 0;
  let hold: { at: number; reached: () => void; released: Promise<void> } | null = null;

  const server: Server = createServer({ key: readFileSync(keyFile), cert: readFileSync(caFile) }, (req, res) => {
    if (req.url === '/api/check_update.php') {
      manifestRequests += 1;
      const answer = manifest();
      res.writeHead(answer.status, { 'Content-Type': 'application/json' });
      res.end(answer.body);
      return;
    }
    if (req.url !== installerPath) {
      res.writeHead(404).end();
      return;
    }
    if (failure && req.method !== 'HEAD') {
      const how = failure;
      failure = null;
      downloads += 1;
      if (how === 'missing') {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': body.length });
      res.write(body.subarray(0, body.length >> 1), () => res.destroy());
      return;
    }
    res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': body.length });
    if (req.method === 'HEAD') {
      res.end();
      return;
    }
    downloads += 1;
    const held = hold;
    hold = null;
    if (!held) {
      res.end(body);
      return;
    }
    res.write(body.subarray(0, held.at), () => held.reached());
    void held.released.then(() => res.end(body.subarray(held.at)));
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const origin = `https://127.0.0.1:${(server.address() as { port: number }).port}`;

  return {
    origin,
    caFile,
    manifestRequests: () => manifestRequests,
    installerUrl: `${origin}${installerPath}`,
    installer: { size: body.length, sha256: createHash('sha256').update(body).digest('hex') },
    downloads: () => downloads,
    holdAt(at) {
      let reached!: () => void;
      let release!: () => void;
      const reachedP = new Promise<void>((done) => (reached = done));
      const released = new Promise<void>((done) => (release = done));
      hold = { at, reached, released };
      return { reached: reachedP, release };
    },
    failNext(how) {
      failure = how;
    },
    async close() {
      server.closeAllConnections();
      await new Promise((done) => server.close(done));
      rmSync(folder, { recursive: true, force: true });
    },
  };
}
