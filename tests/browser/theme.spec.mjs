import { test, expect, seed } from './fixtures.mjs';
import { mkdirSync } from 'node:fs';
import { manifestUrl } from './update-endpoint.mjs';

const css = (page, selector, props) => page.$eval(selector, (el, names) => {
  const style = getComputedStyle(el);
  return Object.fromEntries(names.map((n) => [n, style.getPropertyValue(n).trim()]));
}, props);

test.describe('palette', () => {
  const palette = [
    { prop: '--bg', normal: '#080b1d', contrast: '#080b1d' },
    { prop: '--ink', normal: '#f7f8ff', contrast: '#f7f8ff' },
    { prop: '--muted', normal: '#9aa4c8', contrast: '#d7dcf5' },
    { prop: '--cyan', normal: '#54f2e5', contrast: '#00ffff' },
    { prop: '--pink', normal: '#ff4f91', contrast: '#ff2a79' },
    { prop: '--violet', normal: '#7c3cff', contrast: '#7c3cff' },
    { prop: '--gold', normal: '#ffc857', contrast: '#ffc857' },
  ];
  const props = palette.map((p) => p.prop);

  test('the contrast class swaps the accents and the elements that use them follow', async ({ page }) => {
    await page.goto('/');
    expect(await css(page, 'body', props)).toEqual(Object.fromEntries(palette.map((p) => [p.prop, p.normal])));
    expect((await css(page, '.tag', ['background-color']))['background-color']).toBe('rgb(84, 242, 229)');
    await page.click('#settingsBtn');
    await page.check('#contrast');
    expect(await css(page, 'body', props)).toEqual(Object.fromEntries(palette.map((p) => [p.prop, p.contrast])));
    expect((await css(page, '.tag', ['background-color']))['background-color']).toBe('rgb(0, 255, 255)');
    expect((await css(page, '.tag.danger', ['background-color']))['background-color']).toBe('rgb(255, 42, 121)');
    expect((await css(page, 'nav button', ['color'])).color).toBe('rgb(215, 220, 245)');
  });
});

// The faces the style sheet declares, each served from the bundle: family, style, weight.
const FACES = [
  ['Barlow Condensed', 'normal', '600'], ['Barlow Condensed', 'normal', '700'], ['Barlow Condensed', 'normal', '900'],
  ['Barlow Condensed', 'italic', '900'], ['Inter', 'normal', '400'], ['Inter', 'normal', '600'], ['Inter', 'normal', '800'],
];
const fontFile = ([family, style, weight]) => `fonts/${family.toLowerCase().replace(' ', '-')}-latin-${weight}-${style}.woff2`;

// Aborts and records every request that leaves the page's origin.
async function offline(page, origin) {
  const left = [];
  await page.route((url) => url.origin !== origin, (route) => {
    left.push(route.request().url());
    return route.abort('internetdisconnected');
  });
  return left;
}

// Refuses the bundled font files (the typefaces and the symbol face), to the offline cache's
// worker too (which would keep them): the page must still fit with whatever font the machine
// falls back to.
const isFontFile = (url) => /^\/fonts\/.*\.woff2$/.test(url.pathname) || url.pathname === '/assets/vexa-symbols.ttf';
const refuseFontFiles = (page) => page.context().route(isFontFile, (route) => route.abort());

// How many lines an element's text takes (one box per line for a single text node).
const lines = (page, selector) => page.$eval(selector, (el) => {
  const range = document.createRange();
  range.selectNodeContents(el);
  return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
});

