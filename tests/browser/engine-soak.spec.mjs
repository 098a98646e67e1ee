// An hour of simulated run time through direct `update` calls: the record lists stay bounded
// and every figure stays finite. The runner is held above every obstacle so the run never ends,
// and in Gun Run it fires whenever it can while the rivals are topped up.
import { test, expect } from './fixtures.mjs';

const HOUR = 3600;

const soak = ([mode, dt, hour]) => {
  vexa.start(mode);
  cancelAnimationFrame(vexa.raf);
  const most = { obstacles: 0, pickups: 0, shots: 0 };
  let steps = 0;
  let bad = null;
  while (vexa.game.t < hour && !vexa.game.over) {
    vexa.game.y = 300;
    vexa.game.vy = 0;
    if (mode === 'gun') {
      vexa.shoot();
      vexa.game.bots = 7;
    }
    vexa.update(dt);
    steps += 1;
    for (const list of Object.keys(most)) most[list] = Math.max(most[list], vexa.game[list].length);
    const numbers = [vexa.game.t, vexa.game.score, vexa.game.speed, vexa.game.y, vexa.game.vy, vexa.game.slide, vexa.game.spawn, vexa.game.shootCd,
      ...vexa.game.obstacles.map((o) => o.x), ...vexa.game.pickups.map((c) => c.x + c.y), ...vexa.game.shots.map((s) => s.x)];
    if (!bad && !numbers.every(Number.isFinite)) bad = { step: steps, numbers };
  }
  return { most, steps, bad, over: vexa.game.over, t: vexa.game.t, score: vexa.game.score, speed: vexa.game.speed, hearts: vexa.game.hearts, jumped: vexa.game.jumped };
};

const cases = [
  { mode: 'runner', dt: 1 / 60, lists: { obstacles: 8, pickups: 8, shots: 0 } },
  { mode: 'gun', dt: 1 / 60, lists: { obstacles: 8, pickups: 8, shots: 5 } },
  { mode: 'gun', dt: 0.033, lists: { obstacles: 8, pickups: 8, shots: 5 } },
];

test.describe('soak', () => {
  test.setTimeout(180_000);
  for (const c of cases) {
    test(`${c.mode} at ${c.dt.toFixed(3)} s steps for an hour of run time`, async ({ page, openGame }) => {
      await openGame();
      const r = await page.evaluate(soak, [c.mode, c.dt, HOUR]);
      expect(r.bad).toBeNull();
      expect(r.over).toBe(false);
      expect(r.t).toBeGreaterThanOrEqual(HOUR);
      expect(r.speed).toBe(760);
      // 3,039 m to the top speed, then 76 m per second.
      expect(Math.abs(r.score - (3039 + 76 * (HOUR - 370 / 7)))).toBeLessThan(5);
      for (const [list, limit] of Object.entries(c.lists)) expect(r.most[list], list).toBeLessThanOrEqual(limit);
      expect(r.most.obstacles).toBeGreaterThan(0);
      expect(r.hearts).toBe(c.mode === 'gun' ? 3 : 1);
      if (c.mode === 'runner') expect(r.jumped).toBeGreaterThan(1000);
    });
  }
});
