import { afterEach, describe, expect, it, vi } from 'vitest';
import { COUNTS_SQL } from '../dashboard/dashboardData';
import { dbService } from '../shell/dbService';
import { readAheadFor } from './readAhead';

afterEach(() => vi.restoreAllMocks());

describe('reads started from a link', () => {
  it.each([
    ['the start screen', '/', [COUNTS_SQL]],
    ['a screen without reads of its own to start', '/customers', []],
  ])('for %s', async (_, path, counts) => {
    const select = vi.spyOn(dbService, 'select').mockResolvedValue([]);
    readAheadFor(path);
    await new Promise((settle) => setTimeout(settle, 50));
    expect(select.mock.calls.map(([sql]) => sql).filter((sql) => sql === COUNTS_SQL)).toEqual(counts);
  });
});
