// Progression by the local calendar: the daily missions, the streak, the event cards and their
// payments, the rating, and profiles from before any of them. Each table holds its cases at
// moments of a fixed time zone, on a page whose clock the case sets.
import { test, expect, PROFILE_KEY, stored } from './fixtures.mjs';

const DAY = 86_400_000;
// Local day numbers (days since 1970-01-01) in 2024: 18 March is day 19800, whose UTC day is a
// zero-gravity one; so are 19803 and, in January, 19740 (the 18th).
const dayOf = (y, m, d) => Date.UTC(y, m - 1, d) / DAY;
const MON = dayOf(2024, 3, 18);
// Noon of local day `day` in a zone `offset` hours east of UTC, `hours` later.
const noon = (day, hours = 0, offset = 0) => day * DAY + (12 + hours - offset) * 3_600_000;

// A table of cases on one page in the time zone `timezoneId`, its clock installed and running;
// each case sets the moment and loads the game afresh.
function onZone(title, timezoneId, declare) {
  test.describe(title, () => {
    test.describe.configure({ mode: 'default' });
    const shared = { page: null, errors: [] };
    test.beforeAll(async ({ browser, baseURL, viewport }) => {
      const context = await browser.newContext({ baseURL, viewport, timezoneId, serviceWorkers: 'block' });
      shared.page = await context.newPage();
      shared.page.on('pageerror', (e) => shared.errors.push(e.message));
      await shared.page.clock.install({ time: noon(MON) });
      await shared.page.goto('/');
    });
    test.beforeEach(() => { shared.errors.length = 0; });
    test.afterEach(() => expect(shared.errors).toEqual([]));
    test.afterAll(async () => shared.page.context().close());
    declare(shared);
  });
}

// Loads the game at the moment `at` with `profile` stored (null: none), recording every payment.
async function loadAt(page, at, profile) {
  await page.clock.setSystemTime(at);
  await page.evaluate(([key, text]) => (text === null ? localStorage.removeItem(key) : localStorage.setItem(key, text)),
    [PROFILE_KEY, profile === null ? null : JSON.stringify(profile)]);
  await page.goto('/');
  await page.evaluate(() => {
    window.paidLog = [...vexa.paidToasts];
    const show = vexa.showPaid;
    vexa.showPaid = (texts) => {
      paidLog.push(...texts);
      show(texts);
    };
  });
}

// What the player sees of the progression now, and what is stored.
const seen = (page) => page.evaluate((key) => ({
  save: JSON.parse(JSON.stringify(vexa.save)),
  stored: JSON.parse(localStorage.getItem(key)),
  paid: [...paidLog],
  toast: document.getElementById('toast').textContent,
  streak: document.getElementById('streak').textContent,
  rows: [...document.querySelectorAll('#missions .mission')].map((m) => [m.classList.contains('done'), m.querySelector('b').textContent]),
  cards: [...document.querySelectorAll('#eventCards article')].map((a) => [a.querySelector('.tag').textContent, a.querySelector('h3').textContent]),
}), PROFILE_KEY);

// Finishes a run ending at the moment `at` with the given figures, through the engine's own end.
async function finishAt(page, at, { mode = 'runner', distance = 0, coins = 0, jumped = 0, won = false, map = 0 } = {}) {
  await page.clock.setSystemTime(at);
  await page.evaluate(([r, m]) => {
    vexa.start(r.mode);
    cancelAnimationFrame(vexa.raf);
    vexa.game.map = vexa.maps[m];
    vexa.end(r);
  }, [{ mode, distance, coins, jumped, won, relaxed: false }, map]);
  return seen(page);
}

const TUE = MON + 1;
const profileOn = (fields) => ({ coins: 100, gems: 40, xp: 0, level: 1, ...fields });

