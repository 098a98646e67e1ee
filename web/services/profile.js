/* The save profile, the one owner of the stored save: it loads, repairs and writes it, and reads its settings. */
import { CONTROL_DEFAULTS, controlsWork } from '../input/controls.js';
import { $, refuse } from '../menus/ui.js';
import { PROFILE_KEY, RESTORE_FAILED_TEXT, SAVE_REFUSED_TEXT, UNREADABLE_HELD_TEXT, UNREADABLE_KEPT_TEXT, UNREADABLE_PREFIX } from './profile-keys.js';
import { maps, skins } from '../sim/catalog.js';
import { loadableGhosts } from '../sim/dash.js';
import { LEVEL_XP, dailyMissions } from '../sim/progress.js';

const RESET_QUESTION = 'Reset all local progress?';

export const defaults = {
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
export const startNotices = typeof window.vexaRestoreFailure === 'string' ? [RESTORE_FAILED_TEXT + window.vexaRestoreFailure] : [];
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
export const save = repairProfile({ ...structuredClone(defaults), ...readStoredProfile() });
// Ghosts that cannot be read go; nothing else of the profile depends on them.
if ('ghosts' in save) save.ghosts = loadableGhosts(save.ghosts);

// The one reading of a setting, shared by its checkbox, the palette and the engine.
export const setting = (key) => save.settings[key] === true;

// Sets the settings in `changes` ({ key: flag }) and saves the profile.
export function changeSettings(changes) {
  Object.assign(save.settings, changes);
  persist();
}

let saveRefusalShown = false;

export function persist() {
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

export function sync() {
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

export function resetProfile() {
  if (!confirm(RESET_QUESTION)) return;
  try {
    localStorage.removeItem(PROFILE_KEY);
  } finally {
    location.reload();
  }
}
