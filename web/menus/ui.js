/* The menus' building blocks: element lookups and builders, toasts and refusals, covering layers, switching screens. */
import { sound } from '../services/audio.js';

export const $ = (selector) => document.querySelector(selector);
export const $$ = (selector) => [...document.querySelectorAll(selector)];

export const TOAST_MS = 2200;
export const COIN = '●';
const REFUSAL_CLICK_DELAY = 0.09;

// Builds an element whose children are elements or plain text (never parsed as markup).
export function menuElement(tag, className, ...children) {
  const element = document.createElement(tag);
  if (className) element.className = className;
  element.append(...children);
  return element;
}

// `text` with each coin symbol in an element of its own, so the symbol has one colour everywhere.
export function coinText(text) {
  return text.split(COIN).flatMap((part, i) => (i === 0 ? [part] : [menuElement('span', 'coin', COIN), part])).filter((n) => n !== '');
}

// A refusal: its toast and a second, later click after the press's own.
export function refuse(text) {
  toast(text);
  sound('click', REFUSAL_CLICK_DELAY);
}

export function toast(text) {
  const box = $('#toast');
  box.textContent = text;
  box.classList.add('show');
  setTimeout(() => box.classList.remove('show'), TOAST_MS);
}

// Covering layers, topmost first. While one is shown everything else in the page but the toast
// is inert, so neither Tab nor a press reaches what it covers.
const LAYERS = ['#osk', '#settings', '#raceDialog', '#gameOver', '#pauseMenu', '#gameLayer'];
const isShown = (el) => !el.closest('.hidden');

// What a layer never covers: the toast, and the live region a screen reader listens to.
const UNCOVERED = ['toast', 'announcer'];

export function cover() {
  for (const el of $$('#app [inert]')) el.inert = false;
  const top = LAYERS.map($).find(isShown);
  for (let node = top; node && node.id !== 'app'; node = node.parentElement) {
    for (const other of node.parentElement.children) {
      if (other !== node && !UNCOVERED.includes(other.id)) other.inert = true;
    }
  }
}

// Shows or hides a covering layer, then moves focus to `next`: into the layer, or back to what opened it.
export function setLayer(layer, shown, next) {
  layer.classList.toggle('hidden', !shown);
  cover();
  next.focus({ preventScroll: true });
}

export function view(id) {
  for (const screen of $$('.view')) screen.classList.toggle('active', screen.id === id);
  for (const entry of $$('nav button')) entry.classList.toggle('active', entry.dataset.view === id);
  scrollTo(0, 0);
}
