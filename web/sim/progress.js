/* ===== Progression: levels, daily missions, the streak, events and the rating ===== */
// What a player earns beyond a run's own coins, reckoned by the player's local calendar. Nothing
// here touches the page: each function changes the profile it is given and gives the texts of
// what it paid, one toast each; the main script shows them and saves the profile.

// Completing level L takes L × LEVEL_XP experience; each level gained pays GEMS_PER_LEVEL gems.
export const LEVEL_XP = 500;
export const GEMS_PER_LEVEL = 5;
// A Gun Run against the bots moves the rating: up when won, down (never below 0) when lost.
export const RATING_WIN = 32;
export const RATING_LOSS = 12;
// The rank a rating stands at: the last whose floor it reaches.
export const RANKS = [
  [0, 'BRONZE III'], [900, 'BRONZE II'], [1000, 'BRONZE I'], [1100, 'SILVER III'], [1200, 'SILVER II'],
  [1300, 'SILVER I'], [1400, 'GOLD III'], [1500, 'GOLD II'], [1600, 'GOLD I'],
];
export const rankOf = (rating) => RANKS.findLast(([floor]) => rating >= floor)[1];
export const HOUR_MS = 3_600_000;
export const CALENDAR_DAY_MS = 24 * HOUR_MS;

export const REWARD_SIGNS = { coins: '●', xp: 'XP', gems: '◆' };

// The daily missions, in the order of the profile's `missions` counters: each counts what a
// finished run adds to it, and pays its reward once a day when the count reaches the target.
export const dailyMissions = [
  { name: 'Run 1,000 metres', target: 1000, count: (r) => r.distance, reward: { coins: 60 } },
  { name: 'Collect 25 coins', target: 25, count: (r) => r.coins, reward: { xp: 150 } },
  { name: 'Jump 20 obstacles', target: 20, count: (r) => r.jumped, reward: { gems: 3 } },
];

// The player's local calendar day as a whole number of days since 1970-01-01.
export const localDay = (at) => {
  const d = new Date(at);
  return Date.UTC(d.getFullYear(), d.getMonth(), d.getDate()) / CALENDAR_DAY_MS;
};

// The events that take turns by local day, one a day in this order.
export const ROTATION = ['COIN STORM', 'EMBER SPRINT'];
export const inTurn = (title) => (at) => ROTATION[localDay(at) % ROTATION.length] === title;

// The event cards: each is live while `live(at)` holds and pays its reward once per live stretch,
// at the end of a run that meets its goal while it is live. Zero gravity follows the run's own day rule.
export const events = [
  {
    title: 'ZERO GRAVITY', text: 'ENDLESS VEXA jumps hang longer. Score 800m there.', reward: { coins: 120 },
    live: (at) => zeroGravityDay(at), goal: (r) => r.mode === 'runner' && r.distance >= 800,
  },
  {
    title: 'COIN STORM', text: 'Collect 30 coins in one run.', reward: { xp: 80 },
    live: inTurn('COIN STORM'), goal: (r) => r.coins >= 30,
  },
  {
    title: 'EMBER SPRINT', text: 'Run 1,500 m on Ember Wilds.', reward: { gems: 10 },
    live: inTurn('EMBER SPRINT'), goal: (r) => r.map === 'Ember Wilds' && r.distance >= 1500,
  },
];

// How far around a moment the edges of an event's live stretch are looked for.
export const SEARCH_HOURS = 8 * 24;

// The first millisecond of the stretch in which `holds` keeps its answer at `at`: the one after it
// (`direction` +1) or the one containing it (-1); searched an hour at a time over SEARCH_HOURS and
// then halved down to the millisecond; null when the answer does not change in that time.
export function stretchEdge(holds, at, direction) {
  const was = holds(at);
  for (let n = 1; n <= SEARCH_HOURS; n++) {
    let other = at + direction * n * HOUR_MS;
    if (holds(other) === was) continue;
    let same = other - direction * HOUR_MS;
    while (Math.abs(other - same) > 1) {
      const mid = Math.floor((same + other) / 2);
      if (holds(mid) === was) same = mid;
      else other = mid;
    }
    return Math.max(same, other);
  }
  return null;
}

// The text of a reward: "+120 ●", "+80 XP", "+10 ◆".
export const rewardText = (reward) => Object.entries(reward).map(([kind, n]) => `+${n} ${REWARD_SIGNS[kind]}`).join(' ');

