import * as profileKeys from '../../web/services/profile-keys.js';
import {
  test, expect, PROFILE_KEY, onSharedPage, reloadWith, seed, stored, storedProfile,
} from './fixtures.mjs';

const DEFAULT_PROFILE = {
  coins: 250, gems: 40, xp: 0, level: 1, best: 0, streak: 1, rating: 800, map: 0, skin: 'Nova',
  owned: ['Nova'], clan: '', missions: [0, 0, 0], settings: { music: true, effects: true, shake: true, contrast: false },
  controls: {
    jump: { keys: [' ', 'ArrowUp', 'w'], pad: 0 }, slide: { keys: ['ArrowDown', 's'], pad: 1 },
    shoot: { keys: ['f', 'x'], pad: 2 }, pause: { keys: [null, null], pad: 9 },
  },
  bestRelaxed: 0,
  missionDay: null, missionsPaid: [false, false, false], runDay: null, eventsPaid: {},
};

// The wallet and season card figures as the player sees them (the XP bar as its width in percent).
const figures = (page) => page.evaluate(() => {
  const text = (sel) => document.querySelector(sel).textContent;
  return {
    gems: text('#gems'), coins: text('#coins'), level: text('#level'), streak: text('#streak'),
    rating: text('#rating'), best: text('#bestScore'), xpText: text('#xpText'),
    xpBar: parseFloat(document.querySelector('#xpBar').style.width),
  };
});

const DEFAULT_FIGURES = {
  gems: '40', coins: '250', level: '1', streak: '1', rating: '800', best: '0', xpText: '0 / 500 XP', xpBar: 0,
};

// Saves written by earlier versions live under this key; the tests seed and read through the
// page's own constant, so this is where a renamed key shows.
test('the profile is kept under the key earlier versions wrote', () => {
  expect(PROFILE_KEY).toBe('vexaSave');
});

// A change the player can make on any profile: choosing the second map.
async function chooseMap(page, index = 1) {
  await page.click('nav button[data-view="play"]');
  await page.click(`#maps .map[data-map="${index}"]`);
}

