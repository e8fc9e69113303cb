// The loads of the reports screen kept while it is open: going back to a tab
// and period already read shows them at once, as long as the business file
// has not been written since. Where the file's changes cannot be seen (a
// secondary counter reads the main counter's), every load reads again.

import type { DateTextBounds } from '../shell/dates';
import type { LoadedReport } from './reportData';

/** The loads kept: a period's rows are small, all time's are not kept at all. */
export const KEPT_LOADS = 6;

export interface ReportLoaders {
  load(report: string, bounds: DateTextBounds | null): Promise<LoadedReport>;
  /** A mark that changes whenever the file may have changed; null when that cannot be known. */
  mark(): Promise<string | null>;
}

/** A load of `report` over `bounds` (all time for null), kept and given again while the mark holds. */
export function keptReportLoads({ load, mark }: ReportLoaders) {
  const kept = new Map<string, { mark: string; data: LoadedReport }>();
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
    kept.set(key, { mark: now, data });
    for (const oldest of kept.keys()) {
      if (kept.size <= KEPT_LOADS) break;
      kept.delete(oldest);
    }
    return data;
  };
}
