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
    // browser. A test mostly waits on its page and keeps about half a core
    // busy: on two cores four files at once took 10 minutes where two took
    // 17. Two more than the cores keeps a larger machine from crowding.
    maxWorkers: Math.min(2 * availableParallelism(), availableParallelism() + 2),
    env: { TZ: 'Asia/Kolkata' },
  },
});