test.describe('first display', () => {
  const cases = [
    { name: 'no stored profile', text: null, shown: {} },
    { name: 'empty stored text', text: '', shown: {} },
    { name: 'text that is not JSON', text: '{"coins": 9', shown: {} },
    { name: 'JSON null', text: 'null', shown: {} },
    { name: 'JSON number', text: '42', shown: {} },
    { name: 'JSON true', text: 'true', shown: {} },
    { name: 'JSON list', text: '[900, 41]', shown: {} },
    { name: 'JSON text', text: '"coins"', shown: {} },
    { name: 'coins only', text: '{"coins":900}', shown: { coins: '900' } },
    { name: 'every figure', text: '{"coins":12,"gems":7,"xp":120,"level":2,"best":345,"streak":4,"rating":1010}',
      shown: { coins: '12', gems: '7', level: '2', best: '345', streak: '4', rating: '1010', xpText: '120 / 1000 XP', xpBar: 12 } },
    { name: 'half a level', text: '{"xp":250}', shown: { xpText: '250 / 500 XP', xpBar: 50 } },
    { name: 'a sliver of level 3', text: '{"xp":1,"level":3}', shown: { level: '3', xpText: '1 / 1500 XP', xpBar: expect.closeTo(100 / 1500, 6) } },
    { name: 'xp exactly one level', text: '{"xp":500}', shown: { xpText: '500 / 500 XP', xpBar: 100 } },
    { name: 'xp beyond the level', text: '{"xp":4000,"level":2}', shown: { level: '2', xpText: '4000 / 1000 XP', xpBar: 100 } },
  ];
  onSharedPage('as loaded', (shared) => {
    for (const { name, text, shown } of cases) {
      test(name, async () => {
        const { page, errors } = shared;
        await reloadWith(page, text);
        expect(await figures(page)).toEqual({ ...DEFAULT_FIGURES, ...shown });
        expect(errors).toEqual([]);
        // Loading never writes: what was stored stays until the first change.
        expect(await stored(page)).toBe(text);
      });
    }
  });

  test('bad stored text is replaced by the whole profile at the first change', async ({ page }) => {
    await seed(page, '{oops');
    await page.goto('/');
    await chooseMap(page, 2);
    expect(await stored(page)).toBe(JSON.stringify({ ...DEFAULT_PROFILE, map: 2 }));
  });

  test('foreign members survive every write, in order, after the known fields', async ({ page }) => {
    await seed(page, '{"pet":{"name":"<i>Rex</i>","legs":[4]},"coins":77,"zeta":null,"alpha":false}');
    await page.goto('/');
    await chooseMap(page, 3);
    expect(await stored(page)).toBe(
      `${JSON.stringify({ ...DEFAULT_PROFILE, coins: 77, map: 3 }).slice(0, -1)},"pet":{"name":"<i>Rex</i>","legs":[4]},"zeta":null,"alpha":false}`);
    await page.click(`#maps .map[data-map="0"]`);
    expect(Object.keys(await storedProfile(page)).slice(-3)).toEqual(['pet', 'zeta', 'alpha']);
  });

  // Sound effects came later than the stored profiles: absent, it alone reads as on.
  test('a stored settings object is taken whole, missing keys read as off except sound effects', async ({ page }) => {
    await seed(page, '{"settings":{"music":true}}');
    await page.goto('/');
    const boxes = await page.$$eval('#settings input', (els) => els.map((b) => [b.id, b.checked]));
    expect(boxes).toEqual([['music', true], ['effects', true], ['obstacleSounds', false], ['relaxed', false], ['shake', false], ['contrast', false]]);
    await expect(page.locator('body')).not.toHaveClass(/contrast/);
    expect(await page.evaluate(() => vexa.save.settings)).toEqual({ music: true, effects: true });
    await chooseMap(page);
    expect((await storedProfile(page)).settings).toEqual({ music: true, effects: true });
  });

  test('stored contrast setting switches the palette at load', async ({ page }) => {
    await seed(page, '{"settings":{"contrast":true}}');
    await page.goto('/');
    await expect(page.locator('body')).toHaveClass(/contrast/);
    await expect(page.locator('#contrast')).toBeChecked();
  });
});

