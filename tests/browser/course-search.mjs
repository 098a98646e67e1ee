// A searching player over the run simulation itself (game-sim.js loaded whole in a bare context):
// the spawner lays two obstacles at a chosen speed and interval draw, and the search looks for presses
// that clear both, each press free to come anywhere within a window of WINDOW steps. Only the
// simulation's own step decides what hits.
import { pageSource } from './fixtures.mjs';

const MAP = { name: 'Test', sky: ['#000', '#111'], ground: '#222', accent: '#333' };
const W = 1280;
const H = 720;
const KIND_DRAW = { low: 0, high: 0.99 };
const NO_CHANCE = 0.99;
// The earliest press the search tries before an obstacle reaches the runner: longer than any jump.
const LOOK_AHEAD = 1.3;
// An obstacle is behind the runner once its left edge is this far left of the box (the flyer's tail).
const BEHIND = 70;
// No part of an obstacle reaches further ahead of its left edge than a flyer's spike.
const FRONT = -16;

// The whole file runs as the body of one function whose only parameter is its Math, so its names are
// that function's own (a bare script context looks every global name up through its context object,
// which makes a step twice as slow) and its chances answer from `queue`, then never happen.
export function loadSimulation() {
  const queue = [];
  const chances = Object.create(Math, { random: { value: () => (queue.length ? queue.shift() : NO_CHANCE) } });
  const sim = new Function('Math', `${pageSource('game-sim.js')}
return { newRun, advance, startJump, setSlide, STEP, START_SPEED, ACCEL, TOP_SPEED, RUNNER_X, RUNNER_RIGHT };`)(chances);
  sim.queue = queue;
  sim.window = Math.round(0.1 / sim.STEP);
  return sim;
}

// The run as the spawner leaves it right after the birth of a `first` obstacle at `speed`, the spawn
// interval drawn as `draw`, in a run at `pace` times the game's speeds. The spawner lays the `second`
// one when that interval has run out, and `play` lets nothing spawn after it.
export function layPair(sim, { mode, first, second, speed, draw, pace = 1 }) {
  const g = sim.newRun(mode, MAP, pace);
  g.t = (speed / pace - sim.START_SPEED) / sim.ACCEL - sim.STEP;
  g.spawn = sim.STEP / 2;
  sim.queue.push(KIND_DRAW[first], NO_CHANCE, draw);
  sim.advance(g, sim.STEP, W, H);
  sim.queue.length = 0;
  g.born = 1;
  g.second = second;
  return g;
}

const copy = (g) => ({ ...g, obstacles: g.obstacles.map((o) => ({ ...o })), pickups: [], shots: [] });
const runnerKey = (g) => `${g.y},${g.vy},${g.slide},${g.over},${g.born}`;

// One step of the laid pair: the spawner's draws for the second obstacle while it is unborn, and no
// spawn after it.
function step(sim, g) {
  const count = g.obstacles.length;
  if (g.born === 2) {
    sim.advance(g, sim.STEP, W, H);
    return;
  }
  sim.queue.push(KIND_DRAW[g.second], NO_CHANCE, NO_CHANCE);
  sim.advance(g, sim.STEP, W, H);
  sim.queue.length = 0;
  if (g.obstacles.length > count) {
    g.born += 1;
    g.spawn = Infinity;
  }
}

// The distance between the left edges of the two obstacles at the second one's birth.
export function pairGap(sim, g0) {
  const g = copy(g0);
  while (g.born < 2) step(sim, g);
  return g.obstacles[1].x - g.obstacles[0].x;
}

// Steps `g` in place, pressing `presses[n]` before step n, until `done(g)` or the run is over;
// `seen(state)` is told the state before each step. True when the run is not over.
function play(sim, g, presses, done, seen = () => {}) {
  for (let n = 0; !g.over && !done(g); n++) {
    seen(g);
    presses[n]?.(g);
    step(sim, g);
  }
  return !g.over;
}

const behind = (sim, o) => o.x < sim.RUNNER_X - BEHIND;
const firstGone = (sim) => (s) => (s.born < 2 ? behind(sim, s.obstacles[0]) : s.obstacles.length < 2 || behind(sim, s.obstacles[0]));
const secondGone = (sim) => (s) => s.born === 2 && (s.obstacles.length === 0 || behind(sim, s.obstacles.at(-1)));

const idle = (s) => s.y === 0 && s.vy === 0 && s.slide === 0;

