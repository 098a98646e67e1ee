import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import * as release from '../../web/services/release.js';
import { test, expect, sourceRoot, onSharedPage } from './fixtures.mjs';
import { manifestUrl, manifestRoute, serveUpdater, startEndpoint } from './update-endpoint.mjs';
import { manifestStream } from './cases/manifest-stream.mjs';

const DEFAULT_MESSAGE = 'A new Vexa is ready. Update to keep playing.';
const NO_DOWNLOAD_NOTE = 'No installer for this system is available yet. Please check again later.';
const WINDOWS_INSTALLER = 'https://downloads.vexa-zuzorev.example/VexaZuzorev-9.0.0-setup.exe';
const LINUX_INSTALLER = 'https://downloads.vexa-zuzorev.example/vexa-zuzorev_9.0.0_amd64.deb';
const TOO_OLD = { minimumSupported: '9.0.0', latest: '9.1.0', downloads: { windows: WINDOWS_INSTALLER, linux: LINUX_INSTALLER } };

const USER_AGENTS = {
  windows: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Safari/537.36 Edg/131.0',
  linuxHost: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15',
  linuxChromium: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Safari/537.36',
  mac: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Safari/605.1.15',
  android: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Mobile Safari/537.36',
};

const CLOCK_START = Date.UTC(2026, 0, 5, 12);
// The bounds the gate holds an answer from outside to.
const MANIFEST_MAX_BYTES = 64 * 1024;
const MANIFEST_TIMEOUT_MS = 10_000;
const MESSAGE_MAX = 200;
const LATEST_MAX = 64;
const ELLIPSIS = '\u2026';
const gate = (page) => page.locator('.update-gate');

// Lets a check that should change nothing finish before asserting that it changed nothing.
async function settle(page, request) {
  await request;
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300)));
}

const manifestSettled = (page, address = manifestUrl) => Promise.race([
  page.waitForEvent('requestfinished', (r) => r.url().startsWith(address)),
  page.waitForEvent('requestfailed', (r) => r.url().startsWith(address)),
]);

// Answers every navigation to the installer host as a file download (so the page stays, as it
// does in the host), recording the addresses asked for.
async function catchDownloads(page) {
  const seen = [];
  let arrived;
  const first = new Promise((resolve) => { arrived = resolve; });
  await page.route(/^https?:\/\/downloads\.vexa-zuzorev\.example\//, async (route) => {
    seen.push(route.request().url());
    arrived(route.request().url());
    await route.fulfill({
      headers: { 'content-type': 'application/octet-stream', 'content-disposition': 'attachment; filename="setup.bin"' },
      body: 'installer',
    });
  });
  return { seen, first };
}

test.describe('build version', () => {
  test('CURRENT_VERSION equals the project version and the gate shows it', async ({ page }) => {
    const projectVersion = process.env.VEXA_VERSION
      || readFileSync(join(sourceRoot, 'CMakeLists.txt'), 'utf8').match(/project\([^)]*VERSION\s+([\d.]+)/)[1];
    expect(release.CURRENT_VERSION).toBe(projectVersion);
    await manifestRoute(page, { body: TOO_OLD });
    await page.goto('/');
    await expect(gate(page).locator('small')).toHaveText(`VEXA ZUZOREV ${projectVersion}`);
  });
});

test.describe('names', () => {
  // The page's own globals: the window's names that a blank frame of the same page lacks.
  const ownGlobals = (page) => page.evaluate(() => {
    const frame = document.body.appendChild(document.createElement('iframe'));
    const blank = new Set(Object.getOwnPropertyNames(frame.contentWindow));
    frame.remove();
    return Object.getOwnPropertyNames(window).filter((name) => !blank.has(name));
  });

  test('the page, gate and all, sets one global of its own: the handle', async ({ page }) => {
    await manifestRoute(page, { body: TOO_OLD });
    await page.goto('/');
    await expect(gate(page)).toBeVisible();
    expect(await ownGlobals(page)).toEqual(['vexa']);
  });
});

