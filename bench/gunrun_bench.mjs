// GUN RUN benchmark: plays seeded courses with scripted players over the run simulation itself
// (web/game-sim.js, no page) and prints, per player, how many runs it won and the hearts it had left.
//
//   node bench/gunrun_bench.mjs [--runs N] [--skill S] [--minutes M]
//
// The three players dodge with the same bot the rivals have (game-sim.js's `autopilot`), at skill S,
// its errors drawn from a stream of its own, and differ only in when they fire; a fourth, for
// comparison, fires at every obstacle and never jumps or slides. Course k is seeded
// with k + 1, the same for every player; a run still going after M minutes of run time counts as
// not won.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, a, i, all) => (
  a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const RUNS = Number(args.runs ?? 200);
const SKILL = Number(args.skill ?? 0.85);
const MINUTES = Number(args.minutes ?? 10);
const W = 1280;
const H = 720;
const MAP = { name: 'Bench', sky: ['#000', '#111'], ground: '#222', accent: '#333' };
// How far ahead the players that fire at every obstacle look for one, px.
const TRIGGER_RANGE = 500;

// The file runs as one function's body, so its names are that function's own (a bare script context
// looks every global name up through its context object, which makes a step twice as slow).
const source = readFileSync(fileURLToPath(new URL('../web/game-sim.js', import.meta.url)), 'utf8');
const sim = new Function(`${source}
return { newRun, advance, startJump, setSlide, fireShot, seedRun, autopilot, drawFrom, runnerBox, meets, STEP, RUNNER_X,
  RUNNER_RIGHT, RUNNER_LIFT, SHOT_FROM, SHOT_RANGE };`)();

const shotLine = (g) => H - sim.RUNNER_LIFT - sim.SHOT_FROM.dy - g.y;
const gunX = sim.RUNNER_X + sim.SHOT_FROM.dx;
const lineBox = (g, right) => ({ left: gunX, right, top: shotLine(g) - 3, bottom: shotLine(g) + 3 });

// The running rivals ahead of the gun that a shot fired now could meet, nearest first.
const ahead = (g) => g.rivals.filter((r) => !r.out && sim.runnerBox(r.y, r.slide > 0, H, r.lead).left > gunX)
  .sort((a, b) => a.lead - b.lead);

// The obstacles not yet passed, nearest first.
const coming = (g) => g.obstacles.filter((o) => !o.hit && o.x + o.w > sim.RUNNER_X);

// Whether a shot fired now would meet the rival `r` before it fades: level with its box, in range,
// and no obstacle at the shot's height between.
function clearShotAt(g, r) {
  const box = sim.runnerBox(r.y, r.slide > 0, H, r.lead);
  const line = shotLine(g);
  return box.left - gunX < sim.SHOT_RANGE && line > box.top && line < box.bottom
    && !coming(g).some((o) => o.x < box.left && sim.meets(o, lineBox(g, box.left), H));
}

// The shooting rules of each player: called before every step, free to fire.
const players = {
  // Fires at whatever obstacle comes within TRIGGER_RANGE, and at nothing else.
  'fires at every obstacle': (g) => {
    const o = coming(g)[0];
    if (o && o.x - sim.RUNNER_RIGHT < TRIGGER_RANGE) sim.fireShot(g, H);
  },
  // Fires only at the nearest rival ahead, when a shot would reach it, and never its last shot.
  'fires with judgement': (g) => {
    const r = ahead(g)[0];
    if (r && g.charge > 1 && clearShotAt(g, r)) sim.fireShot(g, H);
  },
  'never fires': () => {},
};
const TRIGGER_ONLY = 'fires at every obstacle, never dodges';
players[TRIGGER_ONLY] = players['fires at every obstacle'];

// One run of course `seed` by the player `fire`, dodging unless `still`; its outcome and hearts left.
function play(seed, fire, still) {
  const g = sim.newRun('gun', MAP);
  sim.seedRun(g, seed);
  const own = { s: (seed * 2654435761) >>> 0 };
  const me = { lead: 0, skill: SKILL, plan: null, y: 0, vy: 0 };
  const steps = Math.round((MINUTES * 60) / sim.STEP);
  for (let n = 0; n < steps && !g.over; n++) {
    me.y = g.y;
    me.vy = g.vy;
    const press = still ? null : sim.autopilot(g, me, () => sim.drawFrom(own, 's'));
    if (press === 'jump') sim.startJump(g, false);
    else if (press === 'slide') sim.setSlide(g, true);
    fire(g);
    sim.advance(g, sim.STEP, W, H);
  }
  return { won: g.over && g.bots === 0, hearts: g.over && g.bots > 0 ? 0 : g.hearts, t: g.t, shot: g.rivals.filter((r) => r.out === 'shot').length };
}

const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
console.log(`${RUNS} seeded GUN RUN courses, ${W} x ${H}, dodging skill ${SKILL}, at most ${MINUTES} min each\n`);
console.log('| Player | Won | Win share | Hearts left (all runs) | Hearts left (won runs) | Run time (median s) | Rivals shot (mean) |');
console.log('|---|---|---|---|---|---|---|');
for (const [name, fire] of Object.entries(players)) {
  const runs = Array.from({ length: RUNS }, (_, k) => play(k + 1, fire, name === TRIGGER_ONLY));
  const won = runs.filter((r) => r.won);
  const times = runs.map((r) => r.t).sort((a, b) => a - b);
  console.log(`| ${name} | ${won.length} | ${(100 * won.length / RUNS).toFixed(1)} % | ${mean(runs.map((r) => r.hearts)).toFixed(2)} | `
    + `${won.length ? mean(won.map((r) => r.hearts)).toFixed(2) : '–'} | ${times[Math.floor(RUNS / 2)].toFixed(1)} | ${mean(runs.map((r) => r.shot)).toFixed(2)} |`);
}
