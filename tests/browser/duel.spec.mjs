// 1V1 DASH: seeded courses, recorded inputs replayed step for step, ghost codes and their refusals,
// the ghost on screen and the result between the two.
import { test, expect, onSharedPage, prepareGame, reloadWith, storedProfile, stored, PLAIN_DAY } from './fixtures.mjs';
import { recordDash, replayCode, runIn, simContext } from './cases/dash-bot.mjs';

test.describe('dashes without the page', () => {
  // Record, encode, decode, replay: the replayed run equals the recorded one at every step.
  const dashes = [
    { why: 'no input: the first obstacle ends it', seed: 20261218, script: 'idle' },
    { why: 'presses on a beat: jumps, slides pressed and released', seed: 7, script: 'beat' },
    { why: 'reacting to each obstacle, a held key renewing slides', seed: 42, script: 'reflex' },
    { why: 'a long run looking ahead (presses would stop at 75 s)', seed: 99999, script: 'planner', stopAfter: 9000 },
    { why: 'the largest seed', seed: 0xffffffff, script: 'reflex' },
  ];
  for (const { why, ...dash } of dashes) {
    test(`replays step for step: ${why}`, () => {
      const sim = simContext();
      const recorded = runIn(sim, recordDash, { ...dash, keep: true, name: 'Night Owls', skin: 2 });
      expect(recorded.over).toBe(true);
      const ghost = runIn(sim, (code) => vexa.decodeGhost(code), recorded.code);
      expect(ghost).toMatchObject({ seed: dash.seed, skin: 2, name: 'Night Owls', steps: recorded.steps, distance: recorded.distance });
      const replayed = [];
      const end = runIn(sim, (code) => {
        const seen = [];
        const { tape } = vexa.replayGhost(vexa.decodeGhost(code), (g) => seen.push(JSON.stringify(g)));
        return { seen, steps: tape.steps };
      }, recorded.code);
      replayed.push(...end.seen);
      expect(replayed.length).toBe(recorded.states.length);
      const firstDiffering = replayed.findIndex((s, i) => s !== recorded.states[i]);
      expect(firstDiffering).toBe(-1);
      expect(runIn(sim, (code) => vexa.reachesEnd(vexa.decodeGhost(code)), recorded.code)).toBe(true);
    });
  }

  test('the long run is long', () => {
    const run = runIn(simContext(), recordDash, { seed: 99999, script: 'planner', stopAfter: 9000 });
    expect(run.steps).toBeGreaterThan(3000);
  });

  test('a course is its seed: same seed, same obstacles; another seed, others; ENDLESS VEXA keeps drawing unseeded', () => {
    const sim = simContext();
    const course = (seed) => runIn(sim, (s) => {
      const g = vexa.dashRun(s, null);
      const tape = vexa.newTape();
      const seen = [];
      while (tape.steps < 6000) {
        g.y = 500; // out of reach of every obstacle
        g.vy = 0;
        vexa.stepCourse(g, tape);
        for (const o of g.obstacles) if (!seen.some((x) => x.o === o)) seen.push({ o, at: tape.steps, low: o.low });
      }
      return seen.map(({ at, low }) => [at, low]);
    }, seed);
    expect(course(5)).toEqual(course(5));
    expect(course(5)).not.toEqual(course(6));
    const unseeded = runIn(sim, () => {
      let calls = 0;
      const real = Math.random;
      Math.random = () => { calls += 1; return 0; }; // every chance taken: a coin too
      const g = vexa.newRun('runner', null);
      vexa.spawnIn(g, 1280);
      Math.random = real;
      return { calls, rng: g.rng };
    });
    expect(unseeded).toEqual({ calls: 4, rng: null });
  });

  test('the simulation needs no library function whose last bits may differ between engines', () => {
    // Math as the standard fixes it exactly; any other member throws.
    const exact = ['floor', 'ceil', 'round', 'trunc', 'abs', 'min', 'max', 'sqrt', 'sign', 'imul', 'fround'];
    const sim = simContext();
    const real = Math;
    globalThis.Math = new Proxy({}, {
      get: (_, key) => {
        if (exact.includes(key)) return real[key];
        throw new Error(`Math.${String(key)} in a dash`);
      },
    });
    let run;
    let replay;
    try {
      run = runIn(sim, recordDash, { seed: 99999, script: 'planner', stopAfter: 9000 });
      replay = runIn(sim, replayCode, run.code);
    } finally {
      globalThis.Math = real;
    }
    expect(replay).toMatchObject({ steps: run.steps, distance: run.distance, reaches: true });
  });

  test('a code longer than 20 minutes is refused unread, one of 20 minutes is read', () => {
    const sim = simContext();
    const read = (steps) => runIn(sim, (n) => vexa.decodeGhost(vexa.encodeGhost({ version: vexa.CODE_VERSION, seed: 1, skin: 0, name: '', steps: n, distance: 0, inputs: [] })), steps);
    const twenty = 20 * 60 * 120;
    expect(read(twenty + 1)).toEqual({ refused: 'long' });
    expect(read(twenty)).toMatchObject({ steps: twenty });
  });

  test('the newest course is kept first: with three courses kept, a new day\'s dash pushes out the oldest', () => {
    const sim = simContext();
    const codes = [11, 12, 13, 14].map((seed) => runIn(sim, recordDash, { seed, script: 'idle' }).code);
    const keep = (held, code) => runIn(sim, ({ h, c }) => vexa.keepGhost(h, c, vexa.decodeGhost(c)), { h: held, c: code });
    let held = [];
    for (const code of codes.slice(0, 3)) held = keep(held, code);
    expect(held).toEqual([codes[2], codes[1], codes[0]]);
    expect(keep(held, codes[3])).toEqual([codes[3], codes[2], codes[1]]);
    // Again on a kept course: the one kept stays when the new one lasted no longer, in its place first.
    expect(keep(held, codes[0])).toEqual([codes[0], codes[2], codes[1]]);
  });

  test('a five-minute dash of busy play fits in 2 KB', () => {
    const sim = simContext();
    // A jump about every 0.8 s, a slide held by key repeat (every 4 steps) for 0.4 s every 2.4 s.
    const inputs = [];
    for (let step = 30; step < 36000; step += 97) {
      inputs.push([step, 0]);
      if (step % 3 === 0) for (let k = 0; k < 12; k++) inputs.push([step + 20 + 4 * k, 1]);
    }
    const code = runIn(sim, (i) => vexa.encodeGhost({ version: vexa.CODE_VERSION, seed: 20261218, skin: 5, name: 'Night Owls Clan 18', steps: 36000, distance: 22000, inputs: i }), inputs);
    expect(code.length).toBeLessThan(2048);
    expect(code).toMatch(/^[A-Za-z0-9_-]+$/);
    expect(runIn(sim, (c) => vexa.decodeGhost(c).inputs, code)).toEqual(inputs);
  });
});

