/* ===== On-screen keyboard: text entry with a pad alone ===== */

import { $, menuElement, setLayer } from './ui.js';

// A pad's A on a text field that asks for it (data-osk) opens a grid of keys over the page; the
// D-pad moves over the grid, A types, B closes. The field keeps its own keyboard use.

const OSK_CHARACTERS = [...'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789'];
const OSK_SPACE = 'SPACE';
const OSK_DELETE = 'DELETE';
const OSK_DONE = 'DONE';

// The field being typed into while the keyboard is open.
let oskField = null;

export const oskOpen = () => oskField !== null;
const oskKeys = () => [...document.querySelectorAll('#oskKeys button')];

// Mirrors the field's text and fill into the keyboard, and tells the field's own listeners.
function oskShow() {
  oskField.dispatchEvent(new Event('input', { bubbles: true }));
  $('#oskText').textContent = oskField.value;
  $('#oskCount').textContent = `${oskField.value.length} / ${oskField.maxLength}`;
}

function oskType(text) {
  const room = oskField.maxLength < 0 ? Infinity : oskField.maxLength - oskField.value.length;
  oskField.value += text.slice(0, room);
  oskShow();
}

function oskDelete() {
  oskField.value = oskField.value.slice(0, -1);
  oskShow();
}

// Opens the keyboard over the page for `field`, focus on its first key.
export function openKeyboard(field) {
  oskField = field;
  $('#oskTitle').textContent = field.getAttribute('placeholder') ?? '';
  oskShow();
  setLayer($('#osk'), true, oskKeys()[0]);
}

// Closes the keyboard; focus goes to `next`, or back to the field.
export function closeKeyboard(next = oskField) {
  oskField = null;
  setLayer($('#osk'), false, next);
}

// Done: the field's form goes on with the button after the field (CREATE CLAN).
function oskDone() {
  const field = oskField;
  closeKeyboard(field.parentElement.querySelector('button') ?? field);
}

const centre = (el) => {
  const r = el.getBoundingClientRect();
  return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
};

// Moves the focus over the grid: `dx` keys along, or to the nearest key in the next row up
// (`dy` -1) or down (1), held at the edges.
export function oskMove(dx, dy) {
  const keys = oskKeys();
  const at = Math.max(0, keys.indexOf(document.activeElement));
  if (dx) {
    keys[Math.min(keys.length - 1, Math.max(0, at + dx))].focus();
    return;
  }
  const from = centre(keys[at]);
  const beyond = keys.map((k) => ({ k, c: centre(k) })).filter(({ c }) => (c.y - from.y) * dy > 1);
  if (beyond.length === 0) return;
  const rowY = beyond.reduce((best, { c }) => (Math.abs(c.y - from.y) < Math.abs(best - from.y) ? c.y : best), beyond[0].c.y);
  const row = beyond.filter(({ c }) => Math.abs(c.y - rowY) < 1);
  row.sort((a, b) => Math.abs(a.c.x - from.x) - Math.abs(b.c.x - from.x));
  row[0].k.focus();
}

export function buildKeyboard() {
  const key = (label, press, className = '') => {
    const button = menuElement('button', className, label);
    button.onclick = press;
    return button;
  };
  $('#oskKeys').replaceChildren(
    ...OSK_CHARACTERS.map((c) => key(c, () => oskType(c))),
    key(OSK_SPACE, () => oskType(' '), 'wide space'),
    key(OSK_DELETE, oskDelete, 'wide'),
    key(OSK_DONE, oskDone, 'wide done'),
  );
  // A physical keyboard still closes it with Escape.
  $('#osk').onkeydown = (e) => {
    if (e.key === 'Escape') closeKeyboard();
  };
}
