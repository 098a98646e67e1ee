// A searching player over whole courses of the run simulation itself (the modules of web/sim/,
// seeded as a dash is): for each obstacle in turn it looks for a press window of the
// adversary's width from which every press clears it, while an adversary moves each press anywhere
// within that width after the step the player chose. Only the simulation's own steps decide what hits.
//
// Why two presses stand for the whole window: from a given runner state, the presses that clear one
// obstacle are one span of steps, since a jump's height rises and then falls and a slide runs for one
// span of steps, while an obstacle overlaps the runner box for one span. So when the window's first
// and last press clear it, so does every press between; and a later press lands later and slides
// longer, so every runner state the window leaves lies between those two. The search therefore
// carries, from obstacle to obstacle, the runner states of a window's two ends (fewer once they
// meet again), and presses only once every one of them is on the ground: no mid-air slide counts.
import * as run from '../../web/sim/run.js';
import * as dash from '../../web/sim/dash.js';

const VIEW = { W: 1280, H: 720 };

export function loadSimulation() {
  const sim = { ...run, ...dash };
  sim.delay = Math.round(sim.REACTION / sim.STEP);
  return sim;
}

// The courses searched: the game's modes and paces, both jump strengths, and the dash's days.
export const CONFIGS = [
  { name: 'plain', mode: 'runner', pace: 1, zeroGravity: false },
  { name: 'zero-gravity', mode: 'runner', pace: 1, zeroGravity: true },
  { name: 'relaxed', mode: 'runner', pace: 0.7, zeroGravity: false },
  { name: 'relaxed zero-gravity', mode: 'runner', pace: 0.7, zeroGravity: true },
  { name: 'GUN RUN without shooting', mode: 'gun', pace: 1, zeroGravity: true },
  { name: '1V1 DASH days', mode: 'duel', pace: 1, zeroGravity: true },
];

const FIRST_DAY = new Date(2027, 0, 1);

// Course number `n` of `config`: its run, the view it runs in and its seed. A dash runs the course of
// the n-th day from FIRST_DAY; Gun Run's rivals never run out, so its course goes on to the horizon.
export function course(sim, config, n) {
  if (config.mode === 'duel') {
    const day = new Date(FIRST_DAY.getFullYear(), FIRST_DAY.getMonth(), FIRST_DAY.getDate() + n);
    const seed = sim.daySeed(day);
    return { g: sim.dashRun(seed, null), W: sim.COURSE.W, H: sim.COURSE.H, seed };
  }
  const g = sim.newRun(config.mode, null, config.pace);
  const seed = 1000 + n;
  g.rng = seed;
  if (config.mode === 'gun') g.bots = Infinity;
  return { g, ...VIEW, seed };
}

// Steps course `n` of `config` for `seconds` with the runner out of every obstacle's reach, and lists
// each obstacle at its birth: its kind, x, the view's entry x, its run time and the coin born with it.
export function births(sim, config, n, seconds) {
  const c = course(sim, config, n);
  const { g } = c;
  const out = [];
  const fresh = (r) => r && !r.seen;
  while (g.t < seconds) {
    g.y = 1e6;
    g.vy = 0;
    sim.advance(g, sim.STEP, c.W, c.H);
    const [o, coin] = [g.obstacles.at(-1), g.pickups.at(-1)];
    if (!fresh(o)) continue;
    // Where each stood as it was born, before this step moved it.
    const moved = g.speed * sim.STEP;
    out.push({ low: o.low, x: o.x + moved, entry: c.W + 80, t: g.t, coin: fresh(coin) ? coin.x + moved : null });
    o.seen = true;
    if (coin) coin.seen = true;
  }
  return out;
}

// A branch's copy: coins and shots take no part in whether the runner is hit.
const copy = (g) => ({ ...g, obstacles: g.obstacles.map((o) => ({ ...o })), pickups: [], shots: [] });
const runnerKey = (g) => `${g.y},${g.vy},${g.slide}`;
const grounded = (g) => g.y === 0 && g.vy === 0;