onZone('daily missions by the local day', 'UTC', (shared) => {
  // Stored on Tuesday: the first mission 10 m short, the second met and paid, the third far off.
  const tuesday = profileOn({ missions: [990, 30, 5], missionsPaid: [false, true, false], missionDay: TUE });
  const cases = [
    { why: 'the day before (a clock set back): Tuesday stands, its paid mission stays paid', day: TUE - 1,
      missions: [1010, 30, 5], paidMarks: [true, true, false], missionDay: TUE, coins: 160, paid: ['✓ Run 1,000 metres · +60 ●'] },
    { why: 'the same day: the first mission is met and pays once', day: TUE,
      missions: [1010, 30, 5], paidMarks: [true, true, false], missionDay: TUE, coins: 160, paid: ['✓ Run 1,000 metres · +60 ●'] },
    { why: 'the next day: the counters start again and nothing is paid', day: TUE + 1,
      missions: [20, 0, 0], paidMarks: [false, false, false], missionDay: TUE + 1, coins: 100, paid: [] },
    { why: 'after a gap of two days: the same fresh start', day: TUE + 3,
      missions: [20, 0, 0], paidMarks: [false, false, false], missionDay: TUE + 3, coins: 100, paid: [] },
  ];
  for (const c of cases) {
    test(c.why, async () => {
      const { page } = shared;
      await loadAt(page, noon(c.day), tuesday);
      const before = await seen(page);
      const first = await finishAt(page, noon(c.day, 1), { distance: 20 });
      expect(first.save).toMatchObject({ missions: c.missions, missionsPaid: c.paidMarks, missionDay: c.missionDay, coins: c.coins });
      expect(first.stored).toEqual(first.save);
      expect(first.paid).toEqual(c.paid);
      if (c.paid.length > 0) expect(first.toast).toBe(c.paid[0]);
      expect(first.rows.map(([done]) => done)).toEqual(c.paidMarks);
      // A second run the same moment pays nothing more.
      const second = await finishAt(page, noon(c.day, 2), { distance: 20 });
      expect(second.paid).toEqual(c.paid);
      expect(second.save.coins).toBe(c.coins);
      // Before the run the rows showed the stored day: its done mission, or a fresh day.
      expect(before.rows[1][0]).toBe(c.day <= TUE);
    });
  }

  test('a mission met shows ✓ DONE until the next day, also in a page left open over midnight', async () => {
    const { page } = shared;
    await loadAt(page, noon(TUE, 11.9), profileOn({ missionDay: TUE }));
    const met = await finishAt(page, noon(TUE, 11.95), { coins: 25 });
    expect(met.rows).toEqual([[false, '0 / 1000'], [true, '25 / 25'], [false, '0 / 20']]);
    expect(met.save).toMatchObject({ xp: 150, missionsPaid: [false, true, false] });
    // The page's one-second timer sees the day turn.
    await page.clock.setSystemTime(noon(TUE, 12.01));
    await expect.poll(async () => (await seen(page)).rows).toEqual([[false, '0 / 1000'], [false, '0 / 25'], [false, '0 / 20']]);
    expect((await seen(page)).save).toMatchObject({ missions: [0, 0, 0], missionDay: TUE + 1, xp: 150 });
  });
});

onZone('daily streak by the local day', 'UTC', (shared) => {
  const cases = [
    { why: 'a run the day before the last one (a clock set back) changes nothing', day: TUE - 1, shown: '4', after: '4', runDay: TUE },
    { why: 'another run the same day keeps it', day: TUE, shown: '4', after: '4', runDay: TUE },
    { why: 'a run the next day adds one', day: TUE + 1, shown: '4', after: '5', runDay: TUE + 1 },
    { why: 'after a missed day it reads 0, and the next run starts it again at 1', day: TUE + 2, shown: '0', after: '1', runDay: TUE + 2 },
    { why: 'after a gap of two days the same', day: TUE + 3, shown: '0', after: '1', runDay: TUE + 3 },
    { why: 'a profile from before the streak counted keeps its figure', day: TUE, runDayStored: null, shown: '4', after: '4', runDay: TUE },
  ];
  for (const c of cases) {
    test(c.why, async () => {
      const { page } = shared;
      await loadAt(page, noon(c.day), profileOn({ streak: 4, runDay: c.runDayStored === undefined ? TUE : c.runDayStored }));
      expect((await seen(page)).streak).toBe(c.shown);
      const r = await finishAt(page, noon(c.day, 1));
      expect([r.streak, r.save.runDay, r.stored.streak]).toEqual([c.after, c.runDay, Number(c.after)]);
    });
  }
});

