// The run rules in Node's own engine: the speed's cap, the runner's actions, hits and hearts, coins,
// and Gun Run's charge and rivals (the spawner's courses: spawner.test.mjs).
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import * as run from '../../web/sim/run.js';

const W = 1280;
const H = 720;

// A still run of `mode` with spawning stopped and no rival on the field, so a case sees only the
// records it puts down.
const still = (mode, pace) => {
  const g = run.newRun(mode, null, pace);
  g.spawn = Infinity;
  g.rivals = [];
  return g;
};

// An obstacle standing over the runner, or `dx` px ahead of it.
const obstacleAt = (low, dx = 0) => ({ x: run.RUNNER_X + dx, ...run.OBSTACLES[low ? 'low' : 'high'], low, hit: false });

const stepFor = (g, seconds, each = () => {}) => {
  const events = [];
  while (g.t < seconds && !g.over) {
    events.push(...run.advance(g, run.STEP, W, H));
    each(g);
  }
  return events;
};

describe('speed and distance', () => {
  // The speed rises by 7 px/s² from 390 to its cap of 760 at 52.86 s; a relaxed run at 70 % of each.
  for (const pace of [1, 0.7]) {
    test(`the speed rises to its cap and stays there, at pace ${pace}`, () => {
      const g = still('runner', pace);
      run.advance(g, run.STEP, W, H);
      assert.ok(Math.abs(g.speed - (390 + 7 * run.STEP) * pace) < 1e-9);
      assert.ok(Math.abs(g.score - run.STEP * 39 * pace) < 1e-9);
      stepFor(g, 370 / 7 - 0.1);
      assert.ok(g.speed < 760 * pace);
      stepFor(g, 370 / 7 + 5);
      assert.equal(g.speed, 760 * pace);
      // 3,039 m to the cap, then 76 m a second.
      assert.ok(Math.abs(g.score - (3039.3 + 5 * 76) * pace) < 0.5, `${g.score}`);
      assert.ok(Math.abs(run.timeOfScroll(run.scrolledBy(20, pace), pace) - 20) < 1e-9);
      assert.ok(Math.abs(run.timeOfScroll(run.scrolledBy(80, pace), pace) - 80) < 1e-9);
    });
  }

  test('the first obstacle comes 1.3 s into a run, at the view\'s entry', () => {
    const g = run.newRun('runner', null);
    run.seedRun(g, 1);
    while (g.obstacles.length === 0) run.advance(g, run.STEP, W, H);
    assert.ok(Math.abs(g.t - 1.3) < run.STEP, `${g.t}`);
    assert.ok(Math.abs(g.obstacles[0].x + g.speed * run.STEP - (W + 80)) < 1e-6);
  });
});

