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
    // browser, and keeps about three cores busy while it runs (the page
    // loads, the browser's compositing, the harness). More files at once
    // only stretch every test: on eight cores ten at once took 821 s with
    // tests timing out at twelve times their own length, four took 642 s.
    maxWorkers: Math.max(2, Math.ceil(availableParallelism() / 2)),
    env: { TZ: 'Asia/Kolkata' },
  },
});