test.describe('web fonts', () => {
  test('the style sheet declares exactly the faces in use, from the bundle, with swap', async ({ page }) => {
    await page.goto('/');
    const rules = await page.evaluate(() => {
      const sheet = [...document.styleSheets].find((s) => s.href && s.href.endsWith('/style.css'));
      return {
        imports: [...sheet.cssRules].filter((r) => r instanceof CSSImportRule).length,
        faces: [...sheet.cssRules].filter((r) => r instanceof CSSFontFaceRule).map((r) => {
          const p = (name) => r.style.getPropertyValue(name);
          return [p('font-family'), p('font-style'), p('font-weight'), p('font-display'), p('src')];
        }),
      };
    });
    expect(rules).toEqual({
      imports: 0,
      faces: [
        ...FACES.map((f) => [f[0].includes(" ") ? `"${f[0]}"` : f[0], f[1], f[2], 'swap', `url("${fontFile(f)}") format("woff2")`]),
        ['"Vexa Symbols"', 'normal', '400', 'swap', 'url("assets/vexa-symbols.ttf") format("truetype")'],
      ],
    });
  });

  test('with every outside request aborted the page renders in its own typefaces', async ({ page, baseURL }) => {
    const origin = new URL(baseURL).origin;
    const left = await offline(page, origin);
    const served = [];
    page.on('response', (r) => {
      if (r.url().includes('/fonts/')) served.push([r.url(), r.status(), r.headers()['content-type']]);
    });
    await page.goto('/');
    await page.evaluate(() => document.fonts.ready);
    const faces = await page.evaluate((list) => Promise.all(list.map(async ([family, style, weight]) => {
      const got = await document.fonts.load(`${style} ${weight} 20px "${family}"`);
      return got.map((face) => face.status);
    })), FACES);
    expect(faces).toEqual(FACES.map(() => ['loaded']));
    expect(served.sort()).toEqual(FACES.map((f) => [new URL(fontFile(f), `${origin}/`).href, 200, 'font/woff2']).sort());
    // Set in Barlow Condensed, the hero heading's outlined line and the countdown each keep to one line.
    expect(await lines(page, '.hero h1 i')).toBe(1);
    expect(await lines(page, '#countdown')).toBe(1);
    // The only request that left the origin is the update check.
    expect(left).toEqual([manifestUrl]);
  });

  test('with its font files refused the page keeps its behaviour', async ({ page }) => {
    await refuseFontFiles(page);
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto('/');
    await page.evaluate(() => document.fonts.ready);
    expect(await page.evaluate(() => [...document.fonts].filter((f) => f.status === 'loaded').length)).toBe(0);
    expect((await css(page, 'body', ['font-family']))['font-family']).toBe('Inter, system-ui, sans-serif');
    expect((await css(page, '.hero h1', ['font-family']))['font-family']).toBe('"Barlow Condensed"');
    expect((await css(page, 'header', ['height']))).toEqual({ height: '72px' });
    await page.click('nav button[data-view="locker"]');
    await expect(page.locator('#locker')).toHaveClass(/active/);
    expect(errors).toEqual([]);
  });
});

// Every header control stays on screen and usable from 320 px up, in the bundled fonts and in
// whatever the machine falls back to; the navigation scrolls sideways when it must.
test.describe('a header that always fits', () => {
  const widths = [320, 600, 850, 851, 880, 900, 1280];
  // Each control and what pressing it shows.
  const controls = [
    ...['play', 'events', 'battle', 'clans', 'locker', 'shop'].map((id) => [`nav button[data-view="${id}"]`, `#${id}.active`]),
    ['.brand', '#home.active'],
    ['#settingsBtn', '#settings:not(.hidden)'],
  ];
  // Brings `selector` into view as a press would; resolves with its box and whether it is what
  // a press at the box's centre lands on.
  const reach = (page, selector) => page.evaluate((sel) => {
    const button = document.querySelector(sel);
    button.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    const { x, y, width, height } = button.getBoundingClientRect();
    const onTop = document.elementFromPoint(x + width / 2, y + height / 2)?.closest('button') === button;
    return { x, y, width, height, onTop };
  }, selector);

  for (const fonts of ['bundled fonts', 'font files refused']) {
    test(`every control in reach at each width, ${fonts}`, async ({ page }) => {
      test.setTimeout(120_000);
      if (fonts === 'font files refused') await refuseFontFiles(page);
      for (const width of widths) {
        await page.setViewportSize({ width, height: 600 });
        await page.goto('/');
        await page.evaluate(() => document.fonts.ready);
        const navFace = await page.evaluate(() => [...document.fonts]
          .find((f) => f.family.includes('Barlow') && f.weight === '700').status);
        expect(navFace === 'loaded', `${width}px: navigation face ${navFace}`).toBe(fonts === 'bundled fonts');
        expect(await page.evaluate(() => document.scrollingElement.scrollWidth), `${width}px: no sideways scroll`)
          .toBeLessThanOrEqual(width);
        for (const [control, shows] of controls) {
          const box = await reach(page, control);
          expect(box.x, `${control} at ${width}px`).toBeGreaterThanOrEqual(0);
          expect(box.x + box.width, `${control} at ${width}px`).toBeLessThanOrEqual(width + 0.5);
          expect(box.onTop, `${control} at ${width}px is on top`).toBe(true);
          await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
          await expect(page.locator(shows), `${control} at ${width}px`).toHaveCount(1);
          if (shows.startsWith('#settings')) await page.click('#settings .close');
        }
      }
    });
  }
});

