"use strict";

/* ===== Save profile and menu screens ===== */
const $ = (selector) => document.querySelector(selector);
const $$ = (selector) => [...document.querySelectorAll(selector)];

const PROFILE_KEY = 'vexaSave';
const TOAST_MS = 2200;
const COUNTDOWN_MS = 1000;
const SEASON_DAYS = 12;
const CLAN_PRICE = 100;
const CLAN_NAME_MIN = 3;
const COIN = '●';
const DONE_MARK = '✓ DONE';
const CLAN_BAR_FILL = '12%';
const SAVE_REFUSED_TEXT = 'Progress could not be saved';
// Profile text that cannot be read is kept under this prefix and the date it was found.
const UNREADABLE_PREFIX = 'vexaSave-unreadable-';
const UNREADABLE_KEPT_TEXT = 'Your saved progress could not be read: it was kept aside, and the game starts afresh';
const UNREADABLE_HELD_TEXT = 'Your saved progress could not be read or kept aside: it is left as it is, and progress is not saved';
// The desktop host's reason follows.
const RESTORE_FAILED_TEXT = 'Your progress could not be restored: ';
const CHECKOUT_PREVIEW_TEXT = 'VEXA PASS is coming soon · SECURE CHECKOUT opens the store page';
const RESET_QUESTION = 'Reset all local progress?';
const REFUSAL_CLICK_DELAY = 0.09;

const maps = [
  { name: 'Neon Mesa', sky: ['#281958', '#ff4f91'], ground: '#101735', accent: '#54f2e5' },
  { name: 'Frost Circuit', sky: ['#092b4d', '#58d4dd'], ground: '#d7f8ff', accent: '#674cff' },
  { name: 'Ember Wilds', sky: ['#431426', '#ff7638'], ground: '#2d1726', accent: '#ffc857' },
  { name: 'Moon Gardens', sky: ['#071027', '#375b9f'], ground: '#182743', accent: '#b4ff7d' },
];

const skins = [
  { n: 'Nova', c: '#54f2e5', p: 0 },
  { n: 'Volt', c: '#ffc857', p: 180 },
  { n: 'Bloom', c: '#ff4f91', p: 240 },
  { n: 'Glacier', c: '#a9efff', p: 320 },
  { n: 'Void', c: '#a77bff', p: 500 },
  { n: 'Solar', c: '#ff784f', p: 600 },
];
const SHOP_SKINS = skins.slice(1, 4);

const defaults = {
  coins: 250, gems: 40, xp: 0, level: 1, best: 0, streak: 1, rating: 800, map: 0,
  skin: 'Nova', owned: ['Nova'], clan: '', missions: [0, 0, 0],
  settings: { music: true, effects: true, shake: true, contrast: false },
  controls: CONTROL_DEFAULTS,
  bestRelaxed: 0,
  // The local day the mission counters belong to (null: not yet known, as in older profiles), which
  // of the day's missions are paid, the local day of the last finished run (for the streak), and
  // the start of the live stretch each event was last paid for.
  missionDay: null, missionsPaid: dailyMissions.map(() => false), runDay: null, eventsPaid: {},
};

/* Each field the page works with must have its default's shape; a stored value
   that cannot work falls back to the default (see repairProfile). */
const isCount = (v, min = 0) => Number.isSafeInteger(v) && v >= min;
const isPlainObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const isSkinName = (v) => skins.some((s) => s.n === v);
const PROFILE_CHECKS = {
  coins: isCount, gems: isCount, xp: isCount, best: isCount, streak: isCount, rating: isCount,
  level: (v) => isCount(v, 1),
  map: (v) => isCount(v) && v < maps.length,
  skin: isSkinName,
  owned: (v) => Array.isArray(v) && v.every((n) => typeof n === 'string'),
  missions: (v) => Array.isArray(v) && v.every((n) => isCount(n)),
  clan: (v) => typeof v === 'string',
  settings: isPlainObject,
  controls: controlsWork,
  bestRelaxed: isCount,
  missionDay: (v) => v === null || isCount(v),
  missionsPaid: (v) => Array.isArray(v) && v.every((n) => typeof n === 'boolean'),
  runDay: (v) => v === null || isCount(v),
  eventsPaid: (v) => isPlainObject(v) && Object.values(v).every((n) => isCount(n)),
};

// `list` cut or padded with `fill` to one element per daily mission.
const perMission = (list, fill) => dailyMissions.map((_, i) => (i < list.length ? list[i] : fill));

