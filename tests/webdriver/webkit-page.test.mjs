// The game's page in WebKitGTK, served by the real host through the vexa scheme
// and driven through WebDriver: one launch of the host for every case.
import { after, before, test } from 'node:test';
import { createServer } from 'node:http';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect } from '@playwright/test';
import { engineCases } from '../browser/cases/engine-cases.mjs';
import { manifestStream } from '../browser/cases/manifest-stream.mjs';
import { pageOf, sourceRoot, startAddress, startDriver } from './webkit-host.mjs';

const binary = process.env.VEXA_HOST_AUTOMATION;
let host;
let driver;
let page;
let endpoint;

const INSTALLER = 'https://downloads.vexa-zuzorev.example/vexa-zuzorev_9.0.1_amd64.deb';
// A manifest just within the gate's 64 KiB whose texts are single words as long as it allows.
const AT_LIMIT = { minimumSupported: '9.0.0', message: 'W'.repeat(62 * 1024), latest: 'W'.repeat(1024),
  downloads: { linux: INSTALLER } };

// A loopback version endpoint and checkout page; it records the Origin of each request.
// Under /<name>/ it serves the manifest `seen.manifests[name]` (a manifestStream or an object).
function startEndpoint() {
  const seen = { origins: [], manifests: {} };
  const server = createServer((req, res) => {
    seen.origins.push(req.headers.origin ?? null);
    const named = req.url.match(/^\/(\w+)\/version\.json$/);
    if (named && seen.manifests[named[1]]?.handle) {
      seen.manifests[named[1]].handle(req, res);
    } else if (named && seen.manifests[named[1]]) {
      res.writeHead(200, { 'content-type': 'application/json', 'access-control-allow-origin': '*' });
      res.end(JSON.stringify(seen.manifests[named[1]]));
    } else if (req.url === '/version.json') {
      res.writeHead(200, { 'content-type': 'application/json', 'access-control-allow-origin': '*' });
      res.end(JSON.stringify({ minimumSupported: '9.0.0', message: 'Update now', latest: '9.0.1',
        downloads: { linux: INSTALLER } }));
    } else if (req.url === '/checkout') {
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end('<!doctype html><title>Checkout</title><p>local checkout');
    } else {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    seen.base = `http://127.0.0.1:${server.address().port}/`;
    seen.stop = () => new Promise((done) => { server.closeAllConnections(); server.close(done); });
    resolve(seen);
  }));
}

before(async () => {
  endpoint = await startEndpoint();
  host = await startDriver();
  driver = await host.session(binary);
  page = pageOf(driver, host.display);
  // The host's first page is loaded by the host, not the driver: its modules may still be on their way.
  await page.until(() => typeof window.vexa === 'object');
});

after(async () => {
  await driver?.quit().catch(() => {});
  await host?.close();
  await endpoint?.stop();
});

test('the host shows the game at its start address', async () => {
  expect(await driver.getCurrentUrl()).toBe(startAddress);
  expect(await driver.getTitle()).toBe('Vexa Zuzorev');
  expect(await page.run(() => typeof vexa.save === 'object' && typeof vexa.start)).toBe('function');
});

// The host embeds the game's files when it is built, so a host not rebuilt after an edit runs
// every case below on the old page and fails them for reasons the source no longer has.
test('the host serves the page, scripts and style sheet of this source tree', async () => {
  const web = join(sourceRoot, 'web');
  const files = readdirSync(web, { recursive: true }).filter((f) => /\.(js|css|html)$/.test(f)).sort();
  const served = await page.run((paths) => Promise.all(paths.map(async (p) => (await fetch(p)).text())), files);
  const differing = files.filter((f, i) => served[i] !== readFileSync(join(web, f), 'utf8'));
  expect(files).toEqual(expect.arrayContaining(['main.js', 'sim/run.js']));
  expect(differing, 'files the host was built without: rebuild it').toEqual([]);
});

for (const { name, run } of engineCases) test(name, () => run(page, expect));

