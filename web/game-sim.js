"use strict";

/* ===== Run simulation ===== */
// The world of a run as data, loaded before the main script, which drives it. The player's inputs
// change the run state through startJump, setSlide and fireShot; advance moves the world on by one
// step in a view of the given size and lists what happened. Nothing here reads or writes the page:
// the engine in game.js shows, sounds and saves.

// The length of one step: the frame loop advances a run in whole steps of this length, so a run
// plays the same at every refresh rate.
const STEP = 1 / 120;

// Tunables of a run: px, px/s, px/s², seconds.
const START_SPEED = 390;
const ACCEL = 7;
const TOP_SPEED = 760;
const PX_PER_METRE = 10;
const GRAVITY = 1500;
const JUMP_SPEED = 650;
const ZERO_G_JUMP_SPEED = 780;
const SLIDE_TIME = 0.55;
const SHOT_SPEED = 800;
const SHOT_COOLDOWN = 0.32;
// Gun Run's charge: shots ready at the start and at most, and the time an empty one takes to refill.
const SHOT_CHARGE = 3;
const SHOT_REFILL = 6;
// A shot fades out once it has flown this far, px.
const SHOT_RANGE = 250;
const FIRST_SPAWN = 1.3;
const LOW_SHARE = 0.7;
const COIN_CHANCE = 0.75;
const SPAWN_GAP = 0.72;
const SPAWN_GAP_SPREAD = 1.05;
const SPAWN_SPEED_CUT = 1800;

// Heights above the view's bottom edge, measured from the ground line: obstacles stand on it and
// the ground band begins there. The runner anchor is (RUNNER_X, H - RUNNER_LIFT - y); a coin's
// centre is at H - COIN_LIFT - its y.
const GROUND_LINE = 75;
const RUNNER_LIFT = GROUND_LINE + 15;
const COIN_LIFT = GROUND_LINE + 25;
const RUNNER_X = 125;
const RUNNER_RIGHT = 161;
const STAND_HEIGHT = 64;
const SLIDE_HEIGHT = 32;
const CATCH_DISTANCE = 55;
const OBSTACLES = { low: { w: 35, h: 45 }, high: { w: 48, h: 85 } };
// Obstacles hit only where they are drawn: their pieces as [x, y, width, height] from (their x,
// their top), the same ones the renderer fills. The low one's trunk stands on the ground; the flyer
// has open air beneath it.
const LOW_PIECES = ((w, h) => [[12, 0, w - 22, h], [2, 14, 12, 9], [3, 7, 7, 18], [w - 12, 22, 12, 8], [w - 8, 14, 7, 18]])(
  OBSTACLES.low.w, OBSTACLES.low.h);
const FLYER_PIECES = ((w) => [[0, 15, w, 13], [8, 5, 22, 20], [-16, 7, 22, 8], [w - 3, 22, 17, 7]])(OBSTACLES.high.w);
// How far the runner box reaches above its anchor, which only a flyer can meet: standing, inside the
// character's brow; sliding, to the crouched figure's head, which passes beneath a flyer.
const STAND_REACH = 53;
const SLIDE_REACH = 15;
const OBSTACLE_ENTRY = 80;
const COIN_ENTRY = 150;
const COIN_LOWEST = 55;
const COIN_SPREAD = 110;
const SHOT_FROM = { dx: 30, dy: 15 };
const SHOT_BAR = { w: 24, h: 6 };
// Records leave the course here: obstacles and coins at these x, shots this far beyond W.
const OBSTACLE_GONE = -100;
const COIN_GONE = -50;
const SHOT_GONE = 50;
const SHOT_SPENT = 200;

