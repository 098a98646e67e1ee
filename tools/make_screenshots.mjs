// Takes the metainfo's screenshots from the game itself: the home screen, a run
// of each mode (ENDLESS VEXA, GUN RUN, 1V1 DASH) a moment after its start, at
// 1280 × 720 in Debian's headless Chromium against the dev server, with the
// page's generator seeded and its clock on a fixed day so a retake shows the same.
// usage: node tools/make_screenshots.mjs <vexa-serve> <output folder>
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from '@playwright/test';
import { seedRandom, startServe, testLaunchOptions } from '../testbed/browser.mjs';

// file name (the metainfo's), the start button's mode (none: the home screen)
export const SHOTS = [
  { file: 'home.png', mode: null },
  { file: 'run.png', mode: 'runner' },
  { file: 'gun-run.png', mode: 'gun' },
  { file: 'duel.png', mode: 'duel' },
];
const SIZE = { width: 1280, height: 720 };
const DAY = Date.UTC(2024, 2, 19, 12);
const INTO_RUN_MS = 2000; // the first obstacles on screen, the first not reached yet

const [serve, out] = process.argv.slice(2);
if (!serve || !out) {
  console.error('usage: node tools/make_screenshots.mjs <vexa-serve> <output folder>');
  process.exit(2);
}
mkdirSync(out, { recursive: true });
const server = await startServe(serve);
const browser = await chromium.launch(testLaunchOptions);
try {
  for (const { file, mode } of SHOTS) {
    const page = await browser.newPage({ viewport: SIZE, reducedMotion: 'reduce' });
    await page.addInitScript(seedRandom, 7);
    await page.clock.setFixedTime(DAY);
    await page.goto(server.url);
    await page.waitForFunction(() => document.fonts.status === 'loaded');
    if (mode) {
      await page.click('[data-view="play"]');
      await page.click(`#play .start[data-mode="${mode}"]`);
      await page.waitForTimeout(INTO_RUN_MS);
    } else {
      await page.waitForTimeout(500);
    }
    await page.screenshot({ path: join(out, file) });
    await page.close();
    console.log(`made ${join(out, file)}`);
  }
} finally {
  await browser.close();
  server.stop();
}
