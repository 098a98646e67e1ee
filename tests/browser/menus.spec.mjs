import { test, expect, onSharedPage, reloadWith, seed, stored, storedProfile } from './fixtures.mjs';

const shownScreens = (page) => page.$$eval('.view.active', (els) => els.map((s) => s.id));
const highlighted = (page) => page.$$eval('nav button.active', (els) => els.map((b) => b.dataset.view));
const toastText = (page) => page.textContent('#toast');

// Fake time that stands still from the page's start, so timers fire only when the test moves the clock.
async function stillClock(page, at = '2026-05-04T12:00:00Z') {
  await page.clock.install({ time: new Date(new Date(at).getTime() - 1000) });
  await page.clock.pauseAt(new Date(at));
  await page.goto('/');
}

test.describe('screen switching', () => {
  const cases = [
    { press: 'nav button[data-view="play"]', screen: 'play', nav: ['play'] },
    { press: 'nav button[data-view="events"]', screen: 'events', nav: ['events'] },
    { press: 'nav button[data-view="battle"]', screen: 'battle', nav: ['battle'] },
    { press: 'nav button[data-view="clans"]', screen: 'clans', nav: ['clans'] },
    { press: 'nav button[data-view="locker"]', screen: 'locker', nav: ['locker'] },
    { press: 'nav button[data-view="shop"]', screen: 'shop', nav: ['shop'] },
    { press: '.hero .cta', screen: 'play', nav: ['play'], from: null },
    { press: '.hero .ghost', screen: 'events', nav: ['events'], from: null },
    { press: '.brand', screen: 'home', nav: [] },
  ];
  onSharedPage('from a fresh load', (shared) => {
    for (const { press, screen, nav, from = 'shop' } of cases) {
      test(`${press} shows ${screen}`, async () => {
        const { page } = shared;
        await page.goto('/');
        expect(await shownScreens(page)).toEqual(['home']);
        if (from) {
          await page.click(`nav button[data-view="${from}"]`);
          await page.evaluate(() => scrollTo(0, 200));
        }
        await page.click(press);
        expect(await shownScreens(page)).toEqual([screen]);
        expect(await highlighted(page)).toEqual(nav);
        expect(await page.evaluate(() => [scrollX, scrollY])).toEqual([0, 0]);
      });
    }
  }, (page) => page.setViewportSize({ width: 1280, height: 400 }));
});

test.describe('toast', () => {
  test('shows its text for 2.2 seconds, as plain text', async ({ page }) => {
    await stillClock(page);
    await expect(page.locator('#toast')).not.toHaveClass(/show/);
    await page.click('nav button[data-view="shop"]');
    await page.click('.premium .buy-real');
    expect(await toastText(page)).toBe('VEXA PASS is coming soon · SECURE CHECKOUT opens the store page');
    await page.clock.runFor(2199);
    await expect(page.locator('#toast')).toHaveClass(/show/);
    await page.clock.runFor(1);
    await expect(page.locator('#toast')).not.toHaveClass(/show/);
    // The text stays in the hidden toast until the next one.
    expect(await toastText(page)).toBe('VEXA PASS is coming soon · SECURE CHECKOUT opens the store page');
    await page.evaluate(() => vexa.toast('<b>bold</b>'));
    expect(await toastText(page)).toBe('<b>bold</b>');
    expect(await page.locator('#toast b').count()).toBe(0);
  });

  test('a second toast 1 s later slides away with the first timer', async ({ page }) => {
    await stillClock(page);
    await page.click('nav button[data-view="locker"]');
    await page.click('#skins button[data-skin="Solar"]');
    expect(await toastText(page)).toBe('Not enough coins');
    await page.clock.runFor(1000);
    await page.click('nav button[data-view="clans"]');
    await page.click('#createClan');
    expect(await toastText(page)).toBe('Use at least 3 characters');
    await page.clock.runFor(1199);
    await expect(page.locator('#toast')).toHaveClass(/show/);
    await page.clock.runFor(1);
    await expect(page.locator('#toast')).not.toHaveClass(/show/);
    await page.clock.runFor(2000);
    await expect(page.locator('#toast')).not.toHaveClass(/show/);
    expect(await toastText(page)).toBe('Use at least 3 characters');
  });
});

