/* The run actions' keys and pad buttons: the defaults, the reserved ones, their labels, and the rule
   of a set the game can play with. Free of the page. */

// The actions in the order the settings list them. Each default is what the game had before the
// choice existed, so jump keeps its three keys; every other action has two key slots. Keys are key
// values (letters in lower case, so Shift and Caps Lock do not matter); pads use the standard
// mapping's button indices; null is an empty slot.

export const CONTROL_ACTIONS = ['jump', 'slide', 'shoot', 'pause'];
export const CONTROL_NAMES = { jump: 'Jump', slide: 'Slide', shoot: 'Shoot', pause: 'Pause' };
export const CONTROL_DEFAULTS = {
  jump: { keys: [' ', 'ArrowUp', 'w'], pad: 0 },
  slide: { keys: ['ArrowDown', 's'], pad: 1 },
  shoot: { keys: ['f', 'x'], pad: 2 },
  pause: { keys: [null, null], pad: 9 },
};

// Keys that keep their own job and are never bound: Escape pauses a run and closes the settings,
// F11 is full screen, Tab and Enter move and press in the menus.
export const RESERVED_KEYS = ['Escape', 'F11', 'Tab', 'Enter'];
export const FIXED_KEYS = { Escape: 'pause' };
// Presses a listening slot waits past: modifiers alone, and keys that name no key of their own.
export const PASSING_KEYS = ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock', 'Fn', 'Dead', 'Unidentified', 'Process'];
// The D-pad moves the focus in the menus and on the on-screen keyboard; in a run up jumps and down slides.
const RESERVED_PADS = [12, 13, 14, 15];
export const FIXED_PADS = { 12: 'jump', 13: 'slide' };

const KEY_LABELS = { ' ': 'Space', ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right' };
const PAD_LABELS = ['A', 'B', 'X', 'Y', 'LB', 'RB', 'LT', 'RT', 'Back', 'Start', 'L3', 'R3', 'D-pad up', 'D-pad down',
  'D-pad left', 'D-pad right', 'Home'];
export const EMPTY_SLOT = '—';
export const LISTEN_KEY = 'Press a key';
export const LISTEN_PAD = 'Press a button';
export const RESET_CONTROLS_TEXT = 'Controls reset';
const MAX_PAD_BUTTON = 31;

// The key value `key` as bindings hold it.
export const keyOf = (key) => (key.length === 1 ? key.toLowerCase() : key);
export const keyLabel = (key) => KEY_LABELS[key] ?? (key.length === 1 ? key.toUpperCase() : key);
export const padLabel = (button) => PAD_LABELS[button] ?? `Button ${button}`;

const isKeyValue = (k) => typeof k === 'string' && k !== '' && !RESERVED_KEYS.includes(k) && k === keyOf(k);
export const isPadButton = (b) => Number.isInteger(b) && b >= 0 && b <= MAX_PAD_BUTTON && !RESERVED_PADS.includes(b);

// True when `c` is a whole set of bindings the game can play with: every action with its slots, no
// reserved key or button, nothing bound twice.
export function controlsWork(c) {
  if (c === null || typeof c !== 'object' || Array.isArray(c)) return false;
  const keys = [];
  const pads = [];
  for (const action of CONTROL_ACTIONS) {
    const b = c[action];
    if (b === null || typeof b !== 'object' || !Array.isArray(b.keys)) return false;
    if (b.keys.length !== CONTROL_DEFAULTS[action].keys.length) return false;
    if (!b.keys.every((k) => k === null || isKeyValue(k))) return false;
    if (!(b.pad === null || isPadButton(b.pad))) return false;
    keys.push(...b.keys.filter((k) => k !== null));
    if (b.pad !== null) pads.push(b.pad);
  }
  return new Set(keys).size === keys.length && new Set(pads).size === pads.length;
}
