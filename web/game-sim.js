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
const FIRST_SPAWN = 1.3;
const LOW_SHARE = 0.7;
const COIN_CHANCE = 0.75;
const SHOT_KILL_CHANCE = 0.45;
const SPAWN_GAP = 0.72;
const SPAWN_GAP_SPREAD = 1.05;
const SPAWN_SPEED_CUT = 1800;
const ATTRITION_RATE = 0.14;
const ATTRITION_AFTER = 8;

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
// Records leave the course here: obstacles and coins at these x, shots this far beyond W.
const OBSTACLE_GONE = -100;
const COIN_GONE = -50;
const SHOT_GONE = 50;
const SHOT_SPENT = 200;

const modes = {
  runner: { bots: 0, hearts: 1, label: () => 'ENDLESS VEXA' },
  gun: { bots: 7, hearts: 3, label: (g) => `GUN RUN · ${g.bots + 1} ALIVE` },
  duel: { bots: 1, hearts: 1, label: () => '1V1 DASH' },
};

// A fresh run state for `mode` on the map theme `map`, at `pace` times every speed and spawn rate
// (1 the game's own, below 1 a relaxed run: the same course, only slower).
function newRun(mode, map, pace = 1) {
  const m = modes[mode];
  return {
    mode, map, pace, t: 0, score: 0, coins: 0, speed: START_SPEED * pace, y: 0, vy: 0, slide: 0,
    over: false, paused: false, obstacles: [], pickups: [], shots: [],
    bots: m.bots, hearts: m.hearts, spawn: FIRST_SPAWN, shootCd: 0, jumped: 0, rng: null,
  };
}