function repairProfile(profile) {
  for (const [field, works] of Object.entries(PROFILE_CHECKS)) {
    if (!works(profile[field])) profile[field] = structuredClone(defaults[field]);
  }
  profile.missions = perMission(profile.missions, 0);
  profile.missionsPaid = perMission(profile.missionsPaid, false);
  const owned = profile.owned.includes(skins[0].n) ? [...profile.owned] : [skins[0].n, ...profile.owned];
  if (!owned.includes(profile.skin)) owned.push(profile.skin);
  profile.owned = owned;
  // A stored setting of another type (1, 0, "yes") becomes the flag it reads as, so the checkbox
  // and the engine see one value; an absent setting stays absent and reads as off.
  for (const key of Object.keys(defaults.settings)) {
    if (Object.hasOwn(profile.settings, key)) profile.settings[key] = Boolean(profile.settings[key]);
  }
  // Profiles from before the setting existed lack it: absent means on, for this key alone.
  if (!('effects' in profile.settings)) profile.settings = { ...profile.settings, effects: true };
  return profile;
}

// What the player is told once the page is up, in turn.
const startNotices = typeof window.vexaRestoreFailure === 'string' ? [RESTORE_FAILED_TEXT + window.vexaRestoreFailure] : [];
// Set when unreadable text could not be kept aside: it stays under the key, and nothing is written over it.
let profileHeld = false;

// The stored profile's members; none when nothing is stored, storage cannot be read or the text is no profile.
function readStoredProfile() {
  let text;
  try {
    text = localStorage.getItem(PROFILE_KEY);
  } catch {
    return {};
  }
  if (!text) return {};
  try {
    const parsed = JSON.parse(text);
    if (isPlainObject(parsed)) return parsed;
  } catch {
    // Not JSON: kept below like any other text that is no profile.
  }
  keepUnreadable(text);
  return {};
}

// Keeps `text` under a dated key of its own before the first change could overwrite it, and tells the
// player once: text kept on an earlier load is not kept or told again.
function keepUnreadable(text) {
  const kept = Object.keys(localStorage).filter((key) => key.startsWith(UNREADABLE_PREFIX));
  if (kept.some((key) => localStorage.getItem(key) === text)) return;
  try {
    localStorage.setItem(UNREADABLE_PREFIX + new Date().toISOString(), text);
    startNotices.push(UNREADABLE_KEPT_TEXT);
  } catch {
    profileHeld = true;
    startNotices.push(UNREADABLE_HELD_TEXT);
  }
}

// Stored members replace defaults whole; members the defaults lack follow them in stored order.
const save = repairProfile({ ...structuredClone(defaults), ...readStoredProfile() });
// Ghosts that cannot be read go; nothing else of the profile depends on them.
if ('ghosts' in save) save.ghosts = loadableGhosts(save.ghosts);

// The one reading of a setting, shared by its checkbox, the palette and the engine.
const setting = (key) => save.settings[key] === true;

let saveRefusalShown = false;

function persist() {
  if (profileHeld) return sync();
  try {
    localStorage.setItem(PROFILE_KEY, JSON.stringify(save));
  } catch {
    // Storage full or switched off: the caller's steps still run; tell the player once,
    // after the caller's own toast so that one does not hide the warning.
    if (!saveRefusalShown) {
      saveRefusalShown = true;
      setTimeout(() => refuse(SAVE_REFUSED_TEXT));
    }
  }
  sync();
}

const SYNCED_FIELDS = ['coins', 'gems', 'level', 'streak', 'rating'];

function sync() {
  for (const field of SYNCED_FIELDS) {
    const figure = document.getElementById(field);
    if (figure) figure.textContent = String(save[field]);
  }
  $('#bestScore').textContent = String(save.best);
  $('#bestRelaxed').textContent = String(save.bestRelaxed);
  $('#relaxedBest').classList.toggle('hidden', save.bestRelaxed === 0);
  const levelXp = save.level * LEVEL_XP;
  $('#xpText').textContent = `${save.xp} / ${levelXp} XP`;
  $('#xpBar').style.width = `${Math.min(100, save.xp / levelXp * 100)}%`;
  document.body.classList.toggle('contrast', setting('contrast'));
}

function resetProfile() {
  if (!confirm(RESET_QUESTION)) return;
  try {
    localStorage.removeItem(PROFILE_KEY);
  } finally {
    location.reload();
  }
}

