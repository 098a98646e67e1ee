// 1V1 DASH in Node's own engine: dashes recorded by the scripted players replay step for step from
// their codes, bad codes are refused for what they are, and the kept ghosts are one a course.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import * as dash from '../../web/sim/dash.js';
import { recordDash, replayCode, runIn, simContext } from '../browser/cases/dash-bot.mjs';

const sim = simContext();
const record = (options) => runIn(sim, recordDash, options);
// A code written straight from a ghost's fields, no replay behind it.
const codeOf = (fields) => dash.encodeGhost({ version: dash.CODE_VERSION, seed: 1, skin: 0, name: '', steps: 600, distance: 0, inputs: [], ...fields });
// A code from its numbers as written, its check added.
const codeFromNumbers = (numbers) => {
  const out = [];
  for (const n of numbers) dash.writeNumber(out, n);
  const body = out.join('');
  return body + dash.checkOf(body);
};

describe('ghost codes', () => {
  const dashes = [
    { why: 'no input: the first obstacle ends it', seed: 20261218, script: 'idle' },
    { why: 'presses on a beat: jumps, slides pressed and released', seed: 7, script: 'beat' },
    { why: 'reacting to each obstacle, a held key renewing slides (folded repeats)', seed: 0xffffffff, script: 'reflex' },
  ];
  for (const { why, ...options } of dashes) {
    test(`a recorded dash replays step for step from its code: ${why}`, () => {
      const recorded = record({ ...options, name: 'Night Owls', skin: 2 });
      assert.equal(recorded.over, true);
      const ghost = dash.decodeGhost(recorded.code);
      assert.deepEqual({ ...ghost, inputs: undefined }, {
        version: dash.CODE_VERSION, seed: options.seed, skin: 2, name: 'Night Owls', steps: recorded.steps, distance: recorded.distance, inputs: undefined,
      });
      assert.equal(dash.encodeGhost(ghost), recorded.code);
      const replayed = runIn(sim, replayCode, recorded.code);
      assert.equal(replayed.reaches, true);
      assert.equal(replayed.hashes.length, recorded.hashes.length);
      assert.equal(replayed.hashes.findIndex((h, i) => h !== recorded.hashes[i]), -1);
    });
  }

  test('inputs come back as written: same-step pairs, runs of equal gaps, long gaps', () => {
    const inputs = [[0, 0], [0, 1], [4, 1], [8, 1], [12, 1], [13, 2], [5000, 0], [5097, 0], [5194, 0], [5291, 1]];
    assert.deepEqual(dash.decodeGhost(codeOf({ inputs, steps: 6000 })).inputs, inputs);
    const name = 'Zoë ✓ 18 chars max';
    assert.equal(dash.decodeGhost(codeOf({ name, seed: 0xffffffff, skin: 5 })).name, name);
  });

  test('a dash is stamped only with presses that changed it', () => {
    const g = dash.dashRun(3, null);
    const tape = dash.newTape();
    assert.equal(dash.press(g, dash.INPUT.jump, tape), true);
    dash.stepCourse(g, tape);
    assert.equal(dash.press(g, dash.INPUT.jump, tape), false, 'in the air');
    dash.press(g, dash.INPUT.rise, tape);
    dash.press(g, dash.INPUT.slide, tape);
    dash.stepCourse(g, tape);
    dash.press(g, dash.INPUT.slide, tape);
    dash.press(g, dash.INPUT.rise, tape);
    assert.equal(g.slide, 0, 'a released slide ends');
    assert.deepEqual(tape.inputs, [[0, 0], [1, 1], [2, 1], [2, 2]]);
    assert.equal(dash.daySeed(new Date(2027, 0, 4)), 20270104);
  });

  const good = record({ seed: 20261218, script: 'reflex', name: 'Night Owls' }).code;
  const ghost = dash.decodeGhost(good);
  const reencode = (change) => dash.encodeGhost({ ...ghost, ...change });
  const twenty = 20 * 60 * 120;
  // Each bad code and why the game refuses it.
  const refusals = [
    { why: 'empty', code: '', refused: 'malformed' },
    { why: 'nothing but a check', code: good.slice(-4), refused: 'malformed' },
    { why: 'not of the alphabet', code: `${good.slice(0, 10)}$%${good.slice(10)}`, refused: 'malformed' },
    { why: 'truncated', code: good.slice(0, -5), refused: 'malformed' },
    { why: 'one character altered', code: good.slice(0, 9) + (good[9] === 'A' ? 'B' : 'A') + good.slice(10), refused: 'malformed' },
    { why: 'longer than any code', code: 'A'.repeat(8193), refused: 'long' },
    { why: 'a version this game does not know', code: reencode({ version: 3 }), refused: 'version' },
    { why: 'version 1, whose courses the spawner no longer lays', code: reencode({ version: 1 }), refused: 'version' },
    { why: 'markup in the name', code: reencode({ name: '<img src=x>' }), refused: 'name' },
    { why: 'a control character in the name', code: reencode({ name: 'a\u0007b' }), refused: 'name' },
    { why: 'a name past 18 characters', code: reencode({ name: 'N'.repeat(19) }), refused: 'malformed' },
    { why: 'a seed past 32 bits', code: reencode({ seed: 2 ** 32 }), refused: 'malformed' },
    { why: 'longer than 20 minutes', code: codeOf({ steps: twenty + 1 }), refused: 'long' },
    { why: 'a huge step count', code: reencode({ steps: 4e9 }), refused: 'long' },
    { why: 'an input at its end', code: reencode({ inputs: [...ghost.inputs, [ghost.steps, 0]] }), refused: 'malformed' },
    { why: 'one input twice at one step', code: codeOf({ inputs: [[5, 0], [5, 0]] }), refused: 'malformed' },
    { why: 'a repeat of nothing', code: codeFromNumbers([2, 1, 0, 0, 600, 0, 2 * 4 + 3]), refused: 'malformed' },
    { why: 'a repeat of a same-step input', code: codeFromNumbers([2, 1, 0, 0, 600, 0, 5 * 4, 1, 2 * 4 + 3]), refused: 'malformed' },
    { why: 'a repeat running past the end', code: codeFromNumbers([2, 1, 0, 0, 600, 0, 200 * 4, 5 * 4 + 3]), refused: 'malformed' },
    { why: 'a number too long', code: codeFromNumbers([2, 1, 0, 0, 600, 0, 2 ** 36]), refused: 'malformed' },
  ];
  test('bad codes are refused, each for what it is', () => {
    for (const { why, code, refused } of refusals) assert.deepEqual(dash.decodeGhost(code), { refused }, why);
  });

  test('a code of 20 minutes is read; one whose stated end is not where it replays to is read but does not reach it', () => {
    assert.equal(dash.decodeGhost(codeOf({ steps: twenty })).steps, twenty);
    assert.equal(dash.decodeGhost(`  ${good}\n`).steps, ghost.steps, 'spaces around a pasted code');
    assert.equal(dash.reachesEnd(ghost), true);
    const spoiled = [
      { why: 'one metre further', distance: ghost.distance + 1 },
      { why: 'one step later', steps: ghost.steps + 1 },
      { why: 'its presses left out', inputs: [] },
    ];
    for (const { why, ...change } of spoiled) assert.equal(dash.reachesEnd(dash.decodeGhost(reencode(change))), false, why);
  });

  test('a name is shared without controls or markup, cut to 18 characters', () => {
    const names = [['Night <Owls> & co', 'Night Owls  co'], ['tab\there', 'tabhere'], ['A'.repeat(30), 'A'.repeat(18)], ['Zoë ✓', 'Zoë ✓']];
    for (const [name, shared] of names) assert.equal(dash.shareableName(name), shared, name);
  });
});