// A real dash recorded in Node's engine, for the page to race and to refuse when spoiled.
const sim = simContext();
const good = runIn(sim, recordDash, { seed: 20261218, script: 'reflex', name: 'Night Owls' });
const reencode = (change) => runIn(sim, (c) => vexa.encodeGhost(c), change(runIn(sim, (c) => vexa.decodeGhost(c), good.code)));
const flipAt = (code, i) => code.slice(0, i) + (code[i] === 'A' ? 'B' : 'A') + code.slice(i + 1);
const badCodes = [
  { why: 'empty', code: '', toast: 'Not a ghost code' },
  { why: 'not of the alphabet', code: `${good.code.slice(0, 10)}$%<>${good.code.slice(10)}`, toast: 'Not a ghost code' },
  { why: 'truncated', code: good.code.slice(0, -5), toast: 'Not a ghost code' },
  { why: 'one character altered', code: flipAt(good.code, 9), toast: 'Not a ghost code' },
  { why: 'longer than any code', code: 'A'.repeat(8193), toast: 'Ghost code too long' },
  { why: 'a version this game does not know', code: reencode((g) => ({ ...g, version: g.version + 1 })), toast: 'Ghost code from another version of the game' },
  { why: 'version 1, whose courses the spawner no longer lays', code: reencode((g) => ({ ...g, version: 1 })), toast: 'Ghost code from another version of the game' },
  { why: 'markup in the name', code: reencode((g) => ({ ...g, name: '<img src=x>' })), toast: 'Ghost code refused: its name holds markup' },
  { why: 'a huge step count', code: reencode((g) => ({ ...g, steps: 4e9 })), toast: 'Ghost code too long' },
  { why: 'a skin the game lacks', code: reencode((g) => ({ ...g, skin: 40 })), toast: 'Not a ghost code' },
  { why: 'a stated end one metre further than the replay', code: reencode((g) => ({ ...g, distance: g.distance + 1 })), toast: 'Ghost code does not replay to its end' },
  { why: 'a stated end one step later', code: reencode((g) => ({ ...g, steps: g.steps + 1 })), toast: 'Ghost code does not replay to its end' },
  { why: 'its presses left out', code: reencode((g) => ({ ...g, inputs: [] })), toast: 'Ghost code does not replay to its end' },
  { why: 'an input after its end', code: reencode((g) => ({ ...g, inputs: [...g.inputs, [g.steps, 0]] })), toast: 'Not a ghost code' },
];

