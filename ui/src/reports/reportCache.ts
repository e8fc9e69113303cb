// The loads of the reports screen kept while it is open: going back to a tab
// and period already read shows them at once, as long as the business file
// has not been written since. Where the file's changes cannot be seen (a
// secondary counter reads the main counter's), every load reads again.

import type { DateTextBounds } from '../shell/dates';
import type { LoadedReport } from './reportData';

/** The loads kept, and the rows they may hold together: all time's are never kept, nor a load larger than that. */
export const KEPT_LOADS = 6;
export const KEPT_ROWS = 100_000;

/** How many rows a load holds, in all its lists. */
const rowsOf = (data: LoadedReport): number =>
  Object.values(data).reduce<number>((sum, value) => sum + (Array.isArray(value) ? value.length : 0), 0);

export interface ReportLoaders {
  load(report: string, bounds: DateTextBounds | null): Promise<LoadedReport>;
  /** A mark that changes whenever the file may have changed; null when that cannot be known. */
  mark(): Promise<string | null>;
}

/** A load of `report` over `bounds` (all time for null), kept and given again while the mark holds. */
export function keptReportLoads({ load, mark }: ReportLoaders) {
  const kept = new Map<string, { mark: string; data: LoadedReport; rows: number }>();
  return async (report: string, bounds: DateTextBounds | null): Promise<LoadedReport> => {
    // The mark is read before the rows: a write during the load makes the next look read again.
    const now = await mark();
    if (now === null || bounds === null) return load(report, bounds);
    const key = `${report}\n${bounds.from}\n${bounds.before}`;
    const hit = kept.get(key);
    if (hit && hit.mark === now) {
      kept.delete(key); // the newest use goes last
      kept.set(key, hit);
      return hit.data;
    }
    const data = await load(report, bounds);
    kept.delete(key);
    const size = rowsOf(data);
    if (size > KEPT_ROWS) return data;
    kept.set(key, { mark: now, data, rows: size });
    let rows = 0;
    for (const entry of kept.values()) rows += entry.rows;
    for (const [oldest, entry] of kept) {
      if (kept.size <= KEPT_LOADS && rows <= KEPT_ROWS) break;
      kept.delete(oldest);
      rows -= entry.rows;
    }
    return data;
  };
}