// Searches presses that clear the pair laid in `g0`; `zeroGravity` makes jumps the stronger kind.
// `known` keeps, from one course to the next of the same first obstacle and speed, which first
// presses clear that obstacle (a later obstacle can only take presses away, never add one, so it is
// best worked out on the widest gap first). Answers { clear, first, second } with the press windows
// found, [from, to] in steps from the moment the first obstacle is LOOK_AHEAD seconds off.
export function searchPair(sim, g0, { first, second, zeroGravity = false }, known = {}) {
  const g = copy(g0);
  play(sim, g, {}, (s) => s.obstacles[0].x - sim.RUNNER_RIGHT <= LOOK_AHEAD * s.speed);
  const act = {
    low: (s) => sim.startJump(s, zeroGravity),
    high: (s) => sim.setSlide(s, true),
  };
  const bGone = secondGone(sim);
  const w = sim.window;
  const horizon = Math.ceil((LOOK_AHEAD + 0.5) / sim.STEP);
  known.firstOk ??= [];
  const firstOk = (p) => (known.firstOk[p] ??= play(sim, copy(g), { [p]: act[first] }, firstGone(sim)));
  // A second press window: `w` steps in a row from which every state in `states(q)` clears the
  // course, the latest one from `q` = `to` - 1 down to `from`. Steps are tried `w` apart until one
  // clears, then the window is looked for around it.
  const secondWindow = (from, to, states) => {
    const clears = (q) => [...states(q)].every((state) => play(sim, copy(state), { 0: act[second] }, bGone));
    for (let q = to - 1; q >= from; q -= w) {
      if (!clears(q)) continue;
      let top = q;
      while (top + 1 < to && clears(top + 1)) top += 1;
      let bottom = q;
      while (bottom > from && top - bottom + 1 < w && clears(bottom - 1)) bottom -= 1;
      if (top - bottom + 1 >= w) return [top - w + 1, top];
    }
    return null;
  };
  for (let from = 0; from + w <= horizon; from++) {
    // Checked from the window's end, so that a press that fails moves the window past it.
    const failing = [...Array(w).keys()].reverse().find((i) => !firstOk(from + i));
    if (failing !== undefined) {
      from += failing;
      continue;
    }
    const presses = Array.from({ length: w }, (_, i) => from + i);
    // Quick path: once every first press of the window has settled the runner on the ground, all of
    // them leave one and the same state; second presses from then on are tried once each. The steps
    // before the window are the same for every press in it and are stepped once.
    const opening = copy(g);
    let stepped = 0;
    play(sim, opening, {}, () => stepped === from, () => { stepped += 1; });
    const settle = (p) => {
      const s = copy(opening);
      let n = from;
      play(sim, s, { [p - from]: act[first] }, (state) => n > p && idle(state), () => { n += 1; });
      return { s, n };
    };
    // Where the runner settles and what it leaves are the same on every course of this first obstacle
    // and speed, so they are worked out once; a course can use them while its second obstacle has not
    // yet come level with the runner box when the runner settles, as then it met none of the presses.
    const untouched = (s) => s.obstacles.every((o, i) => (i === 0 && s.born === 2) || o.x + FRONT > sim.RUNNER_RIGHT);
    let common;
    const shared = known.settled?.[from];
    if (shared) {
      const s = copy(opening);
      play(sim, s, { 0: act[first] }, () => stepped === shared.at, () => { stepped += 1; });
      if (!s.over && runnerKey(s) === shared.key && untouched(s)) common = { s, at: shared.at };
    }
    if (!common) {
      const settled = presses.map(settle);
      const at = Math.max(...settled.map((t) => t.n));
      const states = settled.map(({ s, n }) => {
        play(sim, s, {}, () => n === at, () => { n += 1; });
        return s;
      });
      if (new Set(states.map(runnerKey)).size === 1 && !states[0].over) {
        common = { s: states[0], at };
        if (untouched(states[0])) (known.settled ??= {})[from] = { at, key: runnerKey(states[0]) };
      }
    }
    if (common) {
      const trail = [];
      play(sim, copy(common.s), {}, bGone, (state) => trail.push(copy(state)));
      const found = secondWindow(0, trail.length, (q) => [trail[q]]);
      if (found) return { clear: true, first: [from, from + w - 1], second: found.map((q) => q + common.at) };
    }
    // Otherwise every first press keeps its own trail of states to the end of the course.
    const trails = presses.map((p) => {
      const trail = [];
      const s = copy(g);
      play(sim, s, { [p]: act[first] }, bGone, (state) => trail.push(copy(state)));
      trail.push(copy(s));
      return trail;
    });
    const end = Math.min(...trails.map((t) => t.length - 1));
    const found = secondWindow(from + w, end, (q) => new Map(trails.map((t) => [runnerKey(t[q]), t[q]])).values());
    if (found) return { clear: true, first: [from, from + w - 1], second: found };
  }
  return { clear: false };
}

// Every distance the spawner can put between a `first` and a `second` obstacle at `speed`: one draw
// of the interval for every step the interval can last, widest first (see `known` above).
const INTERVAL_DRAWS = 252;

// Searches every pair the spawner of `sim` lays in `mode` at each of `speeds` (px/s), jumps the
// stronger kind when `zeroGravity`. Answers the figures: courses searched, the least and greatest
// distance among them, and the courses found that cannot be cleared.
export function searchCourses(sim, { mode = 'runner', zeroGravity = false, first, second, speeds, pace = 1 }) {
  const figures = { courses: 0, least: Infinity, most: 0, unclear: [] };
  for (const speed of speeds) {
    const known = {};
    const seen = new Set();
    for (let k = INTERVAL_DRAWS - 1; k >= 0; k--) {
      const g = layPair(sim, { mode, first, second, speed, draw: k / INTERVAL_DRAWS, pace });
      const gap = pairGap(sim, g);
      if (seen.has(gap)) continue;
      seen.add(gap);
      figures.courses += 1;
      figures.least = Math.min(figures.least, gap);
      figures.most = Math.max(figures.most, gap);
      if (!searchPair(sim, g, { first, second, zeroGravity }, known).clear) figures.unclear.push({ speed, gap });
    }
  }
  return figures;
}