// Adds `xp` to the profile and turns it into levels, each paying its gems; gives the toasts.
export function gainXp(profile, xp) {
  const before = profile.level;
  profile.xp += xp;
  while (profile.xp >= profile.level * LEVEL_XP) {
    profile.xp -= profile.level * LEVEL_XP;
    profile.level += 1;
  }
  const gems = (profile.level - before) * GEMS_PER_LEVEL;
  if (gems === 0) return [];
  profile.gems += gems;
  return [`LEVEL ${profile.level} · ${rewardText({ gems })}`];
}

// Pays `reward` into the profile under the toast `title`; gives the toasts (a level gained follows).
export function pay(profile, reward, title) {
  const toasts = [`${title} · ${rewardText(reward)}`];
  if (reward.coins) profile.coins += reward.coins;
  if (reward.gems) profile.gems += reward.gems;
  if (reward.xp) toasts.push(...gainXp(profile, reward.xp));
  return toasts;
}

// Brings the profile to the local day `today`: a day later than its missions' starts them afresh,
// and a streak whose last run lies before yesterday reads 0 until the next run. An earlier day (a
// clock set back) changes neither; nor does any day a profile whose missions have no day yet (a
// new one, or one from before daily missions, whose counters count as the day of its next run).
// True when the profile changed.
export function turnDay(profile, today) {
  let changed = false;
  if (profile.missionDay !== null && today > profile.missionDay) {
    profile.missions = dailyMissions.map(() => 0);
    profile.missionsPaid = dailyMissions.map(() => false);
    profile.missionDay = today;
    changed = true;
  }
  if (profile.runDay !== null && today > profile.runDay + 1 && profile.streak !== 0) {
    profile.streak = 0;
    changed = true;
  }
  return changed;
}

// Pays each mission of the day that has reached its target and is not paid yet; gives the toasts.
export function payMissions(profile) {
  return dailyMissions.flatMap((m, i) => {
    if (profile.missionsPaid[i] || profile.missions[i] < m.target) return [];
    profile.missionsPaid[i] = true;
    return pay(profile, m.reward, `✓ ${m.name}`);
  });
}

// The first run finished on a local day `today` after the last run's day adds one to the streak,
// which turnDay has set to 0 after a missed day, so that it starts again at 1; a profile's first
// counted run keeps its figure, at least 1. Another run that day, or on a day before the last
// run's (a clock set back), changes nothing.
export function countStreak(profile, today) {
  const last = profile.runDay;
  if (last !== null && today <= last) return;
  profile.streak = last === null ? Math.max(1, profile.streak) : profile.streak + 1;
  profile.runDay = today;
}

// Where each event stands at `at` for the profile: live or not, the start of its current live
// stretch (live) or of its next one (null when none comes within the search), and whether it is paid.
export function eventState(profile, e, at) {
  const live = e.live(at);
  const from = stretchEdge(e.live, at, live ? -1 : 1);
  const paid = live && (profile.eventsPaid[e.title] ?? -1) >= (from ?? 0);
  return { e, live, from, paid };
}

// Pays each live event whose goal the run `r` met, once per live stretch: a stretch already paid,
// or one before the paid one (a clock set back), pays nothing. Gives the toasts.
export function payEvents(profile, r, at) {
  return events.flatMap((e) => {
    const state = eventState(profile, e, at);
    if (!state.live || state.paid || !e.goal(r)) return [];
    profile.eventsPaid = { ...profile.eventsPaid, [e.title]: state.from ?? 0 };
    return pay(profile, e.reward, `✓ ${e.title}`);
  });
}

// A Gun Run against the bots moves the rating by its outcome; gives the toast.
export function rate(profile, r) {
  if (r.mode !== 'gun') return [];
  const before = profile.rating;
  profile.rating = Math.max(0, before + (r.won ? RATING_WIN : -RATING_LOSS));
  const change = profile.rating - before;
  return [`RATING ${change >= 0 ? '+' : '−'}${Math.abs(change)}`];
}

// Counts the finished run `r` (its result and the name of its map, `r.map`) ending at the moment
// `at` into the day's missions, the events, the streak and the rating; gives the toasts of what it
// paid, in order.
export function progressRun(profile, r, at) {
  const today = localDay(at);
  turnDay(profile, today);
  profile.missionDay ??= today;
  dailyMissions.forEach((m, i) => { profile.missions[i] += m.count(r); });
  const toasts = [...payMissions(profile), ...payEvents(profile, r, at)];
  countStreak(profile, today);
  return [...toasts, ...rate(profile, r)];
}

export const DAY_MS = 86400000;

// The one rule of which days are zero-gravity days: a UTC day whose number is divisible by 3.
export const zeroGravityDay = (at = Date.now()) => Math.floor(at / DAY_MS) % 3 === 0;