test.describe('the request', () => {
  // Routed pages run with the HTTP cache switched off, so the cache mode is read at the call.
  test('one fetch of the configured version.json, cache mode no-store, no headers of its own', async ({ page }) => {
    await page.addInitScript(() => {
      const calls = (window.fetchCalls = []);
      const original = window.fetch;
      window.fetch = (input, init) => {
        calls.push([String(input), JSON.parse(JSON.stringify(init ?? null))]);
        return original(input, init);
      };
    });
    const requests = [];
    await manifestRoute(page, () => ({ body: { minimumSupported: '0.1.0' } }));
    page.on('request', (r) => { if (r.url() === manifestUrl) requests.push(r.method()); });
    const checked = manifestSettled(page);
    await page.goto('/');
    await settle(page, checked);
    // The abort signal only bounds the wait; it adds nothing to the request.
    expect(await page.evaluate(() => window.fetchCalls)).toEqual([[manifestUrl, { cache: 'no-store', signal: {} }]]);
    expect(requests).toEqual(['GET']);
  });
});

test.describe('version comparison', () => {
  // [build version, minimumSupported, build is older]
  const pairs = [
    ['0.2.0', '0.2.0', false, 'equal is not older'],
    ['0.2.0', '0.2.1', true, 'newer patch'],
    ['0.2.0', '0.3', true, 'newer minor, patch missing'],
    ['0.2.0', '1', true, 'newer major only'],
    ['0.2.0', '0.10.0', true, 'parts compare as numbers, not text'],
    ['0.2.0', '0.2', false, 'missing patch counts as 0'],
    ['0.2.0', '0.1.9', false, 'older minimum'],
    ['0.2.0', '0.2.0.5', false, 'fourth part ignored'],
    ['0.2.0', '0.2.1-beta', false, 'a part that is not a number counts as 0'],
    ['0.2.0', ' 0 . 2 . 1 ', true, 'white space around digits ignored'],
    ['0.2.0', '0..1', false, 'an empty part is 0'],
    ['0.2.0', '', false, 'empty text is 0.0.0'],
    ['0.2.0', 'nine', false, 'no number at all'],
    ['0.2.0', '0.02.1', true, 'leading zeros'],
    ['0.9.9', '0.10.0', true, 'numeric minor'],
    ['0.10.0', '0.9.9', false, 'numeric minor, other way'],
    ['1.2.3', '1.2.3.9', false, 'extra part on the minimum'],
    ['1.2.3.9', '1.2.4', true, 'extra part on the build'],
    ['1.2', '1.2.0', false, 'missing and zero patch equal'],
    ['2', '10', true, 'single parts compare as numbers'],
    ['1.2.3-rc', '1.2.3', true, 'a build patch that is not a number counts as 0'],
  ];

  // The pair the next load compares: the build's version served in updater.js, the minimum in the answer.
  const pair = { CURRENT_VERSION: '', minimum: '' };
  onSharedPage('each pair', (shared) => {
    for (const [build, minimum, older, why] of pairs) {
      test(`${JSON.stringify(build)} vs ${JSON.stringify(minimum)}: ${older ? 'gate' : 'no gate'} (${why})`, async () => {
        const { page } = shared;
        Object.assign(pair, { CURRENT_VERSION: build, minimum });
        const checked = manifestSettled(page);
        await page.goto('/');
        if (older) {
          await expect(gate(page)).toBeVisible();
          await expect(gate(page).locator('small')).toHaveText(`VEXA ZUZOREV ${build}`);
        } else {
          await settle(page, checked);
          await expect(gate(page)).toHaveCount(0);
        }
      });
    }
  }, async (page) => {
    await serveUpdater(page, () => ({ CURRENT_VERSION: pair.CURRENT_VERSION }));
    await manifestRoute(page, () => ({ body: { ...TOO_OLD, minimumSupported: pair.minimum } }));
  });
});

