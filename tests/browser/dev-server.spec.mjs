import { test, expect } from './fixtures.mjs';
import { startServe } from '../../testbed/browser.mjs';

// vexa-serve as Chromium meets it: a page of some twenty files, six connections at once.
test.describe('the dev server', () => {
  test('under a descriptor limit of 64 every file of the page arrives, load after load', async ({ page }) => {
    const server = await startServe(undefined, { descriptors: 64 });
    try {
      const served = (url) => url.startsWith(server.url);
      for (let load = 0; load < 3; ++load) {
        const answers = [];
        const failed = [];
        const answered = (r) => served(r.url()) && answers.push(r.status());
        const lost = (r) => served(r.url()) && failed.push(`${r.url()}: ${r.failure()?.errorText}`);
        page.on('response', answered);
        page.on('requestfailed', lost);
        await page.goto(server.url, { waitUntil: 'networkidle' });
        page.off('response', answered);
        page.off('requestfailed', lost);
        expect(failed, `load ${load + 1}`).toEqual([]);
        expect(answers.length, `load ${load + 1}`).toBeGreaterThanOrEqual(12);
        expect(answers.filter((status) => status !== 200), `load ${load + 1}`).toEqual([]);
      }
    } finally {
      server.stop();
    }
  });
});
