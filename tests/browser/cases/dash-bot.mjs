// Scripted players of a 1V1 DASH, written once for every engine: `recordDash` runs as it is in a page
// (through an adapter's run) and in Node's own engine over the page's simulation files (`simContext`),
// so a test can record in one engine and replay in the other.
import vm from 'node:vm';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { join } from 'node:path';

const webRoot = join(process.env.VEXA_SOURCE || fileURLToPath(new URL('../../..', import.meta.url)), 'web');

// The simulation's two files in a bare script context: no page, no clock, no storage.
export function simContext(globals = {}) {
  const context = vm.createContext(globals);
  for (const file of ['game-sim.js', 'game-duel.js']) {
    vm.runInContext(readFileSync(join(webRoot, file), 'utf8'), context, { filename: file });
  }
  return context;
}

// Calls `fn(arg)` inside `context`, as a page adapter's run does in a page.
export const runIn = (context, fn, arg) => vm.runInContext(`(${fn})(${JSON.stringify(arg)})`, context);

// Records a dash on `seed` played by `script` until it ends (or `maxSteps`); presses stop after
// `stopAfter` steps, so a long run still ends. Gives its ghost code and, per step, an FNV-1a hash of
// the run state (and the state itself as JSON with `keep`). Uses only the page's globals.
export function recordDash({ seed, script, maxSteps = 36000, stopAfter = Infinity, skin = 0, name = '', keep = false }) {
  const hash = (text) => {
    let h = 0x811c9dc5;
    for (let i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), 0x01000193);
    return h >>> 0;
  };
  const ahead = (g) => g.obstacles.find((o) => o.x + o.w > RUNNER_X);
  // Steps until the run `g0` would end if it jumped `jumpIn` steps from now (never when -1),
  // sliding in the air when `slides`; at most `horizon`.
  const endsIn = (g0, jumpIn, slides, horizon) => {
    const g = JSON.parse(JSON.stringify(g0));
    const tape = newTape();
    for (let i = 0; i < horizon; i++) {
      if (i === jumpIn) press(g, INPUT.jump);
      if (slides && g.y > 30) press(g, INPUT.slide);
      stepCourse(g, tape);
      if (g.over) return i;
    }
    return horizon;
  };
  const scripts = {
    idle: () => {},
    // Reacts to the obstacle ahead only, a held key renewing the slide in the air.
    reflex: (g, tape) => {
      const o = ahead(g);
      if (!o) return;
      const gap = o.x - RUNNER_RIGHT;
      if (gap > 0 && gap < g.speed * (o.low ? 0.3 : 0.32)) press(g, INPUT.jump, tape);
      if (!o.low && g.y > 60 && tape.steps % 4 === 0) press(g, INPUT.slide, tape);
    },
    // Presses on a beat, blind: a jump every 97 steps, a slide pressed and released every 150.
    beat: (g, tape) => {
      const k = tape.steps;
      if (k % 97 === 50) press(g, INPUT.jump, tape);
      if (k % 150 === 40) press(g, INPUT.slide, tape);
      if (k % 150 === 70) press(g, INPUT.rise, tape);
    },
    // Looks ahead: jumps (sliding in the air where that helps) when waiting would end the run.
    planner: (g, tape) => {
      if (g.y > 0 || g.vy > 0) {
        if (tape.slides && g.y > 30) press(g, INPUT.slide, tape);
        return;
      }
      tape.slides = false;
      const idle = endsIn(g, -1, false, 150);
      if (idle === 150) return;
      for (const slides of [false, true]) {
        const now = endsIn(g, 0, slides, 200);
        if (now === 200 || now > idle + 40) {
          if (idle < 3 || endsIn(g, 1, slides, 200) <= now) {
            press(g, INPUT.jump, tape);
            tape.slides = slides;
          }
          return;
        }
      }
    },
  };
  const g = dashRun(seed, null);
  const tape = newTape();
  const hashes = [];
  const states = [];
  while (!g.over && tape.steps < maxSteps) {
    if (tape.steps < stopAfter) scripts[script](g, tape);
    stepCourse(g, tape);
    const text = JSON.stringify(g);
    hashes.push(hash(text));
    if (keep) states.push(text);
  }
  delete tape.slides;
  return { code: encodeGhost(ghostOf(seed, g, tape, skin, name)), steps: tape.steps, distance: Math.floor(g.score), over: g.over, hashes, states };
}

// Replays `code` with the page's globals; per step the same hash as recordDash's.
export function replayCode(code) {
  const hash = (text) => {
    let h = 0x811c9dc5;
    for (let i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), 0x01000193);
    return h >>> 0;
  };
  const ghost = decodeGhost(code);
  if (ghost.refused) return { refused: ghost.refused };
  const hashes = [];
  const { g, tape } = replayGhost(ghost, (run) => hashes.push(hash(JSON.stringify(run))));
  return { steps: tape.steps, distance: Math.floor(g.score), over: g.over, reaches: reachesEnd(ghost), hashes };
}