test.describe('the gate', () => {
  test('markup, texts and covering the whole window', async ({ page }) => {
    await manifestRoute(page, { body: { ...TOO_OLD, message: 'Season 2 is here.' } });
    await page.goto('/');
    await expect(gate(page)).toBeVisible();
    const shape = await page.evaluate(() => {
      const root = document.body.lastElementChild;
      const card = root.firstElementChild;
      return {
        root: root.className,
        rootChildren: root.children.length,
        card: card.className,
        children: [...card.children].map((c) => [c.tagName, c.className, c.textContent, c.children.length]),
        orbit: card.querySelector('.update-orbit').innerHTML,
        track: card.querySelector('.update-track').innerHTML,
      };
    });
    expect(shape).toEqual({
      root: 'update-gate',
      rootChildren: 1,
      card: 'update-card',
      children: [
        ['DIV', 'update-orbit', '', 1],
        ['SMALL', '', 'VEXA ZUZOREV 0.2.0', 0],
        ['H2', '', 'UPDATE REQUIRED', 0],
        ['P', '', 'Season 2 is here.', 0],
        ['DIV', 'update-track', '', 1],
        ['BUTTON', '', 'DOWNLOAD UPDATE', 0],
        ['SPAN', '', 'Latest version 9.1.0', 0],
      ],
      orbit: '<i></i>',
      track: '<b></b>',
    });
    // Above everything, the game layer and the toast included.
    const topmost = await page.evaluate(() => {
      document.getElementById('gameLayer').classList.remove('hidden');
      document.getElementById('toast').classList.add('show');
      const points = [[2, 2], [innerWidth - 2, 2], [innerWidth / 2, innerHeight / 2], [2, innerHeight - 2], [innerWidth - 2, innerHeight - 2]];
      return points.map(([x, y]) => Boolean(document.elementFromPoint(x, y)?.closest('.update-gate')));
    });
    expect(topmost).toEqual([true, true, true, true, true]);
  });

  const messages = [
    [undefined, DEFAULT_MESSAGE, 'absent'],
    ['', DEFAULT_MESSAGE, 'empty'],
    [42, DEFAULT_MESSAGE, 'not a text'],
    [{ text: 'x' }, DEFAULT_MESSAGE, 'an object'],
    ['Please update: <b>now</b> & <img src=x onerror="window.owned=1">', 'Please update: <b>now</b> & <img src=x onerror="window.owned=1">', 'markup shown as typed'],
    ['m'.repeat(MESSAGE_MAX), 'm'.repeat(MESSAGE_MAX), 'at the length limit: shown whole'],
    ['m'.repeat(MESSAGE_MAX + 1), 'm'.repeat(MESSAGE_MAX - 1) + ELLIPSIS, 'one over the limit: clipped'],
    ['\u{1F680}'.repeat(MESSAGE_MAX * 2), '\u{1F680}'.repeat(MESSAGE_MAX - 1) + ELLIPSIS, 'clipped between characters, not inside one'],
  ];
  // The manifest the next load is answered with.
  let answer = TOO_OLD;
  onSharedPage('what the manifest says', (shared) => {
    for (const [message, shown, why] of messages) {
      test(`message ${why}`, async () => {
        const { page } = shared;
        answer = { ...TOO_OLD, message };
        await page.goto('/');
        await expect(gate(page).locator('p').first()).toHaveText(shown, { useInnerText: false });
        expect(await page.evaluate(() => ({
          elements: document.querySelectorAll('.update-card b:not(.update-track b), .update-card img').length,
          owned: window.owned,
        }))).toEqual({ elements: 0, owned: undefined });
      });
    }

  const latests = [
    ['<i>9.1</i><script>window.owned=1</script>', 'Latest version <i>9.1</i><script>window.owned=1</script>', 'markup shown as typed'],
    [undefined, null, 'absent: line left out'],
    ['', null, 'empty: line left out'],
    [9.1, null, 'not a text: line left out'],
    ['9'.repeat(LATEST_MAX), `Latest version ${'9'.repeat(LATEST_MAX)}`, 'at the length limit: shown whole'],
    ['9'.repeat(LATEST_MAX + 1), `Latest version ${'9'.repeat(LATEST_MAX - 1)}${ELLIPSIS}`, 'one over the limit: clipped'],
  ];
    for (const [latest, shown, why] of latests) {
      test(`latest version ${why}`, async () => {
        const { page } = shared;
        answer = { ...TOO_OLD, latest };
        await page.goto('/');
        await expect(gate(page)).toBeVisible();
        const spans = await gate(page).locator('span').allTextContents();
        expect(spans).toEqual(shown === null ? [] : [shown]);
        expect(await page.evaluate(() => [document.querySelectorAll('.update-card i').length, window.owned]))
          .toEqual([1, undefined]);
        await expect(gate(page).locator('button')).toBeEnabled();
      });
    }
  }, (page) => manifestRoute(page, () => ({ body: answer })));

  test('the button reacts to the first press only, fills in 1.5 s and opens the installer at 1.6 s', async ({ page }) => {
    await page.clock.install({ time: CLOCK_START });
    const downloads = await catchDownloads(page);
    await manifestRoute(page, { body: TOO_OLD });
    await page.goto('/');
    await page.clock.pauseAt(CLOCK_START + 60_000);
    const button = gate(page).locator('button');
    const fill = gate(page).locator('.update-track b');
    await expect(fill).not.toHaveClass(/loading/);
    await button.click();
    await expect(button).toBeDisabled();
    await expect(button).toHaveText('PREPARING DOWNLOAD\u2026');
    await expect(fill).toHaveClass('loading');

    // The fill's own animation: empty at the start, full at 1.5 s, and it stays full.
    const widths = await fill.evaluate((b) => {
      const [animation] = b.getAnimations();
      animation.pause();
      const track = b.parentElement.getBoundingClientRect().width;
      const at = (ms) => { animation.currentTime = ms; return Math.round(b.getBoundingClientRect().width / track * 100); };
      const timing = animation.effect.getComputedTiming();
      return { name: animation.animationName, duration: timing.duration, fill: timing.fill, start: at(0), middle: at(750), end: at(1500) };
    });
    expect(widths.name).toBe('load');
    expect(widths.duration).toBe(1500);
    expect(widths.fill).toBe('forwards');
    expect([widths.start, widths.end]).toEqual([0, 100]);
    expect(widths.middle).toBeGreaterThan(0);
    expect(widths.middle).toBeLessThan(100);

    // Later presses start nothing more: a player's press on the disabled button, and even a
    // press that reaches the element.
    await page.clock.runFor(800);
    await button.click({ force: true });
    await button.evaluate((b) => { b.disabled = false; b.click(); b.disabled = true; });
    await page.clock.runFor(799);
    await expect(button).toHaveText('PREPARING DOWNLOAD\u2026');
    expect(downloads.seen).toEqual([]);
    await page.clock.runFor(1);
    // This browser reports Linux.
    expect(await downloads.first).toBe(LINUX_INSTALLER);
    await expect(button).toHaveText('OPENING INSTALLER\u2026');
    await expect(button).toBeDisabled();
    // The later presses would have fired at 2.4 s: no second installer request follows.
    const again = page.waitForRequest(/downloads\.vexa-zuzorev\.example/, { timeout: 2000 }).catch(() => null);
    await page.clock.runFor(5000);
    expect(await again).toBeNull();
    expect(downloads.seen).toEqual([LINUX_INSTALLER]);
    await expect(gate(page)).toBeVisible();
  });
});

