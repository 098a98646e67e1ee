import { defineConfig } from '@playwright/test';
import { chromiumArgs, chromiumPath } from '../../testbed/browser.mjs';

export default defineConfig({
  testDir: '.',
  testMatch: '*.spec.mjs',
  workers: 2,
  timeout: 30_000,
  reporter: [['list']],
  outputDir: '../../build/test-results',
  use: {
    viewport: { width: 1280, height: 720 },
    launchOptions: { executablePath: chromiumPath, args: chromiumArgs },
  },
});