const PROFILE = { coins: 777, best: 321, clan: 'Night Owls', skin: 'Nova', owned: ['Nova'] };

// Ends the dash in the page with no more presses: steps until the run is over.
const runOut = () => {
  cancelAnimationFrame(vexa.raf);
  while (!vexa.game.over) vexa.update(vexa.STEP);
  // The final frame is held before the result panel shows.
  vexa.loop(vexa.panelAt);
  cancelAnimationFrame(vexa.raf);
  return { title: vexa.$('#resultTitle').textContent, margin: vexa.$('#margin').textContent, lead: vexa.$('#ghostLead').textContent };
};

onSharedPage('1V1 DASH in the page', () => {
  test('a bad code is refused with a toast and changes nothing', async ({ page }) => {
    await reloadWith(page, PROFILE);
    const before = await stored(page);
    await page.click('nav button[data-view="play"]');
    for (const { why, code, toast } of badCodes) {
      await page.evaluate(() => { document.getElementById('toast').textContent = ''; });
      await page.click('#raceCode');
      await page.fill('#raceCodeText', code);
      await page.click('#raceGo');
      expect(await page.textContent('#toast'), why).toBe(toast);
      const after = await page.evaluate(() => ({ game: Boolean(vexa.game), layer: document.getElementById('gameLayer').classList.contains('hidden'), ghosts: vexa.save.ghosts }));
      expect(after, why).toEqual({ game: false, layer: true, ghosts: undefined });
      expect(await stored(page), why).toBe(before);
      await page.click('#raceDialog .close');
    }
  });

  test('a good code races on its own seed against its ghost, from the keyboard', async ({ page }) => {
    await reloadWith(page, PROFILE);
    await page.click('nav button[data-view="play"]');
    await page.focus('#raceCode');
    await page.keyboard.press('Enter');
    await expect(page.locator('#raceCodeText')).toBeFocused();
    await page.keyboard.press('Escape');
    await expect(page.locator('#raceDialog')).toBeHidden();
    await expect(page.locator('#raceCode')).toBeFocused();
    await page.keyboard.press('Enter');
    await expect(page.locator('#raceCodeText')).toBeFocused();
    await page.keyboard.insertText(good.code);
    await page.keyboard.press('Enter');
    const race = await page.evaluate(() => ({ seed: vexa.duel.seed, rng: vexa.game.rng !== null, ghost: vexa.duel.rival.ghost.name, steps: vexa.duel.rival.ghost.steps }));
    expect(race).toEqual({ seed: 20261218, rng: true, ghost: 'Night Owls', steps: good.steps });
    // The ghost neither hits nor collects anything of the run: the same dash alone ends the same.
    const beside = await page.evaluate(() => {
      cancelAnimationFrame(vexa.raf);
      while (!vexa.game.over) vexa.update(vexa.STEP);
      const withGhost = JSON.stringify(vexa.game);
      vexa.save.ghosts = undefined;
      vexa.start('duel', 20261218, null);
      cancelAnimationFrame(vexa.raf);
      const alone = vexa.duel.rival === null;
      while (!vexa.game.over) vexa.update(vexa.STEP);
      return [withGhost, JSON.stringify(vexa.game), alone];
    });
    expect(beside[2]).toBe(true);
    expect(beside[0]).toBe(beside[1]);
  });

  test('stored ghosts that cannot be read are dropped, the rest of the profile kept', async ({ page }) => {
    const spoiled = badCodes.find((b) => b.why.startsWith('a stated end one metre')).code;
    const other = runIn(sim, recordDash, { seed: 5, script: 'idle' }).code;
    const older = badCodes.find((b) => b.why.startsWith('version 1')).code;
    await reloadWith(page, { ...PROFILE, ghosts: [older, good.code, 42, 'garbage', other, good.code, '<b>'] });
    expect(await page.evaluate(() => [vexa.save.ghosts, vexa.save.coins, vexa.save.clan, vexa.save.best])).toEqual([[good.code, other], 777, 'Night Owls', 321]);
    await reloadWith(page, { ...PROFILE, ghosts: 'not a list' });
    expect(await page.evaluate(() => [vexa.save.ghosts, vexa.save.coins])).toEqual([[], 777]);
    await reloadWith(page, PROFILE);
    expect(await page.evaluate(() => 'ghosts' in vexa.save)).toBe(false);
    // One that reads but no longer replays: no ghost on its course, and gone once the dash is saved.
    await reloadWith(page, { ...PROFILE, ghosts: [spoiled] });
    expect(await page.evaluate(() => { vexa.start('duel', 20261218); return Boolean(vexa.duel.rival); })).toBe(false);
    expect(await page.evaluate(runOut)).toMatchObject({ title: "FIRST RUN ON TODAY'S COURSE", margin: '', lead: '' });
    expect((await storedProfile(page)).ghosts).toHaveLength(1);
    expect((await storedProfile(page)).ghosts[0]).not.toBe(spoiled);
  });
});

