// Relaxed speed: every speed and the spawn rate at 70 %, the same obstacles in the same order, the same
// payout per metre, a relaxed run marked on its result panel and its best kept apart.
import { test, expect, onSharedPage, prepareGame, reloadWith, storedProfile } from './fixtures.mjs';
import { startStill } from './engine-kit.mjs';

const PACE = 0.7;
const RELAXED = { settings: { relaxed: true } };

// Plays `seconds` of a run of `mode` untouchable (the runner far above every obstacle) and lists each
// obstacle as it is born: its kind and its distance behind the one before, with the speeds seen.
async function course(page, seconds, mode = 'runner') {
  await startStill(page, mode);
  return page.evaluate((s) => {
    const born = [];
    const speeds = [vexa.game.speed];
    // An obstacle is born when the step ends with a new last one; every obstacle moves by the same
    // distance in a step, so the gap to the one before is as the spawner laid it.
    let before = vexa.game.obstacles.at(-1);
    for (let i = 0; i < Math.round(s / vexa.STEP); i++) {
      vexa.game.y = 1e6;
      vexa.game.vy = 0;
      vexa.update(vexa.STEP);
      const last = vexa.game.obstacles.at(-1);
      if (last && last !== before) born.push({ low: last.low, gap: before ? last.x - before.x : null, at: vexa.game.t });
      before = last ?? before;
      if (i % 1200 === 1199) speeds.push(vexa.game.speed);
    }
    return { born, speeds, top: vexa.game.speed };
  }, seconds);
}

onSharedPage('relaxed speed', (shared) => {
  test('every speed at 70 %: start, acceleration, top speed; obstacles born at 70 % of the rate', async ({ page }) => {
    await reloadWith(page);
    const plain = await course(page, 80);
    await reloadWith(page, RELAXED);
    const relaxed = await course(page, 80);
    expect(relaxed.speeds.map((v) => v.toFixed(6))).toEqual(plain.speeds.map((v) => (v * PACE).toFixed(6)));
    expect(relaxed.top).toBeCloseTo(760 * PACE, 6);
    // The same draws give the same course: the same kinds in the same order, the first one 1.3 s / 0.7 in.
    const n = relaxed.born.length;
    expect(n).toBeGreaterThan(20);
    expect(relaxed.born.map((o) => o.low)).toEqual(plain.born.slice(0, n).map((o) => o.low));
    expect(relaxed.born[0].at).toBeCloseTo(1.3 / PACE, 1);
    expect(plain.born[0].at).toBeCloseTo(1.3, 1);
    expect(n / relaxed.born.at(-1).at).toBeLessThan(plain.born.length / plain.born.at(-1).at);
    expect(shared.errors).toEqual([]);
  });

  test('a relaxed run pays per metre as any run, is marked on its result panel and keeps its own best', async ({ page }) => {
    await reloadWith(page, { best: 500, ...RELAXED });
    await startStill(page, 'runner');
    await page.evaluate(() => { vexa.game.score = 360; vexa.end(); });
    expect(await page.textContent('#reward')).toBe('+2 coins · +45 XP');
    await expect(page.locator('#relaxedMark')).not.toHaveClass(/hidden/);
    expect(await page.textContent('#resultTitle')).toBe('NEW PERSONAL BEST!');
    let saved = await storedProfile(page);
    expect([saved.best, saved.bestRelaxed, saved.coins]).toEqual([500, 360, 252]);
    await page.evaluate(() => vexa.leave());
    expect(await page.textContent('#play .section-title > span')).toBe('Best run 500m · relaxed 360m');
    // Relaxed off: a plain run, unmarked, against the plain best.
    await page.click('#settingsBtn');
    await page.click('#relaxed');
    await page.click('#settings .close');
    await startStill(page, 'runner');
    expect(await page.evaluate(() => vexa.game.speed)).toBe(390);
    await page.evaluate(() => { vexa.game.score = 400; vexa.end(); });
    await expect(page.locator('#relaxedMark')).toHaveClass(/hidden/);
    expect(await page.textContent('#resultTitle')).toBe('VEXA CLOSED');
    saved = await storedProfile(page);
    expect([saved.best, saved.bestRelaxed]).toEqual([500, 360]);
  });

  test('a dash keeps the game\'s own pace, so its ghost replays as recorded', async ({ page }) => {
    await reloadWith(page, RELAXED);
    await startStill(page, 'duel');
    expect(await page.evaluate(() => [vexa.game.pace, vexa.game.speed])).toEqual([1, 390]);
    await page.evaluate(() => vexa.leave());
    await startStill(page, 'gun');
    expect(await page.evaluate(() => [vexa.game.pace, vexa.game.speed])).toEqual([PACE, 390 * PACE]);
  });
}, prepareGame);
