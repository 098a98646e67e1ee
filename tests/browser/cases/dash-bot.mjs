// Scripted players of a 1V1 DASH, written once for every engine: `recordDash` runs as it is in a page
// (through an adapter's run, over the page's handle `vexa`) and in Node's own engine over the page's
// simulation modules (`simContext`), so a test can record in one engine and replay in the other.
import * as run from '../../../web/sim/run.js';
import * as dash from '../../../web/sim/dash.js';

// The simulation's modules as a page's handle holds them: no page, no clock, no storage.
export const simContext = () => ({ vexa: { ...run, ...dash } });

// Calls `fn(arg)` over `context`'s handle from its text, as a page adapter's run does in a page.
export const runIn = (context, fn, arg) => new Function('vexa', `return (${fn})(${JSON.stringify(arg)});`)(context.vexa);

// Records a dash on `seed` played by `script` until it ends (or `maxSteps`); presses stop after
// `stopAfter` steps, so a long run still ends. Gives its ghost code and, per step, an FNV-1a hash of
// the run state (and the state itself as JSON with `keep`). Uses only the handle's simulation.
export function recordDash({ seed, script, maxSteps = 36000, stopAfter = Infinity, skin = 0, name = '', keep = false }) {
  const hash = (text) => {
    let h = 0x811c9dc5;
    for (let i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), 0x01000193);
    return h >>> 0;
  };
  const ahead = (g) => g.obstacles.find((o) => o.x + o.w > vexa.RUNNER_X);
  // Steps until the run `g0` would end if it jumped `jumpIn` steps from now (never when -1),
  // sliding in the air when `slides`; at most `horizon`.
  const endsIn = (g0, jumpIn, slides, horizon) => {
    const g = JSON.parse(JSON.stringify(g0));
    const tape = vexa.newTape();
    for (let i = 0; i < horizon; i++) {
      if (i === jumpIn) vexa.press(g, vexa.INPUT.jump);
      if (slides && g.y > 30) vexa.press(g, vexa.INPUT.slide);
      vexa.stepCourse(g, tape);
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
      const gap = o.x - vexa.RUNNER_RIGHT;
      if (gap > 0 && gap < g.speed * (o.low ? 0.3 : 0.32)) vexa.press(g, vexa.INPUT.jump, tape);
      if (!o.low && g.y > 60 && tape.steps % 4 === 0) vexa.press(g, vexa.INPUT.slide, tape);
    },
    // Presses on a beat, blind: a jump every 97 steps, a slide pressed and released every 150.
    beat: (g, tape) => {
      const k = tape.steps;
      if (k % 97 === 50) vexa.press(g, vexa.INPUT.jump, tape);
      if (k % 150 === 40) vexa.press(g, vexa.INPUT.slide, tape);
      if (k % 150 === 70) vexa.press(g, vexa.INPUT.rise, tape);
    },
    // Looks ahead: jumps (sliding in the air where that helps) when waiting would end the run.
    planner: (g, tape) => {
      if (g.y > 0 || g.vy > 0) {
        if (tape.slides && g.y > 30) vexa.press(g, vexa.INPUT.slide, tape);
        return;
      }
      tape.slides = false;
      const idle = endsIn(g, -1, false, 150);
      if (idle === 150) return;
      for (const slides of [false, true]) {
        const now = endsIn(g, 0, slides, 200);
        if (now === 200 || now > idle + 40) {
          if (idle < 3 || endsIn(g, 1, slides, 200) <= now) {
            vexa.press(g, vexa.INPUT.jump, tape);
            tape.slides = slides;
          }
          return;
        }
      }
    },
  };
  const g = vexa.dashRun(seed, null);
  const tape = vexa.newTape();
  const hashes = [];
  const states = [];
  while (!g.over && tape.steps < maxSteps) {
    if (tape.steps < stopAfter) scripts[script](g, tape);
    vexa.stepCourse(g, tape);
    const text = JSON.stringify(g);
    hashes.push(hash(text));
    if (keep) states.push(text);
  }
  delete tape.slides;
  return { code: vexa.encodeGhost(vexa.ghostOf(seed, g, tape, skin, name)), steps: tape.steps, distance: Math.floor(g.score), over: g.over, hashes, states };
}

// Replays `code` with the handle's simulation; per step the same hash as recordDash's.
export function replayCode(code) {
  const hash = (text) => {
    let h = 0x811c9dc5;
    for (let i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), 0x01000193);
    return h >>> 0;
  };
  const ghost = vexa.decodeGhost(code);
  if (ghost.refused) return { refused: ghost.refused };
  const hashes = [];
  const { g, tape } = vexa.replayGhost(ghost, (run) => hashes.push(hash(JSON.stringify(run))));
  return { steps: tape.steps, distance: Math.floor(g.score), over: g.over, reaches: vexa.reachesEnd(ghost), hashes };
}