// One step of the page's dash, a reflex player pressing as the keys would: the jump before the
// obstacle ahead, a slide held over a high one.
const reflexStep = () => {
  const o = vexa.game.obstacles.find((x) => x.x + x.w > vexa.RUNNER_X);
  if (o) {
    const gap = o.x - vexa.RUNNER_RIGHT;
    if (gap > 0 && gap < vexa.game.speed * (o.low ? 0.3 : 0.32)) vexa.jump();
    if (!o.low && vexa.game.y > 60 && vexa.duel.tape.steps % 4 === 0) vexa.slide();
  }
  vexa.update(vexa.STEP);
};

// The canvas with and without the ghost: where they differ, and one colour there and beneath it.
const ghostPixels = () => {
  const W = innerWidth;
  const H = innerHeight;
  const grab = () => vexa.ctx.getImageData(0, 0, W * devicePixelRatio, H * devicePixelRatio).data;
  vexa.ahead = 0;
  vexa.draw();
  const withGhost = grab();
  const rival = vexa.duel.rival;
  vexa.duel.rival = null;
  vexa.draw();
  const without = grab();
  vexa.duel.rival = rival;
  vexa.draw();
  const box = { left: Infinity, right: -Infinity, top: Infinity, bottom: -Infinity };
  const width = W * devicePixelRatio;
  for (let i = 0; i < withGhost.length; i += 4) {
    if (withGhost[i] === without[i] && withGhost[i + 1] === without[i + 1] && withGhost[i + 2] === without[i + 2]) continue;
    const x = (i / 4) % width;
    const y = Math.floor(i / 4 / width);
    box.left = Math.min(box.left, x);
    box.right = Math.max(box.right, x);
    box.top = Math.min(box.top, y);
    box.bottom = Math.max(box.bottom, y);
  }
  const x = vexa.RUNNER_X + (rival.g.score - vexa.game.score) * vexa.PX_PER_METRE;
  const y = H - vexa.RUNNER_LIFT - vexa.GHOST.lane - rival.g.y;
  const at = (Math.round(y - 10) * width + Math.round(x - 5)) * 4;
  return { box, x, y, rise: vexa.GHOST.rise, torso: [...withGhost.slice(at, at + 3)], beneath: [...without.slice(at, at + 3)], ratio: devicePixelRatio };
};

