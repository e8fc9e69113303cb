// When the counter reads its catalogue again. It does so after a save, on a
// new bill and whenever the window comes back, and "save, next customer"
// asks twice within a second: a read that is under way, or that has just
// ended, answers a request that comes meanwhile, unless the terminal wrote
// since that read began (a save), which always gets a read of its own.

import type { RowCursor } from '../../shell/rowCursor';

/** A read that ended this recently is as fresh as a new one. */
export const RECENT_READ_MS = 1500;

export interface CatalogueReload {
  /** Resolves once a read that answers this moment has ended. */
  request(afterWrite?: boolean): Promise<void>;
}

export function catalogueReload(read: () => Promise<void>, now: () => number = () => performance.now()): CatalogueReload {
  let running: Promise<void> | null = null;
  let again: Promise<void> | null = null;
  let endedAt = Number.NEGATIVE_INFINITY;

  function start(): Promise<void> {
    const current = read()
      .catch(() => undefined)
      .finally(() => {
        endedAt = now();
        if (running === current) running = null;
      });
    running = current;
    return current;
  }

  return {
    request(afterWrite = false) {
      if (running) {
        if (!afterWrite) return again ?? running;
        // One more read once this one ends, shared by every write meanwhile.
        again ??= running.then(() => {
          again = null;
          return start();
        });
        return again;
      }
      if (!afterWrite && now() - endedAt < RECENT_READ_MS) return Promise.resolve();
      return start();
    },
  };
}

const ROWS_PER_TURN = 2000;

const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** Hands each row of a long read to `take` in order, a slice at a time, letting a scan or a key in between. */
export async function readInTurns(rows: RowCursor, take: () => void): Promise<void> {
  for (let n = 0; rows.next(); n++) {
    if (n > 0 && n % ROWS_PER_TURN === 0) await nextTurn();
    take();
  }
}
