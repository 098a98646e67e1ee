// The browser tests' one set of fixtures: each worker starts its own vexa-serve on a free loopback
// port (the browser itself looks up no name off the loopback), with stand-ins for the pictures;
// `openGame` opens the page with everything the game leaves to chance or to the clock controlled
// from outside; `seed` stores a profile under the page's own key.
import { test as base, expect } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { seedRandom, startServe } from '../../testbed/browser.mjs';

export const sourceRoot = process.env.VEXA_SOURCE || fileURLToPath(new URL('../..', import.meta.url));

// The text of a page script, `file` relative to web/.
export const pageSource = (file) => readFileSync(join(sourceRoot, 'web', file), 'utf8');

// The paths of the files that $VEXA_SERVE serves, in stored order.
export const bundleFiles = () => execFileSync(process.env.VEXA_SERVE, ['--list'], { encoding: 'utf8' })
  .split('\n').map((line) => line.split('\t')).filter(([kind]) => kind === 'file').map(([, path]) => path);

// Matches `const NAME = "text";` (either quote) in a page script; the text is group 2.
export const constantPattern = (name) => new RegExp(`const ${name} = (["'])([^"']*)\\1;`);

// The text a page script assigns to the string constant `name`; throws if there is none.
export function constantOf(source, name) {
  const found = source.match(constantPattern(name));
  if (!found) throw new Error(`no string constant ${name} in the page script`);
  return found[2];
}

// The local-storage key the page keeps its profile under.
export const PROFILE_KEY = constantOf(pageSource('game.js'), 'PROFILE_KEY');

// 2024-03-18 and 2024-03-19 UTC: day numbers 19800 (divisible by 3) and 19801.
export const ZERO_G_DAY = Date.UTC(2024, 2, 18, 12);
export const PLAIN_DAY = Date.UTC(2024, 2, 19, 12);

// A profile as the page stores it: text as it is, anything else as JSON.
const profileText = (profile) => (typeof profile === 'string' ? profile : JSON.stringify(profile));

// Stores `profile` (text as it is, anything else as JSON) under the profile key before the page's
// first load only, so a reload in the same test sees what the page itself wrote. The mark is this
// call's own: a page reused from an earlier test keeps that test's session storage.
export async function seed(page, profile) {
  const text = profileText(profile);
  await page.addInitScript(([key, value, mark]) => {
    if (sessionStorage.getItem('seeded') === mark) return;
    sessionStorage.setItem('seeded', mark);
    localStorage.setItem(key, value);
  }, [PROFILE_KEY, text, randomUUID()]);
}

// The stored profile text, and the same parsed.
export const stored = (page) => page.evaluate((key) => localStorage.getItem(key), PROFILE_KEY);
export const storedProfile = async (page) => JSON.parse(await stored(page));

// The server's stand-ins, by path: the home screen's backdrop as one dark pixel unless a test asks
// for the real picture (`test.use({ hero: 'real' })`), since decoding and scaling the real one costs
// every load of the game a tenth of its processor time and only the pictures taken for review show
// it; and the character picture as no bytes at all, so that a run draws its own runner unless a test
// gives one (prepareGame). The server gives them rather than a route: a page with any route sends
// every request through the test process, which costs the suite a tenth of its processor time.
const HERO = 'assets/hero.png';
const PICTURE = 'assets/vexa-raptor.png';
const STAND_INS = {
  [HERO]: Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGPg4JYFAABPADHODHEdAAAAAElFTkSuQmCC', 'base64'),
  [PICTURE]: Buffer.alloc(0),
};

// Writes the stand-ins for `paths` into the new folder `root`/`name` and returns its path.
function standInFolder(root, name, paths) {
  const folder = join(root, name);
  for (const path of paths) {
    mkdirSync(dirname(join(folder, path)), { recursive: true });
    writeFileSync(join(folder, path), STAND_INS[path]);
  }
  return folder;
}

// Sets `page` up for the game short of loading it: a seeded generator, the clock fixed on a plain day
// (unless `clock` says otherwise), an optional stored profile and the character picture the server
// gives, one that does not decode (unless `picture` holds PNG bytes to serve instead, or is 'real'
// for the page's own picture). Resolves with the picture, day and clock it chose, defaults filled in.
export async function prepareGame(page, { seed: randomSeed = 7, profile, picture = null, day = PLAIN_DAY, clock = 'fixed' } = {}) {
  await page.addInitScript(seedRandom, randomSeed);
  if (profile) await seed(page, profile);
  if (picture) {
    const body = picture === 'real' ? readFileSync(join(sourceRoot, 'web', PICTURE)) : picture;
    await page.route(`**/${PICTURE}`, (route) => route.fulfill({ status: 200, contentType: 'image/png', body }));
  }
  if (clock === 'fixed') await page.clock.setFixedTime(day);
  if (clock === 'paused') await page.clock.install({ time: day });
  return { picture, day, clock };
}

