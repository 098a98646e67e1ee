// The page behaviours that engines handle differently, from the table shared with
// the WebKitGTK suite (tests/webdriver), here in Chromium.
import { test, expect } from './fixtures.mjs';
import { engineCases, pollUntil } from './cases/engine-cases.mjs';

// The cases' page adapter over a Playwright page: real keys and pointer clicks.
function pageOf(page) {
  const adapter = {
    run: (fn, arg) => page.evaluate(fn, arg),
    until: (fn, arg, what) => pollUntil(adapter.run, fn, arg, what),
    async keys(...names) {
      for (const name of names) await page.keyboard.press(name);
    },
    click: (selector) => page.click(selector),
    size: (width, height) => page.setViewportSize({ width, height }),
  };
  return adapter;
}

test.describe('engine cases', () => {
  test.describe.configure({ mode: 'serial' });
  let shared;
  test.beforeAll(async ({ browser, baseURL }) => {
    shared = await browser.newPage({ baseURL });
    await shared.goto('/');
  });
  test.afterAll(async () => { await shared.close(); });
  for (const { name, run } of engineCases) test(name, () => run(pageOf(shared), expect));
});
