import { describe, expect, it } from 'vitest';
import {
  INSECURE_URL_MESSAGE,
  isVersionNewer,
  MISSING_URL_MESSAGE,
  normalizeUpdateManifest,
  parseVersionParts,
  progressSizes,
  barWidthPercent,
} from './manifest';
import { updateRecord } from './testRecords';

const HASH = 'AB'.repeat(32);
const base = { status: 'success', latest_version: '1.2.0', update_url: 'https://downloads.vantorelli.example/Setup-1.2.0.exe' };

describe('page version rule', () => {
  it.each([
    ['1.2.3abc', [1, 2, 3]],
    ['v2.0', [2, 0, 0]],
    ['vv2.0.0', [0, 0, 0]],
    ['1.4.0-beta.2', [1, 4, 0]],
    ['+build', [0, 0, 0]],
    [' 3. 7.x', [3, 7, 0]],
  ])('%s reads as %j', (text, parts) => {
    expect(parseVersionParts(text)).toEqual(parts);
  });

  it.each([
    ['1.0.2', '1.0.1', true],
    ['1.1.0', '1.0.9', true],
    ['2.0.0', '1.99.99', true],
    ['1.0.1', '1.0.1', false],
    ['1.0.1-rc', '1.0.1', false],
    ['1.0.0', '1.0.1', false],
  ])('%s newer than %s: %s', (a, b, newer) => {
    expect(isVersionNewer(a, b)).toBe(newer);
  });
});

describe('normalizeUpdateManifest', () => {
  it('reads an available release with the page aliases and digest', () => {
    const record = normalizeUpdateManifest(
      { ...base, latest_version: ' v1.2.0 ', version: '9.9.9', sha256: ` ${HASH} `, pub_date: '2026-12-01', changelog: 'Faster', fixes: ['  A', '', ' ', 7, 'B'], mandatory: 'false' },
      'v1.0.1',
    );
    expect(record).toEqual({
      status: 'available',
      current_version: '1.0.1',
      latest_version: '1.2.0',
      update_url: base.update_url,
      sha256: HASH.toLowerCase(),
      release_date: '2026-12-01',
      notes: 'Faster',
      fixes: ['  A', 'B'],
      // The page reads the text "false" as truthy; the host does not.
      mandatory: true,
      error_message: null,
    });
  });

  it('takes update_url before url and download_url, the version only after latest_version', () => {
    const record = normalizeUpdateManifest(
      { version: '1.3.0', latest_version: '', url: 'https://b.example/x', update_url: 'https://a.example/x', download_url: 'https://c.example/x' },
      '1.0.1',
    );
    expect(record).toMatchObject({ status: 'available', latest_version: '1.3.0', update_url: 'https://a.example/x' });
  });

  it('removes one leading v from the version, the host would remove all', () => {
    expect(normalizeUpdateManifest({ ...base, latest_version: 'vv1.2.0' }, '1.0.1')).toMatchObject({ latest_version: 'v1.2.0' });
    expect(normalizeUpdateManifest({ ...base, latest_version: 'vv1.2.0' }, 'v1.0.1')).toMatchObject({ current_version: '1.0.1' });
  });

  it.each([
    ['http address', { ...base, update_url: 'http://downloads.vantorelli.example/x.exe' }, INSECURE_URL_MESSAGE],
    ['space in the address', { ...base, update_url: 'https://a.example/x y.exe' }, INSECURE_URL_MESSAGE],
    ['no address', { ...base, update_url: '' }, MISSING_URL_MESSAGE],
  ])('a newer release with %s is an error record without address', (_name, raw, message) => {
    const record = normalizeUpdateManifest({ ...raw, sha256: HASH, notes: 'N', mandatory: 1 }, '1.0.1');
    expect(record).toMatchObject({ status: 'error', update_url: null, sha256: null, notes: 'N', mandatory: true, error_message: message });
  });

  it('an insecure address of a release that is not newer is only left out', () => {
    expect(normalizeUpdateManifest({ ...base, latest_version: '1.0.1', update_url: 'http://x.example/a' }, '1.0.1')).toMatchObject({
      status: 'up_to_date',
      update_url: null,
    });
  });

  it.each([
    ['not an object', 'hello'],
    ['an array', [base]],
    ['status error', { ...base, status: 'ERROR' }],
    ['status failed', { ...base, status: 'failed' }],
    ['no version and no success status', { status: 'maintenance' }],
  ])('gives no record for %s', (_name, raw) => {
    expect(normalizeUpdateManifest(raw, '1.0.1')).toBeNull();
  });

  it('no version with a success status is up to date at the running version', () => {
    expect(normalizeUpdateManifest({ status: 'success', mandatory: true, notes: 'x' }, '')).toEqual(
      updateRecord({ status: 'up_to_date', latest_version: '1.0.1', update_url: null }),
    );
  });

  it('a digest of the wrong length is dropped, not refused', () => {
    expect(normalizeUpdateManifest({ ...base, sha256: 'abc' }, '1.0.1')).toMatchObject({ status: 'available', sha256: null });
  });
});

describe('download progress text', () => {
  it('reads 1.5 MB of 10.0 MB and shows only the downloaded size without a total', () => {
    expect(progressSizes(1572864, 10485760)).toBe('1.5 MB / 10.0 MB');
    expect(progressSizes(0, 0)).toBe('0.0 MB');
    expect(progressSizes(524288, 0)).toBe('0.5 MB');
  });

  it('never draws the bar below 4 %', () => {
    expect(barWidthPercent(0)).toBe(4);
    expect(barWidthPercent(37)).toBe(37);
  });
});