test.describe('profile repair', () => {
  // Each stored profile carries one broken field (and sometimes a valid neighbour);
  // `repaired` lists what the page then works with, and nothing is written at load.
  const cases = [
    { why: 'coins as text', profile: { coins: 'lots' }, repaired: { coins: 250 } },
    { why: 'negative coins', profile: { coins: -5 }, repaired: { coins: 250 } },
    { why: 'fractional coins', profile: { coins: 12.5 }, repaired: { coins: 250 } },
    { why: 'coins beyond exact whole numbers', profile: { coins: 2 ** 60 }, repaired: { coins: 250 } },
    { why: 'zero coins are fine', profile: { coins: 0 }, repaired: { coins: 0 } },
    { why: 'gems null', profile: { gems: null }, repaired: { gems: 40 } },
    { why: 'best as a numeric text', profile: { best: '5' }, repaired: { best: 0 } },
    { why: 'streak as a flag', profile: { streak: true }, repaired: { streak: 1 } },
    { why: 'rating as a list', profile: { rating: [900] }, repaired: { rating: 800 } },
    { why: 'xp negative', profile: { xp: -1 }, repaired: { xp: 0 } },
    { why: 'level zero', profile: { level: 0 }, repaired: { level: 1 } },
    { why: 'level as an object', profile: { level: { n: 3 } }, repaired: { level: 1 } },
    { why: 'map past the last theme', profile: { map: 4 }, repaired: { map: 0 } },
    { why: 'map negative', profile: { map: -1 }, repaired: { map: 0 } },
    { why: 'map fractional', profile: { map: 2.5 }, repaired: { map: 0 } },
    { why: 'map as text', profile: { map: '2' }, repaired: { map: 0 } },
    { why: 'last map is fine', profile: { map: 3 }, repaired: { map: 3 } },
    { why: 'skin that does not exist', profile: { skin: 'Ghost' }, repaired: { skin: 'Nova', owned: ['Nova'] } },
    { why: 'skin as a number', profile: { skin: 3 }, repaired: { skin: 'Nova' } },
    { why: 'owned as text', profile: { owned: 'Volt' }, repaired: { owned: ['Nova'] } },
    { why: 'owned with numbers', profile: { owned: ['Nova', 2] }, repaired: { owned: ['Nova'] } },
    { why: 'owned without Nova', profile: { owned: ['Volt'], skin: 'Volt' }, repaired: { owned: ['Nova', 'Volt'], skin: 'Volt' } },
    { why: 'equipped skin not owned', profile: { owned: ['Nova'], skin: 'Bloom' }, repaired: { owned: ['Nova', 'Bloom'], skin: 'Bloom' } },
    { why: 'empty owned', profile: { owned: [] }, repaired: { owned: ['Nova'] } },
    { why: 'short missions padded', profile: { missions: [5] }, repaired: { missions: [5, 0, 0] } },
    { why: 'empty missions padded', profile: { missions: [] }, repaired: { missions: [0, 0, 0] } },
    { why: 'long missions cut', profile: { missions: [1, 2, 3, 4] }, repaired: { missions: [1, 2, 3] } },
    { why: 'missions as text', profile: { missions: 'x' }, repaired: { missions: [0, 0, 0] } },
    { why: 'missions with a text counter', profile: { missions: [1, '2', 3] }, repaired: { missions: [0, 0, 0] } },
    { why: 'missions with a negative counter', profile: { missions: [1, -2, 3] }, repaired: { missions: [0, 0, 0] } },
    { why: 'mission day as text', profile: { missionDay: '2024-03-18' }, repaired: { missionDay: null } },
    { why: 'mission day fractional', profile: { missionDay: 19800.5 }, repaired: { missionDay: null } },
    // A day ahead of the clock, so the load's turn of the day leaves it.
    { why: 'a mission day is kept', profile: { missionDay: 99999 }, repaired: { missionDay: 99999 } },
    { why: 'short paid marks padded', profile: { missionsPaid: [true] }, repaired: { missionsPaid: [true, false, false] } },
    { why: 'paid marks as numbers', profile: { missionsPaid: [1, 0, 0] }, repaired: { missionsPaid: [false, false, false] } },
    { why: 'paid marks as an object', profile: { missionsPaid: { 0: true } }, repaired: { missionsPaid: [false, false, false] } },
    { why: 'last run day negative', profile: { runDay: -3 }, repaired: { runDay: null } },
    { why: 'events paid as a list', profile: { eventsPaid: [1] }, repaired: { eventsPaid: {} } },
    { why: 'an event paid at a text', profile: { eventsPaid: { 'ZERO GRAVITY': 'x' } }, repaired: { eventsPaid: {} } },
    { why: 'events paid are kept', profile: { eventsPaid: { 'COIN STORM': 1710720000000 } }, repaired: { eventsPaid: { 'COIN STORM': 1710720000000 } } },
    { why: 'clan as a number', profile: { clan: 42 }, repaired: { clan: '' } },
    { why: 'clan null', profile: { clan: null }, repaired: { clan: '' } },
    { why: 'settings as text', profile: { settings: 'on' }, repaired: { settings: DEFAULT_PROFILE.settings } },
    { why: 'settings null', profile: { settings: null }, repaired: { settings: DEFAULT_PROFILE.settings } },
    { why: 'settings as a list', profile: { settings: [true] }, repaired: { settings: DEFAULT_PROFILE.settings } },
    { why: 'settings object kept as stored', profile: { settings: { music: false } }, repaired: { settings: { music: false, effects: true } } },
    { why: 'sound effects off is kept', profile: { settings: { effects: false } }, repaired: { settings: { effects: false } } },
    { why: 'settings of other types read as flags', profile: { settings: { music: 0, shake: 'yes', contrast: 1, effects: 0, pet: 2 } },
      repaired: { settings: { music: false, shake: true, contrast: true, effects: false, pet: 2 } } },
  ];
  onSharedPage('one broken field', (shared) => {
    for (const { why, profile, repaired } of cases) {
      test(why, async () => {
        const { page, errors } = shared;
        const text = JSON.stringify({ ...profile, note: 'kept' });
        await reloadWith(page, text);
        const live = await page.evaluate(() => vexa.save);
        expect(live).toEqual({ ...DEFAULT_PROFILE, ...repaired, note: 'kept' });
        expect(Object.keys(live).at(-1)).toBe('note');
        expect(await stored(page)).toBe(text);
        expect(errors).toEqual([]);
      });
    }
  });

  // Checkbox and engine read a stored shake one way: a Gun Run hit shakes the canvas exactly when it is ticked.
  const shakes = [
    { stored: true, on: true, why: 'the flag itself' },
    { stored: false, on: false, why: 'the flag itself' },
    { stored: 1, on: true, why: 'a number that reads as on' },
    { stored: 0, on: false, why: 'a number that reads as off' },
    { stored: 'yes', on: true, why: 'a text that reads as on' },
    { stored: undefined, on: false, why: 'absent reads as off' },
  ];
  onSharedPage('stored shake', (shared) => {
    for (const { stored: value, on, why } of shakes) {
      test(`${JSON.stringify(value) ?? 'absent'}: ${why}`, async () => {
        const { page } = shared;
        await reloadWith(page, { settings: { music: true, shake: value } });
        expect(await page.isChecked('#shake')).toBe(on);
        const shook = await page.evaluate(() => {
          vexa.start('gun');
          cancelAnimationFrame(vexa.raf);
          vexa.game.spawn = 99;
          vexa.game.obstacles.push({ x: 140, w: 35, h: 45, low: true, hit: false });
          vexa.update(1e-4);
          return { hearts: vexa.game.hearts, animations: vexa.canvas.getAnimations().length };
        });
        expect(shook).toEqual({ hearts: 2, animations: on ? 1 : 0 });
      });
    }
  });

  // Infinity cannot be written as JSON but a number too large to hold parses to it.
  test('a stored number that overflows to Infinity', async ({ page }) => {
    await seed(page, '{"xp":1e400,"best":-1e400}');
    await page.goto('/');
    expect(await page.evaluate(() => [vexa.save.xp, vexa.save.best])).toEqual([0, 0]);
    expect(await figures(page)).toEqual(DEFAULT_FIGURES);
  });

  test('repaired fields show on every screen', async ({ page }) => {
    await seed(page, JSON.stringify({ map: 9, skin: 'Ghost', missions: [640, 20], clan: 7, level: -2, xp: 'x' }));
    await page.goto('/');
    expect(await page.$$eval('#maps .map.selected', (els) => els.map((b) => b.dataset.map))).toEqual(['0']);
    expect(await page.textContent('#equippedName')).toBe('Nova');
    expect(await page.$$eval('#missions .mission b', (els) => els.map((b) => b.textContent)))
      .toEqual(['640 / 1000', '20 / 25', '0 / 20']);
    await expect(page.locator('#clanEmpty')).not.toHaveClass(/hidden/);
    expect((await figures(page)).xpText).toBe('0 / 500 XP');
  });
});

