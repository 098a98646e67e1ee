/* The arcade engine around the simulation: a run's start, frame loop, actions, hints, HUD, end and payout. */
import { duelOutcome, keepDash, leadText, newDuel, runGhostOn, showDuelResult, stepDuel } from './dash.js';
import { actionOfKey, keysText } from '../input/bindings.js';
import { reducedMotion, renderEvents, renderMissions, renderRank, showPaid } from '../menus/screens.js';
import { $, setLayer, view } from '../menus/ui.js';
import { drawWorld } from '../render/scene.js';
import { holdMusic, playMusic, sound, warn } from '../services/audio.js';
import { persist, save, setting } from '../services/profile.js';
import { maps, skinColour } from '../sim/catalog.js';
import { INPUT, daySeed, press } from '../sim/dash.js';
import { gainXp, progressRun, zeroGravityDay } from '../sim/progress.js';
import { RUNNER_RIGHT, RUNNER_X, STEP, advance, fireShot, modes, newRun, runResult, spawnIn, standsStill, strongJumps } from '../sim/run.js';

export const canvas = $('#game');
export const ctx = canvas.getContext('2d');
export let game;
// The current dash beside `game`: its seed, its tape and the ghost it races (null outside a dash).
export let duel = null;
export let raf;
export let last = 0;
export let carry = 0;
// Run time the drawn frame shows past the last step (less than one step): the renderer draws moving
// things that far ahead, so motion stays smooth on displays faster than the step rate.
export let ahead = 0;
// The frame time of the last hit the runner took, for the renderer's flash; and when the held end of
// a run gives way to the result panel (0 while none is due).
export let hitAt = -Infinity;
export let panelAt = 0;
// What a test sets to draw one chosen moment: the drawn frame's time past its step, the last hit.
export const setFrame = (frame) => ({ ahead = ahead, hitAt = hitAt } = frame);

// A frame advances the run by at most MAX_FRAME seconds, in whole steps; what is left of the
// frame's time is carried to the next one. STEP_SLACK absorbs the rounding of summed frame times,
// so 30 frames of 1/30 s make exactly 120 steps.
const MAX_FRAME = 0.033;
const STEP_SLACK = 1e-6;
const SHAKE_PX = 7;
const SHAKE_MS = 160;
// A run that ends holds its last frame this long before the result panel, so its cause shows.
export const DEATH_HOLD_MS = 400;
const METRES_PER_COIN = 180;
const METRES_PER_XP = 8;
// The relaxed speed setting's share of every speed and spawn rate.
const RELAXED_PACE = 0.7;

// The ratio the backing store was last sized for: a move to a screen of another ratio
// fires no resize event, so each frame compares it.
// The frame drawer the loop calls; tests and benchmarks may put another in its place.
// The frame as the renderer takes it: the run, its dash and the moment shown, the runner's colour and
// the settings that change the scene.
const frameState = () => ({
  game, duel, ahead, last, hitAt, colour: skinColour(save.skin), contrast: setting('contrast'), calm: reducedMotion.matches,
});
export let draw = () => drawWorld(ctx, frameState());
export const setDraw = (drawer) => { draw = drawer; };
// The step the loop runs; tests wrap it to watch or script each step.
export let update = stepRun;
export const setUpdate = (step) => { update = step; };

let sizedRatio = 0;

export function resize() {
  const ratio = devicePixelRatio;
  sizedRatio = ratio;
  canvas.width = innerWidth * ratio;
  canvas.height = innerHeight * ratio;
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
}

// A dash runs on the course of `seed`, the day's unless given, against `rival` (a ghost read from a
// code) or else the best ghost kept for that course.
export function start(mode, seed = daySeed(new Date()), rival = null) {
  // A dash keeps the game's own pace: its ghost replays the inputs of a run at that pace.
  game = newRun(mode, maps[save.map], mode !== 'duel' && setting('relaxed') ? RELAXED_PACE : 1);
  duel = mode === 'duel' ? newDuel(seed, rival) : null;
  $('#gameOver').classList.add('hidden');
  // Focus leaves the start button, so Enter cannot start the run afresh from under the layer.
  setLayer($('#gameLayer'), true, $('#gameLayer'));
  $('#modeLabel').textContent = modes[mode].label(game);
  $('#zeroGravity').textContent = zeroGravityText(game);
  teach = firstRun() ? { jumped: false, flyer: null, slid: false } : null;
  showHint();
  $('#shoot').style.display = mode === 'gun' ? 'block' : 'none';
  last = performance.now();
  carry = 0;
  ahead = 0;
  hitAt = -Infinity;
  panelAt = 0;
  cancelAnimationFrame(raf);
  raf = requestAnimationFrame(loop);
  holdMusic(false);
  playMusic(game.map.name);
  announce(`${$('#modeLabel').textContent} started`);
}