onSharedPage('the day\'s dash against its ghost', () => {
  test('first run, then YOU WIN with the ghost drawn and its lead shown, then GHOST WINS', async ({ page }) => {
    await reloadWith(page, { ...PROFILE, skin: 'Bloom', owned: ['Nova', 'Bloom'] });
    await page.click('nav button[data-view="play"]');
    await page.click('#play .start[data-mode="duel"]');
    // The page's clock stands on PLAIN_DAY: the course is that local date's.
    const day = new Date(PLAIN_DAY);
    const date = day.getFullYear() * 10000 + (day.getMonth() + 1) * 100 + day.getDate();
    expect(await page.evaluate(() => [vexa.duel.seed, vexa.game.rng, vexa.duel.rival])).toEqual([date, date, null]);
    const first = await page.evaluate(runOut);
    expect(first).toEqual({ title: "FIRST RUN ON TODAY'S COURSE", margin: '', lead: '' });
    await expect(page.locator('#copyCode')).toBeVisible();
    const kept = (await storedProfile(page)).ghosts;
    expect(kept).toHaveLength(1);

    // RUN AGAIN races the dash just kept: it falls at the first obstacle, the player jumps it.
    await page.click('#retry');
    const passed = await page.evaluate((step) => {
      cancelAnimationFrame(vexa.raf);
      const reflex = eval(step);
      while (!vexa.duel.rival.g.over) reflex();
      for (let i = 0; i < 12; i++) reflex();
      return { over: vexa.game.over, lead: vexa.$('#ghostLead').textContent, colour: vexa.duel.rival.ghost.skin };
    }, `(${reflexStep})`);
    expect(passed).toEqual({ over: false, lead: expect.stringMatching(/^GHOST −[1-9]\d* m$/), colour: 2 });
    const drawn = await page.evaluate(ghostPixels);
    // The block figure (the picture does not decode here) in the ghost's lane, its name above:
    // nothing beyond them, so no glow.
    const r = drawn.ratio;
    expect(drawn.box.left / r).toBeGreaterThanOrEqual(drawn.x - 47 - 1);
    expect(drawn.box.right / r).toBeLessThanOrEqual(drawn.x + 38 + 1);
    expect(drawn.box.bottom / r).toBeLessThanOrEqual(drawn.y + 32 + 1);
    expect(drawn.box.top / r).toBeGreaterThanOrEqual(drawn.y - drawn.rise - 20);
    // See-through Bloom pink (#ff4f91) over what lies beneath.
    expect(drawn.torso).not.toEqual(drawn.beneath);
    expect(drawn.torso).not.toEqual([0xff, 0x4f, 0x91]);
    expect(drawn.torso[0]).toBeGreaterThan(drawn.beneath[0]);
    const won = await page.evaluate((step) => {
      const reflex = eval(step);
      while (!vexa.game.over) reflex();
      vexa.loop(vexa.panelAt);
      cancelAnimationFrame(vexa.raf);
      return { title: vexa.$('#resultTitle').textContent, margin: vexa.$('#margin').textContent, lead: vexa.$('#ghostLead').textContent, mine: vexa.game.score, ghost: vexa.duel.rival.ghost.distance };
    }, `(${reflexStep})`);
    const margin = Math.floor(won.mine) - won.ghost;
    expect(won).toMatchObject({ title: 'YOU WIN', margin: `BY ${margin} m`, lead: `GHOST −${margin} m` });
    expect(margin).toBeGreaterThan(0);

    // The winning dash is now the ghost; standing still loses to it.
    await page.click('#retry');
    const lost = await page.evaluate(runOut);
    expect(lost).toEqual({ title: 'GHOST WINS', margin: `BY ${margin} m`, lead: `GHOST +${margin} m` });
    // As the HUD says, the ghost runs on after the player's end, until it falls or is out of view.
    const ranOn = await page.evaluate(() => {
      const from = vexa.duel.rival.g.score;
      for (let i = 0; i < 120; i++) vexa.update(vexa.STEP);
      const moved = vexa.duel.rival.g.score - from;
      for (let i = 0; i < 6000; i++) vexa.update(vexa.STEP);
      const x = vexa.RUNNER_X + (vexa.duel.rival.g.score - vexa.game.score) * vexa.PX_PER_METRE;
      // It ends where it fell, or just beyond the view's right edge.
      return { moved, lead: vexa.$('#ghostLead').textContent, settled: vexa.duel.rival.g.over || (x > innerWidth && x < innerWidth + 120) };
    });
    expect(ranOn).toEqual({ moved: expect.any(Number), lead: lost.lead, settled: true });
    expect(ranOn.moved).toBeGreaterThan(10);
    expect((await storedProfile(page)).ghosts).toHaveLength(1);
    expect((await storedProfile(page)).ghosts[0]).not.toBe(kept[0]);
  });
}, prepareGame);