test.describe('map rotation', () => {
  test('four themed buttons, the stored one selected', async ({ page }) => {
    await page.goto('/');
    const buttons = await page.$$eval('#maps > button', (els) => els.map((b) => ({
      cls: b.className, map: b.dataset.map, text: b.textContent, bg: b.style.getPropertyValue('--map'),
    })));
    expect(buttons).toEqual([
      { cls: 'map selected', map: '0', text: 'Neon Mesa', bg: 'linear-gradient(135deg, #281958, #ff4f91)' },
      { cls: 'map', map: '1', text: 'Frost Circuit', bg: 'linear-gradient(135deg, #092b4d, #58d4dd)' },
      { cls: 'map', map: '2', text: 'Ember Wilds', bg: 'linear-gradient(135deg, #431426, #ff7638)' },
      { cls: 'map', map: '3', text: 'Moon Gardens', bg: 'linear-gradient(135deg, #071027, #375b9f)' },
    ]);
  });

  test('the chosen map is stored as a number and survives a reload', async ({ page }) => {
    await page.goto('/');
    await page.click('nav button[data-view="play"]');
    await page.click('#maps .map[data-map="2"]');
    expect(await page.$$eval('#maps .selected', (els) => els.map((b) => b.dataset.map))).toEqual(['2']);
    expect((await storedProfile(page)).map).toBe(2);
    await page.reload();
    expect(await page.$$eval('#maps .selected', (els) => els.map((b) => b.dataset.map))).toEqual(['2']);
    expect(await page.evaluate(() => vexa.save.map)).toBe(2);
  });
});