// Builds an element whose children are elements or plain text (never parsed as markup).
function menuElement(tag, className, ...children) {
  const element = document.createElement(tag);
  if (className) element.className = className;
  element.append(...children);
  return element;
}

// `text` with each coin symbol in an element of its own, so the symbol has one colour everywhere.
function coinText(text) {
  return text.split(COIN).flatMap((part, i) => (i === 0 ? [part] : [menuElement('span', 'coin', COIN), part])).filter((n) => n !== '');
}

// A refusal: its toast and a second, later click after the press's own.
function refuse(text) {
  toast(text);
  sound('click', REFUSAL_CLICK_DELAY);
}

function toast(text) {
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

function cover() {
  for (const el of $$('#app [inert]')) el.inert = false;
  const top = LAYERS.map($).find(isShown);
  for (let node = top; node && node.id !== 'app'; node = node.parentElement) {
    for (const other of node.parentElement.children) {
      if (other !== node && !UNCOVERED.includes(other.id)) other.inert = true;
    }
  }
}

// Shows or hides a covering layer, then moves focus to `next`: into the layer, or back to what opened it.
function setLayer(layer, shown, next) {
  layer.classList.toggle('hidden', !shown);
  cover();
  next.focus({ preventScroll: true });
}

function view(id) {
  for (const screen of $$('.view')) screen.classList.toggle('active', screen.id === id);
  for (const entry of $$('nav button')) entry.classList.toggle('active', entry.dataset.view === id);
  scrollTo(0, 0);
}

function buildMaps() {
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
function renderEvents(at) {
  const states = events.map((e) => eventState(save, e, at));
  const order = (s) => (s.live ? -Infinity : s.from ?? Infinity);
  states.sort((a, b) => order(a) - order(b));
  const changes = states.map((s) => (s.live ? stretchEdge(s.e.live, at, 1) : s.from)).filter((t) => t !== null);
  eventsDrawn = { at, until: Math.min(at + SEARCH_HOURS * HOUR_MS, ...changes) };
  $('#eventCards').replaceChildren(...states.map((s) => menuElement('article', s.live ? 'live' : '',
    menuElement('span', 'tag', eventTag(s, at)), menuElement('h3', '', s.e.title), menuElement('p', '', s.e.text),
    menuElement('b', '', ...coinText(rewardText(s.e.reward))))));
}

function renderMissions() {
  $('#missions').replaceChildren(...dailyMissions.map((m, index) => {
    const done = save.missionsPaid[index];
    const figures = menuElement('b', '', `${Math.min(save.missions[index], m.target)} / ${m.target}`);
    const parts = done ? [menuElement('span', 'mission-done', DONE_MARK), figures] : [figures];
    const name = menuElement('span', '', `${m.name} `, menuElement('small', 'mission-reward', ...coinText(rewardText(m.reward))));
    return menuElement('div', done ? 'mission done' : 'mission', name, ...parts);
  }));
}

function renderRank() {
  $('#rank').textContent = rankOf(save.rating);
}

// Payments show one toast after another, each for the toast's time.
const PAID_GAP_MS = 300;
const paidToasts = [];

function showPaid(texts) {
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
function followDay(at) {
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

// The renderer script replaces this body: it paints the runner's figure on every `figureCanvas`.
let paintFigures = () => {};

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

function renderSkins() {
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

function buildShop() {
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

function bindClanForm() {
  const field = $('#clanName');
  $('#createClan').onclick = createClan;
  field.oninput = countClanName;
  field.onkeydown = (e) => {
    if (e.key === 'Enter') createClan();
  };
  countClanName();
}

function renderClan() {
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

function bindSettings() {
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
      save.settings[key] = box.checked;
      persist();
      applySound();
    };
  }
  $('#resetSave').onclick = resetProfile;
}

const applySound = () => soundSettings(save.settings.music === true, save.settings.effects === true);

// The first time the system asks for reduced motion, screen shake goes off; a player who
// ticks it again afterwards keeps it, as the profile remembers the request was met.
const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');

function calmMotion() {
  if (!reducedMotion.matches || save.settings.reducedMotionSeen === true) return;
  save.settings.shake = false;
  save.settings.reducedMotionSeen = true;
  persist();
  $('#shake').checked = false;
}

// Menu presses click; the run's own controls have cues of their own.
function clickCue(e) {
  if (e.target instanceof Element && e.target.closest('button, input[type=checkbox]') && !e.target.closest('.touch')) sound('click');
}

const twoDigits = (n) => String(n).padStart(2, '0');

// Time left until 23:59:59 local time, SEASON_DAYS calendar days ahead (local arithmetic).
function countdownText(now) {
  const end = new Date(now);
  end.setDate(end.getDate() + SEASON_DAYS);
  end.setHours(23, 59, 59);
  const left = end - now;
  return `${SEASON_DAYS}D ${twoDigits(Math.floor(left / 3_600_000) % 24)}H ${twoDigits(Math.floor(left / 60_000) % 60)}M`;
}

for (const trigger of $$('[data-view]')) trigger.onclick = () => view(trigger.dataset.view);
buildMaps();
renderMissions();
renderSkins();
buildShop();
bindClanForm();
renderClan();
for (const button of $$('.buy-real')) button.onclick = () => toast(CHECKOUT_PREVIEW_TEXT);
bindSettings();
bindControls();
buildKeyboard();
calmMotion();
reducedMotion.addEventListener('change', calmMotion);
document.addEventListener('click', clickCue);
setInterval(() => {
  $('#countdown').textContent = countdownText(new Date());
  followDay(Date.now());
}, COUNTDOWN_MS);


/* ===== Arcade engine ===== */
const canvas = $('#game');
const ctx = canvas.getContext('2d');
let game;
// The current dash beside `game`: its seed, its tape and the ghost it races (null outside a dash).
let duel = null;
let raf;
let last = 0;
let carry = 0;
// Run time the drawn frame shows past the last step (less than one step): the renderer draws moving
// things that far ahead, so motion stays smooth on displays faster than the step rate.
let ahead = 0;
// The frame time of the last hit the runner took, for the renderer's flash; and when the held end of
// a run gives way to the result panel (0 while none is due).
let hitAt = -Infinity;
let panelAt = 0;

// A frame advances the run by at most MAX_FRAME seconds, in whole steps; what is left of the
// frame's time is carried to the next one. STEP_SLACK absorbs the rounding of summed frame times,
// so 30 frames of 1/30 s make exactly 120 steps.
const MAX_FRAME = 0.033;
const STEP_SLACK = 1e-6;
const SHAKE_PX = 7;
const SHAKE_MS = 160;
// A run that ends holds its last frame this long before the result panel, so its cause shows.
const DEATH_HOLD_MS = 400;
const DAY_MS = 86400000;
const METRES_PER_COIN = 180;
const METRES_PER_XP = 8;
// The relaxed speed setting's share of every speed and spawn rate.
const RELAXED_PACE = 0.7;

// The renderer script replaces this body; it only blanks the view.
let draw = () => ctx.clearRect(0, 0, innerWidth, innerHeight);

// The ratio the backing store was last sized for: a move to a screen of another ratio
// fires no resize event, so each frame compares it.
let sizedRatio = 0;

function resize() {
  const ratio = devicePixelRatio;
  sizedRatio = ratio;
  canvas.width = innerWidth * ratio;
  canvas.height = innerHeight * ratio;
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
}

// A dash runs on the course of `seed`, the day's unless given, against `rival` (a ghost read from a
// code) or else the best ghost kept for that course.
function start(mode, seed = daySeed(new Date()), rival = null) {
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
function loop(now) {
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
function leave() {
  const { mode } = game;
  game = null;
  $('#pauseMenu').classList.add('hidden');
  cancelAnimationFrame(raf);
  view('play');
  setLayer($('#gameLayer'), false, $(`#play .start[data-mode="${mode}"]`));
  holdMusic(false);
  playMusic('menu');
}

// The one rule of which days are zero-gravity days: a UTC day whose number is divisible by 3.
const zeroGravityDay = (at = Date.now()) => Math.floor(at / DAY_MS) % 3 === 0;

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

function jump() {
  if (!game || !press(game, INPUT.jump, duel?.tape, zeroGravityDay())) return;
  sound('jump');
  if (!teach) return;
  teach.jumped = true;
  showHint();
}

// A slide that renews one already running (a held key) makes no new sound.
function slide(on = true) {
  if (!game || !press(game, on ? INPUT.slide : INPUT.rise, duel?.tape)) return;
  sound('slide');
  if (!teach?.flyer) return;
  teach.slid = true;
  showHint();
}

function shoot() {
  if (game && fireShot(game, innerHeight)) sound('shot');
}

// A live run's pause shows the pause menu, focus on RESUME; an ended one only lays the veil over its
// frozen scene, as the result panel already offers the way out.
function togglePause() {
  if (!game) return;
  game.paused = !game.paused;
  holdMusic(game.paused);
  if (!game.over) setLayer($('#pauseMenu'), game.paused, game.paused ? $('#resume') : $('#gameLayer'));
}

// Leaving the window pauses a live run so the runner never dies unseen; nothing unpauses by itself.
function autoPause() {
  if (game && !game.paused && !game.over) togglePause();
}

function bindHold(id, down, up = () => {}) {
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
function onKey(e) {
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
const eventEffects = {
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
const REACTION_TIME = 1;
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
function update(dt) {
  const g = game;
  if (g.over && !g.paused) runGhostOn();
  if (standsStill(g)) return;
  const happened = duel ? stepDuel(dt) : advance(g, dt, innerWidth, innerHeight);
  for (const e of happened) eventEffects[e.type](e);
  if (setting('obstacleSounds') && !g.over) warnObstacles(g);
  followHints(g);
  for (const [el, text] of hud) setText(el, text(g));
}

function spawn() {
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
function end(result = runResult(game)) {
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

/* ===== 1V1 DASH: the ghost beside the run, the result between them, codes to share ===== */
const FIRST_DASH_TITLE = "FIRST RUN ON TODAY'S COURSE";
const GHOST_REFUSALS = {
  long: 'Ghost code too long',
  malformed: 'Not a ghost code',
  version: 'Ghost code from another version of the game',
  name: 'Ghost code refused: its name holds markup',
  replay: 'Ghost code does not replay to its end',
};

const skinNumber = () => Math.max(0, skins.findIndex((s) => s.n === save.skin));

// The ghost a code gives, checked to the end of its replay, or `{ refused }` naming why not.
function readGhost(code) {
  const ghost = decodeGhost(code);
  if (ghost.refused) return ghost;
  if (ghost.skin >= skins.length) return { refused: 'malformed' };
  return reachesEnd(ghost) ? ghost : { refused: 'replay' };
}

// The best ghost kept for the course of `seed`, or null; one that no longer replays is dropped
// (the profile is written with the run's end).
function keptGhost(seed) {
  const codes = loadableGhosts(save.ghosts);
  const code = codes.find((c) => decodeGhost(c).seed === seed);
  const ghost = code ? readGhost(code) : null;
  if (ghost?.refused) save.ghosts = codes.filter((c) => c !== code);
  return ghost && !ghost.refused ? ghost : null;
}

// Seeds the new dash in `game` and sets up its tape and its ghost: `rival`, else the kept one.
function newDuel(seed, rival) {
  game.rng = seed >>> 0;
  const ghost = rival ?? keptGhost(seed >>> 0);
  return {
    seed: seed >>> 0, tape: newTape(), code: null,
    rival: ghost && { ghost, code: encodeGhost(ghost), g: dashRun(ghost.seed, null), tape: newTape(ghost.inputs) },
  };
}

// Once the dash is over the ghost runs on, as the HUD's lead says, until it falls or is out of view.
const GHOST_GONE = 100;

function runGhostOn() {
  const rival = duel?.rival;
  if (!rival || rival.g.over || RUNNER_X + (rival.g.score - game.score) * PX_PER_METRE > innerWidth + GHOST_GONE) return;
  stepGhost(rival.g, rival.tape);
}

// The ghost steps first, with the run's step still to come, so both stand at the same step.
function stepDuel(dt) {
  const { rival } = duel;
  if (rival) stepGhost(rival.g, rival.tape);
  return stepCourse(game, duel.tape, dt);
}

// The ghost's lead in whole metres; once the run is over, the lead the ghost ends with.
function leadText(g) {
  const rival = duel?.rival;
  if (!rival) return '';
  const ghostAt = g.over && !rival.g.over ? rival.ghost.distance : Math.floor(rival.g.score);
  const lead = ghostAt - Math.floor(g.score);
  return `GHOST ${lead > 0 ? '+' : lead < 0 ? '−' : ''}${Math.abs(lead)} m`;
}

// Who took the course, by the steps each lasted, and by how much; a dash that ends on the ghost's
// own step is a dead heat. Lasting longer by less than a whole metre shows as such, never as 0 m.
function duelOutcome(r) {
  const ghost = duel?.rival?.ghost;
  if (!ghost) return { title: FIRST_DASH_TITLE, margin: '' };
  const mine = { steps: duel.tape.steps };
  if (!outlasts(mine, ghost) && !outlasts(ghost, mine)) return { title: 'DEAD HEAT', margin: '' };
  const metres = Math.abs(r.distance - ghost.distance);
  return { title: outlasts(mine, ghost) ? 'YOU WIN' : 'GHOST WINS', margin: metres > 0 ? `BY ${metres} m` : 'BY LESS THAN 1 m' };
}

// The ended dash becomes a code; it and the ghost it raced are kept when each is the best on its course.
function keepDash() {
  const own = ghostOf(duel.seed, game, duel.tape, skinNumber(), save.clan);
  const code = encodeGhost(own);
  duel.code = code.length <= CODE_MAX ? code : null;
  let codes = loadableGhosts(save.ghosts);
  if (duel.rival) codes = keepGhost(codes, duel.rival.code, duel.rival.ghost);
  if (duel.code) codes = keepGhost(codes, duel.code, own);
  save.ghosts = codes;
}

function showDuelResult(r) {
  const dash = r.mode === 'duel' && Boolean(duel);
  $('#margin').textContent = dash ? duelOutcome(r).margin : '';
  $('#share').classList.toggle('hidden', !dash);
  $('#ghostCode').classList.add('hidden');
}

// Through the clipboard where the page may write it; else the code shows selected, to copy by hand.
async function copyGhostCode() {
  if (!duel) return;
  if (!duel.code) {
    refuse('This dash is too long to share');
    return;
  }
  try {
    await navigator.clipboard.writeText(duel.code);
    toast('Ghost code copied');
  } catch {
    const field = $('#ghostCode');
    field.value = duel.code;
    field.classList.remove('hidden');
    field.focus();
    field.select();
    toast('Copy the selected ghost code');
  }
}

// Where reading the clipboard is already granted, its text fills the empty field; else nothing happens.
async function pasteIfGranted(field) {
  try {
    const { state } = await navigator.permissions.query({ name: 'clipboard-read' });
    if (state === 'granted' && !field.value) field.value = (await navigator.clipboard.readText()).trim();
  } catch {
    // No permission to ask about: the player pastes by hand.
  }
}

function openRace() {
  const field = $('#raceCodeText');
  field.value = '';
  setLayer($('#raceDialog'), true, field);
  pasteIfGranted(field);
}

const closeRace = () => setLayer($('#raceDialog'), false, $('#raceCode'));

// A code that cannot be raced is refused with a toast and changes nothing.
function raceCode() {
  const ghost = readGhost($('#raceCodeText').value);
  if (ghost.refused) {
    refuse(GHOST_REFUSALS[ghost.refused]);
    return;
  }
  closeRace();
  start('duel', ghost.seed, ghost);
}

function bindDuel() {
  $('#raceCode').onclick = openRace;
  $('#raceDialog .close').onclick = closeRace;
  $('#raceGo').onclick = raceCode;
  $('#raceDialog').onkeydown = (e) => {
    if (e.key === 'Escape') closeRace();
    if (e.key === 'Enter' && e.target.id === 'raceCodeText') raceCode();
  };
  $('#copyCode').onclick = copyGhostCode;
}

for (const button of $$('.start')) button.onclick = () => start(button.dataset.mode);
bindDuel();
$('#pause').onclick = togglePause;
$('#resume').onclick = togglePause;
$('#quitRun').onclick = leave;
$('#retry').onclick = () => start(game.mode, duel?.seed);
$('#exitGame').onclick = leave;
bindHold('#jump', jump);
bindHold('#slide', slide, () => slide(false));
bindHold('#shoot', shoot);
addEventListener('keydown', onKey);
addEventListener('resize', resize);
addEventListener('blur', (e) => { if (e.target === window) autoPause(); });
document.addEventListener('visibilitychange', () => { if (document.hidden) autoPause(); });
resize();


/* ===== Start ===== */
$('#gunRating').textContent = `WIN +${RATING_WIN} · LOSS −${RATING_LOSS} RP`;
renderRank();
followDay(Date.now());
sync();
startNotices.forEach((text, i) => setTimeout(() => toast(text), i * TOAST_MS));
applySound();
playMusic('menu');
// Offline cache. Where the web view refuses service workers (the desktop host's own scheme) the
// page runs exactly as without one: a refusal, thrown or rejected, is dropped.
if ("serviceWorker" in navigator) Promise.resolve().then(() => navigator.serviceWorker.register("./sw.js")).catch(() => {});
