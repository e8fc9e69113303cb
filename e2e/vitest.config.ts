import { defineConfig } from 'vitest/config';
import { fileURLToPath } from 'node:url';

export default defineConfig({
  test: {
    root: fileURLToPath(new URL('.', import.meta.url)),
    include: ['**/*.test.ts'],
    environment: 'node',
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // Each test starts its own harness and browser; two at a time suit a
    // two-core machine.
    maxWorkers: 2,
    env: { TZ: 'Asia/Kolkata' },
  },
});