// A frame stamp can precede the start call's clock reading; time never runs backwards.
export function loop(now) {
  if (!game) return;
  carry += Math.min(MAX_FRAME, Math.max(0, (now - last) / 1000));
  last = now;
  if (devicePixelRatio !== sizedRatio) resize();
  const due = Math.floor(carry / STEP + STEP_SLACK);
  for (let n = 0; n < due; n++) update(STEP);
  carry = Math.max(0, carry - due * STEP);
  ahead = standsStill(game) ? 0 : carry;
  draw();
  if (panelAt && now >= panelAt) {
    panelAt = 0;
    setLayer($('#gameOver'), true, $('#gameOver'));
  }
  raf = requestAnimationFrame(loop);
}

// Back on the PLAY screen focus lands on the start button of the mode just left.
export function leave() {
  const { mode } = game;
  game = null;
  $('#pauseMenu').classList.add('hidden');
  cancelAnimationFrame(raf);
  view('play');
  setLayer($('#gameLayer'), false, $(`#play .start[data-mode="${mode}"]`));
  holdMusic(false);
  playMusic('menu');
}

// What the HUD says of the jump: ZERO GRAVITY while this run's jumps are the stronger kind.
const zeroGravityText = (g) => (strongJumps(g.mode) && zeroGravityDay() ? 'ZERO GRAVITY' : '');

// A profile's first run teaches: the JUMP hint stands large in the view until the first jump, the
// SLIDE hint from when the first flyer comes into view until a slide or until it is past. A profile
// has run once it has a best distance of either pace.
let teach = null;
const firstRun = () => save.best === 0 && save.bestRelaxed === 0;
const HINT_NAMES = { jump: 'JUMP', slide: 'SLIDE' };

function showHint() {
  const which = teach && (teach.flyer && !teach.slid ? 'slide' : teach.jumped ? null : 'jump');
  const el = $('#hint');
  el.classList.toggle('hidden', !which);
  if (!which) return;
  setText(el.querySelector('b'), HINT_NAMES[which]);
  setText(el.querySelector('span'), keysText(which));
}

// Follows the run `g` for the hints: the first flyer to come into view, and when it is past.
function followHints(g) {
  if (!teach) return;
  teach.flyer ??= g.obstacles.find((o) => !o.low && o.x < innerWidth) ?? null;
  if (teach.flyer && teach.flyer.x + teach.flyer.w < RUNNER_X) teach.slid = true;
  showHint();
}

export function jump() {
  if (!game || !press(game, INPUT.jump, duel?.tape, zeroGravityDay())) return;
  sound('jump');
  if (!teach) return;
  teach.jumped = true;
  showHint();
}

// A slide that renews one already running (a held key) makes no new sound.
export function slide(on = true) {
  if (!game || !press(game, on ? INPUT.slide : INPUT.rise, duel?.tape)) return;
  sound('slide');
  if (!teach?.flyer) return;
  teach.slid = true;
  showHint();
}

export function shoot() {
  if (game && fireShot(game, innerHeight)) sound('shot');
}

// A live run's pause shows the pause menu, focus on RESUME; an ended one only lays the veil over its
// frozen scene, as the result panel already offers the way out.
export function togglePause() {
  if (!game) return;
  game.paused = !game.paused;
  holdMusic(game.paused);
  if (!game.over) setLayer($('#pauseMenu'), game.paused, game.paused ? $('#resume') : $('#gameLayer'));
}

// Leaving the window pauses a live run so the runner never dies unseen; nothing unpauses by itself.
export function autoPause() {
  if (game && !game.paused && !game.over) togglePause();
}

// What each action does as its key or button goes down and, for a held pad button, up.
export const controlEffects = {
  jump: [() => jump()],
  slide: [() => slide(true), () => slide(false)],
  shoot: [() => shoot()],
  pause: [() => togglePause()],
};

export function bindHold(id, down, up = () => {}) {
  const el = $(id);
  el.onpointerdown = (e) => {
    e.preventDefault();
    down();
  };
  el.onpointerup = el.onpointercancel = () => up();
}

const editable = (el) => el instanceof Element && (el.matches('input, textarea') || el.isContentEditable);

// Keys drive a run only while its layer is within reach (the update gate makes it inert).
const runInReach = () => Boolean(game) && !$('#gameLayer').closest('[inert]');

// The jump keys never scroll or type, but outside a run Space presses a focused button as on any
// page; in a run, ended or not, Space is a run key, so a jump at the moment of a crash never
// presses RUN AGAIN.
export function onKey(e) {
  if (editable(e.target)) return;
  const inRun = runInReach();
  const action = actionOfKey(e.key);
  // In the pause menu Space presses its focused button again.
  const menu = !inRun || (game.paused && !game.over);
  const pressesButton = e.key === ' ' && menu && e.target instanceof Element && e.target.matches('button');
  if ((action === 'jump' || (inRun && e.key === ' ')) && !pressesButton) e.preventDefault();
  if (inRun && action) controlEffects[action][0]();
}

function setText(el, text) {
  if (el.textContent !== text) el.textContent = text;
}

