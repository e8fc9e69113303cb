// The loads of the reports screen kept while it is open: going back to a tab
// and period already read shows them at once, as long as the business file
// has not been written since. Where the file's changes cannot be seen (a
// secondary counter reads the main counter's), every load reads again.

import type { DateTextBounds } from '../shell/dates';
import type { LoadedReport, ReportSteps } from './reportData';

/**
 * The loads kept (one of every report over a period), and the rows they may
 * hold together: all time's are never kept, nor a load larger than that.
 */
export const KEPT_LOADS = 8;
export const KEPT_ROWS = 150_000;

/** How many rows a load holds, in all its lists. */
const rowsOf = (data: LoadedReport): number =>
  Object.values(data).reduce<number>((sum, value) => sum + (Array.isArray(value) ? value.length : 0), 0);

export interface ReportLoaders {
  /** A load in its steps; only the whole load is kept. */
  load(report: string, bounds: DateTextBounds | null): ReportSteps;
  /** A mark that changes whenever the file may have changed; null when that cannot be known. */
  mark(): Promise<string | null>;
}

/**
 * A load of `report` over `bounds` (all time for null), kept and given again
 * while the mark holds. A kept load is given whole, with no first step.
 */
export function keptReportLoads({ load, mark }: ReportLoaders) {
  const kept = new Map<string, { mark: string; data: LoadedReport; rows: number }>();
  const reading = new Map<string, ReportSteps>();
  // The newest mark whose read has come back; undefined before the first.
  let lastMark: string | null | undefined;
  const readMark = async (): Promise<string | null> => (lastMark = await mark());

  function keep(key: string, now: string, data: LoadedReport): void {
    kept.delete(key);
    const size = rowsOf(data);
    if (size > KEPT_ROWS) return;
    kept.set(key, { mark: now, data, rows: size });
    let rows = 0;
    for (const entry of kept.values()) rows += entry.rows;
    for (const [oldest, entry] of kept) {
      if (kept.size <= KEPT_LOADS && rows <= KEPT_ROWS) break;
      kept.delete(oldest);
      rows -= entry.rows;
    }
  }

  /** The steps of `report` over `bounds` read again after the mark `now`, kept once whole unless `now` is unknown. */
  function readAt(key: string, report: string, bounds: DateTextBounds, now: string | null): ReportSteps {
    const steps = load(report, bounds);
    if (now === null) return steps;
    const whole = steps.whole.then((data) => {
      keep(key, now, data);
      return data;
    });
    return { ...steps, whole };
  }

  /** The steps of `report` over `bounds`, the whole load kept when nothing was written meanwhile; `settled` once that is known. */
  function read(key: string, report: string, bounds: DateTextBounds, settled: () => void): ReportSteps {
    const hit = kept.get(key);
    if (hit) {
      // The mark is read before the rows: a write during the load makes the next look read again.
      const again = readMark().then((now) => {
        if (now === null || hit.mark !== now) return readAt(key, report, bounds, now);
        kept.delete(key); // the newest use goes last
        kept.set(key, hit);
        return null;
      });
      const whole = again.then((steps) => (steps ? steps.whole : hit.data));
      void whole.then(settled, settled);
      return { first: again.then((steps) => (steps ? steps.first : null)), next: again.then((steps) => (steps?.next ?? null)), whole };
    }
    // Nothing to compare: the rows are read at once, without waiting for a
    // mark. When none is known yet, the mark is asked for first, in the same
    // turn: the host answers the page's calls on its connection in the order
    // they were sent, so it tells the file as it was before the rows. The
    // load is kept when that mark and one read after the rows came are the
    // same: nothing was written between.
    const known = lastMark;
    const asked = known === undefined ? readMark().catch(() => null) : null;
    const steps = load(report, bounds);
    const whole = Promise.all([asked ?? known ?? null, steps.whole]).then(([before, data]) => {
      if (before === null) {
        settled();
        return data;
      }
      void readMark()
        .then((after) => {
          if (after === before) keep(key, after, data);
        })
        .catch(() => {})
        .finally(settled);
      return data;
    });
    void whole.catch(settled);
    return { ...steps, whole };
  }

  // A load asked for again while it is still being read, or read and not yet
  // kept (its mark after the read is still out), is the same load: a tab
  // whose reads outlast the click's wait asks again once it is shown.
  return (report: string, bounds: DateTextBounds | null): ReportSteps => {
    const key = bounds ? `${report}\n${bounds.from}\n${bounds.before}` : `${report}\nall`;
    const pending = reading.get(key);
    if (pending) return pending;
    const forget = () => {
      if (reading.get(key) === started) reading.delete(key);
    };
    let started: ReportSteps;
    if (bounds) {
      started = read(key, report, bounds, forget);
    } else {
      started = load(report, bounds);
      void started.whole.then(forget, forget);
    }
    reading.set(key, started);
    return started;
  };
}

/** How many values one owner keeps: its recent periods, searches and filters. */
export const KEPT_PER_OWNER = 4;

/**
 * Values worked out from an object (a load, its filtered records) kept with
 * it while it lives, by a key naming what else they were worked out from: a
 * kept load shown again gives back the same rows and figures instead of
 * summing its bills anew. Each owner keeps its newest few.
 */
export function keptValues() {
  const kept = new WeakMap<object, Map<string, unknown>>();
  return function keptOf<T>(owner: object, key: string, make: () => T): T {
    let values = kept.get(owner);
    if (!values) {
      values = new Map();
      kept.set(owner, values);
    }
    if (values.has(key)) {
      const value = values.get(key) as T;
      values.delete(key); // the newest use goes last
      values.set(key, value);
      return value;
    }
    const value = make();
    values.set(key, value);
    for (const oldest of values.keys()) {
      if (values.size <= KEPT_PER_OWNER) break;
      values.delete(oldest);
    }
    return value;
  };
}
