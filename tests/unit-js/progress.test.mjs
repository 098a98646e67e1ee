// Progression over dates in Node's own engine: levels, the rating, the daily missions, the streak and
// the event cards. Moments are local times, so each case holds in any time zone within 12 hours of UTC.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import * as progress from '../../web/sim/progress.js';

// A new profile's progression fields, as the page's defaults give them.
const fresh = (fields = {}) => ({
  coins: 250, gems: 40, xp: 0, level: 1, streak: 1, rating: 800,
  missions: [0, 0, 0], missionDay: null, missionsPaid: [false, false, false], runDay: null, eventsPaid: {}, ...fields,
});
// A finished run that meets no event's goal unless it says so.
const result = (fields = {}) => ({ mode: 'duel', map: 'Neon Mesa', distance: 0, coins: 0, jumped: 0, won: false, relaxed: false, ...fields });
// Local noon of 18 March 2024 + `days`: 18 March's UTC day (19800) is a zero-gravity one, and COIN
// STORM's turn (19800 is even); EMBER SPRINT's on the 19th; the next zero-gravity day is the 21st.
const noon = (days = 0, hours = 12) => new Date(2024, 2, 18 + days, hours).getTime();
const midnight = (days) => new Date(2024, 2, 18 + days).getTime();

describe('levels and the rating', () => {
  test('experience turns into levels, each level L taking L × 500 and paying 5 gems', () => {
    const cases = [
      { why: 'short of a level', xp: 499, level: 1, left: 499, gems: 40, toasts: [] },
      { why: 'exactly one level', xp: 500, level: 2, left: 0, gems: 45, toasts: ['LEVEL 2 · +5 ◆'] },
      { why: 'two levels at once', xp: 1600, level: 3, left: 100, gems: 50, toasts: ['LEVEL 3 · +10 ◆'] },
    ];
    for (const c of cases) {
      const p = fresh();
      assert.deepEqual(progress.gainXp(p, c.xp), c.toasts, c.why);
      assert.deepEqual([p.level, p.xp, p.gems], [c.level, c.left, c.gems], c.why);
    }
  });

  test('a Gun Run moves the rating, never below 0; the rank is the last floor reached', () => {
    const cases = [
      { why: 'won', mode: 'gun', won: true, from: 800, to: 832, toasts: ['RATING +32'] },
      { why: 'lost', mode: 'gun', won: false, from: 800, to: 788, toasts: ['RATING −12'] },
      { why: 'lost near 0', mode: 'gun', won: false, from: 5, to: 0, toasts: ['RATING −5'] },
      { why: 'lost at 0', mode: 'gun', won: false, from: 0, to: 0, toasts: ['RATING +0'] },
      { why: 'not a Gun Run', mode: 'runner', won: false, from: 800, to: 800, toasts: [] },
    ];
    for (const c of cases) {
      const p = fresh({ rating: c.from });
      assert.deepEqual(progress.rate(p, result({ mode: c.mode, won: c.won })), c.toasts, c.why);
      assert.equal(p.rating, c.to, c.why);
    }
    const ranks = [[0, 'BRONZE III'], [899, 'BRONZE III'], [900, 'BRONZE II'], [1099, 'BRONZE I'], [1100, 'SILVER III'], [1600, 'GOLD I'], [9000, 'GOLD I']];
    for (const [rating, rank] of ranks) assert.equal(progress.rankOf(rating), rank, `${rating}`);
  });
});

describe('the daily missions', () => {
  test('counts add up over a day, each mission pays once, and the next day starts them afresh', () => {
    const p = fresh();
    assert.deepEqual(progress.progressRun(p, result({ distance: 600, coins: 20, jumped: 19 }), noon()), []);
    assert.deepEqual(p.missions, [600, 20, 19]);
    assert.equal(p.missionDay, progress.localDay(noon()));
    assert.deepEqual(progress.progressRun(p, result({ distance: 400, coins: 5, jumped: 1 }), noon(0, 18)),
      ['✓ Run 1,000 metres · +60 ●', '✓ Collect 25 coins · +150 XP', '✓ Jump 20 obstacles · +3 ◆']);
    assert.deepEqual([p.coins, p.xp, p.gems], [310, 150, 43]);
    assert.deepEqual(progress.progressRun(p, result({ distance: 5000, coins: 29, jumped: 50 }), noon(0, 20)), [], 'paid already');
    assert.deepEqual(progress.progressRun(p, result({ distance: 999 }), noon(1, 9)), []);
    assert.deepEqual(p.missions, [999, 0, 0]);
    assert.deepEqual(p.missionsPaid, [false, false, false]);
    assert.deepEqual(progress.progressRun(p, result({ distance: 1 }), noon(1, 10)), ['✓ Run 1,000 metres · +60 ●']);
  });

  test('a clock set back keeps the day\'s missions; a profile with no mission day counts into its next run\'s day', () => {
    const p = fresh({ missions: [900, 0, 0], missionDay: progress.localDay(noon(2)) });
    assert.equal(progress.turnDay(p, progress.localDay(noon())), false);
    assert.deepEqual(p.missions, [900, 0, 0]);
    const old = fresh({ missions: [900, 0, 0] });
    assert.equal(progress.turnDay(old, progress.localDay(noon(5))), false);
    assert.deepEqual(progress.progressRun(old, result({ distance: 100 }), noon(5)), ['✓ Run 1,000 metres · +60 ●']);
  });
});