test.describe('locker', () => {
  const cardsOf = (page) => page.$$eval('#skins .skin', (els) => els.map((c) => ({
    cls: c.className, name: c.querySelector('b').textContent, status: c.querySelector('small').textContent,
    button: c.querySelector('button').textContent, skin: c.querySelector('button').dataset.skin,
    sprite: c.querySelector('.sprite').tagName, colour: c.querySelector('.sprite').dataset.colour,
  })));

  test('a new profile: Nova equipped, the others priced', async ({ page }) => {
    await page.goto('/');
    expect(await cardsOf(page)).toEqual([
      { cls: 'skin equipped', name: 'Nova', status: 'OWNED', button: 'EQUIPPED', skin: 'Nova', sprite: 'CANVAS', colour: '#54f2e5' },
      { cls: 'skin', name: 'Volt', status: '180 ●', button: 'UNLOCK', skin: 'Volt', sprite: 'CANVAS', colour: '#ffc857' },
      { cls: 'skin', name: 'Bloom', status: '240 ●', button: 'UNLOCK', skin: 'Bloom', sprite: 'CANVAS', colour: '#ff4f91' },
      { cls: 'skin', name: 'Glacier', status: '320 ●', button: 'UNLOCK', skin: 'Glacier', sprite: 'CANVAS', colour: '#a9efff' },
      { cls: 'skin', name: 'Void', status: '500 ●', button: 'UNLOCK', skin: 'Void', sprite: 'CANVAS', colour: '#a77bff' },
      { cls: 'skin', name: 'Solar', status: '600 ●', button: 'UNLOCK', skin: 'Solar', sprite: 'CANVAS', colour: '#ff784f' },
    ]);
    expect(await page.textContent('#equippedName')).toBe('Nova');
    expect(await page.$eval('#runnerPreview canvas.figure', (e) => e.dataset.colour)).toBe('#54f2e5');
    // The shop's cosmetic cards show the runner in their skins too.
    expect(await page.$$eval('#shopItems canvas.figure', (els) => els.map((e) => e.dataset.colour))).toEqual(['#ffc857', '#ff4f91', '#a9efff']);
  });

  // start: the stored profile; press: the skin button pressed.
  const cases = [
    { why: 'unlock Volt from the default profile', start: {}, press: 'Volt',
      coins: 70, owned: ['Nova', 'Volt'], skin: 'Volt', toast: 'Volt equipped' },
    { why: 'unlock with exactly the price', start: { coins: 240 }, press: 'Bloom',
      coins: 0, owned: ['Nova', 'Bloom'], skin: 'Bloom', toast: 'Bloom equipped' },
    { why: 'one coin short', start: { coins: 319 }, press: 'Glacier',
      coins: 319, owned: ['Nova'], skin: 'Nova', toast: 'Not enough coins', unwritten: true },
    { why: 'equip an owned skin for free', start: { coins: 3, owned: ['Nova', 'Void'] }, press: 'Void',
      coins: 3, owned: ['Nova', 'Void'], skin: 'Void', toast: 'Void equipped' },
    { why: 'back to Nova', start: { owned: ['Nova', 'Solar'], skin: 'Solar' }, press: 'Nova',
      coins: 250, owned: ['Nova', 'Solar'], skin: 'Nova', toast: 'Nova equipped' },
    { why: 'press the equipped skin', start: { coins: 0 }, press: 'Nova',
      coins: 0, owned: ['Nova'], skin: 'Nova', toast: 'Nova equipped' },
  ];
  onSharedPage('one press', (shared) => {
    for (const c of cases) {
      test(c.why, async () => {
        const { page } = shared;
        const text = JSON.stringify(c.start);
        await reloadWith(page, text);
        await page.click('nav button[data-view="locker"]');
        await page.click(`#skins button[data-skin="${c.press}"]`);
        expect(await toastText(page)).toBe(c.toast);
        await expect(page.locator('#coins')).toHaveText(String(c.coins));
        expect(await page.evaluate(() => [vexa.save.coins, vexa.save.owned, vexa.save.skin])).toEqual([c.coins, c.owned, c.skin]);
        if (c.unwritten) expect(await stored(page)).toBe(text);
        else expect(await storedProfile(page)).toMatchObject({ coins: c.coins, owned: c.owned, skin: c.skin });
        const cards = await cardsOf(page);
        expect(cards.filter((card) => card.cls.includes('equipped')).map((card) => card.name)).toEqual([c.skin]);
        for (const card of cards) {
          const owned = c.owned.includes(card.name);
          expect(card.button).toBe(card.name === c.skin ? 'EQUIPPED' : owned ? 'EQUIP' : 'UNLOCK');
          expect(card.status === 'OWNED').toBe(owned);
        }
        expect(await page.textContent('#equippedName')).toBe(c.skin);
      });
    }
  });

  test('rebuilt buttons keep working: unlock two skins in a row', async ({ page }) => {
    await seed(page, '{"coins":420}');
    await page.goto('/');
    await page.click('nav button[data-view="locker"]');
    await page.click('#skins button[data-skin="Volt"]');
    await page.click('#skins button[data-skin="Bloom"]');
    await expect(page.locator('#coins')).toHaveText('0');
    expect((await storedProfile(page)).owned).toEqual(['Nova', 'Volt', 'Bloom']);
    await page.click('#skins button[data-skin="Solar"]');
    expect(await toastText(page)).toBe('Not enough coins');
  });
});

test('shop cosmetic cards keep their prices after buying', async ({ page }) => {
  await seed(page, '{"coins":1000}');
  await page.goto('/');
  const cards = () => page.$$eval('#shopItems article', (els) => els.map((a) => [...a.children].map((c) => c.textContent)));
  const expected = ['VOLT', 'BLOOM', 'GLACIER'].map((name, i) =>
    ['COSMETIC', '', name, 'Runner colorway, trail and profile badge.', `${[180, 240, 320][i]} ●`]);
  expect(await cards()).toEqual(expected);
  expect(await page.$$eval('#shopItems h3', (els) => els.map((h) => h.style.color)))
    .toEqual(['rgb(255, 200, 87)', 'rgb(255, 79, 145)', 'rgb(169, 239, 255)']);
  expect(await page.locator('#shopItems button').count()).toBe(0);
  await page.click('nav button[data-view="locker"]');
  await page.click('#skins button[data-skin="Volt"]');
  expect(await cards()).toEqual(expected);
});