test.describe('refused storage write', () => {
  // Two ways the web view refuses: a full store, and storage switched off entirely.
  const refusals = [
    { name: 'storage full', script: () => {
      Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); };
    } },
    { name: 'storage switched off', script: () => {
      Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('off', 'SecurityError'); } });
    } },
  ];
  // Operations that call persist; each must finish its own steps.
  const operations = [
    { name: 'skin unlock', run: async (page) => {
      await page.click('nav button[data-view="locker"]');
      await page.click('#skins button[data-skin="Volt"]');
    }, check: async (page) => {
      await expect(page.locator('#coins')).toHaveText('70');
      await expect(page.locator('#equippedName')).toHaveText('Volt');
      await expect(page.locator('#skins button[data-skin="Volt"]')).toHaveText('EQUIPPED');
    } },
    { name: 'clan creation', run: async (page) => {
      await page.click('nav button[data-view="clans"]');
      await page.fill('#clanName', 'Night');
      await page.click('#createClan');
    }, check: async (page) => {
      await expect(page.locator('#coins')).toHaveText('150');
      await expect(page.locator('#clanFull h2')).toHaveText('Night');
      await expect(page.locator('#clanEmpty')).toHaveClass(/hidden/);
    } },
    { name: 'contrast toggle', run: async (page) => {
      await page.click('#settingsBtn');
      await page.check('#contrast');
    }, check: async (page) => {
      await expect(page.locator('body')).toHaveClass(/contrast/);
    } },
    { name: 'map choice', run: (page) => chooseMap(page, 2),
      check: async (page) => {
        await expect(page.locator('#maps .map.selected')).toHaveAttribute('data-map', '2');
      } },
  ];
  for (const refusal of refusals) {
    for (const op of operations) {
      test(`${refusal.name}: ${op.name} completes and the player is told`, async ({ page }) => {
        await page.addInitScript(refusal.script);
        const errors = [];
        page.on('pageerror', (e) => errors.push(e.message));
        await page.goto('/');
        await op.run(page);
        await op.check(page);
        await expect(page.locator('#toast')).toHaveText('Progress could not be saved');
        await expect(page.locator('#toast')).toHaveClass(/show/);
        expect(errors).toEqual([]);
      });
    }
  }

  test('the refusal is reported once per page load, after the operation\'s own toast', async ({ page }) => {
    await page.addInitScript(refusals[0].script);
    await page.clock.install({ time: new Date('2026-05-04T12:00:00Z') });
    await page.goto('/');
    await page.clock.pauseAt(new Date('2026-05-04T12:00:10Z'));
    await page.click('nav button[data-view="locker"]');
    await page.click('#skins button[data-skin="Volt"]');
    await page.clock.runFor(1);
    await expect(page.locator('#toast')).toHaveText('Progress could not be saved');
    await page.clock.runFor(3000);
    await page.click('#skins button[data-skin="Nova"]');
    await page.clock.runFor(1);
    await expect(page.locator('#toast')).toHaveText('Nova equipped');
    await page.click('#skins button[data-skin="Volt"]');
    await page.clock.runFor(1);
    await expect(page.locator('#toast')).toHaveText('Volt equipped');
    expect(await page.textContent('#coins')).toBe('70');
  });

  test('storage switched off at load: defaults are in force, silently', async ({ page }) => {
    await page.addInitScript(refusals[1].script);
    await page.goto('/');
    expect(await figures(page)).toEqual(DEFAULT_FIGURES);
    await expect(page.locator('#toast')).not.toHaveClass(/show/);
  });
});