// Opens `page` on the game set up by prepareGame with the same options.
export async function openGameIn(page, options = {}) {
  const { picture, day, clock } = await prepareGame(page, options);
  await page.goto('/');
  if (clock === 'paused') await page.clock.pauseAt(day + 60_000);
  if (picture) await page.waitForFunction(() => vexaRaptor.complete && vexaRaptor.naturalWidth > 0);
}

// Stores `profile` (as `seed` does; null stores none) in a page already on the game's origin and
// loads the game afresh.
export async function reloadWith(page, profile = null) {
  const text = profile === null ? null : profileText(profile);
  await page.evaluate(([key, value]) => (value === null ? localStorage.removeItem(key) : localStorage.setItem(key, value)),
    [PROFILE_KEY, text]);
  await page.goto('/');
}

// Puts the window that shows `page` in full screen, where Chromium draws neither tab strip nor
// toolbar: their loading animation otherwise redraws the whole window some thirty times a load, a
// fifth of what a load costs. The page keeps its viewport, a frame at every display refresh and its
// pictures. (A minimized window would save more, but its page then gets a frame now and then only.)
// A change of viewport restores the window, so each test asks again.
async function fillScreen(page) {
  const session = await page.context().newCDPSession(page);
  const { windowId } = await session.send('Browser.getWindowForTarget');
  await session.send('Browser.setWindowBounds', { windowId, bounds: { windowState: 'fullscreen' } });
  await session.detach();
}

export const test = base.extend({
  // The worker's servers, one for each `hero`, each started when a test first asks for it.
  serve: [async ({}, use) => {
    const root = mkdtempSync(join(tmpdir(), 'vexa-stand-ins-'));
    const overlays = {
      'stand-in': standInFolder(root, 'stand-in', [HERO, PICTURE]),
      real: standInFolder(root, 'real', [PICTURE]),
    };
    const started = {};
    await use((hero) => (started[hero] ??= startServe(undefined, { overlay: overlays[hero] })));
    for (const server of await Promise.all(Object.values(started))) server.stop();
    rmSync(root, { recursive: true, force: true });
  }, { scope: 'worker' }],
  hero: ['stand-in', { option: true }],
  baseURL: async ({ serve, hero }, use) => use((await serve(hero)).url),

  // The worker's one context is reused from test to test (see the config). A clock a test left
  // paused is resumed here, before the test lets go of the page: left to the reuse, the resume
  // lands after the next test's clock is set up and leaves that test without a clock.
  page: async ({ page }, use) => {
    await fillScreen(page);
    await use(page);
    await page.clock.resume().catch(() => {});
  },

  // `openGame(options)` opens the game in the test's page; options as for openGameIn.
  openGame: async ({ page }, use) => use((options) => openGameIn(page, options)),
});

// Declares, under `title`, a table whose cases each look at a fresh load of the game and take turns
// on one page of the table's own: a reload costs a case far less than resetting the worker's
// context. `prepare(page)` runs once before the game's first load. `declare(shared)` declares the
// cases; in each, the `page` fixture and `shared.page` are the page, and `shared.errors` holds the
// page errors since the case began. A case loads the game with reloadWith and leaves behind nothing
// a reload keeps but the stored profile, so it adds no init script, route or clock of its own.
export function onSharedPage(title, declare, prepare = async () => {}) {
  test.describe(title, () => {
    // In order in one worker; a failure moves the cases after it to a new worker, page and all.
    test.describe.configure({ mode: 'default' });
    const shared = { page: null, errors: [] };
    test.beforeAll(async ({ browser, baseURL, viewport, serviceWorkers }) => {
      shared.page = await browser.newPage({ baseURL, viewport, serviceWorkers });
      shared.page.on('pageerror', (e) => shared.errors.push(e.message));
      await fillScreen(shared.page);
      await prepare(shared.page);
      await shared.page.goto('/');
    });
    test.use({
      page: async ({}, use) => use(shared.page),
      openGame: async ({}, use) => use(() => {
        throw new Error('a case on a shared page loads the game with reloadWith');
      }),
    });
    test.beforeEach(() => { shared.errors.length = 0; });
    test.afterAll(async () => shared.page.context().close());
    declare(shared);
  });
}

export { expect };
