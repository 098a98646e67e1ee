/* ===== Controls: the keys and pad button of each run action, as the player chooses them ===== */

import { CONTROL_ACTIONS, CONTROL_DEFAULTS, CONTROL_NAMES, EMPTY_SLOT, FIXED_KEYS, FIXED_PADS, LISTEN_KEY, LISTEN_PAD, PASSING_KEYS, RESERVED_KEYS, RESET_CONTROLS_TEXT, isPadButton, keyLabel, keyOf, padLabel } from './controls.js';
import { $, menuElement, refuse, toast } from '../menus/ui.js';
import { persist, save } from '../services/profile.js';

// The action bound to the key value `key`, if any.
export function actionOfKey(key) {
  const k = keyOf(key);
  return FIXED_KEYS[k] ?? CONTROL_ACTIONS.find((a) => save.controls[a].keys.includes(k));
}

// The action bound to pad button `button` in a run, if any.
export function actionOfPad(button) {
  return FIXED_PADS[button] ?? CONTROL_ACTIONS.find((a) => save.controls[a].pad === button);
}

/* ----- The Controls section of the settings ----- */
// The slot waiting for its new key or button: { action, slot } with slot an index into keys or 'pad'.
let listening = null;

const slotButton = (action, slot) => document.querySelector(`#controls [data-action="${action}"][data-slot="${slot}"]`);
const slotText = (action, slot) => {
  const bound = slot === 'pad' ? save.controls[action].pad : save.controls[action].keys[slot];
  if (bound === null) return EMPTY_SLOT;
  return slot === 'pad' ? padLabel(bound) : keyLabel(bound);
};

// Writes every slot's binding into the section and the run's buttons.
// The keys bound to `action`, as the player reads them.
export const keysText = (action) => save.controls[action].keys.filter((k) => k !== null).map(keyLabel).join(' / ');

function showControls() {
  for (const button of document.querySelectorAll('#controls [data-slot]')) {
    const { action, slot } = button.dataset;
    const at = slot === 'pad' ? slot : Number(slot);
    const waits = listening?.action === action && listening.slot === at;
    button.textContent = waits ? (at === 'pad' ? LISTEN_PAD : LISTEN_KEY) : slotText(action, at);
    button.setAttribute('aria-label', `${CONTROL_NAMES[action]}, ${at === 'pad' ? 'pad button' : `key ${at + 1}`}: ${button.textContent}`);
    button.classList.toggle('listening', waits);
  }
  for (const action of ['jump', 'slide', 'shoot']) {
    const touch = document.getElementById(action);
    const pad = save.controls[action].pad;
    touch.style.setProperty('--keys', JSON.stringify(keysText(action)));
    touch.style.setProperty('--pad', JSON.stringify(pad === null ? '' : padLabel(pad)));
  }
}

// Who holds `value` (a key value, or a pad button when `pad`) other than the slot being bound, by name.
function holderOf(value, pad) {
  const fixed = pad ? FIXED_PADS[value] : FIXED_KEYS[value];
  if (fixed) return CONTROL_NAMES[fixed];
  const own = (a, slot) => listening.action === a && listening.slot === slot;
  for (const a of CONTROL_ACTIONS) {
    const b = save.controls[a];
    if (pad && b.pad === value && !own(a, 'pad')) return CONTROL_NAMES[a];
    if (!pad && b.keys.some((k, i) => k === value && !own(a, i))) return CONTROL_NAMES[a];
  }
  return null;
}

// Binds `value` to the listening slot unless it is reserved or held elsewhere; ends the listening either way.
function bindListening(value, pad) {
  const { action, slot } = listening;
  const label = pad ? padLabel(value) : keyLabel(value);
  const holder = holderOf(value, pad);
  listening = null;
  if (holder) refuse(`${label} is already used by ${holder}`);
  else if (pad ? !isPadButton(value) : RESERVED_KEYS.includes(value)) refuse(`${label} cannot be bound`);
  else {
    if (pad) save.controls[action].pad = value;
    else save.controls[action].keys[slot] = value;
    persist();
  }
  showControls();
  slotButton(action, slot).focus();
}

// The window's first look at a key press: while a key slot listens, the press is its new key and
// nothing else sees it. Escape gives up listening.
function listenKey(e) {
  if (!listening || listening.slot === 'pad' || PASSING_KEYS.includes(e.key)) return;
  e.preventDefault();
  e.stopImmediatePropagation();
  if (e.key === 'Escape') {
    const { action, slot } = listening;
    listening = null;
    showControls();
    slotButton(action, slot).focus();
    return;
  }
  bindListening(keyOf(e.key), false);
}

// A pad button press while the pad slot listens; true when it was taken as the new binding.
export function listenPad(button) {
  if (!listening || listening.slot !== 'pad') return false;
  bindListening(button, true);
  return true;
}

function listenTo(action, slot) {
  listening = { action, slot };
  showControls();
}

function resetControls() {
  listening = null;
  save.controls = structuredClone(CONTROL_DEFAULTS);
  persist();
  showControls();
  toast(RESET_CONTROLS_TEXT);
}

// Builds the section's rows (an action's name, its key slots, its pad slot) and binds them.
export function bindControls() {
  const rows = CONTROL_ACTIONS.map((action) => {
    const slots = [...CONTROL_DEFAULTS[action].keys.keys(), 'pad'].map((slot) => {
      const button = menuElement('button', slot === 'pad' ? 'slot pad-slot' : 'slot', '');
      button.dataset.action = action;
      button.dataset.slot = String(slot);
      button.onclick = () => listenTo(action, slot);
      return button;
    });
    return menuElement('div', 'control', menuElement('span', '', CONTROL_NAMES[action]), menuElement('div', 'slots', ...slots));
  });
  $('#controlRows').replaceChildren(...rows);
  $('#resetControls').onclick = resetControls;
  addEventListener('keydown', listenKey, true);
  showControls();
}

// Closing the settings gives up a slot still listening.
export function stopListening() {
  listening = null;
  showControls();
}