// The cards in their order, each as [tag, title].
const LIVE = (title) => ['LIVE', title];
const NEXT = (when, title) => [`UP NEXT · ${when}`, title];

const eventCases = [
  { zone: 'UTC', why: 'a zero-gravity Monday: it and the day\'s turn are live', at: noon(MON),
    cards: [LIVE('ZERO GRAVITY'), LIVE('COIN STORM'), NEXT('TOMORROW', 'EMBER SPRINT')] },
  { zone: 'UTC', why: 'the Tuesday after: the other turn, and zero gravity again on Thursday', at: noon(TUE),
    cards: [LIVE('EMBER SPRINT'), NEXT('TOMORROW', 'COIN STORM'), NEXT('THU', 'ZERO GRAVITY')] },
  { zone: 'UTC', why: 'the day before zero gravity', at: noon(MON + 2),
    cards: [LIVE('COIN STORM'), NEXT('TOMORROW', 'ZERO GRAVITY'), NEXT('TOMORROW', 'EMBER SPRINT')] },
  { zone: 'Asia/Kolkata', why: 'east of UTC zero gravity begins at 05:30 local time', at: noon(MON, -9, 5.5),
    cards: [LIVE('COIN STORM'), NEXT('TODAY 05:30', 'ZERO GRAVITY'), NEXT('TOMORROW', 'EMBER SPRINT')] },
  { zone: 'America/New_York', why: 'west of UTC it begins the evening before', at: noon(dayOf(2024, 1, 17), 0, -5),
    cards: [LIVE('EMBER SPRINT'), NEXT('TODAY 19:00', 'ZERO GRAVITY'), NEXT('TOMORROW', 'COIN STORM')] },
  { zone: 'America/New_York', why: 'and ends at 19:00 local time, the next on Saturday evening', at: noon(dayOf(2024, 1, 18), 8, -5),
    cards: [LIVE('COIN STORM'), NEXT('TOMORROW', 'EMBER SPRINT'), NEXT('SAT 19:00', 'ZERO GRAVITY')] },
];

for (const zone of ['UTC', 'Asia/Kolkata', 'America/New_York']) {
  onZone(`event cards in ${zone}`, zone, (shared) => {
    for (const c of eventCases.filter((e) => e.zone === zone)) {
      test(c.why, async () => {
        const { page } = shared;
        await loadAt(page, c.at, null);
        expect((await seen(page)).cards).toEqual(c.cards);
        // The card says what the run itself does: zero gravity is live exactly when jumps are stronger.
        const zeroG = await page.evaluate(() => { vexa.start('runner'); cancelAnimationFrame(vexa.raf); vexa.jump(); return vexa.game.vy > vexa.JUMP_SPEED; });
        expect(zeroG).toBe(c.cards.some(([tag, title]) => tag === 'LIVE' && title === 'ZERO GRAVITY'));
      });
    }
  });
}

