import { defineConfig } from 'vitest/config';
import { fileURLToPath } from 'node:url';

// Benchmarks against the harness: run by scripts/bench, never by `make test`.
export default defineConfig({
  test: {
    root: fileURLToPath(new URL('.', import.meta.url)),
    include: ['**/*.bench.ts'],
    environment: 'node',
    testTimeout: 600_000,
    hookTimeout: 120_000,
    maxWorkers: 1,
    env: { TZ: 'Asia/Kolkata' },
  },
});