describe('the runner', () => {
  test('a jump takes off from the ground only, stronger on a zero-gravity day in ENDLESS VEXA alone, and ends a slide', () => {
    const cases = [
      { why: 'plain day', mode: 'runner', zeroGravity: false, vy: 650 },
      { why: 'zero-gravity day', mode: 'runner', zeroGravity: true, vy: 780 },
      { why: 'Gun Run on a zero-gravity day', mode: 'gun', zeroGravity: true, vy: 650 },
      { why: 'a dash on a zero-gravity day', mode: 'duel', zeroGravity: true, vy: 650 },
    ];
    for (const c of cases) {
      const g = still(c.mode);
      run.setSlide(g, true);
      assert.equal(run.startJump(g, c.zeroGravity), true, c.why);
      assert.equal(g.vy, c.vy, c.why);
      assert.equal(g.slide, 0, c.why);
      run.advance(g, run.STEP, W, H);
      assert.equal(run.startJump(g, c.zeroGravity), false, `${c.why}: in the air`);
    }
  });

  // The spawner reckons windows with jumpArc: it must agree with the run's own steps.
  test('a jump rises, clears a low obstacle and lands when jumpArc says', () => {
    for (const [zeroGravity, v] of [[false, 650], [true, 780]]) {
      const g = still('runner');
      run.startJump(g, zeroGravity);
      let peak = 0;
      const above = [];
      let landed = null;
      stepFor(g, 2, (r) => {
        peak = Math.max(peak, r.y);
        if (r.y >= run.LOW_CLEARANCE) above.push(r.t);
        if (r.y === 0) landed ??= r.t;
      });
      // v²/(2·1500) on the smooth path, a little more in whole steps; down after about 2v/1500.
      assert.ok(peak > v * v / 3000 && peak < v * v / 3000 + 4, `${v}: peak ${peak}`);
      const arc = run.jumpArc(v);
      assert.ok(Math.abs(arc.air - 2 * v / 1500) < 0.02, `${v}: air ${arc.air}`);
      assert.ok(Math.abs(landed - arc.air) < 1e-9, `${v}: landed ${landed}`);
      assert.ok(Math.abs(above[0] - arc.rise) < 1e-9 && Math.abs(above.at(-1) - arc.drop) < 1e-9, `${v}: above from ${above[0]} to ${above.at(-1)}`);
      assert.equal(run.startJump(g, zeroGravity), true, `${v}: on the ground again`);
    }
  });

  test('a paused or ended run stands still and takes no jump; a slide runs 0.55 s', () => {
    const g = still('runner');
    g.paused = true;
    assert.equal(run.startJump(g, false), false);
    assert.deepEqual(run.advance(g, run.STEP, W, H), []);
    assert.equal(g.t, 0);
    g.paused = false;
    assert.equal(run.setSlide(g, true), true);
    assert.equal(run.setSlide(g, true), false, 'renewed, not begun');
    stepFor(g, 0.54);
    assert.ok(g.slide > 0);
    stepFor(g, 0.56);
    assert.equal(g.slide, 0);
    g.over = true;
    assert.equal(run.setSlide(g, true), false);
    assert.equal(g.slide, 0);
  });

  // Where the runner stands meets each kind: a low one standing or sliding, a flyer only standing.
  const hitCases = [
    { why: 'low obstacle, standing', low: true, slide: false, hit: true },
    { why: 'low obstacle, sliding', low: true, slide: true, hit: true },
    { why: 'flyer, standing', low: false, slide: false, hit: true },
    { why: 'flyer, sliding beneath it', low: false, slide: true, hit: false },
    { why: 'low obstacle, far ahead', low: true, slide: false, dx: 300, hit: false },
  ];
  test('an obstacle ends an ENDLESS VEXA run where it meets the runner', () => {
    for (const c of hitCases) {
      const g = still('runner');
      g.score = 12.5;
      if (c.slide) run.setSlide(g, true);
      g.obstacles.push(obstacleAt(c.low, c.dx));
      const events = run.advance(g, run.STEP, W, H);
      assert.equal(g.over, c.hit, c.why);
      if (!c.hit) continue;
      assert.deepEqual(events.at(-1), { type: 'over', result: { mode: 'runner', distance: 12, coins: 0, jumped: 0, won: false, relaxed: false } }, c.why);
      assert.equal(g.obstacles[0].struck, true, c.why);
      assert.deepEqual(run.advance(g, run.STEP, W, H), [], `${c.why}: after the end`);
    }
  });

  test('Gun Run takes three hits; an obstacle cleared counts as jumped; a coin is caught once', () => {
    const g = still('gun');
    g.pickups.push({ x: run.RUNNER_X, y: run.COIN_LIFT - run.RUNNER_LIFT, taken: false });
    const kinds = [];
    for (let i = 0; i < 3; i++) {
      g.obstacles.push(obstacleAt(true));
      kinds.push(...run.advance(g, run.STEP, W, H).map((e) => e.type));
    }
    assert.deepEqual(kinds, ['heart', 'coin', 'heart', 'heart', 'over']);
    // One obstacle takes one heart, however long the runner stays in it.
    const once = still('gun');
    once.obstacles.push(obstacleAt(true));
    assert.deepEqual(stepFor(once, 0.2), [{ type: 'heart' }]);
    assert.equal(once.hearts, 2);
    assert.equal(g.coins, 1);
    assert.equal(g.pickups.length, 0);
    const r = still('runner', 0.7);
    r.obstacles.push(obstacleAt(true, 40));
    r.y = 1e6;
    stepFor(r, 1);
    assert.equal(r.jumped, 1);
    assert.deepEqual(run.runResult(r), { mode: 'runner', distance: Math.floor(r.score), coins: 0, jumped: 1, won: false, relaxed: true });
  });
});

