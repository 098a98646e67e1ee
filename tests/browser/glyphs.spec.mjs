// Every visible character of every screen is drawn by a typeface the page can count on: a
// bundled face named in its element's font-family, or a font of a stock Debian 12
// (fonts-dejavu-core), which the system falls back to. Coverage comes from the font files
// (glyph-coverage.json, written by tools/gen_glyph_coverage.py), not from pictures.
import { readFileSync } from 'node:fs';
import { test, expect, onSharedPage, prepareGame, reloadWith } from './fixtures.mjs';
import { crash, startStill } from './engine-kit.mjs';
import { manifestRoute } from './update-endpoint.mjs';

const coverage = JSON.parse(readFileSync(new URL('./glyph-coverage.json', import.meta.url), 'utf8'));
const inRanges = (ranges, point) => ranges.some(([first, last]) => point >= first && point <= last);

// The families of a computed font-family value, unquoted.
const families = (value) => value.split(',').map((f) => f.trim().replace(/^"(.*)"$/, '$1'));

// Characters of `texts` ({ text, family, where }) that neither a named bundled face nor Debian 12 draws.
function undrawn(texts) {
  const missing = [];
  for (const { text, family, where } of texts) {
    for (const char of text) {
      const point = char.codePointAt(0);
      const bundled = families(family).some((f) => coverage.bundled[f] && inRanges(coverage.bundled[f], point));
      if (!bundled && !inRanges(coverage.debian12, point)) {
        missing.push({ char, code: `U+${point.toString(16).toUpperCase()}`, where });
      }
    }
  }
  return missing;
}

// Every rendered text of the page with its element's font-family: text nodes, generated
// content, placeholders and field values.
const visibleTexts = (page) => page.evaluate(() => {
  const shown = (el) => el.checkVisibility({ visibilityProperty: true });
  const where = (el) => el.id ? `#${el.id}` : `${el.tagName.toLowerCase()}.${[...el.classList].join('.')} in ${
    el.closest('[id]')?.id ?? 'body'}`;
  const out = [];
  const add = (text, el, pseudo) => {
    const compact = text.replace(/\s/g, '');
    if (compact) out.push({ text: compact, family: getComputedStyle(el, pseudo).fontFamily, where: where(el) });
  };
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const el = node.parentElement;
    if (el && !el.closest('script, style') && shown(el)) add(node.textContent, el);
  }
  for (const el of document.body.querySelectorAll('*')) {
    if (!shown(el)) continue;
    for (const pseudo of ['::before', '::after']) {
      const content = getComputedStyle(el, pseudo).content;
      if (content.startsWith('"')) add(JSON.parse(content), el, pseudo);
    }
    if (el.matches('input[type=text], input:not([type])')) add(el.value || el.placeholder, el);
  }
  return out;
});

const nav = (id) => (page) => page.click(`nav button[data-view="${id}"]`);
const screens = [
  { name: 'home', go: () => {} },
  ...['play', 'events', 'battle', 'clans', 'locker', 'shop'].map((id) => ({ name: id, go: nav(id) })),
  { name: 'clan card', go: async (page) => {
    await nav('clans')(page);
    await page.fill('#clanName', 'Night Owls');
    await page.click('#createClan');
  } },
  { name: 'settings', go: (page) => page.click('#settingsBtn') },
  { name: 'toast', go: async (page) => {
    await nav('locker')(page);
    await page.click('#skins button[data-skin="Solar"]');
  } },
  { name: 'endless run', go: (page) => startStill(page, 'runner') },
  { name: 'gun run', go: (page) => startStill(page, 'gun') },
  { name: 'duel', go: (page) => startStill(page, 'duel') },
  { name: 'result panel', go: async (page) => {
    await startStill(page, 'gun');
    await crash(page, { score: 420, coins: 9 });
  } },
];

test.describe('glyphs', () => {
  test('the coverage table knows the flame only from the bundled symbol face', () => {
    const flame = 0x1F525;
    expect(inRanges(coverage.debian12, flame)).toBe(false);
    expect(inRanges(coverage.bundled['Vexa Symbols'], flame)).toBe(true);
    // The page's other symbols are in DejaVu; plain Latin is in the bundled faces.
    for (const char of '\u03DF\u25C6\u25CF\u2699\u2192\u25C7\u265C\u25E2\u2161\u00D7\u2665') {
      expect(inRanges(coverage.debian12, char.codePointAt(0)), char).toBe(true);
    }
    expect(inRanges(coverage.bundled.Inter, 'A'.codePointAt(0))).toBe(true);
  });

  test('a character no face draws is caught', () => {
    expect(undrawn([{ text: 'Daily streak 1 \u{1F525}', family: 'Inter, system-ui, sans-serif', where: 'p' }]))
      .toEqual([{ char: '\u{1F525}', code: 'U+1F525', where: 'p' }]);
    expect(undrawn([{ text: '\u{1F525}', family: '"Noto Color Emoji", "Vexa Symbols"', where: '.flame' }])).toEqual([]);
  });

  // Each screen from a fresh load of the game; all take turns on one page.
  onSharedPage('each screen', () => {
    for (const screen of screens) {
      test(`every character of the ${screen.name} screen is drawn`, async ({ page }) => {
        await reloadWith(page);
        await screen.go(page);
        const texts = await visibleTexts(page);
        expect(texts.length, 'the screen shows text').toBeGreaterThan(0);
        expect(undrawn(texts)).toEqual([]);
      });
    }
  }, prepareGame);

  test('every character of the update screen is drawn', async ({ page }) => {
    await manifestRoute(page, { body: { minimumSupported: '9.0.0', latest: '9.1.0', message: 'A new season is here.' } });
    await page.goto('/');
    await expect(page.locator('.update-card')).toBeVisible();
    expect(undrawn(await visibleTexts(page))).toEqual([]);
  });

  test('the flame is drawn by the symbol face unless the machine has an emoji face', async ({ page }) => {
    await page.goto('/');
    await page.evaluate(() => document.fonts.ready);
    const flame = page.locator('#home .flame');
    await expect(flame).toHaveText('\u{1F525}');
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('DOM.enable');
    await cdp.send('CSS.enable');
    const { root } = await cdp.send('DOM.getDocument');
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#home .flame' });
    const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
    const named = families(await flame.evaluate((el) => getComputedStyle(el).fontFamily));
    expect(named).toContain('Vexa Symbols');
    await cdp.detach();
    expect(fonts.length).toBe(1);
    expect(named).toContain(fonts[0].familyName);
  });
});
