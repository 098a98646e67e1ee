/* The menu screens: maps, missions, events, rank, skins, shop, clan, the settings dialog, and the day's figures kept true. */
import { stopListening } from '../input/bindings.js';
import { $, COIN, TOAST_MS, coinText, menuElement, refuse, setLayer, toast } from './ui.js';
import { paintFigures } from '../render/scene.js';
import { sound, soundSettings } from '../services/audio.js';
import { changeSettings, defaults, persist, resetProfile, save, setting, sync } from '../services/profile.js';
import { SHOP_SKINS, maps, skins } from '../sim/catalog.js';
import { HOUR_MS, SEARCH_HOURS, dailyMissions, eventState, events, localDay, payMissions, rankOf, rewardText, stretchEdge, turnDay } from '../sim/progress.js';

export const COUNTDOWN_MS = 1000;
const SEASON_DAYS = 12;
const CLAN_PRICE = 100;
const CLAN_NAME_MIN = 3;
const DONE_MARK = '✓ DONE';
const CLAN_BAR_FILL = '12%';
export const CHECKOUT_PREVIEW_TEXT = 'VEXA PASS is coming soon · SECURE CHECKOUT opens the store page';

export function buildMaps() {
  const buttons = maps.map((theme, index) => {
    const button = menuElement('button', index === save.map ? 'map selected' : 'map', theme.name);
    button.dataset.map = String(index);
    button.style.setProperty('--map', `linear-gradient(135deg, ${theme.sky[0]}, ${theme.sky[1]})`);
    button.onclick = () => {
      save.map = index;
      persist();
      for (const other of buttons) other.classList.toggle('selected', other === button);
    };
    return button;
  });
  $('#maps').append(...buttons);
}

const WEEKDAYS = ['SUN', 'MON', 'TUE', 'WED', 'THU', 'FRI', 'SAT'];

// When the moment `from` comes, seen at `at`: TODAY, TOMORROW or its weekday, with its local time
// unless it is midnight.
function whenText(from, at) {
  const start = new Date(from);
  const days = localDay(from) - localDay(at);
  const day = days === 0 ? 'TODAY' : days === 1 ? 'TOMORROW' : WEEKDAYS[start.getDay()];
  const time = start.getHours() || start.getMinutes() ? ` ${twoDigits(start.getHours())}:${twoDigits(start.getMinutes())}` : '';
  return day + time;
}

function eventTag({ live, from, paid }, at) {
  if (live) return paid ? `LIVE · ${DONE_MARK}` : 'LIVE';
  return from === null ? 'UP NEXT' : `UP NEXT · ${whenText(from, at)}`;
}

// The span of time the event cards were drawn for: they are drawn again once it is left.
let eventsDrawn = { at: 0, until: 0 };

// Draws the event cards as they stand at `at`: the live ones first, then the others by when they come.
export function renderEvents(at) {
  const states = events.map((e) => eventState(save, e, at));
  const order = (s) => (s.live ? -Infinity : s.from ?? Infinity);
  states.sort((a, b) => order(a) - order(b));
  const changes = states.map((s) => (s.live ? stretchEdge(s.e.live, at, 1) : s.from)).filter((t) => t !== null);
  eventsDrawn = { at, until: Math.min(at + SEARCH_HOURS * HOUR_MS, ...changes) };
  $('#eventCards').replaceChildren(...states.map((s) => menuElement('article', s.live ? 'live' : '',
    menuElement('span', 'tag', eventTag(s, at)), menuElement('h3', '', s.e.title), menuElement('p', '', s.e.text),
    menuElement('b', '', ...coinText(rewardText(s.e.reward))))));
}

