import { chromium } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { bundleFiles, sourceRoot, test, expect } from './fixtures.mjs';
import { POPUP_FEATURES, chromiumPath, startServe, testLaunchOptions } from '../../testbed/browser.mjs';
import { manifestUrl, manifestRoute } from './update-endpoint.mjs';

// What a release's worker stores: the page's root address and every file of the bundle but itself.
const STORED = ['./', ...bundleFiles().filter((p) => p !== 'sw.js').map((p) => `./${p}`)];
const RELEASE_CACHE = /^vexa-runners-[0-9a-f]{16}$/;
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

// Loads the page and lets the worker install and activate, which takes the page over.
async function controlledPage(page) {
  await page.goto('/');
  await waitForWorker(page);
  await expect.poll(() => controller(page)).toMatch(/\/sw\.js$/);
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

  test('the first load stores every file of the bundle under its release\'s cache and is taken over', async ({ page, baseURL }) => {
    await page.goto('/');
    expect(await controller(page)).toBeNull();
    expect(await waitForWorker(page)).toBe(new URL('/sw.js', baseURL).href);
    await expect.poll(() => controller(page)).toBe(new URL('/sw.js', baseURL).href);
    const scope = await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).scope);
    expect(scope).toBe(new URL('/', baseURL).href);
    const { names, entries } = await cacheContents(page);
    expect(names).toHaveLength(1);
    expect(names[0]).toMatch(RELEASE_CACHE);
    expect(entries[names[0]]).toEqual(STORED.map((p) => new URL(p, baseURL).href));
  });

  test('controlled loads take every stored file from the cache and the rest from the network', async ({ page, context }) => {
    await controlledPage(page);
    const network = [];
    context.on('request', (r) => { if (r.serviceWorker()) network.push(pathOf(r.url())); });
    await page.reload();
    await expect(page.locator('#shop .cards button[data-checkout]')).toHaveCount(4);
    expect(network.filter((p) => !p.startsWith('./version.json'))).toEqual([]);

    // The files change on the origin without a new worker: the stored copies keep being served, and
    // what is not stored (the worker itself, an address the bundle lacks) comes fresh.
    const unstored = ['./sw.js', './nothing.txt'];
    const original = await page.evaluate((paths) => Promise.all(paths.map((p) => fetch(p).then((r) => r.text()))), STORED);
    const origin = new URL(page.url()).origin;
    await context.route((url) => url.origin === origin,
      (route) => route.fulfill({ contentType: 'text/plain', body: `changed ${pathOf(route.request().url())}` }));
    const seen = await page.evaluate((paths) => Promise.all(paths.map((p) => fetch(p).then((r) => r.text()))), [...STORED, ...unstored]);
    expect(seen.slice(0, STORED.length)).toEqual(original);
    for (const text of seen.slice(0, STORED.length)) expect(text).not.toMatch(/^changed/);
    expect(seen.slice(STORED.length)).toEqual(unstored.map((p) => `changed ${p}`));
  });

  test('a file that cannot be fetched fails the install and leaves no worker and no cache', async ({ page, context }) => {
    await context.route('**/game-art.js', (route) => (route.request().serviceWorker()
      ? route.fulfill({ status: 404, body: 'Not found' }) : route.fallback()));
    await page.goto('/');
    // The same registration as the page's own, queued after it, so its outcome is there to see.
    const outcome = await page.evaluate(async () => {
      const worker = (await navigator.serviceWorker.register('./sw.js')).installing;
      if (worker?.state === 'installing') {
        await new Promise((resolve) => worker.addEventListener('statechange', resolve, { once: true }));
      }
      return { installed: worker?.state, active: Boolean((await navigator.serviceWorker.getRegistration())?.active), caches: await caches.keys() };
    });
    expect(outcome).toEqual({ installed: 'redundant', active: false, caches: [] });
    expect(await controller(page)).toBeNull();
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
    await page.reload();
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

  // Offline, a page opened after one visit loads every file it asks for and plays a run whose frame
  // shows sky, ground, the runner and an obstacle. The runner picture is the harness's stand-in that
  // does not decode, so the runner's own figure shows in the skin's colour.
  test('after one visit online, a new page offline plays a run whose scene is drawn', async ({ browser, baseURL }) => {
    const context = await browser.newContext({ baseURL, serviceWorkers: 'allow' });
    const visit = await context.newPage();
    await controlledPage(visit);
    await visit.close();
    await context.setOffline(true);
    const offline = await context.newPage();
    const errors = [];
    const failed = [];
    offline.on('pageerror', (e) => errors.push(e.message));
    offline.on('requestfailed', (r) => { if (r.url().startsWith(baseURL)) failed.push(pathOf(r.url())); });
    await offline.goto('/');
    await expect(offline).toHaveTitle('Vexa Zuzorev');
    // Offline for real: what is not stored does not load.
    expect(await offline.evaluate(() => fetch('./nothing.txt').then(() => 'loaded', () => 'failed'))).toBe('failed');
    const state = await offline.evaluate(async () => ({
      styled: getComputedStyle(document.querySelector('header')).position,
      cards: document.querySelectorAll('#shop .cards button[data-checkout]').length,
      typefaces: (await Promise.all(['900 20px "Barlow Condensed"', '400 16px Inter', '400 16px "Vexa Symbols"']
        .map((f) => document.fonts.load(f, '\u{1F525}A')))).flat().map((face) => face.status),
    }));
    expect(state).toEqual({ styled: 'fixed', cards: 4, typefaces: ['loaded', 'loaded', 'loaded'] });
    await offline.locator('nav button[data-view="locker"]').click();
    await expect(offline.locator('#locker')).toHaveClass(/active/);
    await offline.locator('nav button[data-view="play"]').click();
    await offline.locator('#play .start[data-mode="runner"]').click();
    await expect(offline.locator('#gameLayer')).toBeVisible();

    // The first frame with an obstacle well ahead of the runner, read as it was drawn.
    const frame = await (await offline.waitForFunction(() => {
      const W = innerWidth;
      const H = innerHeight;
      if (!game.obstacles.some((o) => o.x > 300 && o.x < W - 100) || game.y !== 0 || game.slide > 0) return null;
      const at = (x, y) => [...ctx.getImageData(x, y, 1, 1).data].slice(0, 3);
      const row = (y) => [...Array(W / 16).keys()].map((i) => at(i * 16 + 8, y));
      const image = ctx.getImageData(0, 0, W, H).data;
      const count = (hex) => {
        const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
        let n = 0;
        for (let i = 0; i < image.length; i += 4) if (image[i] === r && image[i + 1] === g && image[i + 2] === b) n += 1;
        return n;
      };
      return {
        H, map: game.map, skin: (skins.find((s) => s.n === save.skin) ?? skins[0]).c,
        sky: row(10), ground: row(H - 10), torso: at(110, H - 95), obstacle: count('#47d26f') + count('#b493ff'),
      };
    }, null, { polling: 'raf', timeout: 15_000 })).jsonValue();
    const rgb = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
    const near = (actual, expected) => actual.every((v, i) => Math.abs(v - expected[i]) <= 3);
    const sky = rgb(frame.map.sky[0]).map((v, i) => v + (rgb(frame.map.sky[1])[i] - v) * (10.5 / frame.H));
    // A faint star may cross a sampled point of the sky.
    expect(frame.sky.filter((p) => near(p, sky)).length, `sky ${frame.sky[0]} for ${sky}`).toBeGreaterThan(frame.sky.length * 0.9);
    expect(frame.ground.every((p) => near(p, rgb(frame.map.ground))), `ground ${frame.ground[0]}`).toBe(true);
    expect(near(frame.torso, rgb(frame.skin)), `runner ${frame.torso} for ${frame.skin}`).toBe(true);
    expect(frame.obstacle, 'pixels of an obstacle').toBeGreaterThan(200);
    expect(errors).toEqual([]);
    expect(failed).toEqual(['./nothing.txt']);
    await context.close();
  });

  // Two releases of the build's files, each script marked with its release and each release's worker
  // written by the build's own generator over its files, served in turn at one address.
  function writeRelease(root, files, release) {
    const folder = join(root, `release-${release}`);
    for (const [path, bytes] of Object.entries(files)) {
      mkdirSync(dirname(join(folder, path)), { recursive: true });
      const mark = `\n;(self.ranRelease ??= {})[${JSON.stringify(path)}] = ${release};\n`;
      writeFileSync(join(folder, path), path.endsWith('.js') ? Buffer.concat([bytes, Buffer.from(mark)]) : bytes);
    }
    execFileSync('python3', [join(sourceRoot, 'tools/gen_worker.py'), join(sourceRoot, 'tools/sw_template.js'),
      join(folder, 'sw.js'), folder]);
    return folder;
  }

  test('after a release, a restarted page runs every script of the new release and none of the old', async ({ browser }) => {
    const root = mkdtempSync(join(tmpdir(), 'vexa-releases-'));
    const build = await startServe();
    // Node cannot look up the server's name, which the browser maps to the loopback itself.
    const address = new URL(build.url);
    address.hostname = '127.0.0.1';
    const files = {};
    for (const path of STORED.slice(1)) files[path.slice(2)] = Buffer.from(await (await fetch(new URL(path, address))).arrayBuffer());
    build.stop();
    const folders = [1, 2].map((release) => writeRelease(root, files, release));
    let server = await startServe(undefined, { overlay: folders[0] });
    const context = await browser.newContext({ baseURL: server.url, serviceWorkers: 'allow' });

    // Opens and closes a page, letting a new worker finish installing meanwhile; tells what the page
    // ran, the scripts it asked for, whether a worker waits and the caches there are.
    const run = async () => {
      const page = await context.newPage();
      const scripts = [];
      page.on('request', (r) => { if (r.resourceType() === 'script') scripts.push(pathOf(r.url()).slice(2)); });
      await page.goto('/');
      const seen = await page.evaluate(async () => {
        const registration = await navigator.serviceWorker.ready;
        // As the page's own registration does at every load, without waiting on its timing.
        await registration.update();
        const next = registration.installing;
        if (next) await new Promise((resolve) => next.addEventListener('statechange', () => next.state !== 'installing' && resolve()));
        return { ran: self.ranRelease, waiting: Boolean(registration.waiting), caches: await caches.keys() };
      });
      await page.close();
      return { ...seen, scripts };
    };
    const first = await run();
    const stopped = new Promise((resolve) => server.child.once('exit', resolve));
    server.stop();
    await stopped;
    server = await startServe(undefined, { overlay: folders[1], port: new URL(server.url).port });
    const during = await run();
    const after = await run();
    await context.close();
    server.stop();
    rmSync(root, { recursive: true, force: true });

    const scripts = Object.keys(files).filter((p) => p.endsWith('.js'));
    const ranOnly = (release, { ran, scripts: asked }) => {
      expect(Object.keys(ran).sort()).toEqual([...new Set(asked)].sort());
      expect(asked.every((p) => scripts.includes(p))).toBe(true);
      expect(Object.entries(ran).filter(([, r]) => r !== release)).toEqual([]);
    };
    ranOnly(1, first);
    expect(first.caches).toHaveLength(1);
    // The page open when the second release arrives runs the first whole, and the second waits.
    ranOnly(1, during);
    expect(during).toMatchObject({ waiting: true, caches: [first.caches[0], expect.stringMatching(RELEASE_CACHE)] });
    // Restarted, the page runs the second release alone, and the first's cache is gone.
    ranOnly(2, after);
    expect(after).toMatchObject({ waiting: false, caches: [during.caches[1]] });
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
