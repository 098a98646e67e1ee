// The life of a run: start from each button, the frame loop and its clock, pause, RUN AGAIN,
// BACK TO BASE, canvas sizing and the zero-gravity day.
import { test, expect, openGameIn, ZERO_G_DAY, PLAIN_DAY } from './fixtures.mjs';
import { seedRandom } from '../../testbed/browser.mjs';

const EMBER = { name: 'Ember Wilds', sky: ['#431426', '#ff7638'], ground: '#2d1726', accent: '#ffc857' };
const MOON = { name: 'Moon Gardens', sky: ['#071027', '#375b9f'], ground: '#182743', accent: '#b4ff7d' };

const startState = (mode, map) => ({
  mode, map, pace: 1, t: 0, score: 0, coins: 0, speed: 390, y: 0, vy: 0, slide: 0, over: false, paused: false,
  obstacles: [], pickups: [], shots: [], bots: { runner: 0, gun: 7, duel: 1 }[mode], hearts: mode === 'gun' ? 3 : 1,
  spawn: 1.3, shootCd: 0, jumped: 0, rng: mode === 'duel' ? expect.any(Number) : null,
  freeJump: 0, freeSlide: 0, lastLow: null, inRow: 0,
  charge: mode === 'gun' ? 3 : 0, refill: 6, rivals: mode === 'gun' ? expect.any(Array) : [], rivalRng: null,
});

const profileOnMap = (map) => ({ map, skin: 'Nova', owned: ['Nova'], settings: { shake: true } });

const snapshot = () => ({
  game: JSON.parse(JSON.stringify(game)),
  layerShown: !document.getElementById('gameLayer').classList.contains('hidden'),
  panelShown: !document.getElementById('gameOver').classList.contains('hidden'),
  label: document.getElementById('modeLabel').textContent,
  shoot: document.getElementById('shoot').style.display,
});

// Ends the current run with a hit in one tiny step.
const crashNow = () => {
  game.obstacles.push({ x: 140, w: 35, h: 45, low: true, hit: false });
  game.hearts = 1;
  update(1e-4);
  // The final frame is held before the result panel shows.
  cancelAnimationFrame(raf);
  loop(panelAt);
};

test.describe('starting and leaving runs', () => {
  const buttons = [
    { screen: 'play', mode: 'runner', label: 'ENDLESS VEXA', shoot: 'none' },
    { screen: 'play', mode: 'gun', label: 'GUN RUN · 8 ALIVE', shoot: 'block' },
    { screen: 'play', mode: 'duel', label: '1V1 DASH', shoot: 'none' },
    { screen: 'battle', mode: 'gun', label: 'GUN RUN · 8 ALIVE', shoot: 'block' },
  ];

  test('each start button opens the game layer with a fresh run on the profile\'s map', async ({ page, openGame }) => {
    await openGame({ profile: profileOnMap(2), clock: 'paused' });
    await expect(page.locator('#shoot')).toBeHidden();
    for (const b of buttons) {
      await page.evaluate(() => { if (game) document.getElementById('exitGame').click(); });
      await page.click(`nav button[data-view=${b.screen}]`);
      await page.click(`#${b.screen} .start[data-mode=${b.mode}]`);
      const s = await page.evaluate(snapshot);
      expect(s, `${b.screen} ${b.mode}`).toEqual({
        game: startState(b.mode, EMBER), layerShown: true, panelShown: false, label: b.label, shoot: b.shoot,
      });
    }
  });

  test('RUN AGAIN starts the same mode afresh on the map the profile names now', async ({ page, openGame }) => {
    await openGame({ profile: profileOnMap(2), clock: 'paused' });
    for (const mode of ['runner', 'gun', 'duel']) {
      await page.evaluate((m) => {
        start(m);
        for (let i = 0; i < 100; i++) update(0.02);
        game.paused = true;
        game.paused = false;
        slide();
        game.vy = 300;
        game.y = 10;
        if (m === 'gun') shoot();
      }, mode);
      await page.evaluate(crashNow);
      await page.evaluate(() => { save.map = 3; });
      expect(await page.evaluate(snapshot)).toMatchObject({ panelShown: true, game: { over: true } });
      await page.click('#retry');
      expect(await page.evaluate(snapshot), mode).toMatchObject({
        game: startState(mode, MOON), layerShown: true, panelShown: false,
      });
      await page.evaluate(() => { save.map = 2; });
    }
  });

  test('BACK TO BASE after a Gun Run from BATTLE shows PLAY and stops the frames', async ({ page, openGame }) => {
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await openGame({ clock: 'paused' });
    await page.click('nav button[data-view=battle]');
    await page.click('#battle .start[data-mode=gun]');
    await page.clock.runFor(100);
    await page.evaluate(crashNow);
    // The opaque layer hides the menus, which stay unrendered until the run is left.
    const rendered = () => ['header', 'main', '#gameOver'].map((s) => document.querySelector(s).getClientRects().length > 0);
    expect(await page.evaluate(rendered)).toEqual([false, false, true]);
    await page.click('#exitGame');
    expect((await page.evaluate(rendered)).slice(0, 2)).toEqual([true, true]);
    const r = await page.evaluate(() => ({
      game,
      active: [...document.querySelectorAll('.view.active')].map((v) => v.id),
      nav: [...document.querySelectorAll('nav button.active')].map((b) => b.dataset.view),
      layerHidden: document.getElementById('gameLayer').classList.contains('hidden'),
      panelHidden: document.getElementById('gameOver').classList.contains('hidden'),
    }));
    expect(r).toEqual({ game: null, active: ['play'], nav: ['play'], layerHidden: true, panelHidden: false });
    await page.evaluate(() => {
      window.calls = 0;
      draw = () => { window.calls += 1; };
      window.update = draw;
    });
    await page.clock.runFor(500);
    expect(await page.evaluate(() => window.calls)).toBe(0);
    expect(errors).toEqual([]);
  });
});

