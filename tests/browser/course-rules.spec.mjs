// How the spawner lays seeded courses, over the simulation file itself: the kinds in a row, the coins
// beside their obstacles, and obstacles moved back no further than a run's own pace needs.
import { test, expect } from './fixtures.mjs';
import { CONFIGS, births, loadSimulation } from './course-search.mjs';

const sim = loadSimulation();

test.describe('the spawner', () => {
  test('never more than two obstacles of one kind in a row, and both kinds in every course', () => {
    for (const config of CONFIGS) {
      for (let n = 0; n < 20; n++) {
        const kinds = births(sim, config, n, 120).map((o) => (o.low ? 'L' : 'H')).join('');
        expect(kinds, `${config.name} ${n}`).not.toMatch(/LLL|HHH/);
        expect(kinds, `${config.name} ${n}`).toMatch(/LL.*HH|HH.*LL/);
      }
    }
  });

  test('an obstacle moved back to keep its window takes its coin with it', () => {
    const all = births(sim, CONFIGS[0], 0, 120);
    const moved = all.filter((o) => o.x > o.entry + 1);
    expect(moved.length).toBeGreaterThan(20);
    for (const o of all.filter((b) => b.coin !== null)) expect(o.coin - o.x).toBeCloseTo(70, 6);
  });

  // Once both runs are at their top speeds the least distance between two low obstacles is the same
  // time at either pace: a relaxed run's is 70 % of the plain one's, not a distance for a speed it
  // never reaches.
  test('a relaxed run moves obstacles back by its own speeds', () => {
    const leastLowGap = (config) => {
      let least = Infinity;
      for (let n = 0; n < 10; n++) {
        const all = births(sim, config, n, 150);
        for (let i = 1; i < all.length; i++) {
          const [a, b] = [all[i - 1], all[i]];
          if (a.low && b.low && a.t > sim.TOP_AT + 5 && b.x > b.entry + 1) least = Math.min(least, b.x - (a.x - (b.t - a.t) * 760 * config.pace));
        }
      }
      return least;
    };
    const plain = leastLowGap(CONFIGS[0]);
    const relaxed = leastLowGap(CONFIGS[2]);
    expect(plain).toBeGreaterThan(500);
    expect(relaxed / plain).toBeCloseTo(0.7, 3);
  });
});