// Plays the course `c` of `config` until run time `horizon`, obstacle by obstacle: `choose(span)`
// names the steps (from now) at which the press for the next obstacle may land, each a branch of
// the run, or null when it finds none; `span` offers the earliest and latest step from which a press
// clears it, `timeAt(q)` and `steps`. `after(g)` is told each branch after each step. Answers
// { clear: true, presses } or { clear: false, seed, step, t }: the step at which the search looked
// for a press, and the run time at which a branch was hit.
export function playCourse(sim, config, c, horizon, choose, after = () => {}) {
  const hearts = c.g.hearts;
  const hit = (g) => g.over || g.hearts < hearts;
  const step = (g) => {
    sim.advance(g, sim.STEP, c.W, c.H);
    after(g);
  };
  const act = {
    low: (g) => sim.startJump(g, config.zeroGravity),
    high: (g) => sim.setSlide(g, true),
  };
  const passed = (o) => o.x + sim.EXTENT[o.low ? 'low' : 'high'].back < sim.RUNNER_X;
  const ahead = (g) => g.obstacles.find((o) => !o.hit && !passed(o));
  let branches = [copy(c.g)];
  let n = 0;
  let presses = 0;
  const fail = (t = branches[0].t) => ({ clear: false, seed: c.seed, step: n, t });
  // Steps every branch at once; false when one was hit.
  const stepAll = () => {
    for (const g of branches) step(g);
    n += 1;
    return !branches.some(hit);
  };
  while (branches[0].t < horizon) {
    // Presses come in order, and from the ground, once the next obstacle is on the course.
    if (!stepAll()) return fail();
    while (!branches.every(grounded) || !ahead(branches[0])) {
      if (!stepAll()) return fail();
      if (branches[0].t >= horizon) return { clear: true, presses };
    }
    // The obstacle of this press is marked, so every copy of a branch knows it.
    presses += 1;
    for (const g of branches) ahead(g).press = presses;
    const mark = (g) => g.obstacles.find((o) => o.press === presses);
    const gone = (g) => !mark(g) || passed(mark(g));
    const kind = mark(branches[0]).low ? 'low' : 'high';
    // The steps from now on with no press, until the obstacle hits an idle runner; a slide still
    // running may carry a flyer past with no press at all.
    const trail = [branches.map(copy)];
    for (;;) {
      const next = trail.at(-1).map(copy);
      for (const g of next) step(g);
      if (next.some(hit)) break;
      trail.push(next);
      if (next.every(gone)) break;
    }
    if (trail.at(-1).every(gone)) {
      n += trail.length - 1;
      branches = trail.at(-1);
      continue;
    }
    // Presses at `q` steps from now: each branch's state once the obstacle is past, or how it failed.
    const probe = (q) => trail[q].map((g0) => {
      const g = copy(g0);
      act[kind](g);
      while (!gone(g)) {
        step(g);
        if (hit(g)) return { late: g.vy > 0, t: g.t };
      }
      return { g };
    });
    const failed = (q, late) => probe(q).some((r) => !r.g && r.late === late);
    // The first step for which `holds` fails, by halving: `holds` holds for a first span of steps.
    const firstNot = (holds, from, to) => {
      while (from < to) {
        const mid = (from + to) >> 1;
        if (holds(mid)) from = mid + 1;
        else to = mid;
      }
      return from;
    };
    const last = trail.length - 1;
    const span = {
      steps: trail.length,
      timeAt: (q) => trail[q][0].t,
      // Too early holds for a first span of steps, too late for a last one.
      earliest: () => (failed(last, false) ? null : firstNot((q) => failed(q, false), 0, last)),
      latest: () => (failed(0, true) ? null : firstNot((q) => !failed(q, true), 0, last + 1) - 1),
    };
    const chosen = choose(span);
    if (!chosen) return fail(trail.at(-1)[0].t);
    n += chosen[0];
    const ends = chosen.flatMap((q) => (q < trail.length ? probe(q) : [{ t: trail.at(-1)[0].t }]));
    const lost = ends.find((r) => !r.g);
    if (lost) return fail(lost.t);
    // Every branch stands at the step at which the obstacle is past; equal runners are one branch.
    const atEnd = ends.map((r) => r.g);
    n += Math.round((atEnd[0].t - branches[0].t) / sim.STEP) - chosen[0];
    branches = [...new Map(atEnd.map((g) => [runnerKey(g), g])).values()];
  }
  return { clear: true, presses };
}

// Searches the course `c` of `config` until run time `horizon` for presses that clear it whenever
// each lands up to `delay` steps after the step chosen: the earliest window of that width.
export function searchCourse(sim, config, c, horizon, { delay = sim.delay, after } = {}) {
  const windowOf = (span) => {
    const from = span.earliest();
    return from === null || from + delay >= span.steps ? null : [from, from + delay];
  };
  return playCourse(sim, config, c, horizon, windowOf, after);
}

// Run time 60 s past the top speed.
export const horizonOf = (sim) => sim.TOP_AT + 60;