describe('the kept ghosts', () => {
  const onCourse = (seed, steps = 600) => codeOf({ seed, steps });
  const keep = (held, code) => dash.keepGhost(held, code, dash.decodeGhost(code));

  test('the newest course first, three at most; on a kept course the one that lasted longer', () => {
    let held = [];
    for (const seed of [11, 12, 13]) held = keep(held, onCourse(seed));
    assert.deepEqual(held, [onCourse(13), onCourse(12), onCourse(11)]);
    assert.deepEqual(keep(held, onCourse(14)), [onCourse(14), onCourse(13), onCourse(12)]);
    assert.deepEqual(keep(held, onCourse(11)), [onCourse(11), onCourse(13), onCourse(12)], 'as long: the one kept stays');
    assert.deepEqual(keep(held, onCourse(11, 500)), [onCourse(11), onCourse(13), onCourse(12)], 'shorter');
    assert.deepEqual(keep(held, onCourse(11, 700)), [onCourse(11, 700), onCourse(13), onCourse(12)], 'longer');
    assert.deepEqual(keep(held, onCourse(13, 700)), [onCourse(13, 700), onCourse(12), onCourse(11)], 'longer on the newest course');
  });

  test('a stored field gives readable codes only, one a course, three at most', () => {
    const cases = [
      { why: 'not a list', stored: 'abc', kept: [] },
      { why: 'not strings, bad codes', stored: [7, null, 'nonsense', onCourse(1)], kept: [onCourse(1)] },
      { why: 'one course twice', stored: [onCourse(1), onCourse(1, 700), onCourse(2)], kept: [onCourse(1), onCourse(2)] },
      { why: 'four courses', stored: [1, 2, 3, 4].map((s) => onCourse(s)), kept: [1, 2, 3].map((s) => onCourse(s)) },
    ];
    for (const { why, stored, kept } of cases) assert.deepEqual(dash.loadableGhosts(stored), kept, why);
  });
});
