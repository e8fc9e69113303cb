// The update step of the page start: report an update installed before this
// start, else look for a newer release a little later and offer it, unless
// the user put that version off in this window session (a mandatory release
// is offered regardless). Every failure here is silent: the shop works on.
import { getVersion, invoke } from '../shell/host';
import { checkForAppUpdate } from './checker';
import type { UpdateManifest } from './manifest';

export const DISMISSED_VERSION_KEY = 'qz_dismissed_update_ver';
export const CHECK_DELAY_MS = 4000;

export interface PendingUpdateNotice {
  updated: boolean;
  from_version: string;
  to_version: string;
  notes: string;
  fixes: string[];
}

export interface UpdateStepDeps {
  consumePending(): Promise<PendingUpdateNotice>;
  getVersion(): Promise<string>;
  check(version: string): Promise<UpdateManifest>;
  storage(): Storage | undefined;
  wait(ms: number): Promise<void>;
  onNotice(notice: PendingUpdateNotice): void;
  onOffer(manifest: UpdateManifest): void;
}

/** Whether a start-up check result is put before the user. */
export function shouldOfferAtStart(result: UpdateManifest, dismissedVersion: string | null): boolean {
  if (result.status !== 'available' || !result.update_url) return false;
  return result.mandatory || dismissedVersion !== result.latest_version;
}

function readDismissed(storage: Storage | undefined): string | null {
  try {
    return storage?.getItem(DISMISSED_VERSION_KEY) ?? null;
  } catch {
    return null;
  }
}

/** Remembers the closed offer's version for the rest of this window session. */
export function rememberDismissal(storage: Storage | undefined, manifest: UpdateManifest | null): void {
  if (!manifest?.latest_version) return;
  try {
    storage?.setItem(DISMISSED_VERSION_KEY, manifest.latest_version);
  } catch {
    // Storage refused: the offer simply comes again at the next start.
  }
}

export async function runUpdateStep(deps: UpdateStepDeps): Promise<void> {
  try {
    let pending: PendingUpdateNotice | null = null;
    try {
      pending = await deps.consumePending();
    } catch {
      pending = null;
    }
    if (pending?.updated === true) {
      deps.onNotice(pending);
      return;
    }
    await deps.wait(CHECK_DELAY_MS);
    let version = '1.0.1';
    try {
      version = (await deps.getVersion()) || '1.0.1';
    } catch {
      version = '1.0.1';
    }
    const result = await deps.check(version);
    if (shouldOfferAtStart(result, readDismissed(deps.storage()))) deps.onOffer(result);
  } catch {
    // Silent by design: an update offer must never stand in the way of the counter.
  }
}

/** The update step with the real host, shell and session storage. */
export function startUpdateStep(onNotice: (notice: PendingUpdateNotice) => void, onOffer: (manifest: UpdateManifest) => void): void {
  void runUpdateStep({
    consumePending: () => invoke<PendingUpdateNotice>('consume_pending_update'),
    getVersion,
    check: checkForAppUpdate,
    storage: sessionStore,
    wait: (ms) => new Promise((done) => setTimeout(done, ms)),
    onNotice,
    onOffer,
  });
}

export function sessionStore(): Storage | undefined {
  try {
    return typeof window === 'undefined' ? undefined : window.sessionStorage;
  } catch {
    return undefined;
  }
}