// Every chance of a run is drawn here. A run whose `rng` holds a 32-bit state draws from mulberry32
// (Tommy Ettinger's generator: integer steps only, so every engine draws the same numbers); one
// with `rng` null draws from the page's unseeded generator.
function random(g) {
  if (g.rng === null) return Math.random();
  g.rng = (g.rng + 0x6d2b79f5) >>> 0;
  let t = Math.imul(g.rng ^ (g.rng >>> 15), g.rng | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}

const standsStill = (g) => g.paused || g.over;

// Takes off if the runner of a live run is on the ground, the stronger jump on a zero-gravity day
// in ENDLESS VEXA; true when it took off.
function startJump(g, zeroGravity) {
  if (standsStill(g) || g.y !== 0) return false;
  g.vy = g.mode === 'runner' && zeroGravity ? ZERO_G_JUMP_SPEED : JUMP_SPEED;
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

// Fires from the runner in a view `H` tall once Gun Run's cooldown has run out; true when it fired.
function fireShot(g, H) {
  if (g.mode !== 'gun' || g.shootCd > 0) return false;
  g.shots.push({ x: RUNNER_X + SHOT_FROM.dx, y: H - RUNNER_LIFT - SHOT_FROM.dy - g.y });
  g.shootCd = SHOT_COOLDOWN;
  return true;
}

// Every course can be cleared with time to react: each press a clearing needs may come anywhere
// within REACTION seconds. The timings below are reckoned on a smooth path, so they keep
// CLEAR_MARGIN more at each edge for the whole steps the run really takes.
const REACTION = 0.1;
const CLEAR_MARGIN = 3 * STEP;
// A jump clears a low obstacle while the standing box's bottom is above it.
const LOW_CLEARANCE = STAND_HEIGHT - (RUNNER_LIFT - GROUND_LINE) + OBSTACLES.low.h;
// Scrolling during which each kind's pieces overlap the runner box sideways; a flyer's counts only
// its pieces that reach down into the standing box (its spike passes above it).
const standingTop = OBSTACLES.high.h - (RUNNER_LIFT - GROUND_LINE) - STAND_REACH;
const spanOf = (pieces) => RUNNER_RIGHT - RUNNER_X + Math.max(...pieces.map(([x, , w]) => x + w)) - Math.min(...pieces.map(([x]) => x));
const PASS_SPAN = {
  low: spanOf(LOW_PIECES),
  high: spanOf(FLYER_PIECES.filter(([, y, , h]) => y + h > standingTop)),
};
const KIND = (low) => (low ? 'low' : 'high');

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

// The least time between the arrivals of a `first` and a `second` obstacle ('low' or 'high') at a
// runner scrolling at `speed` whose jumps take off at `jumpSpeed`, so that both can be cleared: a low
// one by a jump, a flyer by sliding under it. Press windows are times relative to an obstacle's
// arrival (its left edge at the box's right side); the first press comes early in its window.
function leastLead(first, second, speed, jumpSpeed) {
  const arc = jumpArc(jumpSpeed);
  const window = {
    low: { from: PASS_SPAN.low / speed - arc.drop, to: -arc.rise },
    high: { from: PASS_SPAN.high / speed - SLIDE_TIME, to: 0 },
  };
  const latest = window[first].from + CLEAR_MARGIN + REACTION;
  // The second press may come once a jump has landed; once a flyer is gone if it is a jump that would
  // raise the box into it; at once if it renews a slide.
  let free = latest;
  if (first === 'low') free = latest + arc.air + CLEAR_MARGIN;
  else if (second === 'low') free = Math.max(latest, PASS_SPAN.high / speed + CLEAR_MARGIN);
  return free + REACTION + CLEAR_MARGIN - window[second].to;
}

// Jumps are stronger on zero-gravity days in ENDLESS VEXA, and the day may turn during a run, so
// every course leaves room for either strength.
const JUMP_SPEEDS = [JUMP_SPEED, ZERO_G_JUMP_SPEED];

// The least distance in px between the left edges of a `first` and a `second` obstacle born at
// `speed` in a view `W` wide: the lead above for the more demanding jump, run at the speed the
// second one may have reached by the time it arrives at `pace` times the game's acceleration and top speed.
function leastGap(first, second, speed, W, pace = 1) {
  const lead = Math.max(...JUMP_SPEEDS.map((j) => leastLead(first, second, speed, j)));
  const arrives = (W + OBSTACLE_ENTRY) / speed + lead;
  return lead * Math.min(TOP_SPEED * pace, speed + ACCEL * pace * arrives);
}

// Puts one obstacle and maybe one coin beyond the right edge of a view `W` wide, and sets the spawn
// timer. An obstacle that would come too close after the one before it to clear both is moved back
// to the least distance that can be cleared, its coin with it.
function spawnIn(g, W) {
  const low = random(g) < LOW_SHARE;
  const size = low ? OBSTACLES.low : OBSTACLES.high;
  const before = g.obstacles.at(-1);
  const least = before ? before.x + leastGap(KIND(before.low), KIND(low), g.speed, W, g.pace) : 0;
  const x = Math.max(W + OBSTACLE_ENTRY, least);
  g.obstacles.push({ x, w: size.w, h: size.h, low, hit: false });
  if (random(g) < COIN_CHANCE) {
    g.pickups.push({ x: x + COIN_ENTRY - OBSTACLE_ENTRY, y: COIN_LOWEST + random(g) * COIN_SPREAD, taken: false });
  }
  // The interval is drawn as at the game's own pace; the timer runs down at the run's.
  g.spawn = SPAWN_GAP + random(g) * SPAWN_GAP_SPREAD - g.speed / g.pace / SPAWN_SPEED_CUT;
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

// The runner box of a runner at height `y`, sliding or not, in a view `H` tall: screen x and y.
function runnerBox(y, sliding, H) {
  const anchor = H - RUNNER_LIFT - y;
  return {
    left: RUNNER_X, right: RUNNER_RIGHT,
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

function catchCoins(g, step, H, events) {
  const anchorY = H - RUNNER_LIFT - g.y;
  for (const c of g.pickups) {
    c.x -= step;
    const dx = c.x - RUNNER_X;
    const dy = H - COIN_LIFT - c.y - anchorY;
    if (!c.taken && dx * dx + dy * dy < CATCH_DISTANCE * CATCH_DISTANCE) {
      c.taken = true;
      g.coins += 1;
      events.push({ type: 'coin' });
    }
  }
}

// Only x is compared; a shot that struck moves out of the view and is still compared from there.
function flyShots(g, dt, W, events) {
  for (const s of g.shots) s.x += SHOT_SPEED * dt;
  for (const s of g.shots) {
    for (const o of g.obstacles) {
      if (o.hit || !(s.x > o.x && s.x < o.x + o.w)) continue;
      o.hit = true;
      s.x = W + SHOT_SPENT;
      if (g.bots !== 0 && random(g) < SHOT_KILL_CHANCE) {
        g.bots -= 1;
        events.push({ type: 'rival' });
      }
    }
  }
}

// Gun Run's rivals drop out on their own after a while; the last one gone wins the run.
function thinRivals(g, dt, events) {
  if (g.t > ATTRITION_AFTER && random(g) < ATTRITION_RATE * dt && g.bots > 0) g.bots -= 1;
  if (g.bots === 0 && !g.over) finish(g, events);
}

// Advances the run `g` by `dt` seconds in a view `W` × `H` and lists what happened, in order; a
// paused or ended run stands still and lists nothing.
function advance(g, dt, W, H) {
  const events = [];
  if (standsStill(g)) return events;
  g.t += dt;
  g.score += dt * g.speed / PX_PER_METRE;
  g.speed = Math.min(TOP_SPEED, START_SPEED + ACCEL * g.t) * g.pace;
  g.spawn -= dt * g.pace;
  g.shootCd -= dt;
  if (g.spawn <= 0) spawnIn(g, W);
  fall(g, dt);
  g.slide = Math.max(0, g.slide - dt);
  const step = g.speed * dt;
  meetObstacles(g, step, H, events);
  catchCoins(g, step, H, events);
  flyShots(g, dt, W, events);
  keep(g.obstacles, (o) => o.x > OBSTACLE_GONE && (!o.hit || o.struck === true));
  keep(g.pickups, (c) => c.x > COIN_GONE && !c.taken);
  keep(g.shots, (s) => s.x < W + SHOT_GONE);
  if (g.mode === 'gun') thinRivals(g, dt, events);
  return events;
}