onZone('event rewards', 'America/New_York', (shared) => {
  const WED = dayOf(2024, 1, 17);
  const zeroG = { distance: 800 };
  test('zero gravity pays once per live stretch, across the local midnight inside it', async () => {
    const { page } = shared;
    await loadAt(page, noon(WED, 7.5, -5), profileOn({}));
    const PAID = ['✓ ZERO GRAVITY · +120 ●'];
    const runs = [
      // [moment, run, what it pays of the event, the event's tag after it]
      [noon(WED, 6, -5), zeroG, [], 'UP NEXT · TODAY 19:00'], // 18:00, before it begins
      [noon(WED, 7.5, -5), { distance: 799 }, [], 'LIVE'], // live, one metre short
      [noon(WED, 8, -5), zeroG, PAID, 'LIVE · ✓ DONE'],
      [noon(WED, 9, -5), zeroG, [], 'LIVE · ✓ DONE'], // the same stretch
      [noon(WED + 1, -2, -5), zeroG, [], 'LIVE · ✓ DONE'], // the next local day, the same stretch
      [noon(WED + 1, 7.5, -5), zeroG, [], 'UP NEXT · SAT 19:00'], // over at 19:00
      [noon(WED + 3, 8, -5), { ...zeroG, mode: 'gun' }, [], 'LIVE'], // the next stretch, but not ENDLESS VEXA
      [noon(WED + 3, 8.5, -5), zeroG, PAID, 'LIVE · ✓ DONE'],
      [noon(WED, 8, -5), zeroG, [], 'LIVE · ✓ DONE'], // the clock set back to the first stretch pays nothing
    ];
    for (const [at, run, paid, tag] of runs) {
      const before = (await seen(page)).paid.length;
      const r = await finishAt(page, at, run);
      const when = new Date(at).toISOString();
      expect(r.paid.slice(before).filter((t) => t.includes('GRAVITY')), when).toEqual(paid);
      expect(r.cards.find(([, title]) => title === 'ZERO GRAVITY'), when).toEqual([tag, 'ZERO GRAVITY']);
      expect(r.stored).toEqual(r.save);
    }
  });

  test('the day\'s turn pays its own reward when met, and only while live', async () => {
    const { page } = shared;
    // 18 January 2024 is COIN STORM's day (+80 XP for 30 coins); EMBER SPRINT (+10 ◆ for 1,500 m on
    // Ember Wilds) is the 19th's.
    const THU = dayOf(2024, 1, 18);
    // At 20:00 local time, after that day's zero gravity has ended.
    await loadAt(page, noon(THU, 8, -5), profileOn({ xp: 440 }));
    const storm = await finishAt(page, noon(THU, 8, -5), { coins: 30, distance: 1500, map: 2 });
    expect(storm.paid).toEqual(['LEVEL 2 · +5 ◆', '✓ Run 1,000 metres · +60 ●', '✓ Collect 25 coins · +150 XP', '✓ COIN STORM · +80 XP']);
    expect(storm.save).toMatchObject({ level: 2, xp: 357, gems: 45, coins: 100 + 38 + 60 });
    const sprint = await finishAt(page, noon(THU + 1, 0, -5), { distance: 1500, map: 2 });
    expect(sprint.paid.slice(storm.paid.length)).toEqual(['✓ Run 1,000 metres · +60 ●', '✓ EMBER SPRINT · +10 ◆']);
    expect(sprint.save.gems).toBe(55);
    // Off Ember Wilds the sprint pays nothing.
    await loadAt(page, noon(THU + 1, 1, -5), profileOn({}));
    const elsewhere = await finishAt(page, noon(THU + 1, 1, -5), { distance: 1500, map: 1 });
    expect(elsewhere.paid).toEqual(['✓ Run 1,000 metres · +60 ●']);
  });
});

