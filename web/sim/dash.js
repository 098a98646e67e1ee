/* ===== 1V1 DASH: a course from a seed, inputs stamped by step, ghost codes ===== */

import { STEP, advance, newRun, setSlide, standsStill, startJump } from './run.js';

// A dash draws every chance from a seed and runs in a course of fixed size, whatever the window, so
// its inputs, stamped with the step they came before, replay it exactly, in any engine. A ghost is
// such a record, replayed beside the player by the same simulation. Nothing here touches the page.

// Obstacles enter at the right edge of this course; the view shows its left part.

export const COURSE = { W: 1920, H: 720 };
// What a dash records, by the number a ghost code gives it: a jump, a slide started or renewed, a slide ended.
export const INPUT = { jump: 0, slide: 1, rise: 2 };
export const INPUT_ACTS = [(g, zeroGravity) => startJump(g, zeroGravity), (g) => setSlide(g, true), (g) => setSlide(g, false)];
// A dash longer than this is not replayed: its code is refused unread.
export const DASH_MAX_STEPS = Math.round(20 * 60 / STEP);
// A code replays only under the rules and draws it was recorded with: a change to either in the
// simulation takes a new version, so an older code is refused as such rather than as a bad replay.
export const CODE_VERSION = 2;
export const CODE_MAX = 8192;
export const CODE_ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
// A number is written five bits a character, lowest first; the sixth bit says more follow.
export const DIGIT_BITS = 32;
export const MORE = 32;
export const NUMBER_CHARS = 7;
export const CHECK_CHARS = 4;
export const CHECK_SPAN = 1 << (6 * CHECK_CHARS);
// An input is written as its step's distance from the one before times INPUT_SPAN plus its number;
// the number REPEAT instead says how many more times the input before comes again, as far apart.
export const INPUT_SPAN = 4;
export const REPEAT = 3;
export const NAME_MAX = 18;
// Name characters a code may not carry: controls and the characters of markup.
export const NAME_REFUSED = /[\u0000-\u001f\u007f-\u009f<>&]/g;
export const GHOSTS_KEPT = 3;

// The seed of the day's course: the local date as the number YYYYMMDD.
export const daySeed = (date) => date.getFullYear() * 10000 + (date.getMonth() + 1) * 100 + date.getDate();

// A fresh dash on the course of `seed` (a 32-bit number) on the map theme `map`.
export function dashRun(seed, map) {
  const g = newRun('duel', map);
  g.rng = seed >>> 0;
  return g;
}

// An empty tape: inputs as [step, input] in order, and the steps run so far.
export const newTape = (inputs = []) => ({ inputs, steps: 0, next: 0 });

// Applies `input` to the run `g` and, when it changed the run, stamps it on `tape` (if any) with the
// step it comes before; gives what the simulation's call gave.
export function press(g, input, tape = null, zeroGravity = false) {
  const { vy, slide } = g;
  const took = INPUT_ACTS[input](g, zeroGravity);
  if (tape && (g.vy !== vy || g.slide !== slide)) tape.inputs.push([tape.steps, input]);
  return took;
}

// Advances the dash `g` by one step of `dt` on the course and counts it on `tape`; lists what happened.
export function stepCourse(g, tape, dt = STEP) {
  if (standsStill(g)) return [];
  tape.steps += 1;
  return advance(g, dt, COURSE.W, COURSE.H);
}

// Presses what the replayed `tape` holds for the coming step, then takes that step.
export function stepGhost(g, tape) {
  const { inputs } = tape;
  while (tape.next < inputs.length && inputs[tape.next][0] === tape.steps) press(g, inputs[tape.next++][1]);
  return stepCourse(g, tape);
}

// Replays the decoded `ghost` from its seed, calling `each(g)` after every step, up to its stated
// end at the latest; gives the run and its tape as they stand then.
export function replayGhost(ghost, each = () => {}) {
  const g = dashRun(ghost.seed, null);
  const tape = newTape(ghost.inputs);
  while (!g.over && tape.steps < ghost.steps) {
    stepGhost(g, tape);
    each(g);
  }
  return { g, tape };
}

// True when the replay of `ghost` ends exactly where the ghost says: at its step, at its distance.
export function reachesEnd(ghost) {
  const { g, tape } = replayGhost(ghost);
  return g.over && tape.steps === ghost.steps && Math.floor(g.score) === ghost.distance;
}

// The ghost of the dash `g` on the course of `seed` that ended, recorded on `tape`, in skin number `skin` of clan `name`.
export const ghostOf = (seed, g, tape, skin, name) => ({
  version: CODE_VERSION, seed, skin, name: shareableName(name), steps: tape.steps, distance: Math.floor(g.score), inputs: tape.inputs,
});

// The clan name as a code carries it: the refused characters left out, cut to the field's limit.
export const shareableName = (name) => name.replace(NAME_REFUSED, '').slice(0, NAME_MAX);

export function writeNumber(out, n) {
  do {
    const low = n % DIGIT_BITS;
    n = Math.floor(n / DIGIT_BITS);
    out.push(CODE_ALPHABET[low + (n > 0 ? MORE : 0)]);
  } while (n > 0);
}

// FNV-1a over the characters of `text`, folded to CHECK_CHARS characters.
export function checkOf(text) {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), 0x01000193);
  let n = (h >>> 0) % CHECK_SPAN;
  let out = '';
  for (let i = 0; i < CHECK_CHARS; i++, n = Math.floor(n / 64)) out += CODE_ALPHABET[n % 64];
  return out;
}