test.describe('the card at the size limit', () => {
  // An answer just within the byte limit whose texts are single words as long as it allows.
  const word = (n) => 'W'.repeat(n);
  const filler = { ...TOO_OLD, message: word(MANIFEST_MAX_BYTES - 2048), latest: word(1024) };
  const windows = [[1280, 720, 'the default window'], [900, 560, 'the smallest desktop window'], [360, 480, 'a phone']];
  for (const [width, height, why] of windows) {
    test(`${width} x ${height} (${why}): the card stays in the window, its button on screen and pressable`, async ({ page }) => {
      expect(JSON.stringify(filler).length).toBeLessThanOrEqual(MANIFEST_MAX_BYTES);
      await page.setViewportSize({ width, height });
      await page.clock.install();
      const downloads = await catchDownloads(page);
      await manifestRoute(page, { body: filler });
      await page.goto('/');
      await expect(gate(page).locator('button')).toBeFocused();
      const box = await page.evaluate(() => {
        const inside = (el) => {
          const r = el.getBoundingClientRect();
          return r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
        };
        const card = document.querySelector('.update-card');
        const button = card.querySelector('button');
        const r = button.getBoundingClientRect();
        return {
          card: inside(card),
          button: inside(button),
          buttonOnTop: document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2) === button,
          widerThanCard: [...card.children].filter((c) => c.scrollWidth > card.clientWidth).map((c) => c.tagName),
        };
      });
      expect(box).toEqual({ card: true, button: true, buttonOnTop: true, widerThanCard: [] });
      await page.screenshot({ path: test.info().outputPath(`gate-${width}x${height}.png`) });
      await gate(page).locator('button').click();
      await page.clock.runFor(1600);
      expect(await downloads.first).toBe(LINUX_INSTALLER);
    });
  }
});