test.describe('layout rules', () => {

  test('stacking order: header, game layer, modals, toast', async ({ page }) => {
    await page.goto('/');
    const levels = await page.evaluate(() => ['header', '#gameLayer', '#settings', '#gameOver', '#toast']
      .map((s) => getComputedStyle(document.querySelector(s)).zIndex));
    expect(levels).toEqual(['20', '50', '80', '80', '100']);
  });

  test('hidden wins over every display rule', async ({ page }) => {
    await page.goto('/');
    const shown = await page.evaluate(() => ['.mode-grid', '.touch', '.map-row', '.hud'].map((s) => {
      const el = document.querySelector(s);
      el.classList.add('hidden');
      return getComputedStyle(el).display;
    }));
    expect(shown).toEqual(['none', 'none', 'none', 'none']);
  });

  test('an open modal dims the whole window; the backdrop swallows presses; the toast stays above', async ({ page }) => {
    await page.goto('/');
    const nav = await page.locator('nav button[data-view="shop"]').boundingBox();
    await page.click('#settingsBtn');
    const hit = (x, y) => page.evaluate(([px, py]) => {
      const el = document.elementFromPoint(px, py);
      return el.id || el.tagName;
    }, [x, y]);
    expect(await hit(nav.x + nav.width / 2, nav.y + nav.height / 2)).toBe('settings');
    expect(await hit(5, 715)).toBe('settings');
    await page.mouse.click(nav.x + nav.width / 2, nav.y + nav.height / 2);
    await expect(page.locator('#home')).toHaveClass(/active/);
    await expect(page.locator('#settings')).not.toHaveClass(/hidden/);
    expect((await css(page, '#settings', ['background-color']))['background-color']).toBe('rgb(17, 22, 47)');
    await page.evaluate(() => vexa.toast('Above the dialog'));
    const box = page.locator('#toast');
    await expect.poll(async () => (await box.boundingBox()).y + (await box.boundingBox()).height).toBeCloseTo(720 - 30, 0);
    const tb = await box.boundingBox();
    expect(await hit(tb.x + tb.width / 2, tb.y + tb.height / 2)).toBe('toast');
  });

  test('the toast slides in from below the window edge and out again', async ({ page }) => {
    await page.goto('/');
    const box = page.locator('#toast');
    expect((await box.boundingBox()).y).toBeGreaterThanOrEqual(720);
    await page.evaluate(() => vexa.toast('Hello'));
    await expect.poll(async () => { const b = await box.boundingBox(); return b.y + b.height; }).toBeCloseTo(690, 0);
    const b = await box.boundingBox();
    expect(Math.abs(b.x + b.width / 2 - 640)).toBeLessThan(1);
    expect((await css(page, '#toast', ['transition-duration']))['transition-duration']).toBe('0.3s');
    await page.evaluate(() => document.getElementById('toast').classList.remove('show'));
    await expect.poll(async () => (await box.boundingBox()).y).toBeGreaterThanOrEqual(720);
  });

  // Figures that the narrow rules change, at 851px (wide) and 850px (narrow).
  const widths = [
    { width: 851, narrow: false },
    { width: 850, narrow: true },
  ];
  for (const { width, narrow } of widths) {
    test(`layout at ${width}px wide`, async ({ page }) => {
      await page.setViewportSize({ width, height: 720 });
      await page.goto('/');
      // Track sizes resolve only for a displayed grid, so show its screen first.
      const columns = (sel) => page.$eval(sel, (el) => {
        el.closest('.view').classList.add('active');
        return getComputedStyle(el).gridTemplateColumns.split(' ').length;
      });
      const display = (sel) => page.$eval(sel, (el) => getComputedStyle(el).display);
      expect({
        header: (await css(page, 'header', ['height'])).height,
        mainTop: (await css(page, 'main', ['padding-top']))['padding-top'],
        wordMark: await display('.brand > span:last-child'),
        gems: await display('.wallet span:nth-of-type(1)'),
        coins: await display('.wallet span:nth-of-type(2)'),
        seasonCard: await display('.season-card'),
        heroHeading: (await css(page, '.hero h1', ['font-size']))['font-size'],
        modes: await columns('.mode-grid'),
        cards: await columns('#shopItems'),
        rank: await columns('.rank-layout'),
        locker: await columns('.locker-layout'),
        skinGrid: await columns('.skin-grid'),
        playlist: await columns('.playlist'),
        navOverflow: (await css(page, 'nav', ['overflow-x']))['overflow-x'],
        panel: (await css(page, '#play', ['padding']))['padding'],
      }).toEqual(narrow ? {
        header: '62px', mainTop: '62px', wordMark: 'none', gems: 'none', coins: 'none', seasonCard: 'none',
        heroHeading: '72px', modes: 1, cards: 1, rank: 1, locker: 1, skinGrid: 2, playlist: 1, navOverflow: 'auto',
        panel: '30px 16px',
      } : {
        header: '72px', mainTop: '72px', wordMark: 'block', gems: 'block', coins: 'block', seasonCard: 'block',
        heroHeading: '85.1px', modes: 3, cards: 3, rank: 2, locker: 2, skinGrid: 3, playlist: 3, navOverflow: 'auto',
        panel: '45px 51.06px',
      });
      // The settings button stays usable either way.
      await page.click('#settingsBtn');
      await expect(page.locator('#settings')).not.toHaveClass(/hidden/);
      expect(await page.evaluate(() => document.scrollingElement.scrollWidth)).toBeLessThanOrEqual(width);
    });
  }
});