export function renderMissions() {
  $('#missions').replaceChildren(...dailyMissions.map((m, index) => {
    const done = save.missionsPaid[index];
    const figures = menuElement('b', '', `${Math.min(save.missions[index], m.target)} / ${m.target}`);
    const parts = done ? [menuElement('span', 'mission-done', DONE_MARK), figures] : [figures];
    const name = menuElement('span', '', `${m.name} `, menuElement('small', 'mission-reward', ...coinText(rewardText(m.reward))));
    return menuElement('div', done ? 'mission done' : 'mission', name, ...parts);
  }));
}

export function renderRank() {
  $('#rank').textContent = rankOf(save.rating);
}

// Payments show one toast after another, each for the toast's time.
const PAID_GAP_MS = 300;
export const paidToasts = [];

// Where payments go to be shown; a test may put its own in place to see each one.
export let showPaid = queuePaid;
export const setShowPaid = (show) => { showPaid = show; };

function queuePaid(texts) {
  const idle = paidToasts.length === 0;
  paidToasts.push(...texts);
  if (idle) nextPaid();
}

function nextPaid() {
  if (paidToasts.length === 0) return;
  toast(paidToasts[0]);
  setTimeout(() => {
    paidToasts.shift();
    nextPaid();
  }, TOAST_MS + PAID_GAP_MS);
}

// Keeps the day's figures true at the moment `at`, also while the page stays open over midnight:
// the profile follows the local day and missions met but not yet paid pay now, saved at once; and
// the event cards are drawn again once an event's live stretch has begun or ended. A turn of the
// day alone is not written: the next load reckons it again from the same stored day.
export function followDay(at) {
  const turned = turnDay(save, localDay(at));
  const toasts = payMissions(save);
  if (toasts.length > 0) persist();
  else if (turned) sync();
  if (turned || toasts.length > 0) {
    renderMissions();
    showPaid(toasts);
  }
  if (at >= eventsDrawn.until || at < eventsDrawn.at) renderEvents(at);
}

function skinButtonText(skin) {
  if (skin.n === save.skin) return 'EQUIPPED';
  return save.owned.includes(skin.n) ? 'EQUIP' : 'UNLOCK';
}

function chooseSkin(skin) {
  if (!save.owned.includes(skin.n)) {
    if (save.coins < skin.p) {
      refuse('Not enough coins');
      return;
    }
    save.coins -= skin.p;
    save.owned.push(skin.n);
  }
  save.skin = skin.n;
  persist();
  renderSkins();
  toast(`${skin.n} equipped`);
}

// A canvas `w` × `h` CSS px for the runner's figure in `colour`, in the class `className` too.
function figureCanvas(className, colour, w, h) {
  const c = menuElement('canvas', `figure ${className}`);
  c.dataset.colour = colour;
  c.style.width = `${w}px`;
  c.width = Math.round(w * devicePixelRatio);
  c.height = Math.round(h * devicePixelRatio);
  return c;
}

const FIGURE_SIZES = { preview: [260, 150], sprite: [112, 64] };

export function renderSkins() {
  const equipped = skins.find((skin) => skin.n === save.skin);
  $('#runnerPreview').replaceChildren(figureCanvas('large', equipped.c, ...FIGURE_SIZES.preview));
  $('#equippedName').textContent = equipped.n;
  $('#skins').replaceChildren(...skins.map((skin) => {
    const sprite = figureCanvas('sprite', skin.c, ...FIGURE_SIZES.sprite);
    const button = menuElement('button', '', skinButtonText(skin));
    button.dataset.skin = skin.n;
    button.onclick = () => chooseSkin(skin);
    const status = save.owned.includes(skin.n) ? 'OWNED' : `${skin.p} ${COIN}`;
    return menuElement('div', skin === equipped ? 'skin equipped' : 'skin', sprite, menuElement('b', '', skin.n), menuElement('small', '', ...coinText(status)), button);
  }));
  paintFigures();
}