test.describe('which installer', () => {
  const platforms = [
    ['windows', WINDOWS_INSTALLER, 'Windows web view uses downloads.windows'],
    ['linuxHost', LINUX_INSTALLER, 'Linux desktop host (WebKitGTK) uses downloads.linux'],
    ['linuxChromium', LINUX_INSTALLER, 'Linux browser uses downloads.linux'],
    ['mac', null, 'no build for macOS'],
    ['android', null, 'Android is not a Linux desktop'],
  ];
  for (const [agent, address, why] of platforms) {
    test.describe(() => {
      test.use({ userAgent: USER_AGENTS[agent] });
      test(why, async ({ page }) => {
        await page.clock.install();
        const downloads = await catchDownloads(page);
        await manifestRoute(page, { body: TOO_OLD });
        await page.goto('/');
        const button = gate(page).locator('button');
        if (address) {
          await button.click();
          await page.clock.runFor(1600);
          expect(await downloads.first).toBe(address);
        } else {
          await expect(button).toBeDisabled();
          await expect(gate(page).locator('.update-note')).toHaveText(NO_DOWNLOAD_NOTE);
          await button.dispatchEvent('click');
          await page.clock.runFor(5000);
          expect(downloads.seen).toEqual([]);
        }
      });
    });
  }

  // The address comes from outside: only an absolute https address is ever followed.
  const addresses = [
    ['javascript:window.owned=1', 'script address'],
    ['data:text/html,<h1>x</h1>', 'data address'],
    ['file:///etc/passwd', 'local file'],
    ['/installer.exe', 'relative path'],
    ['installer.exe', 'bare file name'],
    ['//downloads.vexa-zuzorev.example/x.exe', 'scheme-relative address'],
    ['ftp://downloads.vexa-zuzorev.example/x.exe', 'other scheme'],
    ['http://downloads.vexa-zuzorev.example/x.exe', 'plain http, which anyone on the way could swap'],
    ['https://', 'not a valid address'],
    ['', 'empty text'],
    [42, 'a number'],
    [null, 'null'],
    [['https://downloads.vexa-zuzorev.example/x.exe'], 'an array'],
  ];
  const manifests = [
    ...addresses.map(([value, why]) => [{ ...TOO_OLD, downloads: { windows: value, linux: value } }, why]),
    [{ ...TOO_OLD, downloads: undefined }, 'no downloads'],
    [{ ...TOO_OLD, downloads: 'https://downloads.vexa-zuzorev.example/x.exe' }, 'downloads not an object'],
    [{ ...TOO_OLD, downloads: { windows: WINDOWS_INSTALLER } }, 'nothing for this platform'],
  ];
  // The manifest the next load is answered with.
  let answer = {};
  let downloads;
  onSharedPage('unusable installer address', (shared) => {
    for (const [manifest, why] of manifests) {
      test(why, async () => {
        const { page, errors } = shared;
        answer = manifest;
        await page.goto('/');
        const button = gate(page).locator('button');
        await expect(button).toBeDisabled();
        await expect(button).toHaveText('DOWNLOAD UPDATE');
        await expect(gate(page).locator('.update-note')).toHaveText(NO_DOWNLOAD_NOTE);
        await button.evaluate((b) => { b.disabled = false; b.click(); });
        await page.clock.runFor(5000);
        expect(downloads.seen).toEqual([]);
        await expect(page).toHaveURL(/\/$/);
        expect(await page.evaluate(() => window.owned)).toBeUndefined();
        expect(errors).toEqual([]);
      });
    }
  }, async (page) => {
    await page.clock.install();
    downloads = await catchDownloads(page);
    await manifestRoute(page, () => ({ body: answer }));
  });
});

