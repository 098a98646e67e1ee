import { defineConfig } from '@playwright/test';

// Debian's Chromium only: no browser is ever downloaded.
export const chromiumArgs = [
  '--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic',
];

export default defineConfig({
  testDir: '.',
  testMatch: '*.spec.mjs',
  workers: 2,
  timeout: 30_000,
  reporter: [['list']],
  outputDir: '../../build/test-results',
  use: {
    viewport: { width: 1280, height: 720 },
    launchOptions: { executablePath: '/usr/bin/chromium', args: chromiumArgs },
  },
});
