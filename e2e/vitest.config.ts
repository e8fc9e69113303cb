import { defineConfig } from 'vitest/config';
import { availableParallelism } from 'node:os';
import { fileURLToPath } from 'node:url';
import { patient } from './patience.ts';

export default defineConfig({
  test: {
    root: fileURLToPath(new URL('.', import.meta.url)),
    include: ['**/*.test.ts'],
    environment: 'node',
    testTimeout: patient(60_000),
    hookTimeout: patient(60_000),
    // A wait for a condition gets the machine's budget too (the default is one second).
    expect: { poll: { timeout: patient(5_000) } },
    // Each file runs in a worker of its own with its own harnesses and
    // browser; a test mostly waits on the page, so one file per core keeps
    // the machine busy without crowding it.
    maxWorkers: Math.max(1, availableParallelism()),
    env: { TZ: 'Asia/Kolkata' },
  },
});
