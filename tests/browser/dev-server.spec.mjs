import { test, expect } from './fixtures.mjs';
import { startServe } from '../../testbed/browser.mjs';

// vexa-serve as Chromium meets it: a page of some twenty files, six connections at once for the
// page and six more for its fonts (fetched without credentials, in a pool of their own). A server
// left fewer than those twelve must close idle ones Chromium may be reusing that very moment, so
// only limits that leave it more are asked to serve every file.
test.describe('the dev server', () => {
  const limits = [
    [64, 'a descriptor limit of 64'],
  ];
  for (const [descriptors, why] of limits) {
    test(`under ${why} every file of the page arrives, load after load`, async ({ page }) => {
      const server = await startServe(undefined, { descriptors });
      try {
        const served = (url) => url.startsWith(server.url);
        for (let load = 1; load <= 3; ++load) {
          const answers = [];
          const failed = [];
          const answered = (r) => served(r.url()) && answers.push(r.status());
          const lost = (r) => served(r.url()) && failed.push(`${r.url()}: ${r.failure()?.errorText}`);
          page.on('response', answered);
          page.on('requestfailed', lost);
          await page.goto(server.url, { waitUntil: 'networkidle' });
          page.off('response', answered);
          page.off('requestfailed', lost);
          expect(failed, `load ${load}`).toEqual([]);
          expect(answers.length, `load ${load}`).toBeGreaterThanOrEqual(12);
          expect(answers.filter((status) => status !== 200), `load ${load}`).toEqual([]);
        }
      } finally {
        server.stop();
      }
    });
  }
});
