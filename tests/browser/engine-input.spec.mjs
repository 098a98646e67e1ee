// Player input: the keyboard map, auto-repeat, the touch buttons and typing into text fields.
import { test, expect } from './fixtures.mjs';

// A still run: no frames, no spawns; key handling is read from the state.
const fresh = (mode) => {
  vexa.start(mode);
  cancelAnimationFrame(vexa.raf);
  vexa.game.spawn = 99;
};

// Records, after the game's own listener, whether each key press had its default suppressed.
const recordKeys = () => {
  window.keyLog = [];
  addEventListener('keydown', (e) => window.keyLog.push({ key: e.key, prevented: e.defaultPrevented, repeat: e.repeat }));
};

const state = () => vexa.game && { vy: vexa.game.vy, slide: vexa.game.slide, shots: vexa.game.shots.length, paused: vexa.game.paused };

test.beforeEach(async ({ page, openGame }) => {
  await openGame({ clock: 'paused' });
  await page.evaluate(`window.fresh = ${fresh}`);
  await page.evaluate(recordKeys);
});

const keyCases = [
  { keys: [' ', 'ArrowUp', 'w', 'W'], effect: { vy: 650 }, prevented: true, what: 'jump' },
  { keys: ['ArrowDown', 's', 'S'], effect: { slide: 0.55 }, prevented: false, what: 'slide' },
  { keys: ['f', 'F', 'x', 'X'], effect: { shots: 1 }, prevented: false, what: 'shoot' },
  { keys: ['Escape'], effect: { paused: true }, prevented: false, what: 'pause' },
  { keys: ['a', 'd', 'Enter', 'ArrowLeft'], effect: {}, prevented: false, what: 'nothing' },
];

test.describe('keyboard map', () => {
  test('each key value reaches its action in a Gun Run; only the jump keys are swallowed', async ({ page }) => {
    const idle = { vy: 0, slide: 0, shots: 0, paused: false };
    for (const c of keyCases) {
      for (const key of c.keys) {
        await page.evaluate(() => fresh('gun'));
        await page.keyboard.press(key);
        const r = await page.evaluate(() => ({ state: { vy: vexa.game.vy, slide: vexa.game.slide, shots: vexa.game.shots.length, paused: vexa.game.paused }, log: keyLog.pop() }));
        expect(r.state, `${key}: ${c.what}`).toEqual({ ...idle, ...c.effect });
        expect(r.log.prevented, `${key} default`).toBe(c.prevented);
      }
    }
  });

  test('without a run keys change nothing, but the jump keys are still swallowed', async ({ page }) => {
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    for (const phase of ['before any run', 'after leaving a run']) {
      if (phase === 'after leaving a run') {
        // Leaving focuses a start button, which Space would press; these keys go to the page itself.
        await page.evaluate(() => {
          vexa.start('runner');
          document.getElementById('exitGame').click();
          document.activeElement.blur();
        });
      }
      await page.evaluate(() => { keyLog = []; });
      for (const key of [' ', 'ArrowUp', 'w', 'W', 'ArrowDown', 's', 'f', 'x', 'Escape']) await page.keyboard.press(key);
      const r = await page.evaluate(() => ({ game: vexa.game === undefined ? 'none' : vexa.game, prevented: keyLog.filter((k) => k.prevented).map((k) => k.key) }));
      expect(r, phase).toEqual({ game: phase === 'before any run' ? 'none' : null, prevented: [' ', 'ArrowUp', 'w', 'W'] });
    }
    expect(errors).toEqual([]);
  });

  test('a held jump key jumps again the moment the runner lands; a held Down key renews the slide', async ({ page }) => {
    await page.evaluate(() => fresh('runner'));
    await page.keyboard.down(' ');
    await page.evaluate(() => { for (let i = 0; i < 30; i++) vexa.update(1 / 60); });
    await page.keyboard.down(' ');
    const inAir = await page.evaluate(() => ({ vy: vexa.game.vy, y: vexa.game.y }));
    expect(inAir.y).toBeGreaterThan(0);
    expect(inAir.vy).toBeLessThan(650);
    await page.evaluate(() => { while (vexa.game.y > 0 || vexa.game.vy > 0) vexa.update(1 / 60); });
    await page.keyboard.down(' ');
    expect(await page.evaluate(() => vexa.game.vy)).toBe(650);
    await page.keyboard.up(' ');
    const repeats = await page.evaluate(() => keyLog.map((k) => k.repeat));
    expect(repeats).toEqual([false, true, true]);

    await page.evaluate(() => {
      while (vexa.game.y > 0 || vexa.game.vy > 0) vexa.update(1 / 60);
    });
    await page.keyboard.down('ArrowDown');
    await page.evaluate(() => vexa.update(0.3));
    await page.keyboard.down('ArrowDown');
    expect(await page.evaluate(() => vexa.game.slide)).toBe(0.55);
    await page.keyboard.up('ArrowDown');
  });

  test('a jump while paused is ignored; a slide while paused waits for the run to resume', async ({ page }) => {
    await page.evaluate(() => fresh('runner'));
    await page.keyboard.press('Escape');
    // W, as Space presses the pause menu's focused RESUME.
    await page.keyboard.press('w');
    await page.keyboard.press('s');
    await page.evaluate(() => vexa.update(0.2));
    expect(await page.evaluate(state)).toEqual({ vy: 0, slide: 0.55, shots: 0, paused: true });
    await page.keyboard.press('Escape');
    await page.evaluate(() => vexa.update(0.2));
    const s = await page.evaluate(state);
    expect(s.slide).toBeCloseTo(0.35, 9);
  });

  test('outside a run space presses a focused button; an ended run keeps it for jumping', async ({ page }) => {
    await page.focus('nav button[data-view="locker"]');
    await page.keyboard.press(' ');
    await expect(page.locator('#locker')).toHaveClass(/active/);
    expect((await page.evaluate(() => keyLog.pop())).prevented).toBe(false);

    await page.evaluate(() => {
      fresh('runner');
      vexa.game.mark = 'ended';
      vexa.end();
      document.getElementById('retry').focus();
    });
    await page.keyboard.press(' ');
    expect(await page.evaluate(() => [vexa.game.mark, vexa.game.over, keyLog.pop().prevented])).toEqual(['ended', true, true]);
  });

  test('space on a focused button jumps and does not press the button', async ({ page }) => {
    await page.evaluate(() => fresh('runner'));
    await page.click('#pause');
    await page.click('#resume');
    await page.focus('#pause');
    expect(await page.evaluate(() => document.activeElement.id)).toBe('pause');
    await page.keyboard.press(' ');
    expect(await page.evaluate(state)).toEqual({ vy: 650, slide: 0, shots: 0, paused: false });
  });
});

