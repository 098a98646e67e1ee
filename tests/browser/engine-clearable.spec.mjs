// Every course the spawner lays can be cleared for minutes, each press with 100 ms to come: a
// searching player over whole seeded courses of the simulation file itself, in every mode and pace and
// with both jump strengths, against an adversary that moves every press within those 100 ms.
import { test, expect } from './fixtures.mjs';
import { CONFIGS, course, horizonOf, loadSimulation, searchCourse } from './course-search.mjs';

const sim = loadSimulation();
const COURSES = 50;

test.describe('whole courses can be cleared', () => {
  test.describe.configure({ mode: 'parallel', timeout: 60_000 });
  for (const config of CONFIGS) {
    test(`${COURSES} courses, ${config.name}, to 60 s past the top speed`, () => {
      const closed = [];
      let presses = 0;
      for (let n = 0; n < COURSES; n++) {
        const found = searchCourse(sim, config, course(sim, config, n), horizonOf(sim));
        if (found.clear) presses += found.presses;
        else closed.push(found);
      }
      expect(closed).toEqual([]);
      // About one obstacle a second: the courses are searched, not skipped.
      expect(presses).toBeGreaterThan(COURSES * horizonOf(sim) * 0.7);
    });
  }

  // A course that used to close: after a flyer, six low obstacles about 0.83 s apart from 4.82 s, and
  // no input survived step 1078.
  test('the ENDLESS VEXA course of seed 388031 is clear to 3 minutes', () => {
    const plain = CONFIGS[0];
    const c = course(sim, plain, 0);
    c.g.rng = 388031;
    c.seed = 388031;
    expect(searchCourse(sim, plain, c, 180)).toMatchObject({ clear: true });
  });

  // The search is no formality: the same courses laid with no carried state (each obstacle only as
  // far from the one before as the spawn timer puts it) close within the first minute, and a window
  // wider than the course gives closes at its first obstacle.
  test('courses laid without the carried state, or a press window too wide, are found closed', () => {
    const plain = CONFIGS[0];
    const forget = (g) => { g.freeJump = g.freeSlide = 0; };
    for (let n = 0; n < 5; n++) {
      const found = searchCourse(sim, plain, course(sim, plain, n), 60, { after: forget });
      expect(found.clear, `course ${n}`).toBe(false);
    }
    const wide = searchCourse(sim, plain, course(sim, plain, 0), 60, { delay: 40 });
    expect(wide).toMatchObject({ clear: false, step: expect.any(Number) });
    expect(wide.t).toBeLessThan(6);
  });
});