describe('Gun Run', () => {
  test('a seed lays the same course whatever the rivals do', () => {
    const lay = (rivalSeed) => {
      const g = run.newRun('gun', null);
      run.seedRun(g, 7);
      g.rivalRng = rivalSeed;
      const laid = new Set();
      stepFor(g, 30, (r) => {
        r.y = 1e6;
        r.vy = 0;
        for (const o of r.obstacles) laid.add(o);
      });
      return [...laid].map((o) => [o.low, o.w]);
    };
    const course = lay(1);
    assert.ok(course.length > 5);
    assert.deepEqual(lay(123456), course);
  });

  test('shots: Gun Run alone, after the cooldown, three ready and one back every 6 s', () => {
    assert.equal(run.fireShot(still('runner'), H), false);
    const g = still('gun');
    g.y = 1e6;
    assert.equal(run.fireShot(g, H), true);
    assert.equal(run.fireShot(g, H), false, 'cooling down');
    const fired = [];
    stepFor(g, 1.5, (r) => { if (run.fireShot(r, H)) fired.push(r.t); });
    assert.equal(fired.length, 2);
    assert.ok(fired[0] >= 0.32 && fired[0] < 0.33, `${fired[0]}`);
    assert.equal(g.charge, 0);
    stepFor(g, 5.99);
    assert.equal(g.charge, 0);
    stepFor(g, 6.01);
    assert.equal(g.charge, 1);
    stepFor(g, 30);
    assert.equal(g.charge, 3);
  });

  test('a shot breaks an obstacle it touches and passes beneath a flyer', () => {
    for (const [low, breaks] of [[true, true], [false, false]]) {
      const g = still('gun');
      g.obstacles.push(obstacleAt(low, 150));
      run.fireShot(g, H);
      g.y = 1e6;
      stepFor(g, 0.4);
      assert.equal(g.obstacles.length === 0, breaks, low ? 'low' : 'flyer');
    }
  });

  test('a shot drops a rival, and the last rival gone wins the run', () => {
    const g = still('gun');
    // A rival that never dodges, a quarter into a very long sweep: 235 px ahead, standing still.
    g.rivals = [run.newRival({ skill: 0.1, period: 1e9, phase: 0.25 }, 0)];
    g.bots = 1;
    assert.equal(g.rivals[0].lead, 235);
    run.fireShot(g, H);
    const events = stepFor(g, 1);
    assert.deepEqual(events, [{ type: 'rival', how: 'shot' }, { type: 'over', result: { mode: 'gun', distance: Math.floor(g.score), coins: 0, jumped: 0, won: true, relaxed: false } }]);
    assert.equal(g.rivals[0].out, 'shot');
  });

  test('the rivals sweep the field and drop out on the course, each a bot that mostly clears it', () => {
    const g = run.newRun('gun', null);
    run.seedRun(g, 42);
    const leads = [];
    const dropped = [];
    stepFor(g, 240, (r) => {
      r.y = 1e6;
      r.vy = 0;
      for (const rival of r.rivals) if (!rival.out) leads.push(rival.lead);
      for (const rival of r.rivals) if (rival.out && !dropped.includes(rival)) dropped.push(rival);
    });
    assert.ok(Math.min(...leads) >= -90 && Math.min(...leads) < -80);
    assert.ok(Math.max(...leads) <= 560 && Math.max(...leads) > 550);
    assert.ok(dropped.length > 0 && dropped.every((r) => r.out === 'struck'));
    // The first falls after a score of obstacles or more: the bots aim inside each press window.
    assert.ok(dropped[0].outAt > 20, `first out at ${dropped[0].outAt}`);
    assert.equal(g.bots, 7 - dropped.length);
    if (g.bots === 0) assert.equal(run.runResult(g).won, true);
  });
});
