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
    // Each test starts its own harness and browser (two or three processes
    // busy at once); two at a time suit a two-core machine, and never more
    // than the machine has cores.
    maxWorkers: Math.max(1, Math.min(2, availableParallelism())),
    env: { TZ: 'Asia/Kolkata' },
  },
});