function shake() {
  canvas.animate(
    [{ transform: `translateX(-${SHAKE_PX}px)` }, { transform: `translateX(${SHAKE_PX}px)` }, { transform: 'none' }],
    { duration: SHAKE_MS, iterations: 1, easing: 'linear' });
}

// The HUD's figures, each written from the run state after every step that moved the run.
const hud = [
  [$('#score'), (g) => String(Math.floor(g.score))],
  [$('#runCoins'), (g) => String(g.coins)],
  [$('#hearts'), (g) => (g.mode === 'gun' ? `${'♥ '.repeat(g.hearts)} · ${g.bots + 1} ALIVE` : '')],
  // The mode label counts Gun Run's runners with the hearts line, in the same step.
  [$('#modeLabel'), (g) => modes[g.mode].label(g)],
  [$('#ghostLead'), (g) => leadText(g)],
  // Checked at every step as the jump is, so it follows the day turning during a run.
  [$('#zeroGravity'), zeroGravityText],
];

// What the page makes of each event of a step.
export const eventEffects = {
  coin: () => sound('coin'),
  heart: () => {
    hitAt = last;
    sound('heart');
    if (setting('shake')) shake();
  },
  rival: () => sound('rival'),
  over: (e) => end(e.result),
};

// An obstacle warns once, as it comes within the distance the runner covers in REACTION_TIME.
export const REACTION_TIME = 1;
const warned = new WeakSet();

// Sounds the warning of each obstacle of `g` that has just come within reaction distance, panned
// by where it stands between the runner (left) and the view's right edge.
function warnObstacles(g) {
  const W = innerWidth;
  for (const o of g.obstacles) {
    if (warned.has(o) || o.x - RUNNER_RIGHT > g.speed * REACTION_TIME) continue;
    warned.add(o);
    const pan = Math.max(-1, Math.min(1, ((o.x - RUNNER_X) / (W - RUNNER_X)) * 2 - 1));
    warn(o.low ? 'warnLow' : 'warnHigh', pan);
  }
}

// What the live region says, for a screen reader: no more than a run's start, end and best.
function announce(text) {
  $('#announcer').textContent = text;
}

// One step of the current run as the player sees it: the world advances, then the page shows what happened.
function stepRun(dt) {
  const g = game;
  if (g.over && !g.paused) runGhostOn();
  if (standsStill(g)) return;
  const happened = duel ? stepDuel(dt) : advance(g, dt, innerWidth, innerHeight);
  for (const e of happened) eventEffects[e.type](e);
  if (setting('obstacleSounds') && !g.over) warnObstacles(g);
  followHints(g);
  for (const [el, text] of hud) setText(el, text(g));
}

export function spawn() {
  spawnIn(game, innerWidth);
}

// Pays the run result `r` into `profile`, levelling it up; gives the figures the result panel shows
// and the toasts of the levels gained.
function settle(profile, r) {
  const reward = r.coins + Math.floor(r.distance / METRES_PER_COIN);
  const xp = Math.floor(r.distance / METRES_PER_XP);
  profile.coins += reward;
  const bestField = r.relaxed ? 'bestRelaxed' : 'best';
  profile[bestField] = Math.max(profile[bestField], r.distance);
  return { reward, xp, best: r.distance >= profile[bestField], toasts: gainXp(profile, xp) };
}

function resultTitle(r, best) {
  if (r.mode === 'gun') return r.won ? 'LAST SURVIVOR!' : 'ELIMINATED';
  if (r.mode === 'duel') return duelOutcome(r).title;
  return best ? 'NEW PERSONAL BEST!' : 'VEXA CLOSED';
}

const END_CUES = { 'LAST SURVIVOR!': 'survivor', 'NEW PERSONAL BEST!': 'best' };
const LEVEL_CUE_DELAY = 0.9;

// Ends the current run on `result` (the run as it stands when omitted): pays and saves at once, and
// shows the panel once the final frame has been held.
export function end(result = runResult(game)) {
  game.over = true;
  teach = null;
  showHint();
  hitAt = last;
  panelAt = last + DEATH_HOLD_MS;
  const levelBefore = save.level;
  const paid = settle(save, result);
  const now = Date.now();
  const toasts = [...paid.toasts, ...progressRun(save, { ...result, map: game.map.name }, now)];
  if (duel) keepDash();
  persist();
  renderMissions();
  renderEvents(now);
  renderRank();
  showPaid(toasts);
  $('#finalScore').textContent = result.distance;
  const title = resultTitle(result, paid.best);
  $('#resultTitle').textContent = title;
  $('#reward').textContent = `+${paid.reward} coins · +${paid.xp} XP`;
  showDuelResult(result);
  $('#relaxedMark').classList.toggle('hidden', !result.relaxed);
  announce(`game over, ${result.distance} metres${paid.best ? ', new best' : ''}`);
  sound(END_CUES[title] ?? 'over');
  if (save.level > levelBefore) sound('level', LEVEL_CUE_DELAY);
  playMusic('menu');
}
