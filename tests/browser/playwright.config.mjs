import { defineConfig } from '@playwright/test';
import { testLaunchOptions } from '../../testbed/browser.mjs';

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
    // costs a test more processor time than the page itself. A describe that changes any other
    // context option replaces the worker's context on the way in and out, new window and all,
    // so it runs its cases in one worker (`mode: 'default'`).
    reuseContext: true,
    // The offline cache's worker downloads every stored file at a page's first load, which costs
    // a test as much as the page itself; the offline spec allows it where it is the subject.
    serviceWorkers: 'block',
    launchOptions: testLaunchOptions,
  },
});
