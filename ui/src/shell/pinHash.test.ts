import { createHash } from 'node:crypto';
import { describe, expect, it, vi } from 'vitest';
import { hashPin, sha256Bytes, sha256Utf8Hex } from './pinHash';

vi.mock('./host', () => ({ invoke: vi.fn(), isDesktopShell: vi.fn(() => false), saveDialog: vi.fn(), openUrl: vi.fn() }));

const nodeSha256 = (data: string | Uint8Array) => createHash('sha256').update(data).digest('hex');

describe('hashing', () => {
  it('hashes UTF-8 text with SHA-256', async () => {
    expect(await sha256Utf8Hex('abc')).toBe('ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad');
    expect(await sha256Utf8Hex('₹ बिल')).toBe(nodeSha256('₹ बिल'));
  });

  it.each([0, 1, 55, 56, 63, 64, 65, 1000])('own SHA-256 agrees with the standard for %i bytes', (length) => {
    const data = Uint8Array.from({ length }, (_, i) => (i * 31 + 7) & 0xff);
    expect(Buffer.from(sha256Bytes(data)).toString('hex')).toBe(nodeSha256(data));
  });

  it('hashes a PIN with its fixed prefix; an empty PIN stays empty', async () => {
    expect(await hashPin('')).toBe('');
    expect(await hashPin(undefined)).toBe('');
    expect(await hashPin('1234')).toBe(nodeSha256('qzpinmx_1234'));
  });
});