// Inputs as numbers: each its distance in steps from the one before and its kind; a run of equal ones folded.
export function inputNumbers(inputs) {
  const numbers = [];
  let at = 0;
  let previous = -1;
  let repeats = 0;
  const flush = () => {
    if (repeats > 0) numbers.push(repeats * INPUT_SPAN + REPEAT);
    repeats = 0;
  };
  for (const [step, input] of inputs) {
    const n = (step - at) * INPUT_SPAN + input;
    at = step;
    if (n === previous) {
      repeats += 1;
      continue;
    }
    flush();
    numbers.push(n);
    previous = n;
  }
  flush();
  return numbers;
}

// The text code of `ghost` (its name as it is: see shareableName): URL-safe characters, the version first and a check last.
export function encodeGhost(ghost) {
  const out = [];
  const { name } = ghost;
  for (const n of [ghost.version, ghost.seed, ghost.skin, name.length]) writeNumber(out, n);
  for (let i = 0; i < name.length; i++) writeNumber(out, name.charCodeAt(i));
  for (const n of [ghost.steps, ghost.distance, ...inputNumbers(ghost.inputs)]) writeNumber(out, n);
  const body = out.join('');
  return body + checkOf(body);
}

// Reads numbers from `text` one by one; null where the text ends or a number runs too long.
export function numberReader(text) {
  let at = 0;
  return {
    done: () => at >= text.length,
    next() {
      let n = 0;
      for (let i = 0, scale = 1; i < NUMBER_CHARS && at < text.length; i++, scale *= DIGIT_BITS) {
        const digit = CODE_ALPHABET.indexOf(text[at++]);
        n += (digit % MORE) * scale;
        if (digit < MORE) return n;
      }
      return null;
    },
  };
}

// The inputs the numbers of `read` give, each before a step below `steps`; null when they cannot be a dash's.
export function readInputs(read, steps) {
  const inputs = [];
  let at = 0;
  let previous = null;
  while (!read.done()) {
    const n = read.next();
    if (n === null) return null;
    const kind = n % INPUT_SPAN;
    const gap = Math.floor(n / INPUT_SPAN);
    if (kind === REPEAT) {
      // A repeat of nothing, or of an input at its own step, which could change nothing.
      if (!previous || gap === 0 || previous.gap === 0) return null;
      for (let i = 0; i < gap; i++) {
        at += previous.gap;
        if (at >= steps) return null;
        inputs.push([at, previous.kind]);
      }
      continue;
    }
    at += gap;
    if (at >= steps || (previous && gap === 0 && kind === previous.kind)) return null;
    inputs.push([at, kind]);
    previous = { gap, kind };
  }
  return inputs;
}

// Reads a ghost code: the ghost, or `{ refused }` naming why not (too long, not a code, version, name).
// The replay is not run here: see reachesEnd.
export function decodeGhost(text) {
  const code = String(text).trim();
  if (code.length > CODE_MAX) return { refused: 'long' };
  if (code.length <= CHECK_CHARS || [...code].some((c) => !CODE_ALPHABET.includes(c))) return { refused: 'malformed' };
  const body = code.slice(0, -CHECK_CHARS);
  const read = numberReader(body);
  const version = read.next();
  if (version === null) return { refused: 'malformed' };
  if (version !== CODE_VERSION) return { refused: 'version' };
  if (checkOf(body) !== code.slice(-CHECK_CHARS)) return { refused: 'malformed' };
  const [seed, skin, nameLength] = [read.next(), read.next(), read.next()];
  if (seed === null || seed > 0xffffffff || skin === null || nameLength === null || nameLength > NAME_MAX) return { refused: 'malformed' };
  const units = [];
  for (let i = 0; i < nameLength; i++) units.push(read.next());
  if (units.some((u) => u === null || u > 0xffff)) return { refused: 'malformed' };
  const name = String.fromCharCode(...units);
  if (shareableName(name) !== name) return { refused: 'name' };
  const [steps, distance] = [read.next(), read.next()];
  if (steps === null || distance === null) return { refused: 'malformed' };
  if (steps > DASH_MAX_STEPS) return { refused: 'long' };
  const inputs = readInputs(read, steps);
  if (!inputs) return { refused: 'malformed' };
  return { version, seed, skin, name, steps, distance, inputs };
}

// Which of two ghosts on one course ran longer: `b` only when it outlasted `a`.
export const outlasts = (b, a) => b.steps > a.steps;

// The kept ghost codes `codes` with `code` (of `ghost`) as the best on its course when it is; the
// newest course first, at most GHOSTS_KEPT courses.
export function keepGhost(codes, code, ghost) {
  const others = codes.filter((c) => decodeGhost(c).seed !== ghost.seed);
  const held = codes.find((c) => decodeGhost(c).seed === ghost.seed);
  const best = held && !outlasts(ghost, decodeGhost(held)) ? held : code;
  return [best, ...others].slice(0, GHOSTS_KEPT);
}

// The ghosts a stored profile field can give: readable codes, one a course, at most GHOSTS_KEPT; none from anything else.
export function loadableGhosts(stored) {
  if (!Array.isArray(stored)) return [];
  const seen = new Set();
  return stored.filter((c) => {
    if (typeof c !== 'string') return false;
    const ghost = decodeGhost(c);
    if (ghost.refused || seen.has(ghost.seed)) return false;
    seen.add(ghost.seed);
    return true;
  }).slice(0, GHOSTS_KEPT);
}
