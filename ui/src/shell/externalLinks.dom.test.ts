// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { inDesktopShell } from './testing/desktopShell';
import { openUrl } from './host';
import { openExternalUrl } from './externalLinks';

vi.mock('./host', () => import('./testing/desktopShell').then((door) => door.hostDoorMocks()));

const mockedOpenUrl = vi.mocked(openUrl);

inDesktopShell();

describe('openExternalUrl', () => {
  it('opens safe addresses through the shell and stops the event', async () => {
    mockedOpenUrl.mockResolvedValue(undefined);
    const event = { preventDefault: vi.fn(), stopPropagation: vi.fn() };
    openExternalUrl(' https://example.com/help ', event);
    expect(event.preventDefault).toHaveBeenCalled();
    expect(event.stopPropagation).toHaveBeenCalled();
    expect(mockedOpenUrl).toHaveBeenCalledWith('https://example.com/help');
  });

  it('falls back to a new window when the shell cannot open it', async () => {
    mockedOpenUrl.mockRejectedValue('no browser');
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    openExternalUrl('https://example.com');
    await vi.waitFor(() => expect(open).toHaveBeenCalledWith('https://example.com', '_blank', 'noopener,noreferrer'));
  });

  it('refuses unsafe addresses with a warning', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    openExternalUrl('javascript:alert(1)');
    openExternalUrl('   ');
    expect(mockedOpenUrl).not.toHaveBeenCalled();
    expect(open).not.toHaveBeenCalled();
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn).toHaveBeenCalledWith('Blocked unsafe external URL:', 'javascript:alert(1)');
  });
});