test.describe('frame loop', () => {
  test('the first frame uses the time since the start in whole steps, the rest carried; a stall advances the run by at most 0.033 s', async ({ page, openGame }) => {
    await openGame({ clock: 'paused' });
    const started = await page.evaluate(() => {
      start('runner');
      return performance.now();
    });
    await page.clock.runFor(16);
    const clock = () => ({ t: game.t, carry, last, steps: game.t / STEP });
    const first = await page.evaluate(clock);
    expect(first.t + first.carry).toBeCloseTo((first.last - started) / 1000, 9);
    expect(first.t).toBeGreaterThan(0);
    expect(first.steps).toBeCloseTo(Math.round(first.steps), 9);
    expect(first.carry).toBeLessThan(1 / 120);
    await page.clock.fastForward(5000);
    const stalled = await page.evaluate(clock);
    expect(stalled.t + stalled.carry - first.t - first.carry).toBeCloseTo(0.033, 9);
  });

  // One press timeline on one seeded course: a jump between steps at every whole second of run time,
  // the frames stamped at `hz` (at 30 Hz each frame is cut to 0.033 s, so run time lags the clock).
  // The run must come out the same, step for step, at every rate.
  const RATES = [30, 60, 75, 120, 144, 165, 240];
  const playAt = (hz) => {
    draw = () => {};
    const step = update;
    let steps = 0;
    let apex = 0;
    let air = 0;
    update = (dt) => {
      if (steps > 0 && steps % 120 === 0) jump();
      steps += 1;
      step(dt);
      if (game.t < 2) {
        apex = Math.max(apex, game.y);
        if (game.y > 0) air += dt;
      }
    };
    start('runner');
    cancelAnimationFrame(raf);
    const t0 = last;
    for (let frame = 1; !game.over && game.t < 40; frame++) {
      loop(t0 + frame * 1000 / hz);
      cancelAnimationFrame(raf);
    }
    update = step;
    return { apex, air, distance: Math.floor(game.score), coins: game.coins, t: game.t, over: game.over };
  };
  test('the same presses give the same run at every refresh rate', async ({ page, openGame }) => {
    await openGame({ clock: 'paused' });
    const runs = [];
    for (const hz of RATES) {
      await page.evaluate(seedRandom, 11);
      runs.push({ hz, ...await page.evaluate(playAt, hz) });
    }
    const [first] = runs;
    expect(first.over, 'the course ends the run').toBe(true);
    expect(first.apex).toBeGreaterThan(140);
    for (const run of runs) expect({ ...run, hz: first.hz }, `${run.hz} Hz`).toEqual(first);
  });

  test('a frame stamped before the start does not run time backwards', async ({ page, openGame }) => {
    await openGame({ clock: 'paused' });
    const r = await page.evaluate(() => {
      start('runner');
      loop(last - 50);
      return { t: game.t, score: game.score, speed: game.speed };
    });
    expect(r).toEqual({ t: 0, score: 0, speed: 390 });
  });

  test('starting again keeps a single chain of frames', async ({ page, openGame }) => {
    await openGame({ clock: 'paused' });
    await page.evaluate(() => {
      start('runner');
      start('runner');
      start('runner');
    });
    await page.clock.runFor(320);
    const t = await page.evaluate(() => game.t);
    expect(t).toBeGreaterThan(0.3);
    expect(t).toBeLessThanOrEqual(0.32 + 1e-9);
  });
});

