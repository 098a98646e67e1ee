// The run simulation stepped by hand: `update(dt)` called directly, figures worked out on paper.
import vm from 'node:vm';
import { test, expect, onSharedPage, pageSource, prepareGame, reloadWith } from './fixtures.mjs';
import { startStill, steps } from './engine-kit.mjs';

const W = 1280;
const H = 720;

// Starts a still run in the page and stops spawning, so each case sees only its own records.
const fresh = (mode) => {
  start(mode);
  cancelAnimationFrame(raf);
  game.spawn = 99;
};

// Each case starts from a fresh load of the game; all take turns on one page.
onSharedPage('the run simulation in the page', () => {
  test.describe('distance, speed and spawning', () => {
    test.beforeEach(async ({ page }) => {
      await reloadWith(page);
      await startStill(page, 'runner');
    });

    test('the first step runs at the start speed, the speed rises afterwards', async ({ page }) => {
      const s = await steps(page, 1, 0.02);
      expect(s.score).toBeCloseTo(0.02 * 39, 12);
      expect(s.speed).toBeCloseTo(390 + 7 * 0.02, 12);
      const s2 = await steps(page, 1, 0.02);
      expect(s2.score).toBeCloseTo(0.02 * 39 + 0.02 * 39.014, 12);
      expect(await page.textContent('#score')).toBe('1');
    });

    test('the speed reaches its cap of 760 px/s at 52.86 s, after about 3,039 m', async ({ page }) => {
      const reached = await page.evaluate(() => {
        game.spawn = Infinity;
        let n = 0;
        while (game.speed < 760) { update(1 / 60); n += 1; }
        return { n, t: game.t, score: game.score };
      });
      expect(reached.t).toBeGreaterThan(370 / 7);
      expect(reached.t).toBeLessThan(370 / 7 + 1 / 60);
      expect(reached.score).toBeGreaterThan(3039);
      expect(reached.score).toBeLessThan(3040);
      const later = await steps(page, 60, 1 / 60);
      expect(later.speed).toBe(760);
      expect(later.score - reached.score).toBeCloseTo(76, 6);
    });

    test('the first obstacle comes 1.3 s into the run at W + 80 and moves in its own step', async ({ page }) => {
      const before = await steps(page, 129, 0.01);
      expect(before.obstacles).toHaveLength(0);
      const at = await steps(page, 1, 0.01);
      expect(at.obstacles).toHaveLength(1);
      expect(at.obstacles[0].x).toBeCloseTo(W + 80 - at.speed * 0.01, 9);
    });

    // Math.random answers are queued: kind, coin chance, [coin height], interval.
    const spawnCases = [
      { why: 'low obstacle, coin, shortest interval at 390', speed: 390, draws: [0.69, 0.74, 0.5, 0], low: true, coinY: 110, spawn: 0.72 - 390 / 1800 },
      { why: 'high obstacle, no coin, longest interval at 390', speed: 390, draws: [0.7, 0.75, 1 - 1e-12], low: false, coinY: null, spawn: 1.77 - 390 / 1800 },
      { why: 'shortest interval at the top speed', speed: 760, draws: [0, 0, 0, 0], low: true, coinY: 55, spawn: 0.72 - 760 / 1800 },
      { why: 'longest interval at the top speed', speed: 760, draws: [0.9, 0.1, 1 - 1e-12, 1 - 1e-12], low: false, coinY: 165, spawn: 1.77 - 760 / 1800 },
    ];
    test('spawn: kind, coin and interval by the drawn numbers', async ({ page }) => {
      for (const c of spawnCases) {
        const s = await page.evaluate(([speed, draws]) => {
          start('runner');
          cancelAnimationFrame(raf);
          game.speed = speed;
          Math.random = () => draws.shift();
          spawn();
          return { ...JSON.parse(JSON.stringify(game)), left: draws.length };
        }, [c.speed, c.draws]);
        expect(s.left, c.why).toBe(0);
        expect(s.obstacles, c.why).toEqual([c.low
          ? { x: W + 80, w: 35, h: 45, low: true, hit: false }
          : { x: W + 80, w: 48, h: 85, low: false, hit: false }]);
        expect(s.pickups, c.why).toEqual(c.coinY === null ? [] : [{ x: W + 150, y: expect.closeTo(c.coinY, 9), taken: false }]);
        expect(s.spawn, c.why).toBeCloseTo(c.spawn, 9);
      }
    });

    // An obstacle moved back to keep the course clearable puts the next one off by the time it was
    // moved; the drawn part of the interval stays inside its bounds.
    test('spawn intervals of a seeded run stay inside their bounds', async ({ page }) => {
      const gaps = await page.evaluate(() => {
        const out = [];
        game.y = 400;
        for (let i = 0; i < 6000; i++) {
          game.y = 400;
          game.vy = 0;
          const before = game.spawn;
          update(1 / 60);
          const moved = (game.obstacles.at(-1)?.x - (innerWidth + 80)) / game.speed;
          if (game.spawn > before) out.push({ spawn: game.spawn, speed: game.speed, moved });
        }
        return out;
      });
      expect(gaps.length).toBeGreaterThan(50);
      expect(gaps.filter((g) => g.moved > 0).length).toBeGreaterThan(10);
      for (const g of gaps) {
        // Moved time is reckoned with the speed still rising: a little less than distance ÷ speed.
        const slack = g.moved > 0 ? 0.03 : 1e-9;
        expect(g.spawn - g.moved).toBeGreaterThanOrEqual(0.72 - g.speed / 1800 - slack);
        expect(g.spawn - g.moved).toBeLessThan(1.77 - g.speed / 1800 + slack);
      }
    });
  });

  test.describe('jumping, sliding and collisions', () => {
    test.beforeEach(async ({ page }) => {
      await reloadWith(page);
      await page.evaluate(`window.fresh = ${fresh}`);
    });

    const jumpCases = [
      { why: '650 px/s at 60 steps/s', v: 650, dt: 1 / 60, peak: 146, air: 0.88 },
      { why: '650 px/s at 0.033 s steps', v: 650, dt: 0.033, peak: 152, air: 0.92 },
      { why: '650 px/s with very short steps', v: 650, dt: 0.001, peak: 141, air: 0.87 },
      { why: '780 px/s at 60 steps/s', v: 780, dt: 1 / 60, peak: 209, air: 1.07 },
      { why: '780 px/s at 0.033 s steps', v: 780, dt: 0.033, peak: 216, air: 1.09 },
      { why: '780 px/s with very short steps', v: 780, dt: 0.001, peak: 203, air: 1.04 },
    ];
    test('jump peaks and air times by take-off speed and step length', async ({ page }) => {
      for (const c of jumpCases) {
        const r = await page.evaluate(([v, dt]) => {
          fresh('runner');
          game.vy = v;
          let peak = 0;
          let n = 0;
          do { update(dt); n += 1; peak = Math.max(peak, game.y); } while (game.y > 0);
          return { peak, air: n * dt, vy: game.vy };
        }, [c.v, c.dt]);
        expect(Math.abs(r.peak - c.peak), c.why).toBeLessThan(0.5);
        expect(Math.abs(r.air - c.air), c.why).toBeLessThan(0.01);
        expect(r.vy, c.why).toBe(0);
      }
    });

    // The obstacle stands inside the box sideways after the step (a flyer's head, body and spike over
    // it); the runner hangs at `y` for it. A low obstacle reaches down to the ground; a flyer is drawn,
    // and hits, from 155 to 132 px above the view's bottom (its head's top, its body's bottom here).
    const passCases = [
      { kind: 'low', sliding: false, y: 94, hit: false, why: 'standing box bottom level with its top' },
      { kind: 'low', sliding: false, y: 93.5, hit: true, why: 'standing, half a pixel short' },
      { kind: 'low', sliding: true, y: 62, hit: false, why: 'sliding box bottom level with its top' },
      { kind: 'low', sliding: true, y: 61.5, hit: true, why: 'sliding, half a pixel short' },
      { kind: 'low', sliding: true, y: 0, hit: true, why: 'sliding on the ground' },
      { kind: 'high', sliding: false, y: 129, hit: false, why: 'standing box bottom level with the head' },
      { kind: 'high', sliding: false, y: 128.5, hit: true, why: 'standing, half a pixel short' },
      { kind: 'high', sliding: false, y: 0, hit: true, why: 'standing on the ground: the box reaches the figure' },
      { kind: 'high', sliding: true, y: 97, hit: false, why: 'sliding box bottom level with the head' },
      { kind: 'high', sliding: true, y: 96.5, hit: true, why: 'sliding, half a pixel short' },
      { kind: 'high', sliding: true, y: 0, hit: false, why: 'sliding on the ground passes beneath' },
      { kind: 'high', sliding: true, y: 27, hit: false, why: 'sliding box top level with the body bar' },
      { kind: 'high', sliding: true, y: 27.5, hit: true, why: 'sliding, half a pixel into the body bar' },
    ];
    test('pass thresholds: the heights at which each kind meets the runner, standing and sliding', async ({ page }) => {
      for (const c of passCases) {
        const s = await page.evaluate(([kind, sliding, height]) => {
          fresh('runner');
          const size = kind === 'low' ? { w: 35, h: 45 } : { w: 48, h: 85 };
          game.obstacles.push({ x: 140, ...size, low: kind === 'low', hit: false });
          game.y = height;
          game.slide = sliding ? 0.55 : 0;
          update(1e-4);
          return { y: game.y, over: game.over, hit: game.obstacles[0].hit };
        }, [c.kind, c.sliding, c.y]);
        expect(s, `${c.kind} at ${c.y} px: ${c.why}`).toEqual({ y: c.y, over: c.hit, hit: c.hit });
      }
    });

    // Left edge (a step of 0 s moves nothing), kind, and whether it meets a runner on the ground.
    const sideCases = [
      { x: 158.9, kind: 'low', hit: true, why: 'its left arm, 2 px in from its x, just inside the right edge 161' },
      { x: 159, kind: 'low', hit: false, why: 'its left arm touching the right edge' },
      { x: 90.1, kind: 'low', hit: true, why: 'its right side just past x 125' },
      { x: 90, kind: 'low', hit: false, why: 'its right side at x 125' },
      { x: 160.9, kind: 'high', hit: true, why: 'flyer: its body just inside the right edge 161' },
      { x: 170, kind: 'high', hit: false, why: 'flyer: only its spike, above the standing box, over it' },
      { x: 63.1, kind: 'high', hit: true, why: 'flyer: its tail just past x 125' },
      { x: 63, kind: 'high', hit: false, why: 'flyer: its tail at x 125' },
      { x: 150, kind: 'low', hit: true, why: 'a slide on the ground does not pass a low one', sliding: true },
      { x: 150, kind: 'high', hit: false, why: 'a slide on the ground passes under a flyer', sliding: true },
    ];
    test('sideways overlap with the runner box on the ground', async ({ page }) => {
      for (const c of sideCases) {
        const over = await page.evaluate(([x, kind, sliding]) => {
          fresh('runner');
          const size = kind === 'low' ? { w: 35, h: 45 } : { w: 48, h: 85 };
          if (sliding) slide();
          game.obstacles.push({ x, ...size, low: kind === 'low', hit: false });
          update(0);
          return game.over;
        }, [c.x, c.kind, c.sliding ?? false]);
        expect(over, c.why).toBe(c.hit);
      }
    });

    test('no second jump in the air; a jump ends a slide; a slide in the air keeps the jump', async ({ page }) => {
      const r = await page.evaluate(() => {
        fresh('runner');
        slide();
        jump();
        const afterJump = { vy: game.vy, slide: game.slide };
        update(0.1);
        const vyInAir = game.vy;
        jump();
        slide();
        return { afterJump, vyInAir, vyAfterSecond: game.vy, slide: game.slide };
      });
      expect(r.afterJump).toEqual({ vy: 650, slide: 0 });
      expect(r.vyAfterSecond).toBe(r.vyInAir);
      expect(r.slide).toBe(0.55);
    });

    test('a slide runs out after 0.55 s of run time and the box stands up in that step', async ({ page }) => {
      const r = await page.evaluate(() => {
        fresh('runner');
        slide();
        update(0.5);
        const during = game.slide;
        game.y = 70;
        game.obstacles.push({ x: 140 + 0.06 * game.speed, w: 35, h: 45, low: true, hit: false });
        update(0.06);
        return { during, after: game.slide, over: game.over };
      });
      expect(r.during).toBeCloseTo(0.05, 9);
      expect(r.after).toBe(0);
      expect(r.over).toBe(true);
    });

    // Runner height, coin height and the coin's centre offset from the anchor (a step of 0 s moves nothing).
    const coinCases = [
      { ry: 0, cy: 55, dx: 0, caught: false, why: 'on the ground a coin is at least 65 px away' },
      { ry: 100, cy: 90, dx: 0, caught: true, why: 'level with the anchor' },
      { ry: 100, cy: 90, dx: 54.9, caught: true, why: 'just inside 55 px sideways' },
      { ry: 100, cy: 90, dx: 55, caught: false, why: 'exactly 55 px away' },
      { ry: 55, cy: 100, dx: 0, caught: false, why: 'runner at the coin height - 45' },
      { ry: 55.1, cy: 100, dx: 0, caught: true, why: 'runner just above the coin height - 45' },
      { ry: 164.9, cy: 100, dx: 0, caught: true, why: 'runner just below the coin height + 65' },
      { ry: 66, cy: 100, dx: 32.9, caught: true, why: 'diagonal, just inside 33-44-55' },
      { ry: 66, cy: 100, dx: 33, caught: false, why: 'diagonal, exactly 33-44-55' },
    ];
    test('coin catching: strictly closer than 55 px to the anchor', async ({ page }) => {
      for (const c of coinCases) {
        const s = await page.evaluate(([ry, cy, dx]) => {
          fresh('runner');
          game.y = ry;
          game.pickups.push({ x: 125 + dx, y: cy, taken: false });
          update(0);
          return { coins: game.coins, left: game.pickups.length, hud: document.getElementById('runCoins').textContent };
        }, [c.ry, c.cy, c.dx]);
        expect(s, c.why).toEqual(c.caught ? { coins: 1, left: 0, hud: '1' } : { coins: 0, left: 1, hud: '0' });
      }
    });
  });

  test.describe('Gun Run', () => {
    test.beforeEach(async ({ page }) => {
      await reloadWith(page);
      await page.evaluate(`window.fresh = ${fresh}`);
      await page.evaluate(() => fresh('gun'));
    });

    // A low obstacle inside the runner box, met in one tiny step.
    const hitInBox = () => {
      game.obstacles.push({ x: 140, w: 35, h: 45, low: true, hit: false });
      update(1e-4);
      return {
        hearts: game.hearts, over: game.over, left: game.obstacles.length,
        line: document.getElementById('hearts').textContent, title: document.getElementById('resultTitle').textContent,
      };
    };

    test('three hearts: each hit takes one, the third ends the run as ELIMINATED', async ({ page }) => {
      await steps(page, 1, 0.01);
      expect(await page.textContent('#hearts')).toBe('♥ ♥ ♥  · 8 ALIVE');
      const first = await page.evaluate(hitInBox);
      expect(first).toMatchObject({ hearts: 2, over: false, left: 0, line: '♥ ♥  · 8 ALIVE' });
      const second = await page.evaluate(hitInBox);
      expect(second).toMatchObject({ hearts: 1, over: false, line: '♥  · 8 ALIVE' });
      const third = await page.evaluate(hitInBox);
      expect(third).toMatchObject({ hearts: 0, over: true, line: ' · 8 ALIVE', title: 'ELIMINATED' });
      const after = await steps(page, 10, 0.02);
      expect(after.hearts).toBe(0);
    });

    test('a hit shakes the canvas only while screen shake is on', async ({ page }) => {
      // Every new animation is held at its start, so a slow machine cannot let the 160 ms shake
      // finish (and leave getAnimations) before it is read.
      await page.evaluate(() => {
        const animate = Element.prototype.animate;
        Element.prototype.animate = function held(...args) {
          const animation = animate.apply(this, args);
          animation.pause();
          return animation;
        };
      });
      for (const shake of [true, false]) {
        await page.evaluate((on) => {
          fresh('gun');
          document.getElementById('game').getAnimations().forEach((a) => a.cancel());
          save.settings.shake = on;
        }, shake);
        await page.evaluate(hitInBox);
        const r = await page.evaluate(() => document.getElementById('game').getAnimations().map((a) => {
          const timing = a.effect.getTiming();
          return {
            frames: a.effect.getKeyframes().map((k) => [k.computedOffset, k.transform]),
            timing: { duration: timing.duration, iterations: timing.iterations, easing: timing.easing, fill: timing.fill },
          };
        }));
        expect(r, `shake ${shake}`).toEqual(shake ? [{
          frames: [[0, 'translateX(-7px)'], [0.5, 'translateX(7px)'], [1, 'none']],
          timing: { duration: 160, iterations: 1, easing: 'linear', fill: 'auto' },
        }] : []);
      }
    });

    test('shots: one per 0.32 s from (155, H - 105 - y) at 800 px/s, three in the charge, each refilled 6 s after', async ({ page }) => {
      const r = await page.evaluate(() => {
        game.rivals = [];
        game.y = 40;
        shoot();
        shoot();
        const first = game.shots.map((s) => ({ ...s }));
        game.y = 0;
        update(0.1);
        const moved = game.shots[0].x;
        shoot();
        const during = game.shots.length;
        update(0.11);
        update(0.11);
        shoot();
        const second = { charge: game.charge, cd: game.shootCd };
        update(0.33);
        shoot();
        update(0.33);
        shoot();
        const empty = { charge: game.charge, refused: game.shootCd <= 0 };
        // The first shot's refill began with the step after it: 6 s later one is ready again.
        while (game.t < 6 - 2 * STEP) update(STEP);
        const before = game.charge;
        while (game.t < 6 + 2 * STEP) update(STEP);
        return { first, moved, during, second, empty, before, after: game.charge };
      });
      expect(r.first).toEqual([{ x: 155, y: H - 105 - 40 }]);
      expect(r.moved).toBeCloseTo(235, 9);
      expect(r.during).toBe(1);
      expect(r.second).toEqual({ charge: 1, cd: 0.32 });
      expect(r.empty).toEqual({ charge: 0, refused: true });
      expect({ before: r.before, after: r.after }).toEqual({ before: 0, after: 1 });
    });

    // A shot's line (screen y) against an obstacle it flies into: it breaks only what it touches.
    const shotCases = [
      { why: 'from the ground a shot breaks a low obstacle', low: true, y: H - 105, hit: true },
      { why: 'from the ground a shot passes beneath a flyer', low: false, y: H - 105, hit: false },
      { why: 'from mid-jump a shot breaks a flyer', low: false, y: H - 145, hit: true },
      { why: 'from high in a jump a shot passes over a low obstacle', low: true, y: H - 130, hit: false },
    ];
    test('a shot breaks only the obstacle it touches', async ({ page }) => {
      for (const c of shotCases) {
        const r = await page.evaluate(([low, y]) => {
          fresh('gun');
          game.rivals = [];
          game.shots.push({ x: 300, y });
          game.obstacles.push(low ? { x: 320, w: 35, h: 45, low, hit: false } : { x: 320, w: 48, h: 85, low, hit: false });
          for (let i = 0; i < 6; i++) update(STEP);
          return { obstacles: game.obstacles.length, shots: game.shots.length };
        }, [c.low, c.y]);
        expect(r, c.why).toEqual(c.hit ? { obstacles: 0, shots: 0 } : { obstacles: 1, shots: 1 });
      }
    });

    test('a shot fades out 250 px past the gun', async ({ page }) => {
      const r = await page.evaluate(() => {
        game.rivals = [];
        shoot();
        const flown = [];
        while (game.shots.length) {
          flown.push(game.shots[0].x);
          update(STEP);
        }
        return flown.at(-1);
      });
      expect(r).toBeLessThan(155 + 250);
      expect(r).toBeGreaterThan(155 + 250 - 800 * (1 / 120) - 1e-9);
    });

    // How a rival drops out: `set` puts the first rival and a record in each other's way for one step.
    const dropCases = [
      { why: 'struck by an obstacle, it stays on the course', how: 'struck', set: (r) => game.obstacles.push({ x: RUNNER_X + r.lead, w: 35, h: 45, low: true, hit: false }), obstacles: 1 },
      { why: 'shot, the shot is spent', how: 'shot', set: (r) => game.shots.push({ x: RUNNER_X + r.lead, y: innerHeight - 105 }), shots: 0 },
    ];
    test('a rival drops out when struck or shot; the label and the hearts line count it out at once', async ({ page }) => {
      for (const c of dropCases) {
        const r = await page.evaluate(([set]) => {
          fresh('gun');
          const rival = game.rivals.find((x) => x.lead > 40);
          rival.period = Infinity;
          eval(`(${set})`)(rival);
          update(STEP);
          return {
            out: rival.out, bots: game.bots, running: game.rivals.filter((x) => !x.out).length, obstacles: game.obstacles.length,
            shots: game.shots.length, line: document.getElementById('hearts').textContent, label: document.getElementById('modeLabel').textContent,
          };
        }, [String(c.set)]);
        expect(r, c.why).toMatchObject({ out: c.how, bots: 6, running: 6, line: '♥ ♥ ♥  · 7 ALIVE', label: 'GUN RUN · 7 ALIVE',
          ...(c.obstacles === undefined ? {} : { obstacles: c.obstacles }), ...(c.shots === undefined ? {} : { shots: c.shots }) });
      }
    });

    test('through a whole seeded race the count is the rivals still running, each dropping out on its own', async ({ page }) => {
      const r = await page.evaluate(() => {
        fresh('gun');
        game.spawn = 1.3;
        seedRun(game, 77);
        const count = (id) => Number(document.getElementById(id).textContent.match(/(\d+) ALIVE/)[1]);
        const wrong = [];
        // The runner is held above everything, so only the rivals' own play decides the race.
        while (!game.over && game.t < 600) {
          game.y = 300;
          game.vy = 0;
          update(STEP);
          const running = game.rivals.filter((x) => !x.out).length;
          if (game.bots !== running || count('hearts') !== running + 1 || count('modeLabel') !== running + 1) wrong.push(game.t);
        }
        return { wrong, over: game.over, title: document.getElementById('resultTitle').textContent, outs: game.rivals.map((x) => x.out) };
      });
      expect(r.wrong).toEqual([]);
      expect(r).toMatchObject({ over: true, title: 'LAST SURVIVOR!' });
      expect(r.outs.every((how) => how === 'struck')).toBe(true);
    });

    test('the third hit is lost before any rival can drop out in that step, and ends the race', async ({ page }) => {
      const r = await page.evaluate(() => {
        game.hearts = 1;
        game.rivals.slice(1).forEach((x) => { x.out = 'struck'; });
        game.bots = 1;
        const last = game.rivals[0];
        last.period = Infinity;
        game.obstacles.push({ x: 140, w: 35, h: 45, low: true, hit: false }, { x: RUNNER_X + last.lead, w: 35, h: 45, low: true, hit: false });
        update(STEP);
        return { over: game.over, bots: game.bots, title: document.getElementById('resultTitle').textContent };
      });
      expect(r).toEqual({ over: true, bots: 1, title: 'ELIMINATED' });
    });
  });

  test.describe('other modes and the jumped-obstacle count', () => {
    test.beforeEach(async ({ page }) => {
      await reloadWith(page);
      await page.evaluate(`window.fresh = ${fresh}`);
    });

    test('outside Gun Run the hearts line is empty and shooting does nothing', async ({ page }) => {
      for (const mode of ['runner', 'duel']) {
        const s = await page.evaluate((m) => {
          fresh(m);
          shoot();
          update(0.01);
          return { shots: game.shots.length, line: document.getElementById('hearts').textContent };
        }, mode);
        expect(s, mode).toEqual({ shots: 0, line: '' });
      }
    });

    test('an obstacle counts as jumped once, when its right side moves left of x 125 unhit', async ({ page }) => {
      const r = await page.evaluate(() => {
        fresh('runner');
        game.obstacles.push({ x: 90.2, w: 35, h: 45, low: true, hit: false });
        const counts = [];
        for (let i = 0; i < 4; i++) {
          game.y = 200;
          game.vy = 0;
          update(0.001);
          counts.push(game.jumped);
        }
        return counts;
      });
      expect(r).toEqual([1, 1, 1, 1]);
    });

    test('an obstacle whose right side lands exactly on x 125 counts once, at the next step', async ({ page }) => {
      const r = await page.evaluate(() => {
        fresh('runner');
        // At top speed a step of 1/64 s moves 11.875 px, an exact binary fraction, so the side lands on 125.
        game.t = 1000;
        game.obstacles.push({ x: 90 + 760 / 64, w: 35, h: 45, low: true, hit: false });
        const seen = [];
        for (let i = 0; i < 3; i++) {
          game.y = 200;
          game.vy = 0;
          update(1 / 64);
          seen.push([game.obstacles[0].x + game.obstacles[0].w, game.jumped]);
        }
        return seen;
      });
      expect(r).toEqual([[125, 0], [113.125, 1], [101.25, 1]]);
    });

    test('a shot-down obstacle is not counted as jumped', async ({ page }) => {
      const jumped = await page.evaluate(() => {
        fresh('gun');
        Math.random = () => 0.99;
        game.shots.push({ x: 300, y: 500 });
        game.obstacles.push({ x: 290, w: 35, h: 45, low: true, hit: false });
        for (let i = 0; i < 100; i++) update(0.01);
        return { jumped: game.jumped, left: game.obstacles.length };
      });
      expect(jumped).toEqual({ jumped: 0, left: 0 });
    });

    test('the obstacle that ends a run stays where it struck; after the end nothing moves and the HUD keeps its figures', async ({ page }) => {
      const r = await page.evaluate(() => {
        fresh('runner');
        game.spawn = 1.3;
        for (let i = 0; i < 30; i++) update(0.02);
        game.obstacles.push({ x: 140, w: 35, h: 45, low: true, hit: false });
        update(0.02);
        const frozen = JSON.stringify(game);
        const hud = document.getElementById('score').textContent;
        for (let i = 0; i < 30; i++) update(0.02);
        return {
          over: game.over, left: game.obstacles, same: JSON.stringify(game) === frozen, hud,
          hudAfter: document.getElementById('score').textContent, final: document.getElementById('finalScore').textContent,
        };
      });
      expect(r.over).toBe(true);
      // Where it met the runner box (x 125 to 161), shown struck.
      expect(r.left).toEqual([{ x: expect.closeTo(140 - (390 + 7 * 0.62) * 0.02, 6), w: 35, h: 45, low: true, hit: true, struck: true }]);
      expect(r.same).toBe(true);
      expect(r.hudAfter).toBe(r.hud);
      expect(r.final).toBe(r.hud);
    });
  });
}, prepareGame);

