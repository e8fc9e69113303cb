// The host door as the DOM tests of the page's shell calls see it: every call
// they make is a mock, and each test starts inside the desktop shell.
//
//   vi.mock('../shell/host', () => import('../shell/testing/desktopShell').then((door) => door.hostDoorMocks()));
//   inDesktopShell();
//
// The door itself is imported only inside each test's set-up, so this module
// can give the mocks to the door's own vi.mock, which runs before any import
// of the test file (so it takes this module by a dynamic import).
import { afterEach, beforeEach, vi } from 'vitest';

/** The door's calls as mocks, for vi.mock of shell/host. */
export const hostDoorMocks = () => ({
  invoke: vi.fn(),
  isDesktopShell: vi.fn(),
  hostReportsPrinting: vi.fn(),
  saveDialog: vi.fn(),
  openUrl: vi.fn(),
});

/** Before each test: no call recorded, inside the desktop shell; after it: real timers, globals and spied functions again. */
export function inDesktopShell(): void {
  beforeEach(async () => {
    vi.resetAllMocks();
    const { isDesktopShell } = await import('../host');
    vi.mocked(isDesktopShell).mockReturnValue(true);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });
}
