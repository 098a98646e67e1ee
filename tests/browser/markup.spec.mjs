import { bundleFiles, test, expect } from './fixtures.mjs';

// The markup as shipped: scripts are kept out so nothing they write shows here.
test.beforeEach(async ({ page }) => {
  await page.route('**/*.js', (route) => route.abort());
});

test.describe('page markup', () => {
  // The order the scripts rely on, each using names that an earlier one defines; a script not named
  // here may stand anywhere among them.
  const ORDER = ['audio.js', 'gamepad.js', 'controls.js', 'onscreen-keyboard.js', 'game-sim.js', 'game-duel.js',
    'game-progress.js', 'game.js', 'game-art.js', 'game-payments.js', 'updater.js'];
  test('loads every script of the bundle once, in order, at the end of the body', async ({ page }) => {
    await page.goto('/');
    const scripts = await page.$$eval('body > script', (els) => els.map((s) => s.getAttribute('src')));
    expect(scripts.filter((s) => ORDER.includes(s))).toEqual(ORDER);
    expect([...scripts].sort()).toEqual(bundleFiles().filter((p) => p.endsWith('.js') && p !== 'sw.js').sort());
    const lastBeforeScripts = await page.$eval('body', (b) => b.firstElementChild.id);
    expect(lastBeforeScripts).toBe('app');
  });

  test('head declares language, viewport, theme, title and links', async ({ page }) => {
    await page.goto('/index.html');
    expect(await page.getAttribute('html', 'lang')).toBe('en');
    expect(await page.title()).toBe('Vexa Zuzorev');
    expect(await page.getAttribute('meta[name=viewport]', 'content'))
      .toBe('width=device-width,initial-scale=1,viewport-fit=cover,user-scalable=no');
    expect(await page.getAttribute('meta[name=theme-color]', 'content')).toBe('#7c3cff');
    const links = await page.$$eval('head link', (els) => els.map((l) => [l.rel, l.getAttribute('href')]));
    expect(links).toEqual([['manifest', 'manifest.webmanifest'], ['stylesheet', 'style.css']]);
  });

  test('has every id the scripts rely on, each once', async ({ page }) => {
    await page.goto('/');
    const ids = ['gems', 'coins', 'settingsBtn', 'home', 'play', 'events', 'battle', 'clans', 'locker',
      'shop', 'countdown', 'level', 'xpText', 'xpBar', 'streak', 'bestScore', 'maps', 'eventCards',
      'missions', 'rating', 'clanEmpty', 'clanName', 'createClan', 'clanFull', 'runnerPreview',
      'equippedName', 'skins', 'shopItems', 'gameLayer', 'game', 'modeLabel', 'score', 'hearts',
      'runCoins', 'pause', 'slide', 'jump', 'shoot', 'gameOver', 'resultTitle', 'finalScore', 'reward',
      'retry', 'exitGame', 'settings', 'settingsTitle', 'music', 'effects', 'shake', 'contrast', 'resetSave', 'toast'];
    const counts = await page.evaluate((list) => list.map((id) => document.querySelectorAll(`#${id}`).length), ids);
    expect(Object.fromEntries(ids.map((id, i) => [id, counts[i]]))).toEqual(Object.fromEntries(ids.map((id) => [id, 1])));
  });

  test('navigation, mode buttons and fixed texts', async ({ page }) => {
    await page.goto('/');
    expect(await page.$$eval('nav button', (els) => els.map((b) => [b.dataset.view, b.textContent])))
      .toEqual([['play', 'PLAY'], ['events', 'EVENTS'], ['battle', 'BATTLE'], ['clans', 'CLANS'],
        ['locker', 'LOCKER'], ['shop', 'SHOP']]);
    expect(await page.$$eval('.start', (els) => els.map((b) => [b.dataset.mode, b.textContent])))
      .toEqual([['runner', 'START RUN'], ['gun', 'PRACTICE BATTLE'], ['duel', 'FIND PRACTICE RIVAL'],
        ['gun', 'PRACTICE MATCH']]);
    const texts = await page.evaluate(() => ({
      brand: document.querySelector('.brand .bolt').textContent,
      pause: document.getElementById('pause').textContent,
      clan: document.getElementById('createClan').textContent,
      close: document.querySelector('#settings .close').textContent,
      settings: document.getElementById('settingsBtn').textContent,
      word: document.querySelector('.brand b').textContent,
      preview: document.getElementById('runnerPreview').textContent,
      countdown: document.getElementById('countdown').textContent,
    }));
    expect(texts).toEqual({
      brand: '\u03DF', pause: '\u2161', clan: 'CREATE CLAN \u00B7 100 \u25CF', close: '\u00D7',
      settings: '\u2699', word: 'ZUZOREV', preview: '', countdown: '12D 08H 41M',
    });
  });
});
