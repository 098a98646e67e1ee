// Gamepad input through a stubbed navigator.getGamepads: buttons × screens → actions, the left
// stick as the D-pad, focus moves in the menus, and pads coming and going during a run.
import { test, expect, onSharedPage, prepareGame, reloadWith } from './fixtures.mjs';
import { pastHold, startStill } from './engine-kit.mjs';

const PAD = { south: 0, east: 1, west: 2, north: 3, start: 9, up: 12, down: 13, left: 14, right: 15 };

// One standard pad whose buttons and stick the test sets; an init script.
function stubPads() {
  const pads = [];
  navigator.getGamepads = () => pads;
  const state = (pressed, axes) => ({
    index: 0, id: 'stub pad', connected: true, mapping: 'standard', axes,
    buttons: Array.from({ length: 33 }, (_, i) => ({ pressed: pressed.includes(i), value: pressed.includes(i) ? 1 : 0 })),
  });
  window.setPad = (pressed = [], axes = [0, 0, 0, 0]) => { pads[0] = state(pressed, axes); };
  window.plugPad = () => {
    window.setPad();
    dispatchEvent(new Event('gamepadconnected'));
  };
  window.unplugPad = () => {
    pads.length = 0;
    dispatchEvent(new Event('gamepaddisconnected'));
  };
}

const frames = (page, n = 3) => page.evaluate((count) => new Promise((resolve) => {
  const next = (left) => (left === 0 ? resolve() : requestAnimationFrame(() => next(left - 1)));
  next(count);
}), n);

// Presses and holds `pressed` (buttons and stick) for a few frames; `release` lets go after.
async function hold(page, pressed, axes, release = true) {
  await page.evaluate(([p, a]) => setPad(p, a), [pressed, axes]);
  await frames(page);
  if (release) {
    await page.evaluate(() => setPad());
    await frames(page);
  }
}

// Sets the shared page up once: the stub pads, and the game on a plain day.
async function preparePads(page) {
  await page.addInitScript(stubPads);
  await prepareGame(page);
}

// Loads the game afresh and plugs the stub pad in.
async function reloadWithPad(page) {
  await reloadWith(page);
  await page.evaluate(() => plugPad());
  await frames(page);
}

const runState = (page) => page.evaluate(() => vexa.game && { vy: vexa.game.vy, slide: vexa.game.slide, shots: vexa.game.shots.length, paused: vexa.game.paused, over: vexa.game.over, mode: vexa.game.mode });

