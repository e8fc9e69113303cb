// The reads a screen can start from the click that opens it, before its file
// is loaded and its first render is reached: opening a screen unmounts the one
// before in the same render, which on a large report takes longer than the
// start screen's reads themselves. The start screen's data module is part of
// the signed-in frame for this: fetched on the click, its reads would wait for
// that render too.
import { readDashboardAhead } from '../dashboard/dashboardData';

/** Starts the reads of the screen at `path`, for the screen to take up when it opens; nothing for a screen without such reads. */
export function readAheadFor(path: string): void {
  if (path === '/') readDashboardAhead();
}