onZone('rating and level gems', 'UTC', (shared) => {
  const cases = [
    { why: 'a Gun Run won against the bots', run: { mode: 'gun', won: true }, rating: 800, after: 832, paid: ['RATING +32'] },
    { why: 'a win that reaches the next rank', run: { mode: 'gun', won: true }, rating: 880, after: 912, paid: ['RATING +32'],
      ranks: ['BRONZE III', 'BRONZE II'] },
    { why: 'a loss that drops below it', run: { mode: 'gun' }, rating: 1105, after: 1093, paid: ['RATING −12'],
      ranks: ['SILVER III', 'BRONZE I'] },
    { why: 'a Gun Run lost', run: { mode: 'gun' }, rating: 800, after: 788, paid: ['RATING −12'] },
    { why: 'a loss never takes the rating below 0', run: { mode: 'gun' }, rating: 5, after: 0, paid: ['RATING −5'] },
    { why: 'ENDLESS VEXA leaves it', run: { mode: 'runner' }, rating: 800, after: 800, paid: [] },
    { why: 'a level gained pays its gems', run: { distance: 480 }, xp: 450, rating: 800, after: 800, paid: ['LEVEL 2 · +5 ◆'], gems: 45 },
    { why: 'two levels at once pay twice', run: { distance: 9000 }, xp: 400, rating: 800, after: 800,
      paid: ['LEVEL 3 · +10 ◆', '✓ Run 1,000 metres · +60 ●'], gems: 50 },
  ];
  for (const c of cases) {
    test(c.why, async () => {
      const { page } = shared;
      await loadAt(page, noon(TUE), profileOn({ rating: c.rating, xp: c.xp ?? 0 }));
      const rankBefore = await page.textContent('#rank');
      const r = await finishAt(page, noon(TUE, 1), c.run);
      if (c.ranks) expect([rankBefore, await page.textContent('#rank')]).toEqual(c.ranks);
      expect([r.save.rating, r.stored.rating, await page.textContent('#rating')]).toEqual([c.after, c.after, String(c.after)]);
      expect(r.paid).toEqual(c.paid);
      expect(r.save.gems).toBe(c.gems ?? 40);
    });
  }

  test('payments follow one another as toasts, also those of the next run, each saved at once', async () => {
    const { page } = shared;
    await loadAt(page, noon(TUE), profileOn({ xp: 450 }));
    await page.clock.pauseAt(noon(TUE, 1));
    const first = await finishAt(page, noon(TUE, 1), { distance: 1000, coins: 25, jumped: 20 });
    expect(first.stored).toEqual(first.save);
    expect(first.paid.length).toBe(4);
    const r = await finishAt(page, noon(TUE, 1), { mode: 'gun' });
    expect(r.stored).toEqual(r.save);
    const shown = [r.toast];
    for (let i = 1; i < r.paid.length; i++) {
      await page.clock.runFor(2500);
      shown.push(await page.textContent('#toast'));
    }
    expect(shown).toEqual(r.paid);
    expect(shown.at(-1)).toBe('RATING −12');
    await page.clock.resume();
  });
});

onZone('profiles from before', 'UTC', (shared) => {
  test('counters are kept as the day\'s, a mission they meet pays once, nothing is renamed', async () => {
    const { page } = shared;
    const old = { coins: 900, gems: 7, xp: 10, level: 2, best: 345, streak: 4, rating: 1010, missions: [640, 31, 3], note: 'kept' };
    await loadAt(page, noon(TUE), old);
    const loaded = await seen(page);
    expect(loaded.save).toMatchObject({ ...old, xp: 160, missionsPaid: [false, true, false], missionDay: null, runDay: null, eventsPaid: {} });
    expect(loaded.stored).toEqual(loaded.save);
    expect(loaded.paid).toEqual(['✓ Collect 25 coins · +150 XP']);
    expect(loaded.rows).toEqual([[false, '640 / 1000'], [true, '25 / 25'], [false, '3 / 20']]);
    expect([loaded.streak, await page.textContent('#rating'), await page.textContent('#gems')]).toEqual(['4', '1010', '7']);
    // Loaded again the same day, nothing more is paid.
    await loadAt(page, noon(TUE, 1), loaded.stored);
    expect((await seen(page)).paid).toEqual([]);
    // Its first run counts into the same counters on that run's day.
    const run = await finishAt(page, noon(TUE, 2), { distance: 360 });
    expect(run.save).toMatchObject({ missions: [1000, 31, 3], missionsPaid: [true, true, false], missionDay: TUE, streak: 4, runDay: TUE });
  });

  test('a new profile: nothing is written at load', async () => {
    const { page } = shared;
    await loadAt(page, noon(TUE), null);
    expect(await stored(page)).toBe(null);
    expect((await seen(page)).rows).toEqual([[false, '0 / 1000'], [false, '0 / 25'], [false, '0 / 20']]);
  });
});
