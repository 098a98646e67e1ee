import { test, expect } from './fixtures.mjs';
import { mkdirSync } from 'node:fs';
import { seed, blockFonts } from './profile-helpers.mjs';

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
    await blockFonts(page);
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

test.describe('web fonts', () => {
  test('imported from the configured service with the families, weights and swap', async ({ page }) => {
    const requested = await blockFonts(page);
    await page.goto('/');
    await expect.poll(() => requested.length).toBeGreaterThan(0);
    const url = new URL(requested[0]);
    expect(url.origin + url.pathname).toBe('https://fonts.googleapis.com/css2');
    expect(url.searchParams.getAll('family')).toEqual(['Barlow Condensed:ital,wght@0,600;0,700;0,900;1,900', 'Inter:wght@400;600;800']);
    expect(url.searchParams.get('display')).toBe('swap');
    const first = await page.evaluate(() => {
      const sheet = [...document.styleSheets].find((s) => s.href && s.href.endsWith('/style.css'));
      return sheet.cssRules[0].constructor.name;
    });
    expect(first).toBe('CSSImportRule');
  });

  test('without the font service the page keeps its look and behaviour', async ({ page }) => {
    await blockFonts(page);
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto('/');
    expect((await css(page, 'body', ['font-family']))['font-family']).toBe('Inter, system-ui, sans-serif');
    expect((await css(page, '.hero h1', ['font-family']))['font-family']).toBe('"Barlow Condensed"');
    expect((await css(page, 'header', ['height']))).toEqual({ height: '72px' });
    await page.click('nav button[data-view="locker"]');
    await expect(page.locator('#locker')).toHaveClass(/active/);
    expect(errors).toEqual([]);
  });
});

test.describe('layout rules', () => {
  test.beforeEach(async ({ page }) => { await blockFonts(page); });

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
    await page.evaluate(() => toast('Above the dialog'));
    const box = page.locator('#toast');
    await expect.poll(async () => (await box.boundingBox()).y + (await box.boundingBox()).height).toBeCloseTo(720 - 30, 0);
    const tb = await box.boundingBox();
    expect(await hit(tb.x + tb.width / 2, tb.y + tb.height / 2)).toBe('toast');
  });

  test('the toast slides in from below the window edge and out again', async ({ page }) => {
    await page.goto('/');
    const box = page.locator('#toast');
    expect((await box.boundingBox()).y).toBeGreaterThanOrEqual(720);
    await page.evaluate(() => toast('Hello'));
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
        heroHeading: '85.1px', modes: 3, cards: 3, rank: 2, locker: 2, skinGrid: 3, playlist: 3, navOverflow: 'visible',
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
    await blockFonts(page);
    await page.goto('/');
    await showLayer(page);
    expect((await css(page, '.touch', ['opacity'])).opacity).toBe('0.25');
    await page.hover('#jump');
    expect((await css(page, '.touch', ['opacity'])).opacity).toBe('1');
    expect((await css(page, '#shoot', ['display'])).display).toBe('none');
  });

  test.describe('on a touch screen', () => {
    test.use({ hasTouch: true, isMobile: true });
    test('they are fully visible', async ({ page }) => {
      await blockFonts(page);
      await page.goto('/');
      await showLayer(page);
      expect(await page.evaluate(() => matchMedia('(hover: hover) and (pointer: fine)').matches)).toBe(false);
      expect((await css(page, '.touch', ['opacity'])).opacity).toBe('1');
    });
  });
});

// Reference pictures of every screen for people to look at: written to the test's
// output folder, and into tests/browser/screens/ when VEXA_UPDATE_SCREENS=1.
// Nothing compares pixels (fonts are not available offline).
test.describe('screens', () => {
  const screenDir = new URL('./screens/', import.meta.url).pathname;
  const sizes = [
    { tag: '1280x720', width: 1280, height: 720, contrast: false },
    { tag: '900x560', width: 900, height: 560, contrast: false },
    { tag: '1280x720-contrast', width: 1280, height: 720, contrast: true },
    { tag: '800x560-narrow', width: 800, height: 560, contrast: false },
  ];
  const profile = JSON.stringify({ coins: 1234, xp: 260, level: 2, best: 1875, missions: [640, 12, 0], owned: ['Nova', 'Volt'], skin: 'Volt', map: 1 });
  const shots = [
    { name: 'home', go: () => {} },
    ...['play', 'events', 'battle', 'clans', 'locker', 'shop'].map((id) => ({ name: id, go: (page) => page.click(`nav button[data-view="${id}"]`) })),
    { name: 'clan-card', go: async (page) => {
      await page.click('nav button[data-view="clans"]');
      await page.fill('#clanName', '<Night Owls>');
      await page.click('#createClan');
    } },
    { name: 'settings', go: (page) => page.click('#settingsBtn') },
    { name: 'toast', go: async (page) => {
      await page.click('nav button[data-view="locker"]');
      await page.click('#skins button[data-skin="Solar"]');
      await expect.poll(async () => { const b = await page.locator('#toast').boundingBox(); return b.y + b.height; })
        .toBeLessThan(page.viewportSize().height);
    } },
    { name: 'result-panel', go: (page) => page.evaluate(() => {
      document.getElementById('gameLayer').classList.remove('hidden');
      document.getElementById('gameOver').classList.remove('hidden');
    }) },
  ];
  for (const size of sizes) {
    test(`every screen at ${size.tag}`, async ({ page }, testInfo) => {
      test.setTimeout(180_000);
      await blockFonts(page);
      await seed(page, size.contrast ? JSON.stringify({ ...JSON.parse(profile), settings: { contrast: true } }) : profile);
      await page.setViewportSize({ width: size.width, height: size.height });
      for (const shot of shots) {
        await page.goto('/');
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