// The run simulation alone, its file loaded whole in a bare script context: no document, window,
// canvas, storage, clock or audio exists there, so a step that reached for the page would fail with
// a ReferenceError.
const MAP = { name: 'Test', sky: ['#000', '#111'], ground: '#222', accent: '#333' };

function bareSimulation() {
  const context = vm.createContext({});
  vm.runInContext(pageSource('game-sim.js'), context, { filename: 'game-sim.js' });
  const sim = vm.runInContext('({ newRun, advance, startJump, setSlide, seedRun, STEP })', context);
  // Every chance the step draws answers `draw`: 0 makes each one happen, 0.99 none.
  const random = vm.runInContext('Math', context);
  sim.draws = (draw) => { random.random = () => draw; };
  sim.draws(0.99);
  return sim;
}

const types = (events) => events.map((e) => e.type);
const lowAt = (x) => ({ x, w: 35, h: 45, low: true, hit: false });

test.describe('the step without the page', () => {
  test('a scripted Gun Run: a coin in the air, three hits, the run over, then standing still', () => {
    const sim = bareSimulation();
    const g = sim.newRun('gun', MAP);
    g.spawn = 99;
    const script = [
      { why: 'a jump takes off', act: () => sim.startJump(g, false), dt: 0.3, events: [] },
      { why: 'a coin level with the runner', act: () => g.pickups.push({ x: 125, y: g.y - 10, taken: false }), dt: 0, events: ['coin'] },
      { why: 'back on the ground', act: () => { g.y = 0; g.vy = 0; }, dt: 0.01, events: [] },
      { why: 'first hit', act: () => g.obstacles.push(lowAt(140)), dt: 1e-4, events: ['heart'] },
      { why: 'second hit, sliding', act: () => { sim.setSlide(g, true); g.obstacles.push(lowAt(140)); }, dt: 1e-4, events: ['heart'] },
      { why: 'third hit', act: () => g.obstacles.push(lowAt(140)), dt: 1e-4, events: ['heart', 'over'] },
      { why: 'an ended run stands still', act: () => g.obstacles.push(lowAt(140)), dt: 0.5, events: [] },
    ];
    const steps = script.map(({ act, dt }) => {
      act();
      return sim.advance(g, dt, 1280, 720);
    });
    script.forEach((s, i) => expect(types(steps[i]), s.why).toEqual(s.events));
    expect(steps[5][1].result).toEqual({ mode: 'gun', distance: Math.floor(g.score), coins: 1, jumped: 0, won: false, relaxed: false });
    // The third obstacle stays where it struck; the one added after the end stands still.
    expect(g).toMatchObject({ over: true, hearts: 0, coins: 1, obstacles: [{ ...lowAt(expect.closeTo(140, 1)), hit: true, struck: true }, lowAt(140)] });
  });

  // The obstacles and coins a seeded run lays in its first `seconds` (or until a race is won), as
  // they are born, with the runner held above everything; `alone` takes Gun Run's rivals off first.
  const laid = (mode, seed, seconds, alone = false) => {
    const sim = bareSimulation();
    const g = sim.newRun(mode, MAP);
    sim.seedRun(g, seed);
    if (alone) g.rivals = [];
    const born = [];
    const seen = new Set();
    while (g.t < seconds && !g.over) {
      g.y = 300;
      g.vy = 0;
      sim.advance(g, sim.STEP, 1280, 720);
      for (const r of [...g.obstacles, ...g.pickups]) {
        if (seen.has(r)) continue;
        seen.add(r);
        born.push({ t: g.t, x: r.x, low: r.low, y: r.y });
      }
    }
    return { born, t: g.t, rivalDraws: g.rivalRng };
  };
  test('the rivals draw from a stream of their own: a seeded Gun Run lays the course of a dash of that seed, however they play', () => {
    for (const seed of [1, 20261218, 0xffffffff]) {
      const race = laid('gun', seed, 60);
      const alone = laid('gun', seed, race.t, true);
      const dash = laid('duel', seed, race.t);
      expect(race.born.length, `seed ${seed}`).toBeGreaterThan(10);
      expect(race.born, `seed ${seed}`).toEqual(alone.born);
      expect(race.born, `seed ${seed}`).toEqual(dash.born);
      expect(race.rivalDraws, `seed ${seed}: the rivals drew`).not.toBe(alone.rivalDraws);
    }
  });

  // A fresh run in `mode`, set up by `set`, stepped once by `dt` in a 900 × 560 view with every chance answering `draw`.
  const stepCases = [
    {
      why: 'the spawn timer running out puts an obstacle beyond the view width given', mode: 'runner',
      set: (g) => { g.spawn = 0.01; }, dt: 0.01, events: [], state: { obstacles: [{ x: expect.closeTo(980 - 390.07 * 0.01, 9), w: 48, h: 85, low: false, hit: false }] },
    },
    {
      why: 'a hit ends ENDLESS VEXA at once', mode: 'runner', set: (g) => { g.score = 1234.9; g.obstacles.push(lowAt(140)); },
      dt: 1e-4, events: ['over'], result: { mode: 'runner', distance: 1234, coins: 0, jumped: 0, won: false }, state: { hearts: 1 },
    },
    {
      why: 'a coin caught in the step that ended the run counts for the run but not for its result', mode: 'duel',
      set: (g) => { g.y = 60; g.coins = 2; g.obstacles.push(lowAt(140)); g.pickups.push({ x: 125, y: 50, taken: false }); },
      dt: 1e-4, events: ['over', 'coin'], result: { coins: 2 }, state: { coins: 3 },
    },
    {
      why: 'a shot breaks an obstacle and nothing else', mode: 'gun',
      set: (g) => { g.rivals = []; g.shots.push({ x: 600, y: 455 }); g.obstacles.push(lowAt(590)); }, dt: 1e-3, events: [], state: { bots: 7, obstacles: [], shots: [] },
    },
    {
      why: 'a shot in a rival\'s box drops it', mode: 'gun',
      set: (g) => { g.rivals[3].period = Infinity; g.shots.push({ x: 125 + g.rivals[3].lead, y: 455 }); }, dt: 1e-3, events: ['rival'], state: { bots: 6, shots: [] },
    },
    {
      why: 'the last rival shot down wins the run', mode: 'gun',
      set: (g) => { g.rivals = g.rivals.slice(3, 4); g.rivals[0].period = Infinity; g.bots = 1; g.shots.push({ x: 125 + g.rivals[0].lead, y: 455 }); },
      dt: 1e-3, events: ['rival', 'over'], result: { won: true }, state: { bots: 0 },
    },
    {
      why: 'the third hit is lost before the last rival can drop out in that step', mode: 'gun',
      set: (g) => { g.hearts = 1; g.rivals = g.rivals.slice(3, 4); g.rivals[0].period = Infinity; g.bots = 1; g.obstacles.push(lowAt(140)); g.shots.push({ x: 125 + g.rivals[0].lead, y: 455 }); },
      dt: 1e-3, events: ['heart', 'over'], result: { won: false }, state: { bots: 1, shots: [] },
    },
    {
      why: 'a paused run stands still', mode: 'gun', draw: 0,
      set: (g) => { g.paused = true; g.obstacles.push(lowAt(140)); }, dt: 0.03, events: [], state: { t: 0, hearts: 3, bots: 7 },
    },
  ];
  test('what one step reports, case by case', () => {
    for (const c of stepCases) {
      const sim = bareSimulation();
      const g = sim.newRun(c.mode, MAP);
      g.spawn = 99;
      c.set(g);
      sim.draws(c.draw ?? 0.99);
      const events = sim.advance(g, c.dt, 900, 560);
      expect(types(events), c.why).toEqual(c.events);
      if (c.result) expect(events.find((e) => e.type === 'over').result, c.why).toMatchObject(c.result);
      expect(g, c.why).toMatchObject(c.state);
    }
  });
});
