import { describe, expect, it, vi } from 'vitest';
import { isSafeExternalUrl } from './externalLinks';

vi.mock('./host', () => ({ invoke: vi.fn(), isDesktopShell: vi.fn(() => false), saveDialog: vi.fn(), openUrl: vi.fn() }));

describe('isSafeExternalUrl', () => {
  it.each([
    ['https://tarvenix.example/help', true],
    ['  http://192.168.1.5:8765/ping ', true],
    ['HTTPS://EXAMPLE.COM', true],
    ['javascript:alert(1)', false],
    ['mailto:a@b.c', false],
    ['file:///etc/passwd', false],
    ['/relative/path', false],
    ['https://exa\nmple.com', false],
    ['https://example.com/\u007f', false],
    ['', false],
    [null, false],
  ])('%j → %s', (value, safe) => {
    expect(isSafeExternalUrl(value)).toBe(safe);
  });
});