// Each case starts from a fresh load of the game; all take turns on one page.
onSharedPage('a stub pad', (shared) => {
  test.describe('in a run', () => {
    const cases = [
      { button: 'south', mode: 'runner', want: { vy: 650 } },
      { button: 'up', mode: 'runner', want: { vy: 650 } },
      { button: 'stick up', axes: [0, -0.9], mode: 'runner', want: { vy: 650 } },
      { button: 'east', mode: 'runner', want: { slide: 0.55 }, held: true },
      { button: 'down', mode: 'runner', want: { slide: 0.55 }, held: true },
      { button: 'west', mode: 'gun', want: { shots: 1 } },
      { button: 'west', mode: 'runner', want: { shots: 0 } },
      { button: 'start', mode: 'runner', want: { paused: true } },
      { button: 'north', mode: 'runner', want: { vy: 0, slide: 0, shots: 0, paused: false } },
      { button: 'stick barely up', axes: [0, -0.3], mode: 'runner', want: { vy: 0 } },
    ];
    for (const { button, axes = [0, 0], mode, want, held } of cases) {
      test(`${button} in ${mode}`, async ({ page }) => {
        await reloadWithPad(page);
        await startStill(page, mode);
        await hold(page, PAD[button] === undefined ? [] : [PAD[button]], axes, !held);
        expect(await runState(page)).toMatchObject({ over: false, ...want });
      });
    }

    test('slide lasts while held and ends at the release, like the touch button', async ({ page }) => {
      await reloadWithPad(page);
      await startStill(page, 'runner');
      await hold(page, [PAD.east], [0, 0], false);
      expect((await runState(page)).slide).toBe(0.55);
      await page.evaluate(() => setPad());
      await frames(page);
      expect((await runState(page)).slide).toBe(0);
    });

    test('the run controls name their pad buttons while the pad is the last thing pressed, their keys otherwise', async ({ page }) => {
      await reloadWithPad(page);
      await startStill(page, 'gun');
      const labels = () => page.evaluate(() => ['jump', 'slide', 'shoot']
        .map((id) => getComputedStyle(document.getElementById(id), '::after').content));
      const keys = ['"Space / Up / W"', '"Down / S"', '"F / X"'];
      expect(await labels()).toEqual(keys);
      await hold(page, [PAD.west]);
      expect(await labels()).toEqual(['"A"', '"B"', '"X"']);
      await page.keyboard.press('ArrowDown');
      expect(await labels()).toEqual(keys);
      await hold(page, [PAD.south]);
      await page.evaluate(() => unplugPad());
      expect(await labels()).toEqual(keys);
    });

    test('start pauses into the pause menu and resumes; south presses the focused RESUME, never a jump; down reaches BACK TO BASE', async ({ page }) => {
      await reloadWithPad(page);
      await startStill(page, 'runner');
      const focused = () => page.evaluate(() => document.activeElement.id);
      await hold(page, [PAD.start]);
      expect(await runState(page)).toMatchObject({ paused: true });
      await expect(page.locator('#pauseMenu')).toBeVisible();
      expect(await focused()).toBe('resume');
      await hold(page, [PAD.start]);
      expect(await runState(page)).toMatchObject({ paused: false });
      await expect(page.locator('#pauseMenu')).toBeHidden();
      await hold(page, [PAD.start]);
      await hold(page, [PAD.south]);
      expect(await runState(page)).toMatchObject({ paused: false, vy: 0 });
      await hold(page, [PAD.start]);
      await hold(page, [PAD.down]);
      expect(await focused()).toBe('quitRun');
      await hold(page, [PAD.south]);
      expect(await runState(page)).toBe(null);
      expect(await page.evaluate(() => document.querySelector('.view.active').id)).toBe('play');
    });

    test('a pad plugged in during a run pauses nothing; one unplugged pauses it', async ({ page }) => {
      await reloadWith(page);
      await page.evaluate(() => vexa.start('runner'));
      await page.evaluate(() => plugPad());
      await frames(page);
      expect((await runState(page)).paused).toBe(false);
      await page.evaluate(() => unplugPad());
      expect((await runState(page)).paused).toBe(true);
      // The pad is gone: its poll stops and the run stays paused.
      await frames(page);
      expect(await page.evaluate(() => [vexa.padFrame, vexa.game.paused])).toEqual([0, true]);
    });
  });

  test.describe('on the result panel', () => {
    const cases = [
      { button: 'south', want: { screen: 'run', mode: 'gun' } },
      { button: 'east', want: { screen: 'play' } },
      { button: 'west', want: { screen: 'result' } },
    ];
    for (const { button, want } of cases) {
      test(`${button}`, async ({ page }) => {
        await reloadWithPad(page);
        await startStill(page, 'gun');
        await page.evaluate(() => { vexa.game.hearts = 1; vexa.game.obstacles.push({ x: 130, w: 35, h: 45, low: true, hit: false }); vexa.update(0.001); });
        await page.evaluate(pastHold);
        await expect(page.locator('#gameOver')).not.toHaveClass(/hidden/);
        await hold(page, [PAD[button]]);
        const seen = await page.evaluate(() => {
          if (!vexa.game) return { screen: document.querySelector('.view.active').id };
          return { screen: vexa.game.over ? 'result' : 'run', mode: vexa.game.mode };
        });
        expect(seen).toMatchObject(want);
      });
    }

    test('west copies the ghost code of a dash', async ({ page }) => {
      await reloadWithPad(page);
      await startStill(page, 'duel');
      await page.evaluate(() => {
        Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: async (text) => { window.copied = text; } } });
        while (!vexa.game.over) vexa.update(vexa.STEP);
      });
      await hold(page, [PAD.west]);
      expect(await page.evaluate(() => [window.copied === vexa.duel.code, typeof vexa.duel.code])).toEqual([true, 'string']);
    });
  });

  test.describe('rebinding', () => {
    const padSlot = (action) => `#controls [data-action="${action}"][data-slot="pad"]`;

    // Opens the settings and presses the pad slot of `action` with the pad alone: the D-pad to it, south.
    async function listenByPad(page, action) {
      await page.click('#settingsBtn');
      await page.evaluate((s) => document.querySelector(s).previousElementSibling.focus(), padSlot(action));
      await hold(page, [PAD.right]);
      expect(await page.evaluate((s) => document.activeElement === document.querySelector(s), padSlot(action))).toBe(true);
      await hold(page, [PAD.south]);
      await expect(page.locator(padSlot(action))).toHaveText('Press a button');
    }

    test('the pad slot takes the next button: stored, named on the run button, played; the old one is free', async ({ page }) => {
      await reloadWithPad(page);
      await listenByPad(page, 'jump');
      await hold(page, [PAD.north]);
      await expect(page.locator(padSlot('jump'))).toHaveText('Y');
      expect(await page.evaluate(() => JSON.parse(localStorage.getItem('vexaSave')).controls.jump.pad)).toBe(PAD.north);
      await page.click('#settings .close');
      await startStill(page, 'runner');
      await hold(page, [PAD.south]);
      expect(await runState(page)).toMatchObject({ vy: 0 });
      await hold(page, [PAD.north]);
      expect(await runState(page)).toMatchObject({ vy: 650 });
      expect(await page.evaluate(() => getComputedStyle(document.getElementById('jump'), '::after').content)).toBe('"Y"');
    });

    test('a pause button drives the pause in a run and on the result panel', async ({ page }) => {
      await reloadWithPad(page);
      await listenByPad(page, 'pause');
      await hold(page, [5]);
      await page.click('#settings .close');
      await startStill(page, 'runner');
      await hold(page, [PAD.start]);
      expect(await runState(page)).toMatchObject({ paused: false });
      await hold(page, [5]);
      expect(await runState(page)).toMatchObject({ paused: true });
      await page.evaluate(() => { vexa.togglePause(); vexa.end(); });
      await hold(page, [5]);
      expect(await runState(page)).toMatchObject({ over: true, paused: true });
    });

    test('the highest button a binding holds is bound like any other', async ({ page }) => {
      await reloadWithPad(page);
      await listenByPad(page, 'shoot');
      await hold(page, [31]);
      await expect(page.locator(padSlot('shoot'))).toHaveText('Button 31');
      expect(await page.evaluate(() => JSON.parse(localStorage.getItem('vexaSave')).controls.shoot.pad)).toBe(31);
    });

    const refused = [
      { button: PAD.east, toast: 'B is already used by Slide', why: 'another action holds it' },
      { button: PAD.up, toast: 'D-pad up is already used by Jump', why: 'the D-pad also jumps in a run' },
      { button: PAD.left, toast: 'D-pad left cannot be bound', why: 'the D-pad moves the focus' },
      { button: 32, toast: 'Button 32 cannot be bound', why: 'past the highest button a binding holds' },
    ];
    for (const { button, toast, why } of refused) {
      test(`button ${button} is refused: ${why}`, async ({ page }) => {
        await reloadWithPad(page);
        await listenByPad(page, 'shoot');
        await hold(page, [button]);
        expect(await page.textContent('#toast')).toBe(toast);
        expect(await page.evaluate(() => vexa.save.controls.shoot.pad)).toBe(PAD.west);
        await expect(page.locator(padSlot('shoot'))).toHaveText('X');
      });
    }
  });

  test.describe('the on-screen keyboard', () => {
    const focused = (page) => page.evaluate(() => document.activeElement?.textContent || document.activeElement?.id);

    // Presses D-pad `button` until the focused control matches `selector`, at most `limit` times.
    async function dpadTo(page, button, selector, limit = 60) {
      for (let i = 0; i < limit; i++) {
        if (await page.evaluate((s) => document.activeElement?.matches(s) ?? false, selector)) return;
        await hold(page, [button]);
      }
      throw new Error(`the D-pad never reached ${selector}`);
    }

    // Types `text` (capitals, digits, spaces) on the open keyboard with the D-pad and south alone.
    async function typeByPad(page, text) {
      for (const c of text) {
        for (let moves = 0; ; moves++) {
          const [dx, dy] = await page.evaluate((want) => {
            const box = (el) => el.getBoundingClientRect();
            const from = box(document.activeElement);
            const to = box([...document.querySelectorAll('#oskKeys button')].find((k) => k.textContent === want));
            return [Math.sign(Math.round(to.left - from.left)), Math.sign(Math.round(to.top - from.top))];
          }, c === ' ' ? 'SPACE' : c);
          if (!dx && !dy) break;
          if (moves > 20) throw new Error(`the D-pad never reached ${c}`);
          if (dy) await hold(page, [dy < 0 ? PAD.up : PAD.down]);
          else await hold(page, [dx < 0 ? PAD.left : PAD.right]);
        }
        await hold(page, [PAD.south]);
      }
    }

    test('a clan founded with the pad alone: A on the field opens the keys, DONE goes to CREATE CLAN', async ({ page }) => {
      await reloadWithPad(page);
      await dpadTo(page, PAD.right, 'nav button[data-view="clans"]');
      await hold(page, [PAD.south]);
      await dpadTo(page, PAD.right, '#clanName');
      await hold(page, [PAD.south]);
      await expect(page.locator('#osk')).not.toHaveClass(/hidden/);
      expect(await focused(page)).toBe('A');
      // Everything beneath the keyboard is out of the pad's reach.
      expect(await page.evaluate(() => document.querySelector('main').closest('[inert]') !== null)).toBe(true);
      await typeByPad(page, 'VEX 9');
      // Down from 9 lands on DELETE, the wide key beneath it.
      await hold(page, [PAD.down]);
      expect(await focused(page)).toBe('DELETE');
      await hold(page, [PAD.south]);
      expect(await page.textContent('#oskText')).toBe('VEX ');
      await dpadTo(page, PAD.right, '#oskKeys .done', 3);
      // Right on the last key stays there, and the pad goes on working.
      await hold(page, [PAD.right]);
      expect(await focused(page)).toBe('DONE');
      await hold(page, [PAD.south]);
      await expect(page.locator('#osk')).toHaveClass(/hidden/);
      expect(await page.evaluate(() => [document.querySelector('#clanName').value, document.querySelector('#clanCount').textContent,
        document.activeElement.id])).toEqual(['VEX ', '4 / 18', 'createClan']);
      await hold(page, [PAD.south]);
      expect(await page.evaluate(() => [vexa.save.clan, vexa.save.coins])).toEqual(['VEX', 150]);
    });

    test('the keys stop at the field\'s limit; B closes the keyboard and gives focus back to the field', async ({ page }) => {
      await reloadWithPad(page);
      await page.evaluate(() => { vexa.view('clans'); document.querySelector('#clanName').value = 'ABCDEFGHIJKLMNOPQ'; document.querySelector('#clanName').focus(); });
      await hold(page, [PAD.south]);
      await hold(page, [PAD.south]);
      await hold(page, [PAD.south]);
      expect(await page.evaluate(() => [document.querySelector('#clanName').value, document.querySelector('#oskCount').textContent]))
        .toEqual(['ABCDEFGHIJKLMNOPQA', '18 / 18']);
      await hold(page, [PAD.east]);
      await expect(page.locator('#osk')).toHaveClass(/hidden/);
      expect(await page.evaluate(() => [document.activeElement.id, document.querySelector('#clanCount').textContent]))
        .toEqual(['clanName', '18 / 18']);
      // The keyboard's own typing is as before: the keys never open.
      await page.keyboard.press('Backspace');
      await page.keyboard.type('z');
      await expect(page.locator('#osk')).toHaveClass(/hidden/);
      expect(await page.inputValue('#clanName')).toBe('ABCDEFGHIJKLMNOPQz');
    });
  });

  test.describe('in the menus', () => {
    test('the D-pad and stick move focus through the controls; south presses the focused one', async ({ page }) => {
      await reloadWithPad(page);
      const focused = () => page.evaluate(() => document.activeElement.dataset.view ?? document.activeElement.id);
      await hold(page, [PAD.down]);
      expect(await focused()).toBe('home');
      await hold(page, [PAD.right]);
      expect(await focused()).toBe('play');
      await hold(page, [], [0.9, 0]);
      expect(await focused()).toBe('events');
      await hold(page, [PAD.up]);
      await hold(page, [], [-0.9, 0]);
      expect(await focused()).toBe('home');
      await hold(page, [PAD.right]);
      await hold(page, [PAD.south]);
      await expect(page.locator('#play')).toHaveClass(/active/);
    });

    test('up on the first control wraps to the last, down on the last back to the first', async ({ page }) => {
      await reloadWithPad(page);
      const ends = () => page.evaluate(() => {
        const controls = vexa.padControls();
        return { first: controls.indexOf(document.activeElement) === 0, last: controls.indexOf(document.activeElement) === controls.length - 1 };
      });
      await page.evaluate(() => vexa.padControls()[0].focus());
      await hold(page, [PAD.up]);
      expect(await ends()).toEqual({ first: false, last: true });
      await hold(page, [PAD.down]);
      expect(await ends()).toEqual({ first: true, last: false });
      expect(shared.errors).toEqual([]);
    });

    test('with the settings dialog open, focus stays inside it and south ticks a box', async ({ page }) => {
      await reloadWithPad(page);
      await page.click('#settingsBtn');
      const seen = [];
      for (let i = 0; i < 7; i++) {
        await hold(page, [PAD.down]);
        seen.push(await page.evaluate(() => document.activeElement.closest('#settings') !== null));
      }
      expect(seen.every(Boolean)).toBe(true);
      await page.focus('#music');
      await hold(page, [PAD.south]);
      expect(await page.evaluate(() => [document.getElementById('music').checked, vexa.save.settings.music])).toEqual([false, false]);
    });

    test('an unplugged pad in the menus changes nothing', async ({ page }) => {
      await reloadWithPad(page);
      await page.evaluate(() => unplugPad());
      await frames(page);
      expect(await page.evaluate(() => [vexa.game, vexa.padFrame])).toEqual([undefined, 0]);
      expect(shared.errors).toEqual([]);
    });
  });
}, preparePads);