export function buildShop() {
  $('#shopItems').append(...SHOP_SKINS.map((skin) => {
    const title = menuElement('h3', '', skin.n.toUpperCase());
    title.style.color = skin.c;
    return menuElement('article', '', menuElement('span', 'tag', 'COSMETIC'), figureCanvas('sprite', skin.c, ...FIGURE_SIZES.sprite), title,
      menuElement('p', '', 'Runner colorway, trail and profile badge.'), menuElement('b', '', ...coinText(`${skin.p} ${COIN}`)));
  }));
  paintFigures();
}

function createClan() {
  const name = $('#clanName').value.trim();
  if (name.length < CLAN_NAME_MIN) {
    refuse('Use at least 3 characters');
    return;
  }
  if (save.coins < CLAN_PRICE) {
    refuse('You need 100 coins');
    return;
  }
  save.coins -= CLAN_PRICE;
  save.clan = name;
  persist();
  renderClan();
}

// The field keeps at most its maxlength; the counter shows how much of it is used, so a cut is never silent.
function countClanName() {
  const field = $('#clanName');
  const used = field.value.length;
  const counter = $('#clanCount');
  counter.textContent = `${used} / ${field.maxLength}`;
  counter.classList.toggle('full', used >= field.maxLength);
}

export function bindClanForm() {
  const field = $('#clanName');
  $('#createClan').onclick = createClan;
  field.oninput = countClanName;
  field.onkeydown = (e) => {
    if (e.key === 'Enter') createClan();
  };
  countClanName();
}

export function renderClan() {
  if (!save.clan) return;
  $('#clanEmpty').classList.add('hidden');
  const card = $('#clanFull');
  card.classList.remove('hidden');
  const bar = menuElement('i', '');
  bar.style.width = CLAN_BAR_FILL;
  card.replaceChildren(menuElement('div', '', '♜'), menuElement('small', '', 'BRONZE LEAGUE'), menuElement('h2', '', save.clan),
    menuElement('p', '', '1 member · 0 weekly trophies'), menuElement('div', 'progress', bar), menuElement('p', '', 'Next clan chest: 500 trophies'));
}

// Every setting's checkbox, by id. Settings added later than the stored profiles are off until
// ticked, so a profile that never ticked them keeps no value for them.
const TOGGLES = [...Object.keys(defaults.settings), 'obstacleSounds', 'relaxed'];

export function bindSettings() {
  const dialog = $('#settings');
  const opener = $('#settingsBtn');
  opener.onclick = () => setLayer(dialog, true, dialog);
  const close = () => {
    stopListening();
    setLayer(dialog, false, opener);
  };
  $('#settings .close').onclick = close;
  dialog.onkeydown = (e) => {
    if (e.key === 'Escape') close();
  };
  for (const key of TOGGLES) {
    const box = document.getElementById(key);
    box.checked = setting(key);
    box.onchange = () => {
      changeSettings({ [key]: box.checked });
      applySound();
    };
  }
  $('#resetSave').onclick = resetProfile;
}

export const applySound = () => soundSettings(setting('music'), setting('effects'));

// The first time the system asks for reduced motion, screen shake goes off; a player who
// ticks it again afterwards keeps it, as the profile remembers the request was met.
export const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');

export function calmMotion() {
  if (!reducedMotion.matches || setting('reducedMotionSeen')) return;
  changeSettings({ shake: false, reducedMotionSeen: true });
  $('#shake').checked = false;
}

// Menu presses click; the run's own controls have cues of their own.
export function clickCue(e) {
  if (e.target instanceof Element && e.target.closest('button, input[type=checkbox]') && !e.target.closest('.touch')) sound('click');
}

const twoDigits = (n) => String(n).padStart(2, '0');

// Time left until 23:59:59 local time, SEASON_DAYS calendar days ahead (local arithmetic).
export function countdownText(now) {
  const end = new Date(now);
  end.setDate(end.getDate() + SEASON_DAYS);
  end.setHours(23, 59, 59);
  const left = end - now;
  return `${SEASON_DAYS}D ${twoDigits(Math.floor(left / 3_600_000) % 24)}H ${twoDigits(Math.floor(left / 60_000) % 60)}M`;
}
