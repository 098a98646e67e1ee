// The run's controls as the player chooses them: rebinding from the settings by key, refusals,
// reset, what a reload keeps, and stored bindings the game cannot use.
import { test, expect, onSharedPage, prepareGame, reloadWith, stored, storedProfile } from './fixtures.mjs';
import { startStill } from './engine-kit.mjs';

const DEFAULTS = {
  jump: { keys: [' ', 'ArrowUp', 'w'], pad: 0 },
  slide: { keys: ['ArrowDown', 's'], pad: 1 },
  shoot: { keys: ['f', 'x'], pad: 2 },
  pause: { keys: [null, null], pad: 9 },
};
const slot = (action, at) => `#controls [data-action="${action}"][data-slot="${at}"]`;
const toastText = (page) => page.textContent('#toast');
const keysOn = (page, id) => page.evaluate((el) => getComputedStyle(document.getElementById(el), '::after').content, id);

async function openSettings(page) {
  await page.click('#settingsBtn');
  await expect(page.locator('#controls')).toBeVisible();
}

// Starts a run the test advances alone, presses `key` and reports what it did.
async function pressInRun(page, key) {
  await startStill(page, 'gun');
  await page.keyboard.press(key);
  const seen = await page.evaluate(() => ({ jumped: vexa.game.vy > 0, slid: vexa.game.slide > 0, shots: vexa.game.shots.length, paused: vexa.game.paused }));
  await page.evaluate(() => vexa.leave());
  return seen;
}

