import { chromium } from '@playwright/test';
import { readFileSync } from 'node:fs';
import { test, expect } from './fixtures.mjs';
import { POPUP_FEATURES, chromiumPath, startServe, testLaunchOptions } from '../../testbed/browser.mjs';
import { manifestUrl, manifestRoute } from './update-endpoint.mjs';

const CACHE = 'vexa-runners-v1';
const FONTS = ['barlow-condensed-latin-600-normal', 'barlow-condensed-latin-700-normal', 'barlow-condensed-latin-900-normal',
  'barlow-condensed-latin-900-italic', 'inter-latin-400-normal', 'inter-latin-600-normal', 'inter-latin-800-normal'];
const STORED = ['./', './index.html', './style.css', './audio.js', './gamepad.js', './controls.js', './onscreen-keyboard.js', './game-sim.js', './game-duel.js', './game-progress.js', './game.js', './manifest.webmanifest', './icon.svg',
  './assets/hero.png', './assets/vexa-symbols.ttf',
  ...FONTS.map((name) => `./fonts/${name}.woff2`)];
const NOT_STORED = ['./game-art.js', './game-payments.js', './updater.js', './sw.js', './assets/vexa-raptor.png', './README.md',
  './fonts/inter-license.txt'];
const pathOf = (url) => `.${new URL(url).pathname}`;

// The cache's subject is the files as served, the backdrop picture among them.
test.use({ hero: 'real' });

const controller = (page) => page.evaluate(() => navigator.serviceWorker.controller?.scriptURL ?? null);
// Resolves once the worker has finished activating.
const waitForWorker = (page) => page.evaluate(async () => {
  const worker = (await navigator.serviceWorker.ready).active;
  if (worker.state !== 'activated') {
    await new Promise((resolve) => worker.addEventListener('statechange', () => worker.state === 'activated' && resolve()));
  }
  return worker.scriptURL;
});
const cacheContents = (page) => page.evaluate(async () => {
  const names = await caches.keys();
  const entries = {};
  for (const name of names) entries[name] = (await (await caches.open(name)).keys()).map((r) => r.url);
  return { names, entries };
});

// Loads the page, lets the worker install and activate, then loads it again under its control.
async function controlledPage(page) {
  await page.goto('/');
  expect(await controller(page)).toBeNull();
  await waitForWorker(page);
  await page.reload();
  expect(await controller(page)).toMatch(/\/sw\.js$/);
}

// The set-up itself: no test may wait on a name lookup, so the browser looks up no name but the
// dev server's, in the test's own context and in one a test makes. Another name under localhost,
// which Chromium would answer itself with the loopback, shows the rule is on.
test('no name off the loopback is looked up, in any context', async ({ page, browser, baseURL }) => {
  const context = await browser.newContext({ baseURL });
  const elsewhere = new URL(baseURL);
  elsewhere.hostname = 'elsewhere.localhost';
  for (const target of [page, await context.newPage()]) {
    const failed = target.waitForEvent('requestfailed', (r) => r.url() === manifestUrl);
    await target.goto('/');
    expect((await failed).failure().errorText).toBe('net::ERR_NAME_NOT_RESOLVED');
    expect(await target.evaluate((url) => fetch(url, { mode: 'no-cors' }).then(() => 'loaded', (e) => e.name), elsewhere.href))
      .toBe('TypeError');
  }
  await context.close();
});

// The tests swap Playwright's --disable-features for their own: every feature Playwright turns off
// stays off (a list grown in a newer Playwright would leave its switch beside ours and fail here),
// and no window of the tests' browser makes an address-bar popup.
test('the browser keeps every feature Playwright turns off and makes no address-bar popup', async ({ browser }) => {
  const featureSwitches = async (options) => {
    const server = await chromium.launchServer(options);
    const args = readFileSync(`/proc/${server.process().pid}/cmdline`, 'utf8').split('\0');
    await server.close();
    return args.filter((arg) => arg.startsWith('--disable-features='));
  };
  const listed = (featureSwitch) => featureSwitch.split('=')[1].split(',');
  // A test's launch takes the config's options unless told otherwise.
  const playwrights = await featureSwitches({ executablePath: chromiumPath, args: ['--no-sandbox'], ignoreDefaultArgs: [] });
  const ours = await featureSwitches(testLaunchOptions);
  expect(playwrights).toHaveLength(1);
  expect(ours).toHaveLength(1);
  expect(listed(ours[0])).toEqual([...listed(playwrights[0]), ...POPUP_FEATURES]);

  const context = await browser.newContext();
  await context.newPage();
  const session = await browser.newBrowserCDPSession();
  const { targetInfos } = await session.send('Target.getTargets');
  await session.detach();
  expect(targetInfos.filter((target) => target.url.startsWith('chrome://omnibox-popup'))).toEqual([]);
  await context.close();
});

