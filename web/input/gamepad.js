/* ===== Gamepad: the standard mapping's buttons drive runs, the result panel and the menus ===== */

import { actionOfPad, listenPad } from './bindings.js';
import { closeKeyboard, openKeyboard, oskMove, oskOpen } from '../menus/keyboard.js';
import { unlockAudio } from '../services/audio.js';

// Button indices of the standard gamepad mapping.

const PAD = { south: 0, east: 1, west: 2, start: 9, up: 12, down: 13, left: 14, right: 15 };
const STICK_THRESHOLD = 0.5;
const STICK_X = 0;
const STICK_Y = 1;
const IN_USE = 'pad'; // the body's class while the pad is the last thing pressed

// Per screen: button → [press, release]. Names resolve when pressed, as the engine loads later.
// In a run the player's bindings decide (controls.js).
const padBindings = {
  // The result panel's own buttons; the pause binding works there too (padAction).
  result: {
    [PAD.south]: [() => document.getElementById('retry').click()],
    [PAD.east]: [() => document.getElementById('exitGame').click()],
    [PAD.west]: [() => document.getElementById('copyCode').click()],
  },
  // The pause menu: the D-pad moves between RESUME and BACK TO BASE, A presses, B resumes.
  paused: {
    [PAD.south]: [() => pressFocused()],
    [PAD.east]: [() => run.togglePause()],
    [PAD.up]: [() => moveFocus(-1)],
    [PAD.left]: [() => moveFocus(-1)],
    [PAD.down]: [() => moveFocus(1)],
    [PAD.right]: [() => moveFocus(1)],
  },
  keyboard: {
    [PAD.south]: [() => pressFocused()],
    [PAD.east]: [() => closeKeyboard()],
    [PAD.up]: [() => oskMove(0, -1)],
    [PAD.down]: [() => oskMove(0, 1)],
    [PAD.left]: [() => oskMove(-1, 0)],
    [PAD.right]: [() => oskMove(1, 0)],
  },
  menu: {
    [PAD.south]: [() => pressFocused()],
    [PAD.up]: [() => moveFocus(-1)],
    [PAD.left]: [() => moveFocus(-1)],
    [PAD.down]: [() => moveFocus(1)],
    [PAD.right]: [() => moveFocus(1)],
  },
};

// What button `i` does on `screen`: [press, release], or nothing.
function padAction(screen, i) {
  if (screen === 'run') return run.effects[actionOfPad(i)];
  if ((screen === 'result' || screen === 'paused') && !padBindings[screen][i] && actionOfPad(i) === 'pause') return run.effects.pause;
  return padBindings[screen][i];
}

// Each pad's buttons as last seen (the stick folded into the D-pad), by pad index.
const padsSeen = new Map();
export let padFrame = 0;

function padScreen() {
  if (oskOpen()) return 'keyboard';
  const game = run.game();
  if (!game) return 'menu';
  if (game.over) return 'result';
  return game.paused ? 'paused' : 'run';
}

// The left stick counts as the D-pad, pressed once it is pushed past the threshold.
function padButtons(pad) {
  const pressed = pad.buttons.map((b) => b.pressed);
  const [x = 0, y = 0] = [pad.axes[STICK_X], pad.axes[STICK_Y]];
  pressed[PAD.up] ||= y < -STICK_THRESHOLD;
  pressed[PAD.down] ||= y > STICK_THRESHOLD;
  pressed[PAD.left] ||= x < -STICK_THRESHOLD;
  pressed[PAD.right] ||= x > STICK_THRESHOLD;
  return pressed;
}

// The controls a pad can reach: shown, enabled and not under an open layer (made inert).
export function padControls() {
  return [...document.querySelectorAll('button, input, a[href]')]
    .filter((el) => !el.disabled && el.getClientRects().length > 0 && !el.closest('[inert]'));
}

function moveFocus(by) {
  const controls = padControls();
  if (controls.length === 0) return;
  const at = controls.indexOf(document.activeElement);
  const next = at < 0 ? (by > 0 ? 0 : controls.length - 1) : (at + by + controls.length) % controls.length;
  controls[next].focus();
}

// A press on a text field that offers the on-screen keyboard opens it; other controls are clicked.
function pressFocused() {
  const el = document.activeElement;
  if (!padControls().includes(el)) return;
  if (el.matches('[data-osk]')) openKeyboard(el);
  else el.click();
}

// Compares every pad with its last state and acts on the buttons that changed.
function pollPads() {
  const pads = [...(navigator.getGamepads?.() ?? [])].filter(Boolean);
  for (const pad of pads) {
    const now = padButtons(pad);
    const was = padsSeen.get(pad.index) ?? [];
    const screen = padScreen();
    now.forEach((down, i) => {
      if (down === Boolean(was[i])) return;
      if (down) {
        unlockAudio();
        document.body.classList.add(IN_USE);
        if (listenPad(i)) return;
      }
      padAction(screen, i)?.[down ? 0 : 1]?.();
    });
    padsSeen.set(pad.index, now);
  }
  padFrame = pads.length > 0 ? requestAnimationFrame(pollPads) : 0;
}

function watchPads() {
  if (!padFrame) padFrame = requestAnimationFrame(pollPads);
}

// A pad that goes away in a live run pauses it, like leaving the window; a new one pauses nothing.
function padGone(e) {
  padsSeen.delete(e.gamepad?.index);
  document.body.classList.remove(IN_USE);
  run.autoPause();
}

const padNotInUse = () => document.body.classList.remove(IN_USE);

// The run the pads drive: { game() the run state or none, effects (each action's down and up),
// togglePause, autoPause }, given by watchGamepads.
let run = null;

// Follows the pads for `engine` (as `run` above): the menus' focus, the run's buttons, the marker of a pad in use.
export function watchGamepads(engine) {
  run = engine;
  addEventListener('keydown', padNotInUse, true);
  addEventListener('pointerdown', padNotInUse, true);
  addEventListener('gamepadconnected', watchPads);
  addEventListener('gamepaddisconnected', padGone);
  watchPads();
}
