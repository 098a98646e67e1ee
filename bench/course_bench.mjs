// Course benchmark: how long seeded courses of the run simulation can be survived, per mode, pace and
// jump strength, by two players over the simulation files themselves (no page):
//   - a player-like bot: for each obstacle it aims at the middle of the span of steps from which a
//     press clears it, but each press lands a reaction time of 200 to 250 ms (drawn for each press)
//     after the bot meant it, which it expects as 225 ms, and only on a 100 ms grid of run time;
//   - the search of the whole-course test, every press moved by an adversary up to 100 ms late.
// Prints, per configuration, the share of courses each is still alive on at 30 s, 1 min and 3 min.
//
//   node bench/course_bench.mjs [--seeds 200] [--jobs 2]
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads';
import { availableParallelism } from 'node:os';
import { CONFIGS, course, loadSimulation, playCourse, searchCourse } from '../tests/browser/course-search.mjs';

const MARKS = [30, 60, 180];
const REACTION = { least: 0.2, most: 0.25 };
const GRID = 0.1;
// The bot expects its mean reaction time; the rest of the reaction moves a press 25 ms either way,
// and the grid up to 100 ms later. It aims half a grid before the middle of the span, so the spread
// of its presses is centred on it.
const AIM_EARLY = GRID / 2;

// The bot's reaction times, from the simulation's own generator seeded per course: the figures
// repeat run to run.
const generator = (sim, seed) => {
  const state = { rng: seed };
  return () => sim.random(state);
};

// The bot's choice of press for each obstacle: one step, or none when no press clears it.
function bot(sim, rand) {
  return (span) => {
    const [from, to] = [span.earliest(), span.latest()];
    if (from === null || to === null || to < from) return null;
    const aim = (span.timeAt(from) + span.timeAt(to)) / 2 - AIM_EARLY;
    const reaction = REACTION.least + rand() * (REACTION.most - REACTION.least);
    const meant = aim - (REACTION.least + REACTION.most) / 2;
    const now = span.timeAt(0);
    const lands = Math.max(Math.ceil((meant + reaction) / GRID - 1e-9), Math.ceil(now / GRID - 1e-9)) * GRID;
    return [Math.round((lands - now) / sim.STEP)];
  };
}

// Run times at which each player was hit on the `seeds` courses of configuration `index`.
function measure(index, seeds) {
  const sim = loadSimulation();
  const config = CONFIGS[index];
  const horizon = MARKS.at(-1);
  const ends = { bot: [], adversary: [] };
  for (let n = 0; n < seeds; n++) {
    const played = playCourse(sim, config, course(sim, config, n), horizon, bot(sim, generator(sim, n + 1)));
    ends.bot.push(played.clear ? Infinity : played.t);
    const searched = searchCourse(sim, config, course(sim, config, n), horizon);
    ends.adversary.push(searched.clear ? Infinity : searched.t);
  }
  return ends;
}

const share = (ends, mark) => `${Math.round((100 * ends.filter((t) => t >= mark).length) / ends.length)} %`;

if (isMainThread) {
  const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, a, i, all) => (
    a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
  const seeds = Number(args.seeds ?? 200);
  const jobs = Math.max(1, Math.min(Number(args.jobs ?? 2), availableParallelism()));
  const results = new Array(CONFIGS.length);
  let next = 0;
  const run = () => new Promise((done) => {
    if (next >= CONFIGS.length) {
      done();
      return;
    }
    const index = next++;
    const worker = new Worker(new URL(import.meta.url), { workerData: { index, seeds } });
    worker.on('message', (ends) => {
      results[index] = ends;
      run().then(done);
    });
  });
  const started = Date.now();
  await Promise.all(Array.from({ length: jobs }, run));
  console.log(`${seeds} seeded courses per configuration, ${((Date.now() - started) / 1000).toFixed(0)} s on ${jobs} threads\n`);
  console.log('| Courses | player-like bot alive at 30 s / 1 min / 3 min | 100 ms adversary alive at 3 min |');
  console.log('|---|---|---|');
  CONFIGS.forEach((config, i) => {
    const { bot: b, adversary } = results[i];
    console.log(`| ${config.name} | ${MARKS.map((m) => share(b, m)).join(' / ')} | ${share(adversary, MARKS.at(-1))} |`);
  });
} else {
  parentPort.postMessage(measure(workerData.index, workerData.seeds));
}
