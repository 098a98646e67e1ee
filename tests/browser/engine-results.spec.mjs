// The end of a run: payout, experience, level-ups and their gems, best distance, missions, rating
// and the result panel. (What the day's missions, streak and events pay by date: progress.spec.mjs.)
import { test, expect, onSharedPage, prepareGame, reloadWith, storedProfile } from './fixtures.mjs';
import { startStill, crash } from './engine-kit.mjs';

const profile = (fields) => ({
  coins: 250, gems: 40, xp: 0, level: 1, best: 0, streak: 1, rating: 800, map: 0, skin: 'Nova',
  owned: ['Nova'], clan: '', missions: [0, 0, 0], settings: { music: true, shake: true, contrast: false }, ...fields,
});

const endCases = [
  {
    why: '1,234 m with 7 coins pays 13 coins and 154 XP, and 60 more for the first mission', mode: 'runner', start: {},
    score: 1234.9, coins: 7, want: { coins: 323, xp: 154, level: 1, best: 1234, missions: [1234, 7, 0], missionsPaid: [true, false, false] },
    reward: '+13 coins · +154 XP', title: 'NEW PERSONAL BEST!', final: '1234',
  },
  {
    why: '450 XP at level 1 plus 60 XP: level 2 with 10 XP', mode: 'runner', start: { xp: 450, best: 900 }, score: 480, coins: 0,
    want: { coins: 252, xp: 10, level: 2, best: 900, gems: 45 }, reward: '+2 coins · +60 XP', title: 'VEXA CLOSED', final: '480',
  },
  {
    why: '400 XP at level 1 plus 1,125 XP: two levels, 25 XP left', mode: 'runner', start: { xp: 400 }, score: 9000, coins: 3,
    want: { coins: 363, xp: 25, level: 3, best: 9000, gems: 50 }, reward: '+53 coins · +1125 XP', title: 'NEW PERSONAL BEST!', final: '9000',
  },
  {
    why: 'a total exactly at the threshold levels up', mode: 'runner', start: { xp: 100 }, score: 3200, coins: 0,
    want: { xp: 0, level: 2, gems: 45 }, reward: '+17 coins · +400 XP', title: 'NEW PERSONAL BEST!', final: '3200',
  },
  {
    why: 'a tie with the best distance is a personal best', mode: 'runner', start: { best: 1500 }, score: 1500.5, coins: 0,
    want: { best: 1500 }, reward: '+8 coins · +187 XP', title: 'NEW PERSONAL BEST!', final: '1500',
  },
  {
    why: 'one metre short of the best closes the run', mode: 'runner', start: { best: 1500 }, score: 1499.99, coins: 0,
    want: { best: 1500 }, reward: '+8 coins · +187 XP', title: 'VEXA CLOSED', final: '1499',
  },
  {
    why: 'a Gun Run raises the best but keeps its own title; lost, it costs rating', mode: 'gun', start: { best: 10 }, score: 77, coins: 2,
    want: { best: 77, coins: 252, rating: 788 }, reward: '+2 coins · +9 XP', title: 'ELIMINATED', final: '77',
  },
  {
    why: 'missions grow past their targets by distance, coins and obstacles jumped, and pay', mode: 'runner',
    start: { missions: [990, 24, 19] }, score: 20, coins: 5, jumped: 2,
    want: { missions: [1010, 29, 21], coins: 315, xp: 152, gems: 43, missionsPaid: [true, true, true] },
    reward: '+5 coins · +2 XP', title: 'NEW PERSONAL BEST!', final: '20',
    rows: ['1000 / 1000', '25 / 25', '20 / 20'],
  },
  {
    why: 'a run of 0 m with no coins pays nothing', mode: 'runner', start: { best: 5 }, score: 0, coins: 0,
    want: { coins: 250, xp: 0, best: 5, missions: [0, 0, 0] }, reward: '+0 coins · +0 XP', title: 'VEXA CLOSED', final: '0',
  },
];

test.describe('end of a run', () => {
  // Each case starts from a fresh load with its own stored profile; all take turns on one page.
  onSharedPage('each ending', () => {
    for (const c of endCases) {
      test(c.why, async ({ page }) => {
        await reloadWith(page, profile(c.start));
        await startStill(page, c.mode);
        if (c.jumped) await page.evaluate((n) => { vexa.game.jumped = n; }, c.jumped);
        const r = await crash(page, { score: c.score, coins: c.coins });
        expect(r.save).toMatchObject({ gems: 40, streak: 1, rating: 800, ...c.want });
        expect(r.stored).toEqual(r.save);
        expect(r).toMatchObject({ reward: c.reward, title: c.title, finalScore: c.final, hud: c.final, panelShown: true });
        if (c.rows) expect(r.missions).toEqual(c.rows);
        const shown = await page.evaluate(() => ['coins', 'level', 'bestScore'].map((id) => document.getElementById(id).textContent));
        expect(shown).toEqual([String(r.save.coins), String(r.save.level), String(r.save.best)]);
      });
    }
  }, prepareGame);

  test('a refused profile write still shows the result panel and keeps the payout in memory', async ({ page, openGame }) => {
    await openGame({ profile: profile({}) });
    await startStill(page, 'runner');
    await page.evaluate(() => {
      Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); };
    });
    const r = await crash(page, { score: 1234, coins: 7 });
    expect(r).toMatchObject({ panelShown: true, title: 'NEW PERSONAL BEST!', reward: '+13 coins · +154 XP', finalScore: '1234' });
    // The run's 13 coins and the first mission's 60.
    expect(r.save.coins).toBe(323);
    expect(r.stored.coins).toBe(250);
  });

  test('end runs once per run: a Gun Run won after its end pays nothing more', async ({ page, openGame }) => {
    await openGame({ profile: profile({}) });
    await startStill(page, 'gun');
    const first = await crash(page, { score: 400, coins: 1 });
    const again = await page.evaluate(() => {
      vexa.game.bots = 0;
      for (let i = 0; i < 10; i++) vexa.update(0.02);
      return { coins: vexa.save.coins, title: document.getElementById('resultTitle').textContent };
    });
    expect(again).toEqual({ coins: first.save.coins, title: 'ELIMINATED' });
  });

  test('a real run, played by frames, ends on its first obstacle and pays into the stored profile', async ({ page, openGame }) => {
    await openGame({ profile: profile({}), clock: 'paused' });
    await page.click('nav button[data-view=play]');
    await page.click('#play .start[data-mode=runner]');
    await page.clock.runFor(8000);
    const r = await page.evaluate(() => ({
      over: vexa.game.over, t: vexa.game.t, hud: document.getElementById('score').textContent,
      final: document.getElementById('finalScore').textContent,
    }));
    r.stored = await storedProfile(page);
    expect(r.over).toBe(true);
    expect(r.t).toBeGreaterThan(3.5);
    expect(r.t).toBeLessThan(5);
    expect(r.final).toBe(r.hud);
    expect(r.stored.best).toBe(Number(r.final));
    expect(r.stored.missions[0]).toBe(Number(r.final));
    await expect(page.locator('#gameOver')).toBeVisible();
  });
});