test.describe('a failed check changes nothing', () => {
  const failures = [
    [{ abort: 'internetdisconnected' }, 'no network'],
    [{ abort: 'namenotresolved' }, 'endpoint host unknown'],
    [{ status: 404, body: TOO_OLD }, '404'],
    [{ status: 500, body: TOO_OLD }, '500'],
    [{ status: 304, body: TOO_OLD }, 'not-modified is not OK'],
    [{ body: '<html>maintenance</html>' }, 'body is not JSON'],
    [{ body: '' }, 'empty body'],
    [{ body: '{"minimumSupported":"9.0.0"' }, 'truncated JSON'],
    [{ body: '"9.0.0"' }, 'JSON text, not an object'],
    [{ body: '42' }, 'JSON number'],
    [{ body: 'null' }, 'JSON null'],
    [{ body: '[{"minimumSupported":"9.0.0"}]' }, 'JSON array'],
    [{ body: { ...TOO_OLD, minimumSupported: undefined } }, 'minimumSupported missing'],
    [{ body: { ...TOO_OLD, minimumSupported: 9 } }, 'minimumSupported a number'],
    [{ body: { ...TOO_OLD, minimumSupported: null } }, 'minimumSupported null'],
    [{ body: { ...TOO_OLD, minimumSupported: ['9.0.0'] } }, 'minimumSupported an array'],
  ];
  // The reply the next load gets.
  let answer = { status: 404 };
  onSharedPage('each failure', (shared) => {
    for (const [reply, why] of failures) {
      test(why, async () => {
        const { page, errors } = shared;
        answer = reply;
        const checked = manifestSettled(page);
        await page.goto('/');
        await settle(page, checked);
        await expect(gate(page)).toHaveCount(0);
        await expect(page.locator('#toast')).not.toHaveClass(/show/);
        expect(errors).toEqual([]);
        await page.locator('nav button[data-view="shop"]').click();
        await expect(page.locator('#shop')).toHaveClass(/active/);
      });
    }

    test('the same setup with a usable answer does show the gate', async () => {
      const { page } = shared;
      answer = { body: TOO_OLD };
      await page.goto('/');
      await expect(gate(page)).toBeVisible();
    });
  }, (page) => manifestRoute(page, () => answer));
});