test.describe('clan creation', () => {
  // Name test before coin test; lengths after trimming.
  const cases = [
    { why: 'two letters', name: 'ab', coins: 250, toast: 'Use at least 3 characters' },
    { why: 'two letters in spaces, and too poor', name: '   ab   ', coins: 10, toast: 'Use at least 3 characters' },
    { why: 'empty', name: '', coins: 250, toast: 'Use at least 3 characters' },
    { why: 'valid name, 99 coins', name: 'Neo', coins: 99, toast: 'You need 100 coins' },
    { why: 'exactly three characters after trimming, exactly 100 coins', name: '  Neo  ', coins: 100, clan: 'Neo', left: 0 },
    { why: 'markup stays text', name: '<i>Crew</i> &amp;', coins: 250, clan: '<i>Crew</i> &amp;', left: 150 },
  ];
  onSharedPage('one attempt', (shared) => {
    for (const c of cases) {
      test(c.why, async () => {
        const { page } = shared;
        const text = JSON.stringify({ coins: c.coins });
        await reloadWith(page, text);
        await page.click('nav button[data-view="clans"]');
        await page.locator('#clanName').evaluate((input, value) => { input.value = value; }, c.name);
        await page.click('#createClan');
        if (c.toast) {
          expect(await toastText(page)).toBe(c.toast);
          expect(await stored(page)).toBe(text);
          await expect(page.locator('#clanFull')).toHaveClass(/hidden/);
          await expect(page.locator('#clanEmpty')).not.toHaveClass(/hidden/);
          await expect(page.locator('#coins')).toHaveText(String(c.coins));
          return;
        }
        await expect(page.locator('#coins')).toHaveText(String(c.left));
        expect(await storedProfile(page)).toMatchObject({ coins: c.left, clan: c.clan });
        await expect(page.locator('#clanEmpty')).toHaveClass(/hidden/);
        const card = await page.$$eval('#clanFull > *', (els) => els.map((e) => [e.tagName, e.textContent]));
        expect(card).toEqual([['DIV', '♜'], ['SMALL', 'BRONZE LEAGUE'], ['H2', c.clan], ['P', '1 member · 0 weekly trophies'],
          ['DIV', ''], ['P', 'Next clan chest: 500 trophies']]);
        expect(await page.$eval('#clanFull .progress i', (i) => i.style.width)).toBe('12%');
        expect(await page.locator('#clanFull h2 *').count()).toBe(0);
        await page.reload();
        await expect(page.locator('#clanFull h2')).toHaveText(c.clan);
        await expect(page.locator('#clanEmpty')).toHaveClass(/hidden/);
      });
    }
  });
});

// Words that speak to whoever builds the game, not to whoever plays it.
const DEVELOPER_WORDS = /server|production|merchant|receipt|demo|matchmaking|preview/i;

test('no screen, and no toast of the shop, speaks to developers', async ({ page }) => {
  await page.goto('/');
  for (const id of ['home', 'play', 'events', 'battle', 'clans', 'locker', 'shop']) {
    await page.evaluate((v) => vexa.view(v), id);
    const text = await page.evaluate((v) => `${document.querySelector('header').innerText} ${document.getElementById(v).innerText}`, id);
    expect(text, id).not.toMatch(DEVELOPER_WORDS);
  }
  await page.click('.premium .buy-real');
  expect(await toastText(page)).not.toMatch(DEVELOPER_WORDS);
});

test('premium button shows the checkout preview toast', async ({ page }) => {
  await page.goto('/');
  await page.click('nav button[data-view="shop"]');
  await page.click('.premium .buy-real');
  expect(await toastText(page)).toBe('VEXA PASS is coming soon · SECURE CHECKOUT opens the store page');
  await expect(page.locator('#toast')).toHaveClass(/show/);
});

