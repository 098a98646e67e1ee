// Every course the spawner lays can be cleared, each press with 100 ms to come: a searching player
// over the simulation file itself, for every pair of obstacle kinds, every speed from the start speed
// to the top speed 10 px/s apart and every distance the spawn interval can give.
import { test, expect } from './fixtures.mjs';
import { layPair, loadSimulation, searchCourses, searchPair } from './course-search.mjs';

const sim = loadSimulation();
const SPEED_STEP = 10;
// The game's own pace and the relaxed one (the page's RELAXED_PACE), each from its start speed to its top speed.
const PACES = [['', 1], ['relaxed, ', 0.7]];
const speedsAt = (pace) => {
  const speeds = [];
  for (let v = sim.START_SPEED * pace; v < sim.TOP_SPEED * pace; v += SPEED_STEP) speeds.push(v);
  speeds.push(sim.TOP_SPEED * pace);
  return speeds;
};
const PAIRS = [['low', 'low'], ['low', 'high'], ['high', 'low'], ['high', 'high']];

test.describe('every course can be cleared', () => {
  test.describe.configure({ mode: 'parallel', timeout: 180_000 });
  for (const [label, pace] of PACES) {
    const speeds = speedsAt(pace);
    for (const zeroGravity of [false, true]) {
      for (const [first, second] of PAIRS) {
        test(`${label}${first} then ${second}, ${zeroGravity ? 'zero-gravity' : 'plain'} jumps`, () => {
          const figures = searchCourses(sim, { first, second, zeroGravity, speeds, pace });
          console.log(`${label}${first} then ${second}, ${zeroGravity ? 'zero-gravity' : 'plain'}: ${figures.courses} courses, `
            + `gaps ${figures.least.toFixed(1)} to ${figures.most.toFixed(1)} px, ${figures.unclear.length} not clearable`);
          expect(figures.courses).toBeGreaterThan(speeds.length * 50);
          expect(figures.unclear).toEqual([]);
        });
      }
    }
  }

  // The search is no formality: gaps laid by hand where the spawner would never lay them are found
  // unclearable, as they were before the spawner kept its distances.
  const handLaid = [
    { why: 'two low ones 200 px apart at 420 px/s', first: 'low', second: 'low', speed: 420, gap: 200 },
    { why: 'two low ones 440 px apart at 760 px/s', first: 'low', second: 'low', speed: 760, gap: 440 },
    { why: 'a low one 120 px behind a flyer at 600 px/s', first: 'high', second: 'low', speed: 600, gap: 120 },
  ];
  test('gaps the spawner keeps clear of are found unclearable', () => {
    for (const c of handLaid) {
      const g = layPair(sim, { mode: 'runner', first: c.first, second: c.second, speed: c.speed, draw: 0 });
      const [a] = g.obstacles;
      const size = c.second === 'low' ? { w: 35, h: 45 } : { w: 48, h: 85 };
      g.obstacles.push({ x: a.x + c.gap, ...size, low: c.second === 'low', hit: false });
      g.born = 2;
      g.spawn = Infinity;
      expect(searchPair(sim, g, c).clear, c.why).toBe(false);
    }
  });
});