test.describe('pause', () => {
  const ways = {
    button: () => document.getElementById('pause').click(),
    Escape: () => dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })),
    blur: () => dispatchEvent(new FocusEvent('blur')),
    hidden: () => {
      Object.defineProperty(document, 'hidden', { value: true, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    },
  };
  const comeBack = () => {
    Object.defineProperty(document, 'hidden', { value: false, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
    dispatchEvent(new FocusEvent('focus'));
  };

  for (const [way, act] of Object.entries(ways)) {
    test(`${way} pauses a running run; time stands still while frames go on`, async ({ page, openGame }) => {
      await openGame({ clock: 'paused' });
      await page.evaluate(() => start('runner'));
      await page.clock.runFor(200);
      await page.evaluate(act);
      const paused = await page.evaluate(() => ({ paused: game.paused, t: game.t, raf }));
      expect(paused.paused).toBe(true);
      await page.clock.runFor(2000);
      const later = await page.evaluate(() => ({ paused: game.paused, t: game.t, raf }));
      expect(later.t).toBe(paused.t);
      expect(later.raf).not.toBe(paused.raf);
      await page.evaluate(comeBack);
      expect(await page.evaluate(() => game.paused)).toBe(true);
      if (way === 'button' || way === 'Escape') {
        await page.evaluate(act);
        await page.clock.runFor(100);
        const resumed = await page.evaluate(() => ({ paused: game.paused, t: game.t }));
        expect(resumed.paused).toBe(false);
        expect(resumed.t - paused.t).toBeLessThanOrEqual(0.1 + 1e-9);
        expect(resumed.t).toBeGreaterThan(paused.t);
      }
    });
  }

  for (const way of ['blur', 'hidden']) {
    test(`${way} leaves a paused run paused`, async ({ page, openGame }) => {
      await openGame({ clock: 'paused' });
      await page.evaluate(() => start('runner'));
      await page.clock.runFor(200);
      await page.evaluate(ways.button);
      const paused = await page.evaluate(() => game.t);
      await page.evaluate(ways[way]);
      await page.evaluate(comeBack);
      await page.clock.runFor(500);
      expect(await page.evaluate(() => ({ paused: game.paused, t: game.t }))).toEqual({ paused: true, t: paused });
    });
  }

  test('focus leaving an element inside the page does not pause', async ({ page, openGame }) => {
    await openGame({ clock: 'paused' });
    await page.evaluate(() => start('runner'));
    await page.focus('#pause');
    await page.evaluate(() => document.getElementById('pause').blur());
    expect(await page.evaluate(() => game.paused)).toBe(false);
  });

  test('an ended run: focus loss leaves it alone, Escape lays and lifts the veil', async ({ page, openGame }) => {
    await openGame({ clock: 'paused' });
    await page.evaluate(() => start('runner'));
    await page.evaluate(crashNow);
    await page.evaluate(ways.blur);
    await page.evaluate(ways.hidden);
    expect(await page.evaluate(() => game.paused)).toBe(false);
    await page.keyboard.press('Escape');
    expect(await page.evaluate(() => game.paused)).toBe(true);
    await page.keyboard.press('Escape');
    expect(await page.evaluate(() => game.paused)).toBe(false);
  });
});

test.describe('canvas sizing', () => {
  const backing = () => ({ w: canvas.width, h: canvas.height, m: (({ a, b, c, d, e, f }) => ({ a, b, c, d, e, f }))(ctx.getTransform()) });
  const scale = (r) => ({ a: r, b: 0, c: 0, d: r, e: 0, f: 0 });

  test('the backing store follows the window and the pixel ratio', async ({ browser, baseURL }) => {
    for (const ratio of [1, 2]) {
      const context = await browser.newContext({ baseURL, viewport: { width: 1280, height: 720 }, deviceScaleFactor: ratio });
      const page = await context.newPage();
      await openGameIn(page, { clock: 'paused' });
      await page.evaluate(() => start('runner'));
      expect(await page.evaluate(backing), `ratio ${ratio}`).toEqual({ w: 1280 * ratio, h: 720 * ratio, m: scale(ratio) });
      await page.clock.runFor(100);
      await page.setViewportSize({ width: 900, height: 560 });
      await page.waitForFunction((w) => canvas.width === w, 900 * ratio);
      expect(await page.evaluate(backing), `ratio ${ratio} resized`).toEqual({ w: 900 * ratio, h: 560 * ratio, m: scale(ratio) });
      await page.clock.runFor(100);
      const s = await page.evaluate(() => ({ over: game.over, y: game.y, t: game.t }));
      expect(s.over).toBe(false);
      await context.close();
    }
  });

  test('a pixel-ratio change without a resize event resizes the canvas at the next frame', async ({ page, context, openGame }) => {
    await openGame({ clock: 'paused' });
    await page.evaluate(() => {
      window.resizes = 0;
      addEventListener('resize', () => { window.resizes += 1; });
      start('runner');
    });
    // The override lasts as long as the session: detached, the next test on the page has the ratio it asks for.
    const cdp = await context.newCDPSession(page);
    try {
      await cdp.send('Emulation.setDeviceMetricsOverride', { width: 1280, height: 720, deviceScaleFactor: 2, mobile: false });
      await page.clock.runFor(50);
      const r = await page.evaluate(() => ({ ratio: devicePixelRatio, resizes: window.resizes, w: canvas.width, h: canvas.height, a: ctx.getTransform().a }));
      expect(r).toEqual({ ratio: 2, resizes: 0, w: 2560, h: 1440, a: 2 });
    } finally {
      await cdp.detach();
    }
  });
});

test.describe('zero-gravity day', () => {
  const dayCases = [
    { day: ZERO_G_DAY, mode: 'runner', vy: 780, why: 'runner on a zero-gravity day' },
    { day: ZERO_G_DAY, mode: 'duel', vy: 650, why: 'duel on a zero-gravity day' },
    { day: ZERO_G_DAY, mode: 'gun', vy: 650, why: 'Gun Run on a zero-gravity day' },
    { day: PLAIN_DAY, mode: 'runner', vy: 650, why: 'runner on another day' },
  ];
  test('the jump speed by day and mode', async ({ page, openGame }) => {
    await openGame();
    for (const c of dayCases) {
      await page.clock.setFixedTime(c.day);
      const vy = await page.evaluate((m) => {
        start(m);
        cancelAnimationFrame(raf);
        jump();
        return game.vy;
      }, c.mode);
      expect(vy, c.why).toBe(c.vy);
    }
  });

  test('the rule switches at midnight UTC in the middle of a run', async ({ page, openGame }) => {
    const midnight = Date.UTC(2024, 2, 18);
    await openGame({ day: midnight - 500 });
    const before = await page.evaluate(() => {
      start('runner');
      cancelAnimationFrame(raf);
      jump();
      const vy = game.vy;
      while (game.y > 0 || game.vy > 0) update(1 / 60);
      return vy;
    });
    await page.clock.setFixedTime(midnight);
    const after = await page.evaluate(() => {
      jump();
      return game.vy;
    });
    expect([before, after]).toEqual([650, 780]);
  });
});