test.describe('unreadable profile', () => {
  const { UNREADABLE_PREFIX: PREFIX, UNREADABLE_KEPT_TEXT: KEPT, UNREADABLE_HELD_TEXT: HELD } = profileKeys;
  const FOUND = '2026-05-04T12:00:00.000Z';
  // The texts kept aside, by key.
  const keptTexts = (page) => page.evaluate((prefix) => Object.fromEntries(Object.keys(localStorage)
    .filter((key) => key.startsWith(prefix)).map((key) => [key, localStorage.getItem(key)])), PREFIX);
  const toastShows = async (page, text) => {
    await expect(page.locator('#toast')).toHaveText(text);
    await expect(page.locator('#toast')).toHaveClass(/show/);
  };

  const cases = [
    { why: 'cut short, so not JSON', text: '{"coins":4242,"level":9' },
    { why: 'its first byte flipped, "{" to "z"', text: 'z"coins":4242,"level":9,"best":3100}' },
    { why: 'JSON, but a number and no profile', text: '42' },
    { why: 'JSON, but a list and no profile', text: '[4242]' },
  ];
  for (const { why, text } of cases) {
    test(`${why}: kept under a dated key before anything is written, and told once`, async ({ page }) => {
      await page.clock.setFixedTime(FOUND);
      await seed(page, text);
      await page.goto('/');
      await toastShows(page, KEPT);
      expect(await keptTexts(page)).toEqual({ [PREFIX + FOUND]: text });
      expect(await stored(page)).toBe(text);
      expect(await figures(page)).toEqual(DEFAULT_FIGURES);
      // Loaded again a day later, before any change: the same text is neither kept nor told again.
      await page.clock.setFixedTime(Date.parse(FOUND) + 86_400_000);
      await page.reload();
      await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
      expect(await page.locator('#toast').evaluate((box) => box.classList.contains('show')), 'told once').toBe(false);
      expect(await keptTexts(page), 'kept once').toEqual({ [PREFIX + FOUND]: text });
      await chooseMap(page, 2);
      expect(await storedProfile(page)).toEqual({ ...DEFAULT_PROFILE, map: 2 });
      expect(await keptTexts(page)).toEqual({ [PREFIX + FOUND]: text });
    });
  }

  test('a readable profile, however odd its fields, keeps nothing aside and says nothing', async ({ page }) => {
    await seed(page, '{"coins":-5,"skin":"Nobody","owned":7}');
    await page.goto('/');
    await expect(page.locator('#coins')).toHaveText('250');
    await expect(page.locator('#toast')).not.toHaveClass(/show/);
    expect(await keptTexts(page)).toEqual({});
  });

  test('storage refusing the copy: the text stays under its key and nothing is written over it', async ({ page }) => {
    await page.addInitScript((prefix) => {
      const setItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key, value) {
        if (key.startsWith(prefix)) throw new DOMException('full', 'QuotaExceededError');
        return setItem.call(this, key, value);
      };
    }, PREFIX);
    await seed(page, '{"coins":4242');
    await page.goto('/');
    await toastShows(page, HELD);
    await chooseMap(page, 2);
    await expect(page.locator('#maps .map.selected')).toHaveAttribute('data-map', '2');
    expect(await stored(page)).toBe('{"coins":4242');
  });

  test('a restore the desktop host could not make is told first, then the unreadable text kept', async ({ page }) => {
    await page.addInitScript(() => {
      Object.defineProperty(window, 'vexaRestoreFailure', { value: 'the disk is full' });
      window.toastTexts = [];
      new MutationObserver((changes) => {
        for (const { target } of changes) if (target.id === 'toast') toastTexts.push(target.textContent);
      }).observe(document, { childList: true, subtree: true });
    });
    await seed(page, '{"coins":4242');
    await page.goto('/');
    await expect.poll(() => page.evaluate(() => toastTexts)).toEqual([
      'Your progress could not be restored: the disk is full', KEPT]);
  });
});