test.describe('touch controls', () => {
  const showLayer = (page) => page.evaluate(() => document.getElementById('gameLayer').classList.remove('hidden'));

  test('with a mouse they are faint until pointed at', async ({ page }) => {
    await page.goto('/');
    await showLayer(page);
    // Faint, not faded out: their labels keep 3:1 (the engine cases measure it).
    expect((await css(page, '.touch', ['opacity'])).opacity).toBe('0.75');
    await page.hover('#jump');
    expect((await css(page, '.touch', ['opacity'])).opacity).toBe('1');
    expect((await css(page, '#shoot', ['display'])).display).toBe('none');
  });

  test.describe('on a touch screen', () => {
    test.use({ hasTouch: true, isMobile: true });
    test.describe.configure({ mode: 'default' });
    test('they are fully visible', async ({ page }) => {
        await page.goto('/');
      await showLayer(page);
      expect(await page.evaluate(() => matchMedia('(hover: hover) and (pointer: fine)').matches)).toBe(false);
      expect((await css(page, '.touch', ['opacity'])).opacity).toBe('1');
    });
  });
});

// Reference pictures of every screen for people to look at: written to the test's
// output folder, and into tests/browser/screens/ when VEXA_UPDATE_SCREENS=1.
// Nothing compares pixels (symbols and the emoji come from the machine's own fonts).
test.describe('screens', () => {
  test.use({ hero: 'real' });
  const screenDir = new URL('./screens/', import.meta.url).pathname;
  const sizes = [
    { tag: '1280x720', width: 1280, height: 720, contrast: false },
    { tag: '900x560', width: 900, height: 560, contrast: false },
    { tag: '1280x720-contrast', width: 1280, height: 720, contrast: true },
    { tag: '800x560-narrow', width: 800, height: 560, contrast: false },
  ];
  const profile = JSON.stringify({ coins: 1234, xp: 260, level: 2, best: 1875, missions: [640, 12, 0], owned: ['Nova', 'Volt'], skin: 'Volt', map: 1 });
  // Each shot starts from where the one before left the page, or from a fresh load (`fresh`); the
  // menu screens and the clan card need no fresh load, as switching screens leaves nothing behind.
  const shots = [
    { name: 'home', fresh: true, go: () => {} },
    ...['play', 'events', 'battle', 'clans', 'locker', 'shop'].map((id) => ({ name: id, go: (page) => page.click(`nav button[data-view="${id}"]`) })),
    { name: 'clan-card', go: async (page) => {
      await page.click('nav button[data-view="clans"]');
      await page.fill('#clanName', '<Night Owls>');
      await page.click('#createClan');
    } },
    { name: 'settings', fresh: true, go: (page) => page.click('#settingsBtn') },
    { name: 'toast', fresh: true, go: async (page) => {
      await page.click('nav button[data-view="locker"]');
      await page.click('#skins button[data-skin="Solar"]');
      await expect.poll(async () => { const b = await page.locator('#toast').boundingBox(); return b.y + b.height; })
        .toBeLessThan(page.viewportSize().height);
    } },
    { name: 'result-panel', fresh: true, go: (page) => page.evaluate(() => {
      document.getElementById('gameLayer').classList.remove('hidden');
      document.getElementById('gameOver').classList.remove('hidden');
    }) },
  ];
  for (const size of sizes) {
    test(`every screen at ${size.tag}`, async ({ page }, testInfo) => {
      test.setTimeout(180_000);
        await seed(page, size.contrast ? JSON.stringify({ ...JSON.parse(profile), settings: { contrast: true } }) : profile);
      await page.setViewportSize({ width: size.width, height: size.height });
      for (const shot of shots) {
        if (shot.fresh) await page.goto('/');
        await shot.go(page);
        // Nothing may push the page sideways, at any size.
        expect(await page.evaluate(() => document.scrollingElement.scrollWidth), shot.name).toBeLessThanOrEqual(size.width);
        const file = `${shot.name}-${size.tag}.png`;
        await page.screenshot({ path: testInfo.outputPath(file) });
        if (process.env.VEXA_UPDATE_SCREENS === '1') {
          mkdirSync(screenDir, { recursive: true });
          await page.screenshot({ path: screenDir + file });
        }
      }
    });
  }
});