test.describe('offline cache', () => {
  test.use({ serviceWorkers: 'allow' });
  test.describe.configure({ mode: 'default' });

  test('first load is not controlled; later loads are, with exactly the stored addresses', async ({ page, baseURL }) => {
    await page.goto('/');
    expect(await controller(page)).toBeNull();
    expect(await waitForWorker(page)).toBe(new URL('/sw.js', baseURL).href);
    // Activation takes no page over: the page that registered stays uncontrolled.
    expect(await controller(page)).toBeNull();
    const scope = await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).scope);
    expect(scope).toBe(new URL('/', baseURL).href);
    await page.reload();
    expect(await controller(page)).toBe(new URL('/sw.js', baseURL).href);
    expect(await cacheContents(page)).toEqual({
      names: [CACHE],
      entries: { [CACHE]: STORED.map((p) => new URL(p, baseURL).href) },
    });
  });

  test('controlled loads take the stored files from the cache and everything else from the network', async ({ page, context }) => {
    await controlledPage(page);
    const network = [];
    context.on('request', (r) => { if (r.serviceWorker()) network.push(pathOf(r.url())); });
    await page.reload();
    await expect(page.locator('#shop .cards button[data-checkout]')).toHaveCount(4);
    const local = network.filter((p) => !p.startsWith('./version.json'));
    for (const path of STORED) expect(local).not.toContain(path);
    for (const path of ['./game-art.js', './game-payments.js', './updater.js']) expect(local).toContain(path);

    // The bundle changes on the origin: the stored copies keep being served, the rest is fresh.
    const original = await page.evaluate((paths) => Promise.all(paths.map((p) => fetch(p).then((r) => r.text()))), STORED);
    const origin = new URL(page.url()).origin;
    await context.route((url) => url.origin === origin,
      (route) => route.fulfill({ contentType: 'text/plain', body: `changed ${pathOf(route.request().url())}` }));
    const seen = await page.evaluate((paths) => Promise.all(paths.map((p) => fetch(p).then((r) => r.text()))), [...STORED, ...NOT_STORED]);
    expect(seen.slice(0, STORED.length)).toEqual(original);
    for (const text of seen.slice(0, STORED.length)) expect(text).not.toMatch(/^changed/);
    expect(seen.slice(STORED.length)).toEqual(NOT_STORED.map((p) => `changed ${p}`));
  });

  test('the version check passes through the worker to the network and is never stored', async ({ page, context }) => {
    const answers = ['0.1.0', '9.0.0', '0.1.0'];
    const asked = [];
    await context.route(manifestUrl, (route) => {
      asked.push(Boolean(route.request().serviceWorker()));
      return route.fulfill({
        contentType: 'application/json',
        body: JSON.stringify({ minimumSupported: answers[asked.length - 1] ?? '0.1.0', latest: '9.0.0' }),
      });
    });
    await controlledPage(page);
    await expect.poll(() => asked.length).toBe(2);
    await expect(page.locator('.update-gate')).toBeVisible();
    await page.reload();
    await expect.poll(() => asked.length).toBe(3);
    // A still page is the outcome: give the answer time to raise a gate that must not come.
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300)));
    await expect(page.locator('.update-gate')).toHaveCount(0);
    expect(asked).toEqual([false, true, true]);
    const { entries } = await cacheContents(page);
    expect(Object.values(entries).flat().filter((u) => u.includes('version.json'))).toEqual([]);
  });

  test('with the origin gone the stored page still runs, without the unstored scripts', async ({ browser }) => {
    const server = await startServe();
    const context = await browser.newContext({ baseURL: server.url });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await controlledPage(page);
    const gone = new Promise((resolve) => server.child.once('exit', resolve));
    server.stop();
    await gone;

    await page.reload();
    await expect(page).toHaveTitle('Vexa Zuzorev');
    const state = await page.evaluate(async () => ({
      styled: getComputedStyle(document.querySelector('header')).position,
      store: typeof stripeProducts,
      cards: document.querySelectorAll('#shop .cards button[data-checkout]').length,
      hero: (await fetch('./assets/hero.png')).headers.get('content-type'),
      readme: await fetch('./README.md').then(() => 'loaded', () => 'failed'),
      typefaces: (await Promise.all(['900 20px "Barlow Condensed"', '400 16px Inter'].map((f) => document.fonts.load(f))))
        .flat().map((face) => face.status),
    }));
    expect(state).toEqual({ styled: 'fixed', store: 'undefined', cards: 0, hero: 'image/png', readme: 'failed', typefaces: ['loaded', 'loaded'] });
    // The main script runs: menus switch and the wallet shows the profile.
    await page.locator('nav button[data-view="locker"]').click();
    await expect(page.locator('#locker')).toHaveClass(/active/);
    await expect(page.locator('#coins')).toHaveText('250');
    expect(errors).toEqual([]);
    await context.close();
  });

  // The desktop host's web view refuses workers on its own scheme; the page must not notice.
  const refusals = [
    ['no service workers at all', () => { delete Navigator.prototype.serviceWorker; }],
    ['registration rejected', () => {
      ServiceWorkerContainer.prototype.register = () => Promise.reject(new TypeError('scheme not supported'));
    }],
    ['registration throws', () => {
      ServiceWorkerContainer.prototype.register = () => { throw new DOMException('denied', 'SecurityError'); };
    }],
    ['worker script missing', null],
  ];
  for (const [why, refuse] of refusals) {
    test(`page runs unchanged when ${why}`, async ({ page, context }) => {
      if (refuse) await page.addInitScript(refuse);
      else await context.route('**/sw.js', (route) => route.fulfill({ status: 404, body: 'Not found' }));
      await manifestRoute(page, { body: { minimumSupported: '0.1.0' } });
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      await page.goto('/');
      await expect(page.locator('#shop .cards button[data-checkout]')).toHaveCount(4);
      await page.locator('nav button[data-view="play"]').click();
      await expect(page.locator('#play')).toHaveClass(/active/);
      // Nothing is the outcome: give a registration, toast or gate that must not come time to show.
      await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300)));
      expect(await page.evaluate(async () => ({
        registrations: navigator.serviceWorker ? (await navigator.serviceWorker.getRegistrations()).length : 0,
        toast: document.getElementById('toast').className,
        gate: document.querySelectorAll('.update-gate').length,
      }))).toEqual({ registrations: 0, toast: '', gate: 0 });
      expect(errors).toEqual([]);
    });
  }
});