test.describe('reset', () => {
  const seeded = JSON.stringify({ ...DEFAULT_PROFILE, coins: 5, clan: 'Crew', extra: 1 });

  test('confirmed: the stored profile is removed and the page restarts from the defaults', async ({ page }) => {
    await seed(page, seeded);
    await page.goto('/');
    await expect(page.locator('#coins')).toHaveText('5');
    let question = null;
    page.once('dialog', (dialog) => { question = [dialog.type(), dialog.message()]; dialog.accept(); });
    await page.click('#settingsBtn');
    await Promise.all([page.waitForEvent('load'), page.click('#resetSave')]);
    expect(question).toEqual(['confirm', 'Reset all local progress?']);
    expect(await stored(page)).toBeNull();
    expect(await figures(page)).toEqual(DEFAULT_FIGURES);
    await expect(page.locator('#clanEmpty')).not.toHaveClass(/hidden/);
    await expect(page.locator('#settings')).toHaveClass(/hidden/);
  });

  test('declined: nothing changes', async ({ page }) => {
    await seed(page, seeded);
    await page.goto('/');
    let asked = 0;
    page.on('dialog', (dialog) => { asked += 1; dialog.dismiss(); });
    await page.click('#settingsBtn');
    await page.click('#resetSave');
    await expect.poll(() => asked).toBe(1);
    expect(await stored(page)).toBe(seeded);
    expect(await page.evaluate(() => vexa.save.coins)).toBe(5);
    await expect(page.locator('#clanFull h2')).toHaveText('Crew');
    await expect(page.locator('#settings')).not.toHaveClass(/hidden/);
  });
});

test('the profile is stored under its key as compact JSON in field order', async ({ page }) => {
  await page.goto('/');
  await chooseMap(page, 1);
  expect(await page.evaluate((key) => localStorage.getItem(key), PROFILE_KEY)).toBe(JSON.stringify({ ...DEFAULT_PROFILE, map: 1 }));
});