test.describe('touch buttons', () => {
  const press = async (page, id) => {
    const box = await page.locator(id).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
  };

  test('SLIDE slides from press to release, or for 0.55 s when held', async ({ page }) => {
    await page.evaluate(() => fresh('runner'));
    await press(page, '#slide');
    await page.evaluate(() => vexa.update(0.2));
    expect((await page.evaluate(state)).slide).toBeCloseTo(0.35, 9);
    await page.mouse.up();
    expect((await page.evaluate(state)).slide).toBe(0);

    await press(page, '#slide');
    await page.evaluate(() => vexa.update(0.6));
    expect((await page.evaluate(state)).slide).toBe(0);
    await page.mouse.up();

    await press(page, '#slide');
    await page.evaluate(() => document.getElementById('slide').dispatchEvent(new PointerEvent('pointercancel', { bubbles: true })));
    expect((await page.evaluate(state)).slide).toBe(0);
    await page.mouse.up();
  });

  test('JUMP jumps on press and does nothing on release; SHOOT fires in Gun Run', async ({ page }) => {
    await page.evaluate(() => {
      window.pointerLog = [];
      addEventListener('pointerdown', (e) => pointerLog.push(e.defaultPrevented));
      fresh('gun');
    });
    await press(page, '#jump');
    expect((await page.evaluate(state)).vy).toBe(650);
    await page.mouse.up();
    expect((await page.evaluate(state)).vy).toBe(650);
    await press(page, '#shoot');
    await page.mouse.up();
    expect(await page.evaluate(state)).toEqual({ vy: 650, slide: 0, shots: 1, paused: false });
    expect(await page.evaluate(() => pointerLog)).toEqual([true, true]);
  });

  test('before any run the touch buttons change nothing', async ({ page }) => {
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    const r = await page.evaluate(() => {
      for (const id of ['jump', 'slide', 'shoot']) {
        const el = document.getElementById(id);
        el.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, cancelable: true }));
        el.dispatchEvent(new PointerEvent('pointerup', { bubbles: true }));
      }
      return typeof vexa.game;
    });
    expect(r).toBe('undefined');
    expect(errors).toEqual([]);
  });
});

test.describe('typing into text fields', () => {
  test('a clan can be named "Wolf Pack" before any run', async ({ page }) => {
    await page.click('nav button[data-view=clans]');
    await page.click('#clanName');
    await page.keyboard.type('Wolf Pack');
    expect(await page.inputValue('#clanName')).toBe('Wolf Pack');
    await page.click('#createClan');
    await expect(page.locator('#clanFull h2')).toHaveText('Wolf Pack');
  });

  // Fields that take typing, a fixture each beside the game layer (the clan name input is out of
  // reach during a run): a text input, a text area, an editable div.
  const fields = [
    {
      what: 'a text input',
      make: () => {
        const input = document.body.appendChild(document.createElement('input'));
        input.type = 'text';
        return input;
      },
      read: (el) => el.value,
    },
    { what: 'a text area', make: () => document.body.appendChild(document.createElement('textarea')), read: (el) => el.value },
    {
      what: 'a content-editable element',
      make: () => {
        const div = document.body.appendChild(document.createElement('div'));
        div.contentEditable = 'true';
        return div;
      },
      read: (el) => el.textContent,
    },
  ];
  for (const f of fields) {
    test(`keys typed into ${f.what} reach it and leave a run alone`, async ({ page }) => {
      await page.evaluate(`window.makeField = ${f.make}; window.readField = ${f.read}`);
      await page.evaluate(() => {
        fresh('gun');
        const el = makeField();
        el.focus();
        keyLog = [];
      });
      await page.keyboard.type('Wolf Pack xfs W');
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press('Escape');
      const r = await page.evaluate(() => ({
        text: readField(document.activeElement),
        prevented: keyLog.filter((k) => k.prevented).length,
        state: { vy: vexa.game.vy, slide: vexa.game.slide, shots: vexa.game.shots.length, paused: vexa.game.paused },
      }));
      expect(r).toEqual({ text: 'Wolf Pack xfs W', prevented: 0, state: { vy: 0, slide: 0, shots: 0, paused: false } });
      await page.evaluate(() => document.activeElement.blur());
      await page.keyboard.press('w');
      expect((await page.evaluate(() => vexa.game.vy))).toBe(650);
    });
  }
});
