// How the spawner lays seeded courses, in Node's own engine: every course the search tries clears
// with 100 ms for each press, the kinds take turns, coins stay beside their obstacles. The slowest
// file, last by name: Stryker's runner stops at a mutant's first failing file.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { CONFIGS, births, course, horizonOf, loadSimulation, searchCourse } from '../browser/course-search.mjs';

const sim = loadSimulation();

describe('the spawner', () => {
  // One course of each configuration, to 60 s past the top speed: both kinds, pairs and every speed.
  test('a course of every mode and pace clears to 60 s past the top speed, each press with 100 ms to come', () => {
    for (const config of CONFIGS) {
      const found = searchCourse(sim, config, course(sim, config, 0), horizonOf(sim));
      assert.equal(found.clear, true, `${config.name}: ${JSON.stringify(found)}`);
      // About one obstacle a second: the course is searched, not skipped.
      assert.ok(found.presses > horizonOf(sim) * 0.7, `${config.name}: ${found.presses} presses`);
    }
  });

  test('at most two of a kind in a row, obstacles no nearer than the entry, each coin 70 px behind its obstacle', () => {
    for (const config of CONFIGS) {
      const all = births(sim, config, 0, 120);
      const kinds = all.map((o) => (o.low ? 'L' : 'H')).join('');
      assert.doesNotMatch(kinds, /LLL|HHH/, config.name);
      assert.match(kinds, /LL.*HH|HH.*LL/, config.name);
      assert.ok(all.every((o) => o.x >= o.entry - 1e-6), config.name);
      assert.ok(all.some((o) => o.x > o.entry + 1), `${config.name}: some obstacle moved back`);
      const coins = all.filter((o) => o.coin !== null);
      assert.ok(coins.length > all.length / 2, config.name);
      for (const o of coins) assert.ok(Math.abs(o.coin - o.x - 70) < 1e-6, `${config.name}: coin at ${o.coin - o.x}`);
    }
  });
});
