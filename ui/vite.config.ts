import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('.', import.meta.url));

export default defineConfig({
  root,
  base: '/',
  plugins: [react()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // The page is served from the executable: no inlined assets as data: URLs
    // inside scripts, every file stays a file the host can list and hash.
    assetsInlineLimit: 0,
    // The engine keeps no copy of what the page server sends, so a module
    // fetched ahead of its import would be fetched twice: each module is
    // fetched once, when the loader reaches it.
    modulePreload: false,
    target: 'es2022',
  },
  test: {
    root,
    environment: 'node',
    include: ['src/**/*.test.{ts,tsx}'],
    env: { TZ: 'Asia/Kolkata' },
    // Screen tests wait on rendering and timers; a busy two-core machine can
    // take several times the default five seconds.
    testTimeout: 20_000,
  },
});