// Gun Run's seven rivals, each with the skill of the bot that plays it (1 errs least). They run
// between RIVAL_REAR and RIVAL_FRONT px ahead of the player (behind when negative), each sweeping
// that stretch to and fro over its `period` seconds from its `phase` (a share of the period), so
// rivals behind the player come past it and those ahead fall back, without any draw.
const RIVALS = [
  { skill: 0.82, period: 70, phase: 0 },
  { skill: 0.9, period: 90, phase: 0.15 },
  { skill: 0.78, period: 60, phase: 0.3 },
  { skill: 0.88, period: 80, phase: 0.45 },
  { skill: 0.72, period: 75, phase: 0.6 },
  { skill: 0.85, period: 65, phase: 0.75 },
  { skill: 0.68, period: 85, phase: 0.9 },
];
const RIVAL_REAR = -90;
const RIVAL_FRONT = 560;

const modes = {
  runner: { bots: 0, hearts: 1, charge: 0, label: () => 'ENDLESS VEXA' },
  gun: { bots: RIVALS.length, hearts: 3, charge: SHOT_CHARGE, label: (g) => `GUN RUN · ${g.bots + 1} ALIVE` },
  duel: { bots: 1, hearts: 1, charge: 0, label: () => '1V1 DASH' },
};

// A rival at the start line: its runner (as the player's: height, velocity, slide) and its bot's plan.
const newRival = ({ skill, period, phase }, skin) => ({
  skin, period, phase, skill, lead: sweptLead(period, phase, 0), y: 0, vy: 0, slide: 0, out: null, outAt: 0, plan: null, seen: null,
});

// A fresh run state for `mode` on the map theme `map`, at `pace` times every speed and spawn rate
// (1 the game's own, below 1 a relaxed run: the same course, only slower).
function newRun(mode, map, pace = 1) {
  const m = modes[mode];
  return {
    mode, map, pace, t: 0, score: 0, coins: 0, speed: START_SPEED * pace, y: 0, vy: 0, slide: 0,
    over: false, paused: false, obstacles: [], pickups: [], shots: [],
    bots: m.bots, hearts: m.hearts, spawn: FIRST_SPAWN, shootCd: 0, jumped: 0, rng: null,
    freeJump: 0, freeSlide: 0, lastLow: null, inRow: 0,
    charge: m.charge, refill: SHOT_REFILL, rivals: mode === 'gun' ? RIVALS.map(newRival) : [], rivalRng: null,
  };
}