test('the service worker cannot take the vexa scheme: the page and its files still load after a reload', async () => {
  const registered = await page.run(async () => {
    await navigator.serviceWorker?.register('./sw.js').catch(() => {});
    return navigator.serviceWorker ? (await navigator.serviceWorker.getRegistrations()).length : 0;
  });
  expect(registered).toBe(0);
  await driver.navigate().refresh();
  const seen = await page.until(async () => typeof window.vexa?.save === 'object' && {
    title: document.title,
    style: (await fetch('style.css')).headers.get('content-type'),
    picture: (await fetch('assets/hero.png')).status,
  });
  expect(seen).toEqual({ title: 'Vexa Zuzorev', style: expect.stringMatching(/^text\/css/), picture: 200 });
});

// Runs the shipped update gate again with its endpoint at `base` on loopback.
const checkAgainst = (base) => page.run((at) => { vexa.checkForUpdate(at); }, base);

// Where the card and its button are: inside the window, the button the element a press there reaches.
const cardPlace = () => {
  const inside = (el) => {
    const r = el.getBoundingClientRect();
    return r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
  };
  const card = document.querySelector('.update-card');
  const button = card?.querySelector('button');
  if (!button) return null;
  const r = button.getBoundingClientRect();
  return {
    card: inside(card),
    button: inside(button),
    buttonOnTop: document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2) === button,
    focused: document.activeElement === button,
  };
};

// [size, why]. How much of the answer is sent says nothing here: WebKit's network process reads
// ahead of the page as fast as loopback delivers, at times the whole 100 MiB; that the page hangs
// up early is checked in Chromium.
const oversized = [
  [100 * 1024 * 1024, 'a 100 MiB manifest'],
  [2_000_000, 'a manifest with a message of about 2,000,000 characters'],
];
for (const [size, why] of oversized) {
  test(`${why} counts as no answer: no gate, the page stays responsive`, async () => {
    const stream = manifestStream(size);
    endpoint.manifests.oversized = stream;
    await checkAgainst(`${endpoint.base}oversized/`);
    await page.until(() => document.readyState === 'complete');
    await driver.wait(() => stream.closed, 30_000);
    await page.click('nav button[data-view="shop"]');
    expect(await page.run(() => ({
      shop: document.querySelector('#shop').classList.contains('active'),
      gate: document.querySelectorAll('.update-gate').length,
    }))).toEqual({ shop: true, gate: 0 });
    await page.click('nav button[data-view="play"]');
  });
}

test('at the size limit the gate\'s card and button stay on screen, the button focused', async () => {
  endpoint.manifests.limit = AT_LIMIT;
  await checkAgainst(`${endpoint.base}limit/`);
  expect(await page.until(cardPlace)).toEqual({ card: true, button: true, buttonOnTop: true, focused: true });
  await driver.navigate().refresh();
  await page.until(() => typeof window.vexa?.save === 'object');
});

test('the update gate locks the page when the loopback manifest says this build is too old', async () => {
  await checkAgainst(endpoint.base);
  const seen = await page.until(() => document.querySelector('.update-gate') && {
    title: document.querySelector('#updateTitle').textContent,
    appInert: document.querySelector('#app').inert,
    focus: document.activeElement.textContent,
  });
  expect(seen).toEqual({ title: 'UPDATE REQUIRED', appInert: true, focus: 'DOWNLOAD UPDATE' });
  expect(endpoint.origins).toContain('vexa://localhost');
  // Keys no longer reach the page beneath: Tab stays in the gate.
  await page.keys('Tab', 'Tab');
  expect(await page.run(() => Boolean(document.activeElement.closest('.update-gate')) || document.activeElement === document.body))
    .toBe(true);
  await driver.navigate().refresh();
  await page.until(() => typeof window.vexa?.save === 'object');
});

test('a checkout button sends the view to its checkout page', async () => {
  await page.click('nav button[data-view="shop"]');
  await page.run((url) => { document.querySelector('[data-checkout]').dataset.checkout = url; }, `${endpoint.base}checkout`);
  await page.click('[data-checkout]');
  await driver.wait(async () => (await driver.getCurrentUrl()) === `${endpoint.base}checkout`, 5000);
  expect(await driver.getTitle()).toBe('Checkout');
});