test.describe('install manifest and icon', () => {
  test('the manifest has exactly its members and values, on one line', async ({ page }) => {
    await page.goto('/');
    const href = await page.evaluate(() => document.querySelector('link[rel=manifest]').href);
    const text = await page.evaluate((url) => fetch(url).then((r) => r.text()), href);
    expect(text.trim()).not.toContain('\n');
    const manifest = JSON.parse(text);
    expect(Object.keys(manifest)).toEqual(['name', 'short_name', 'start_url', 'display', 'background_color',
      'theme_color', 'orientation', 'icons']);
    expect(manifest).toEqual({
      name: 'Vexa Zuzorev',
      short_name: 'Vexa Zuzorev',
      start_url: './',
      display: 'standalone',
      background_color: '#080b1d',
      theme_color: '#7c3cff',
      orientation: 'landscape',
      icons: [{ src: 'icon.svg', sizes: 'any', type: 'image/svg+xml', purpose: 'any maskable' }],
    });
    expect(manifest.theme_color).toBe(await page.getAttribute('meta[name=theme-color]', 'content'));
    expect(manifest.background_color).toBe(await page.evaluate(() =>
      getComputedStyle(document.documentElement).getPropertyValue('--bg').trim()));
  });

  test('the icon renders its tile, bolt gradient and spark', async ({ page }) => {
    await page.goto('/');
    const pixels = await page.evaluate(async () => {
      const image = new Image();
      image.src = 'icon.svg';
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = 512;
      const ctx = canvas.getContext('2d');
      ctx.drawImage(image, 0, 0, 512, 512);
      const at = (x, y) => [...ctx.getImageData(x, y, 1, 1).data];
      return {
        corner: at(3, 3), tile: at(40, 256), beside: at(340, 142),
        boltTop: at(230, 110), boltBottom: at(231, 380), spark: at(323, 142), belowSpark: at(323, 160),
      };
    });
    // Gradient over the bolt's box (78,98)-(366,414): the share of the second colour at a point is (u + v) / 2.
    const mix = (x, y) => {
      const t = ((x - 78) / 288 + (y - 98) / 316) / 2;
      return [[0x57, 0xff], [0xf2, 0x4f], [0xe7, 0x91]].map(([a, b]) => Math.round(a + (b - a) * t)).concat(255);
    };
    const close = (actual, expected) => actual.every((v, i) => Math.abs(v - expected[i]) <= 12);
    expect(pixels.corner[3]).toBe(0);
    for (const name of ['tile', 'beside', 'belowSpark']) expect(pixels[name], name).toEqual([0x0b, 0x10, 0x28, 255]);
    expect(pixels.spark).toEqual([255, 255, 255, 255]);
    expect(close(pixels.boltTop, mix(230, 110)), `top ${pixels.boltTop} vs ${mix(230, 110)}`).toBe(true);
    expect(close(pixels.boltBottom, mix(231, 380)), `bottom ${pixels.boltBottom} vs ${mix(231, 380)}`).toBe(true);
  });
});