test.describe('settings dialog', () => {
  test('opens with the gear; closes with its close button or Escape, not with a press on the backdrop', async ({ page }) => {
    await page.goto('/');
    const dialog = page.locator('#settings');
    await expect(dialog).toHaveClass(/hidden/);
    await page.click('#settingsBtn');
    await expect(dialog).not.toHaveClass(/hidden/);
    await page.mouse.click(20, 700);
    await expect(dialog).not.toHaveClass(/hidden/);
    await page.click('#settings .close');
    await expect(dialog).toHaveClass(/hidden/);
    await page.click('#settingsBtn');
    await page.keyboard.press('Escape');
    await expect(dialog).toHaveClass(/hidden/);
  });

  const toggles = [
    { id: 'music', from: true },
    { id: 'effects', from: true },
    { id: 'shake', from: true },
    { id: 'contrast', from: false },
  ];
  for (const { id, from } of toggles) {
    test(`${id} is stored the moment it changes`, async ({ page }) => {
      await page.goto('/');
      await page.click('#settingsBtn');
      const box = page.locator(`#${id}`);
      expect(await box.isChecked()).toBe(from);
      await box.click();
      expect((await storedProfile(page)).settings).toEqual({ music: true, effects: true, shake: true, contrast: false, [id]: !from });
      expect(await page.evaluate(() => document.body.classList.contains('contrast'))).toBe(id === 'contrast');
      await page.reload();
      expect(await page.locator(`#${id}`).isChecked()).toBe(!from);
      await page.click('#settingsBtn');
      await page.locator(`#${id}`).click();
      expect((await storedProfile(page)).settings[id]).toBe(from);
      await expect(page.locator('body')).not.toHaveClass(/contrast/);
    });
  }
});

test.describe('reduced motion', () => {
  // The checkbox, whether a Gun Run hit shakes the canvas, and the stored settings.
  const state = async (page) => ({
    ticked: await page.locator('#shake').isChecked(),
    shakes: await page.evaluate(() => {
      vexa.eventEffects.heart({ type: 'heart' });
      return vexa.canvas.getAnimations().length > 0;
    }),
    stored: (await storedProfile(page))?.settings ?? null,
  });

  const cases = [
    { why: 'asked for: a new profile starts without shake', media: 'reduce', profile: null,
      want: { ticked: false, shakes: false, stored: { music: true, effects: true, shake: false, contrast: false, reducedMotionSeen: true } } },
    { why: 'asked for: a stored shake is switched off once', media: 'reduce', profile: '{"settings":{"shake":true}}',
      want: { ticked: false, shakes: false, stored: { shake: false, effects: true, reducedMotionSeen: true } } },
    { why: 'asked for, and the player ticked shake afterwards: it stays on', media: 'reduce',
      profile: '{"settings":{"shake":true,"reducedMotionSeen":true}}', want: { ticked: true, shakes: true, stored: { shake: true, reducedMotionSeen: true } } },
    { why: 'not asked for: shake as stored, nothing written', media: 'no-preference', profile: null,
      want: { ticked: true, shakes: true, stored: null } },
  ];
  onSharedPage('at load', (shared) => {
    for (const { why, media, profile, want } of cases) {
      test(why, async () => {
        const { page } = shared;
        await page.emulateMedia({ reducedMotion: media });
        await reloadWith(page, profile);
        expect(await state(page)).toEqual(want);
      });
    }
  });

  test('a request that comes while the page runs switches shake off; ticking it again sticks', async ({ page }) => {
    await page.goto('/');
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await expect(page.locator('#shake')).not.toBeChecked();
    await page.click('#settingsBtn');
    await page.locator('#shake').click();
    await page.reload();
    expect(await state(page)).toMatchObject({ ticked: true, shakes: true, stored: { shake: true, reducedMotionSeen: true } });
  });
});

test.describe('season countdown', () => {
  test.use({ timezoneId: 'America/New_York' });
  test.describe.configure({ mode: 'default' });
  // The first tick comes 1 s after start; `later` is shown a minute after that.
  const cases = [
    { at: '2026-06-10T10:15:30-04:00', text: '12D 13H 44M', later: '12D 13H 43M' },
    { at: '2026-06-10T23:59:30-04:00', text: '12D 00H 00M', later: '12D 23H 59M' },
    { at: '2026-06-10T00:00:00-04:00', text: '12D 23H 59M', later: '12D 23H 58M' },
    // Clocks go forward on 8 March 2026: the end point is one hour nearer.
    { at: '2026-03-01T10:15:30-05:00', text: '12D 12H 44M', later: '12D 12H 43M' },
  ];
  for (const { at, text, later } of cases) {
    test(`at ${at}`, async ({ page }) => {
      await stillClock(page, at);
      await page.clock.runFor(999);
      expect(await page.textContent('#countdown')).toBe('12D 08H 41M');
      await page.clock.runFor(1);
      expect(await page.textContent('#countdown')).toBe(text);
      await page.clock.runFor(60_000);
      expect(await page.textContent('#countdown')).toBe(later);
    });
  }
});