onSharedPage('a ghost code from one fresh profile raced on another', () => {
  // The page's clipboard as the test sets it: writes kept, or every write refused.
  const clipboard = (grants) => {
    window.copied = null;
    Object.defineProperty(navigator, 'clipboard', {
      configurable: true,
      value: { writeText: async (text) => { if (!grants) throw new DOMException('denied', 'NotAllowedError'); window.copied = text; } },
    });
  };

  test('COPY GHOST CODE writes the code where the clipboard is granted; else shows it selected', async ({ page }) => {
    await reloadWith(page, { clan: 'Night <Owls>', skin: 'Volt', owned: ['Nova', 'Volt'] });
    await page.evaluate(() => { vexa.start('duel'); });
    await page.evaluate(runOut);
    await page.evaluate(clipboard, true);
    await page.click('#copyCode');
    await expect(page.locator('#toast')).toHaveText('Ghost code copied');
    const code = await page.evaluate(() => window.copied);
    expect(code).toMatch(/^[A-Za-z0-9_-]+$/);
    await expect(page.locator('#ghostCode')).toBeHidden();
    await page.evaluate(clipboard, false);
    await page.focus('#copyCode');
    await page.keyboard.press('Enter');
    await expect(page.locator('#ghostCode')).toBeVisible();
    await expect(page.locator('#ghostCode')).toBeFocused();
    expect(await page.evaluate(() => {
      const f = document.getElementById('ghostCode');
      return [f.value, f.value.slice(f.selectionStart, f.selectionEnd)];
    })).toEqual([code, code]);

    // Another fresh profile races it: the ghost wears Volt and the clan name, markup characters left out.
    await reloadWith(page, null);
    await page.click('nav button[data-view="play"]');
    await page.click('#raceCode');
    await page.fill('#raceCodeText', code);
    await page.click('#raceGo');
    const race = await page.evaluate(() => ({ skin: vexa.skins[vexa.duel.rival.ghost.skin].n, name: vexa.duel.rival.ghost.name, mine: vexa.save.skin, seed: vexa.duel.seed === vexa.daySeed(new Date()) }));
    expect(race).toEqual({ skin: 'Volt', name: 'Night Owls', mine: 'Nova', seed: true });
    // Both fall at the same step: a dead heat.
    expect(await page.evaluate(runOut)).toEqual({ title: 'DEAD HEAT', margin: '', lead: 'GHOST 0 m' });
    // The friend's ghost is kept for its course: RUN AGAIN races it again.
    await page.click('#retry');
    expect(await page.evaluate(() => vexa.duel.rival?.ghost.name)).toBe('Night Owls');
  });
});