onSharedPage('controls', (shared) => {
  test('a key slot takes the next key: stored, shown on the run button, played, kept over a reload', async ({ page }) => {
    await reloadWith(page);
    await openSettings(page);
    await page.click(slot('slide', 1));
    await expect(page.locator(slot('slide', 1))).toHaveText('Press a key');
    await page.keyboard.press('Shift+Q');
    await expect(page.locator(slot('slide', 1))).toHaveText('Q');
    expect((await storedProfile(page)).controls.slide).toEqual({ keys: ['ArrowDown', 'q'], pad: 1 });
    // Focus stays on the slot; the dialog stays open.
    expect(await page.evaluate(() => document.activeElement.dataset.slot)).toBe('1');
    await page.keyboard.press('Escape');
    expect(await keysOn(page, 'slide')).toBe('"Down / Q"');
    expect(await pressInRun(page, 'q')).toMatchObject({ slid: true });
    expect(await pressInRun(page, 's')).toMatchObject({ slid: false });
    await page.goto('/');
    await openSettings(page);
    await expect(page.locator(slot('slide', 1))).toHaveText('Q');
    expect(await keysOn(page, 'jump')).toBe('"Space / Up / W"');
    expect(shared.errors).toEqual([]);
  });

  test('a pause key drives the pause; Space rebound away from jump no longer jumps', async ({ page }) => {
    await reloadWith(page);
    await openSettings(page);
    await page.click(slot('pause', 0));
    await page.keyboard.press('p');
    await page.click(slot('jump', 0));
    await page.keyboard.press('j');
    await page.click(slot('shoot', 1));
    await page.keyboard.press(' ');
    // The press bound Space; its release did not press the slot again.
    await expect(page.locator(slot('shoot', 1))).toHaveText('Space');
    await page.click('#settings .close');
    expect(await pressInRun(page, 'p')).toMatchObject({ paused: true });
    expect(await pressInRun(page, 'j')).toMatchObject({ jumped: true });
    expect(await pressInRun(page, ' ')).toEqual({ jumped: false, slid: false, shots: 1, paused: false });
    expect(await pressInRun(page, 'Escape')).toMatchObject({ paused: true });
  });

  const refusals = [
    { key: 'w', to: ['shoot', 0], toast: 'W is already used by Jump', why: 'another action holds it' },
    { key: 'x', to: ['shoot', 0], toast: 'X is already used by Shoot', why: 'the same action\'s other slot holds it' },
    { key: 'ArrowUp', to: ['pause', 1], toast: 'Up is already used by Jump', why: 'named as the slots name it' },
    { key: 'F11', to: ['jump', 0], toast: 'F11 cannot be bound', why: 'full screen' },
    { key: 'Tab', to: ['jump', 0], toast: 'Tab cannot be bound', why: 'moves the focus' },
    { key: 'Enter', to: ['slide', 0], toast: 'Enter cannot be bound', why: 'presses buttons' },
  ];
  for (const { key, to, toast, why } of refusals) {
    test(`${key} is refused: ${why}`, async ({ page }) => {
      await reloadWith(page);
      const before = await stored(page);
      await openSettings(page);
      await page.click(slot(...to));
      await page.keyboard.press(key);
      expect(await toastText(page)).toBe(toast);
      expect(await page.evaluate(() => vexa.save.controls)).toEqual(DEFAULTS);
      expect(await stored(page)).toBe(before);
      // The slot no longer listens and shows its binding again; the dialog is still open.
      await expect(page.locator(`${slot(...to)}.listening`)).toHaveCount(0);
      await expect(page.locator('#settings')).not.toHaveClass(/hidden/);
    });
  }

  test('Escape while a slot listens gives up listening and keeps the dialog; Reset controls restores the defaults', async ({ page }) => {
    await reloadWith(page);
    await openSettings(page);
    await page.click(slot('jump', 2));
    await page.keyboard.press('Escape');
    await expect(page.locator(slot('jump', 2))).toHaveText('W');
    await expect(page.locator('#settings')).not.toHaveClass(/hidden/);
    await page.click(slot('jump', 2));
    await page.keyboard.press('k');
    await page.click(slot('shoot', 0));
    await page.keyboard.press('w');
    expect((await storedProfile(page)).controls.shoot.keys).toEqual(['w', 'x']);
    await page.click('#resetControls');
    expect(await toastText(page)).toBe('Controls reset');
    expect((await storedProfile(page)).controls).toEqual(DEFAULTS);
    await expect(page.locator(slot('jump', 2))).toHaveText('W');
    expect(await keysOn(page, 'shoot')).toBe('"F / X"');
    // Rebinding after a reset leaves the defaults whole for the next one.
    await page.click(slot('jump', 2));
    await page.keyboard.press('k');
    await page.click('#resetControls');
    expect((await storedProfile(page)).controls).toEqual(DEFAULTS);
  });

  test('a slot given the key it already holds keeps it: nobody else holds it, so nothing is refused', async ({ page }) => {
    await reloadWith(page);
    await openSettings(page);
    await page.click(slot('jump', 2));
    await page.keyboard.press('w');
    await expect(page.locator(slot('jump', 2))).toHaveText('W');
    expect(await toastText(page)).toBe('');
    expect(await page.evaluate(() => vexa.save.controls)).toEqual(DEFAULTS);
  });

  // Each stored value is refused whole: the defaults come back, every other field stays.
  const badControls = [
    [undefined, 'a profile from before the choice existed'],
    ['WASD', 'not an object'],
    [[], 'a list'],
    [{ ...DEFAULTS, pause: undefined }, 'an action missing'],
    [{ ...DEFAULTS, jump: { keys: [' ', 'ArrowUp'], pad: 0 } }, 'a slot missing'],
    [{ ...DEFAULTS, slide: { keys: ['ArrowDown', 'Enter'], pad: 1 } }, 'a reserved key'],
    [{ ...DEFAULTS, slide: { keys: ['ArrowDown', 'w'], pad: 1 } }, 'a key bound twice'],
    [{ ...DEFAULTS, slide: { keys: ['ArrowDown', 'S'], pad: 1 } }, 'a letter in upper case, which no press gives'],
    [{ ...DEFAULTS, shoot: { keys: ['f', 7], pad: 2 } }, 'a key that is no text'],
    [{ ...DEFAULTS, shoot: { keys: ['f', 'x'], pad: 0 } }, 'a pad button bound twice'],
    [{ ...DEFAULTS, shoot: { keys: ['f', 'x'], pad: 12 } }, 'the D-pad'],
    [{ ...DEFAULTS, shoot: { keys: ['f', 'x'], pad: 1.5 } }, 'a pad button that is no index'],
  ];
  for (const [controls, why] of badControls) {
    test(`stored bindings fall back to the defaults: ${why}`, async ({ page }) => {
      await reloadWith(page, { coins: 777, map: 2, settings: { music: false }, controls });
      const seen = await page.evaluate(() => ({ controls: vexa.save.controls, coins: vexa.save.coins, map: vexa.save.map, music: vexa.save.settings.music }));
      expect(seen).toEqual({ controls: DEFAULTS, coins: 777, map: 2, music: false });
      await openSettings(page);
      await expect(page.locator(slot('slide', 1))).toHaveText('S');
      await page.click('#settings .close');
      expect(await pressInRun(page, 'w')).toMatchObject({ jumped: true });
    });
  }

  test('good stored bindings load as stored, empty slots included', async ({ page }) => {
    const controls = { ...DEFAULTS, jump: { keys: ['k', null, 'w'], pad: 3 }, pause: { keys: ['p', null], pad: null } };
    await reloadWith(page, { controls });
    expect(await page.evaluate(() => vexa.save.controls)).toEqual(controls);
    await openSettings(page);
    expect(await page.locator('#controls [data-action="jump"]').allTextContents()).toEqual(['K', '—', 'W', 'Y']);
    expect(await keysOn(page, 'jump')).toBe('"K / W"');
  });
}, prepareGame);