describe('the streak', () => {
  // Runs at local moments, in order, and the streak after each.
  test('one a day counts up, a missed day starts it again, another run that day or an earlier day changes nothing', () => {
    const p = fresh();
    const runs = [
      { why: 'first run', at: noon(0), streak: 1 },
      { why: 'again that day', at: noon(0, 23), streak: 1 },
      { why: 'just after midnight', at: noon(1, 0), streak: 2 },
      { why: 'the day after', at: noon(2), streak: 3 },
      { why: 'a day missed', at: noon(4), streak: 1 },
      { why: 'a clock set back', at: noon(1), streak: 1 },
      { why: 'the next day again', at: noon(5), streak: 2 },
    ];
    for (const r of runs) {
      progress.progressRun(p, result(), r.at);
      assert.equal(p.streak, r.streak, r.why);
    }
  });

  test('a streak reads 0 once a day is missed, before any run; a profile\'s first counted run keeps its figure', () => {
    const day = progress.localDay(noon());
    const p = fresh({ streak: 3, runDay: day });
    assert.equal(progress.turnDay(p, day + 1), false);
    assert.equal(p.streak, 3);
    assert.equal(progress.turnDay(p, day + 2), true);
    assert.equal(p.streak, 0);
    const older = fresh({ streak: 6 });
    progress.countStreak(older, day);
    assert.deepEqual([older.streak, older.runDay], [6, day]);
    const none = fresh({ streak: 0 });
    progress.countStreak(none, day);
    assert.equal(none.streak, 1);
  });
});

describe('the events', () => {
  test('zero gravity is a UTC day whose number divides by 3', () => {
    const day = Date.UTC(2024, 2, 18);
    const cases = [[day, true], [day + progress.DAY_MS - 1, true], [day + progress.DAY_MS, false], [day - 1, false], [day + 3 * progress.DAY_MS, true]];
    for (const [at, zero] of cases) assert.equal(progress.zeroGravityDay(at), zero, new Date(at).toISOString());
  });

  test('each event is live in its stretch, from its edge to the millisecond', () => {
    const [zero, storm, sprint] = progress.events;
    const p = fresh();
    const cases = [
      { why: 'zero gravity, live', e: zero, at: noon(), live: true, from: Date.UTC(2024, 2, 18) },
      { why: 'zero gravity, the next', e: zero, at: noon(1), live: false, from: Date.UTC(2024, 2, 21) },
      { why: 'COIN STORM, its turn', e: storm, at: noon(), live: true, from: midnight(0) },
      { why: 'COIN STORM, the next', e: storm, at: noon(1), live: false, from: midnight(2) },
      { why: 'EMBER SPRINT, its turn', e: sprint, at: noon(1), live: true, from: midnight(1) },
    ];
    for (const c of cases) assert.deepEqual(progress.eventState(p, c.e, c.at), { e: c.e, live: c.live, from: c.from, paid: false }, c.why);
    assert.equal(progress.stretchEdge(() => true, noon(), 1), null);
  });

  test('a live event pays once a stretch for a run that meets its goal there', () => {
    // Runs at moments, in order, on one profile, and what each paid.
    const runs = [
      { why: 'zero gravity, short of 800 m', at: noon(), r: { mode: 'runner', distance: 799 }, paid: [] },
      { why: 'zero gravity, not ENDLESS VEXA', at: noon(), r: { mode: 'duel', distance: 900 }, paid: [] },
      { why: 'zero gravity, 800 m', at: noon(), r: { mode: 'runner', distance: 800 }, paid: ['✓ ZERO GRAVITY · +120 ●'] },
      { why: 'zero gravity, paid already', at: noon(0, 13), r: { mode: 'runner', distance: 900 }, paid: [] },
      { why: 'COIN STORM', at: noon(), r: { coins: 30 }, paid: ['✓ COIN STORM · +80 XP'] },
      { why: 'EMBER SPRINT, not its turn', at: noon(), r: { map: 'Ember Wilds', distance: 1500 }, paid: [] },
      { why: 'EMBER SPRINT, another map', at: noon(1), r: { map: 'Neon Mesa', distance: 1500 }, paid: [] },
      { why: 'EMBER SPRINT', at: noon(1), r: { map: 'Ember Wilds', distance: 1500 }, paid: ['✓ EMBER SPRINT · +10 ◆'] },
      { why: 'COIN STORM, its next turn', at: noon(2), r: { coins: 31 }, paid: ['✓ COIN STORM · +80 XP'] },
      { why: 'zero gravity, the next stretch', at: noon(3), r: { mode: 'runner', distance: 800 }, paid: ['✓ ZERO GRAVITY · +120 ●'] },
      { why: 'zero gravity, a clock set back', at: noon(), r: { mode: 'runner', distance: 800 }, paid: [] },
    ];
    const p = fresh();
    for (const { why, at, r, paid } of runs) assert.deepEqual(progress.payEvents(p, result(r), at), paid, why);
    assert.deepEqual([p.coins, p.xp, p.gems], [250 + 240, 160, 50]);
  });
});
