import { defineConfig } from '@playwright/test';
import { chromiumArgs, chromiumPath, ignoredDefaultArgs } from '../../testbed/browser.mjs';

export default defineConfig({
  testDir: '.',
  testMatch: '*.spec.mjs',
  // One worker: each Chromium already keeps more than one core busy, and on a 2-core machine a
  // second worker made the suite slower (its processor time grew by a third) and left the desktop
  // host's tests, which run beside it, a machine too slow for their keys.
  workers: 1,
  fullyParallel: true,
  timeout: 30_000,
  reporter: [['list']],
  outputDir: '../../build/test-results',
  use: {
    viewport: { width: 1280, height: 720 },
    // One context per worker, reset between tests: a fresh context starts a renderer, which
    // costs a test more processor time than the page itself.
    reuseContext: true,
    // The offline cache's worker downloads every stored file at a page's first load, which costs
    // a test as much as the page itself; the offline spec allows it where it is the subject.
    serviceWorkers: 'block',
    launchOptions: { executablePath: chromiumPath, args: chromiumArgs, ignoreDefaultArgs: ignoredDefaultArgs },
  },
});