// The next number of the stream whose 32-bit state is g[key], from mulberry32 (Tommy Ettinger's
// generator: integer steps only, so every engine draws the same numbers); while the state is null,
// from the page's unseeded generator.
function drawFrom(g, key) {
  if (g[key] === null) return Math.random();
  g[key] = (g[key] + 0x6d2b79f5) >>> 0;
  let t = Math.imul(g[key] ^ (g[key] >>> 15), g[key] | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}

// Every chance of the course (obstacles, coins, intervals) is drawn here.
const random = (g) => drawFrom(g, 'rng');
// The rivals' bots draw from a stream of their own, so however they play, the course stays the same.
const rivalRandom = (g) => drawFrom(g, 'rivalRng');

// Seeds both streams of the run `g` from `seed` (a 32-bit number): the course draws as a dash of that
// seed would, the rivals from a state derived from it.
function seedRun(g, seed) {
  g.rng = seed >>> 0;
  g.rivalRng = Math.imul(seed ^ 0x9e3779b9, 0x85ebca6b) >>> 0;
}

const standsStill = (g) => g.paused || g.over;

// Takes off if the runner of a live run is on the ground, the stronger jump on a zero-gravity day
// in ENDLESS VEXA; true when it took off.
function startJump(g, zeroGravity) {
  if (standsStill(g) || g.y !== 0) return false;
  g.vy = strongJumps(g.mode) && zeroGravity ? ZERO_G_JUMP_SPEED : JUMP_SPEED;
  g.slide = 0;
  return true;
}

// Starts or renews (`on`) or ends a slide unless the run is over; true when a slide began from none.
function setSlide(g, on) {
  if (g.over) return false;
  const begins = on && g.slide === 0;
  g.slide = on ? SLIDE_TIME : 0;
  return begins;
}

// Fires from the runner in a view `H` tall once Gun Run's cooldown has run out, while a shot of its
// charge is ready; true when it fired.
function fireShot(g, H) {
  if (g.mode !== 'gun' || g.shootCd > 0 || g.charge < 1) return false;
  g.shots.push({ x: RUNNER_X + SHOT_FROM.dx, y: H - RUNNER_LIFT - SHOT_FROM.dy - g.y });
  g.shootCd = SHOT_COOLDOWN;
  g.charge -= 1;
  return true;
}

// Refills the charge one shot at a time; a full charge keeps the refill wound up, so the first shot
// fired from it comes back a whole SHOT_REFILL later.
function recharge(g, dt) {
  if (g.charge >= SHOT_CHARGE) {
    g.refill = SHOT_REFILL;
    return;
  }
  g.refill -= dt;
  if (g.refill > 0) return;
  g.charge += 1;
  g.refill += SHOT_REFILL;
}

// Every course can be cleared with time to react: each obstacle has a press window of at least
// REACTION seconds, and a press anywhere in it clears the obstacle and leaves the runner free in
// time for the next one's. The timings below are reckoned on a smooth path, so they keep
// CLEAR_MARGIN more at each edge for the whole steps the run really takes.
const REACTION = 0.1;
const CLEAR_MARGIN = 3 * STEP;
// A jump clears a low obstacle while the standing box's bottom is above it.
const LOW_CLEARANCE = STAND_HEIGHT - (RUNNER_LIFT - GROUND_LINE) + OBSTACLES.low.h;
// How far each kind's pieces reach sideways from its x, front and back; a flyer's count only its
// pieces that reach down into the standing box (its spike passes above it).
const standingTop = OBSTACLES.high.h - (RUNNER_LIFT - GROUND_LINE) - STAND_REACH;
const extentOf = (pieces) => ({ front: Math.min(...pieces.map(([x]) => x)), back: Math.max(...pieces.map(([x, , w]) => x + w)) });
const EXTENT = { low: extentOf(LOW_PIECES), high: extentOf(FLYER_PIECES.filter(([, y, , h]) => y + h > standingTop)) };
const KIND = (low) => (low ? 'low' : 'high');
// No more than this many obstacles of one kind in a row.
const SAME_KIND_MAX = 2;

const arcs = new Map();

// A jump taking off at `speed`, stepped as a run steps it: seconds after the press at which it first
// and last clears a low obstacle, and at which it lands.
function jumpArc(speed) {
  if (!arcs.has(speed)) {
    const r = { y: 0, vy: speed };
    let n = 0;
    let rise = 0;
    let drop = 0;
    do {
      fall(r, STEP);
      n += 1;
      if (r.y >= LOW_CLEARANCE) {
        rise ||= n;
        drop = n;
      }
    } while (r.y > 0);
    arcs.set(speed, { rise: rise * STEP, drop: drop * STEP, air: n * STEP });
  }
  return arcs.get(speed);
}

// Jumps are stronger on zero-gravity days in ENDLESS VEXA only.
const strongJumps = (mode) => mode === 'runner';

// The jumps a course of `mode` leaves room for: in ENDLESS VEXA either strength, as the day may turn
// during a run, so the latest first clearance and the longest flight of the two.
function jumpsOf(mode) {
  const speeds = strongJumps(mode) ? [JUMP_SPEED, ZERO_G_JUMP_SPEED] : [JUMP_SPEED];
  const all = speeds.map(jumpArc);
  return { rise: Math.max(...all.map((a) => a.rise)), air: Math.max(...all.map((a) => a.air)) };
}

const TOP_AT = (TOP_SPEED - START_SPEED) / ACCEL;
const SCROLL_TO_TOP = START_SPEED * TOP_AT + (ACCEL * TOP_AT * TOP_AT) / 2;

// The scroll speed at run time `t` of a run at `pace` times the game's speeds.
const speedAt = (t, pace) => Math.min(TOP_SPEED, START_SPEED + ACCEL * t) * pace;

// Pixels scrolled from a run's start to run time `t` (at least 0) at `pace`, on the smooth path.
function scrolledBy(t, pace) {
  const rising = Math.min(t, TOP_AT);
  return pace * (START_SPEED * rising + (ACCEL * rising * rising) / 2 + TOP_SPEED * Math.max(0, t - TOP_AT));
}

// The run time at which `px` have been scrolled at `pace`: the inverse of scrolledBy.
function timeOfScroll(px, pace) {
  const d = px / pace;
  if (d >= SCROLL_TO_TOP) return TOP_AT + (d - SCROLL_TO_TOP) / TOP_SPEED;
  return (Math.sqrt(START_SPEED * START_SPEED + 2 * ACCEL * d) - START_SPEED) / ACCEL;
}

// The kind of the next obstacle from its draw `low`: the other kind after SAME_KIND_MAX in a row.
function nextKind(g, low) {
  const kind = g.inRow >= SAME_KIND_MAX && low === g.lastLow ? !low : low;
  g.inRow = kind === g.lastLow ? g.inRow + 1 : 1;
  g.lastLow = kind;
  return kind;
}

// Puts one obstacle and maybe one coin beyond the right edge of a view `W` wide, and sets the spawn
// timer. The run carries, in `freeJump` and `freeSlide`, the run time from which, whichever press in
// the windows of the obstacles laid so far the player made, a jump and a slide may come again:
//   - a low obstacle's window ends when a jump must have left to clear it as it comes level (the
//     later first clearance of the two strengths); its latest press lands a flight later (the
//     longer one), and from then the runner is free for either;
//   - a flyer's window ends when a slide must run as it comes level; a slide may be renewed at once
//     after its latest press, a jump only once the flyer is behind the runner.
// Only the window's end counts, never its start, so a late press anywhere in a run of obstacles
// leaves the next one its whole window. A new obstacle is moved back, its coin with it, until its
// window ends at least REACTION after the moment its press may come; its start (the earliest
// press that still keeps the runner above or under the obstacle until it is past) lies further
// before its end than that at every speed, so the window is at least REACTION long. The spawn
// timer then counts from the moved obstacle, so later ones keep their drawn spread behind it.
function spawnIn(g, W) {
  const low = nextKind(g, random(g) < LOW_SHARE);
  const kind = KIND(low);
  const size = OBSTACLES[kind];
  const { front, back } = EXTENT[kind];
  const jumps = jumpsOf(g.mode);
  // The new obstacle already moves in this step: its x is where it stood as the step began.
  const origin = scrolledBy(g.t - STEP, g.pace);
  const lead = low ? jumps.rise : 0;
  const due = (low ? g.freeJump : g.freeSlide) + REACTION + lead + CLEAR_MARGIN;
  const entry = W + OBSTACLE_ENTRY;
  const x = Math.max(entry, RUNNER_RIGHT - front + scrolledBy(due, g.pace) - origin);
  g.obstacles.push({ x, w: size.w, h: size.h, low, hit: false });
  if (random(g) < COIN_CHANCE) {
    g.pickups.push({ x: x + COIN_ENTRY - OBSTACLE_ENTRY, y: COIN_LOWEST + random(g) * COIN_SPREAD, taken: false });
  }
  const level = timeOfScroll(origin + x - (RUNNER_RIGHT - front), g.pace);
  const behind = timeOfScroll(origin + x - (RUNNER_X - back), g.pace);
  const last = level - lead - CLEAR_MARGIN;
  if (low) g.freeJump = g.freeSlide = Math.max(g.freeJump, last + jumps.air + CLEAR_MARGIN);
  else {
    g.freeSlide = Math.max(g.freeSlide, last);
    g.freeJump = Math.max(g.freeJump, last, behind + CLEAR_MARGIN);
  }
  // The interval is drawn as at the game's own pace; the timer runs down at the run's.
  const moved = timeOfScroll(origin + x - entry, g.pace) - timeOfScroll(origin, g.pace);
  g.spawn = SPAWN_GAP + random(g) * SPAWN_GAP_SPREAD - g.speed / g.pace / SPAWN_SPEED_CUT + moved * g.pace;
}

// Drops, in place and in order, the records that fail the test.
function keep(list, alive) {
  let n = 0;
  for (const r of list) if (alive(r)) list[n++] = r;
  // Setting the length costs more than the rest of a step; most steps drop nothing.
  if (n < list.length) list.length = n;
}

// What the payout of a run reads, taken when it ends: the rest of that step changes none of it.
const runResult = (g) => ({
  mode: g.mode, distance: Math.floor(g.score), coins: g.coins, jumped: g.jumped, won: g.mode === 'gun' && g.bots === 0,
  relaxed: g.pace < 1,
});

function finish(g, events) {
  g.over = true;
  events.push({ type: 'over', result: runResult(g) });
}

// One heart in every mode but Gun Run, which has three.
function hitRunner(g, events) {
  if (g.mode === 'gun') {
    g.hearts -= 1;
    events.push({ type: 'heart' });
  }
  if (g.mode !== 'gun' || g.hearts <= 0) finish(g, events);
}

// Position first, gravity second; landing stops the fall.
function fall(g, dt) {
  if (g.y <= 0 && g.vy <= 0) return;
  g.y += g.vy * dt;
  g.vy -= GRAVITY * dt;
  if (g.y < 0) g.y = g.vy = 0;
}

// The runner box of a runner at height `y`, sliding or not, `lead` px ahead of the player's, in a
// view `H` tall: screen x and y.
function runnerBox(y, sliding, H, lead = 0) {
  const anchor = H - RUNNER_LIFT - y;
  return {
    left: RUNNER_X + lead, right: RUNNER_RIGHT + lead,
    top: anchor - (sliding ? SLIDE_REACH : STAND_REACH), bottom: anchor + (sliding ? SLIDE_HEIGHT : STAND_HEIGHT),
  };
}

// Whether the rectangle (x, y, w, h) and the box overlap.
const overlaps = (box, x, y, w, h) => x < box.right && x + w > box.left && y < box.bottom && y + h > box.top;

// Whether the obstacle `o` meets the box in a view `H` tall: any of its pieces overlaps it.
function meets(o, box, H) {
  const top = H - GROUND_LINE - o.h;
  return (o.low ? LOW_PIECES : FLYER_PIECES).some(([x, y, w, h]) => overlaps(box, o.x + x, top + y, w, h));
}

// Once the run is over, later obstacles still move but meet no one.
function meetObstacles(g, step, H, events) {
  const box = runnerBox(g.y, g.slide > 0, H);
  for (const o of g.obstacles) {
    const wasAhead = o.x + o.w >= RUNNER_X;
    o.x -= step;
    if (g.over || o.hit) continue;
    if (wasAhead && o.x + o.w < RUNNER_X) g.jumped += 1;
    if (meets(o, box, H)) {
      o.hit = true;
      hitRunner(g, events);
      // The obstacle that ended the run stays where it struck, to show the cause.
      if (g.over) o.struck = true;
    }
  }
}

// A coin is taken at most once: the step that takes it also prunes it.
function catchCoins(g, step, H, events) {
  const anchorY = H - RUNNER_LIFT - g.y;
  for (const c of g.pickups) {
    c.x -= step;
    const dx = c.x - RUNNER_X;
    const dy = H - COIN_LIFT - c.y - anchorY;
    if (dx * dx + dy * dy < CATCH_DISTANCE * CATCH_DISTANCE) {
      c.taken = true;
      g.coins += 1;
      events.push({ type: 'coin' });
    }
  }
}

// The box a shot's bar fills: a shot breaks only what it touches, so one fired from the ground
// passes beneath a flyer.
const shotBox = (s) => ({ left: s.x, right: s.x + SHOT_BAR.w, top: s.y - SHOT_BAR.h / 2, bottom: s.y + SHOT_BAR.h / 2 });

// Drops the running rival `r` out of the race, `how` 'struck' or 'shot'.
function dropRival(g, r, how, events) {
  r.out = how;
  r.outAt = g.t;
  g.bots -= 1;
  events.push({ type: 'rival', how });
}

// A shot that struck moves out of the view and is still compared from there. Once the run is over
// the race is decided: shots break obstacles still, but no rival drops out.
function flyShots(g, dt, W, H, events) {
  for (const s of g.shots) s.x += SHOT_SPEED * dt;
  for (const s of g.shots) {
    for (const o of g.obstacles) {
      if (o.hit || !meets(o, shotBox(s), H)) continue;
      o.hit = true;
      s.x = W + SHOT_SPENT;
    }
    for (const r of g.rivals) {
      const box = shotBox(s);
      if (r.out || g.over || !overlaps(runnerBox(r.y, r.slide > 0, H, r.lead), box.left, box.top, SHOT_BAR.w, SHOT_BAR.h)) continue;
      dropRival(g, r, 'shot', events);
      s.x = W + SHOT_SPENT;
    }
  }
}

// The bots that play the rivals. Each plans one press per obstacle ahead of it: a jump for a low one,
// a slide for a flyer, aimed AIM into the window in which that press clears it (as the spawner
// reckons those windows, within which it leaves every press REACTION to come). The press comes up to
// EARLY before or EARLY + LATE × (1 - skill) after that aim, and now and then, with a chance of
// LAPSE × (1 - skill), anywhere within LAPSE_ERROR of it. A press due in the air waits for the
// landing, as the spawner's second press of a pair does. A shot coming at a rival on the ground
// makes it jump with a chance of its skill less DODGE_CUT, which may spoil its next press.
const AIM = CLEAR_MARGIN + REACTION / 2;
const EARLY = 0.04;
const LATE = 0.4;
const LAPSE = 0.2;
const LAPSE_ERROR = 0.35;
const DODGE_SIGHT = 260;
const DODGE_CUT = 0.1;
// A flyer's tail reaches this far beyond its width; an obstacle is behind a runner once that is passed.
const FLYER_TAIL = Math.max(...FLYER_PIECES.map(([x, , w]) => x + w)) - OBSTACLES.high.w;

// When a press clears an obstacle: seconds relative to its arrival at the box, earliest and latest.
function pressWindow(low, speed) {
  const arc = jumpArc(JUMP_SPEED);
  const { front, back } = EXTENT[KIND(low)];
  // Scrolling during which the obstacle's pieces overlap the runner box sideways.
  const span = (RUNNER_RIGHT - RUNNER_X + back - front) / speed;
  return low ? { from: span - arc.drop, to: -arc.rise } : { from: span - SLIDE_TIME, to: 0 };
}

// What the bot of the runner `r` (height `y`, `lead` px ahead, `skill`, its `plan`) in the run `g`
// presses now, 'jump', 'slide' or null, its chances drawn by `draw`.
function autopilot(g, r, draw) {
  const left = RUNNER_X + r.lead;
  const o = g.obstacles.find((ob) => !ob.hit && ob.x + ob.w + (ob.low ? 0 : FLYER_TAIL) > left);
  if (!o) return null;
  if (r.plan?.o !== o) {
    const lapse = draw() < LAPSE * (1 - r.skill);
    const d = draw();
    const error = lapse ? (d - 0.5) * 2 * LAPSE_ERROR : d * (2 * EARLY + LATE * (1 - r.skill)) - EARLY;
    r.plan = { o, error, done: false };
  }
  if (r.plan.done) return null;
  const w = pressWindow(o.low, g.speed);
  const arrival = (o.x - (RUNNER_RIGHT + r.lead)) / g.speed;
  if (arrival + w.from + AIM + r.plan.error > 0 || r.y > 0 || r.vy > 0) return null;
  r.plan.done = true;
  return o.low ? 'jump' : 'slide';
}

// The lead at run time `t` of a rival sweeping the field over `period` seconds from `phase`: a
// triangle wave, from the rear at phase 0 to the front at 0.5.
function sweptLead(period, phase, t) {
  const p = (t / period + phase) % 1;
  return RIVAL_REAR + (RIVAL_FRONT - RIVAL_REAR) * (1 - Math.abs(2 * p - 1));
}

// Plays each running rival for one step in a view `H` tall; one that meets an obstacle drops out and
// stays where it fell, on the course. Once the run is over the rivals stand still.
function runRivals(g, dt, H, events) {
  if (g.over) return;
  for (const r of g.rivals) {
    fall(r, dt);
    r.slide = Math.max(0, r.slide - dt);
    if (r.out) {
      r.lead -= g.speed * dt;
      continue;
    }
    r.lead = sweptLead(r.period, r.phase, g.t);
    const press = autopilot(g, r, () => rivalRandom(g));
    const onGround = r.y === 0 && r.vy === 0;
    if (press === 'jump' || (onGround && dodges(g, r, H))) {
      r.vy = JUMP_SPEED;
      r.slide = 0;
    } else if (press === 'slide') {
      r.slide = SLIDE_TIME;
    }
    const box = runnerBox(r.y, r.slide > 0, H, r.lead);
    if (g.obstacles.some((o) => !o.hit && meets(o, box, H))) dropRival(g, r, 'struck', events);
  }
}

// Whether the rival `r` jumps from a shot coming at it within DODGE_SIGHT: decided once per shot.
function dodges(g, r, H) {
  const box = runnerBox(r.y, r.slide > 0, H, r.lead);
  const s = g.shots.find((shot) => shot.x < box.left && shot.x + SHOT_BAR.w > box.left - DODGE_SIGHT
    && shot.y > box.top && shot.y < box.bottom);
  if (!s || r.seen === s) return false;
  r.seen = s;
  return rivalRandom(g) < r.skill - DODGE_CUT;
}

// The last rival gone wins the run.
function winCheck(g, events) {
  if (g.bots === 0 && !g.over) finish(g, events);
}

// Advances the run `g` by `dt` seconds in a view `W` × `H` and lists what happened, in order; a
// paused or ended run stands still and lists nothing.
function advance(g, dt, W, H) {
  const events = [];
  if (standsStill(g)) return events;
  g.t += dt;
  g.score += dt * g.speed / PX_PER_METRE;
  g.speed = speedAt(g.t, g.pace);
  g.spawn -= dt * g.pace;
  g.shootCd -= dt;
  if (g.spawn <= 0) spawnIn(g, W);
  fall(g, dt);
  g.slide = Math.max(0, g.slide - dt);
  const step = g.speed * dt;
  meetObstacles(g, step, H, events);
  catchCoins(g, step, H, events);
  if (g.mode === 'gun') {
    recharge(g, dt);
    runRivals(g, dt, H, events);
  }
  flyShots(g, dt, W, H, events);
  keep(g.obstacles, (o) => o.x > OBSTACLE_GONE && (!o.hit || o.struck === true));
  keep(g.pickups, (c) => c.x > COIN_GONE && !c.taken);
  keep(g.shots, (s) => s.x < Math.min(W + SHOT_GONE, RUNNER_X + SHOT_FROM.dx + SHOT_RANGE));
  if (g.mode === 'gun') winCheck(g, events);
  return events;
}
