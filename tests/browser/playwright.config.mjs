import { defineConfig } from '@playwright/test';
import { chromiumArgs, chromiumPath } from '../../testbed/browser.mjs';

export default defineConfig({
  testDir: '.',
  testMatch: '*.spec.mjs',
  workers: 2,
  fullyParallel: true,
  timeout: 30_000,
  reporter: [['list']],
  outputDir: '../../build/test-results',
  use: {
    viewport: { width: 1280, height: 720 },
    // One context per worker, reset between tests: a fresh context starts a renderer, which
    // costs a test more processor time than the page itself.
    reuseContext: true,
    launchOptions: { executablePath: chromiumPath, args: chromiumArgs },
  },
});