test.describe('a real endpoint on loopback', () => {
  let endpoint;
  test.beforeEach(async ({ page }) => {
    endpoint = await startEndpoint();
    await serveUpdater(page, { UPDATE_BASE: endpoint.base });
  });
  test.afterEach(async () => endpoint.stop());

  const answer = (cors) => (req, res) => {
    const headers = { 'content-type': 'application/json' };
    const allow = cors(req.headers.origin);
    if (allow) headers['access-control-allow-origin'] = allow;
    res.writeHead(200, headers).end(JSON.stringify(TOO_OLD));
  };
  const corsCases = [
    [(origin) => origin, true, 'allows the page origin'],
    [() => '*', true, 'allows any origin'],
    [() => null, false, 'sends no CORS permission'],
    [() => 'https://someone-else.example', false, 'allows another origin only'],
  ];
  for (const [cors, shown, why] of corsCases) {
    test(`endpoint ${why}`, async ({ page, baseURL }) => {
      endpoint.handle = answer(cors);
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      const checked = page.waitForEvent('requestfinished', (r) => r.url().startsWith(endpoint.base))
        .catch(() => {});
      const failed = page.waitForEvent('requestfailed', (r) => r.url().startsWith(endpoint.base)).catch(() => {});
      await page.goto('/');
      if (shown) await expect(gate(page)).toBeVisible();
      else {
        await settle(page, Promise.race([checked, failed]));
        await expect(gate(page)).toHaveCount(0);
      }
      expect(errors).toEqual([]);
      // One simple GET of version.json from the page's origin: nothing that needs a preflight.
      expect(endpoint.requests.map((r) => [r.method, r.url])).toEqual([['GET', '/version.json']]);
      const { headers } = endpoint.requests[0];
      expect(headers.origin).toBe(new URL(baseURL).origin);
      expect(Object.keys(headers).filter((h) => /^(content-type|authorization|x-|if-)/.test(h))).toEqual([]);
    });
  }

  test('a refused connection', async ({ page }) => {
    await endpoint.stop();
    const checked = page.waitForEvent('requestfailed', (r) => r.url().startsWith(endpoint.base));
    await page.goto('/');
    await settle(page, checked);
    await expect(gate(page)).toHaveCount(0);
  });

  test('a failing server', async ({ page }) => {
    endpoint.handle = (req, res) => res.writeHead(503, { 'access-control-allow-origin': '*' }).end(JSON.stringify(TOO_OLD));
    const checked = page.waitForEvent('requestfinished', (r) => r.url().startsWith(endpoint.base));
    await page.goto('/');
    await settle(page, checked);
    await expect(gate(page)).toHaveCount(0);
  });

  const oversized = [
    [100 * 1024 * 1024, true, 'a 100 MiB manifest: the page hangs up before the end'],
    [2_000_000, false, 'a manifest with a message of about 2,000,000 characters'],
    [MANIFEST_MAX_BYTES + 1, false, 'one byte over the limit'],
  ];
  for (const [size, stopsEarly, why] of oversized) {
    test(`${why} counts as no answer and the page stays responsive`, async ({ page }) => {
      const stream = manifestStream(size);
      endpoint.handle = stream.handle;
      const checked = manifestSettled(page, endpoint.base);
      await page.goto('/');
      await checked;
      await page.locator('nav button[data-view="shop"]').click();
      await expect(page.locator('#shop')).toHaveClass(/active/);
      await expect(gate(page)).toHaveCount(0);
      await page.screenshot({ path: test.info().outputPath(`oversized-${size}.png`) });
      if (stopsEarly) expect(stream.sent).toBeLessThan(size);
    });
  }

  test('exactly at the byte limit the manifest still counts', async ({ page }) => {
    endpoint.handle = manifestStream(MANIFEST_MAX_BYTES).handle;
    await page.goto('/');
    await expect(gate(page)).toBeVisible();
  });

  // Where the answer stops until the test lets it go on: before its head, or halfway through its body.
  const holds = [
    [false, 'no answer at all'],
    [true, 'a body that stops halfway'],
  ];
  for (const [headFirst, why] of holds) {
    test(`${why} within the time limit counts as no answer`, async ({ page }) => {
      const body = JSON.stringify(TOO_OLD);
      let rest;
      endpoint.handle = (req, res) => {
        const send = () => res.writeHead(200, { 'content-type': 'application/json', 'access-control-allow-origin': '*' });
        if (headFirst) {
          send().write(body.slice(0, 10));
          rest = () => res.end(body.slice(10));
        } else {
          rest = () => send().end(body);
        }
      };
      await page.clock.install();
      const failed = page.waitForEvent('requestfailed', (r) => r.url().startsWith(endpoint.base));
      await page.goto('/');
      await expect.poll(() => rest).toBeDefined();
      await page.clock.runFor(MANIFEST_TIMEOUT_MS - 1);
      await page.clock.runFor(1);
      await failed;
      rest();
      await page.locator('nav button[data-view="shop"]').click();
      await expect(page.locator('#shop')).toHaveClass(/active/);
      await expect(gate(page)).toHaveCount(0);
    });
  }

  test('a slow endpoint never holds the page up', async ({ page }) => {
    let answerNow;
    endpoint.handle = (req, res) => {
      answerNow = () => res.writeHead(200, { 'content-type': 'application/json', 'access-control-allow-origin': '*' })
        .end(JSON.stringify(TOO_OLD));
    };
    await page.goto('/', { waitUntil: 'load' });
    // The check is asked before the load ends, though this process may see it arrive later.
    await expect.poll(() => answerNow).toBeDefined();
    await page.locator('nav button[data-view="play"]').click();
    await expect(page.locator('#play')).toHaveClass(/active/);
    await expect(gate(page)).toHaveCount(0);
    answerNow();
    await expect(gate(page)).toBeVisible();
  });
});
