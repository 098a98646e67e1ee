// Page behaviours where browser engines differ (focus and Tab order, `inert`, key
// events, Web Audio, web fonts), written once and run in every engine the game
// ships on: Chromium through Playwright, WebKitGTK through WebDriver. A case
// drives a `page` adapter that offers:
//   run(fn, arg)        fn(arg) evaluated in the page (may return a promise)
//   until(fn, arg, what) polls run until it returns something truthy
//   keys(...names)      real key presses: 'Tab', 'Enter', 'Space', 'Escape', 'ArrowDown'
//   click(selector)     a real pointer click on the element
//   size(width, height) the view's size in CSS pixels (the window's, in the desktop host)
// Cases share one page, in this order, and leave it with no run going.

import { readFileSync } from 'node:fs';
import { recordDash, replayCode, runIn, simContext } from './dash-bot.mjs';

const MAX_TABS = 60;
const DEFAULT_SIZE = [1280, 720];
const SMALLEST_WINDOW = [900, 560];
const POLL_MS = 50;
const UNTIL_MS = 5_000;
// The character picture as a data address, for pages whose own stand-in does not decode.
const RAPTOR_URL = `data:image/png;base64,${readFileSync(new URL('../../../web/assets/vexa-raptor.png', import.meta.url)).toString('base64')}`;

// Calls `run(fn, arg)` until it returns something truthy and returns that: the adapters' until.
export async function pollUntil(run, fn, arg, what = String(fn)) {
  const deadline = Date.now() + UNTIL_MS;
  for (;;) {
    const value = await run(fn, arg);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, POLL_MS));
  }
}

// Presses Tab until the focused element matches `selector`.
export async function tabTo(page, selector) {
  for (let i = 0; i < MAX_TABS; i++) {
    if (await page.run((s) => document.activeElement?.matches(s) ?? false, selector)) return;
    await page.keys('Tab');
  }
  throw new Error(`Tab never reached ${selector}`);
}

const state = () => ({
  screens: [...document.querySelectorAll('.view.active')].map((v) => v.id),
  nav: [...document.querySelectorAll('nav button.active')].map((b) => b.dataset.view),
  focus: document.activeElement?.id || document.activeElement?.textContent.trim() || null,
  inert: [...document.querySelectorAll('#app [inert]')].map((e) => e.id || e.tagName.toLowerCase()),
  run: game && { mode: game.mode, paused: game.paused, over: game.over, y: game.y, vy: game.vy, slide: game.slide },
});

async function home(page) {
  await page.run(() => {
    if (game) leave();
    for (const layer of ['#settings', '#gameOver']) document.querySelector(layer).classList.add('hidden');
    cover();
    view('home');
    document.activeElement?.blur();
  });
}

// Where every coin symbol on the menu screens is drawn, with its colour: text nodes holding one.
function coinColours() {
  const walker = document.createTreeWalker(document.querySelector('#app'), NodeFilter.SHOW_TEXT);
  const colours = new Set();
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node.data.includes('●')) colours.add(getComputedStyle(node.parentElement).color);
  }
  return [...colours];
}

// Presses `key` on the focused START RUN button, ends that run and moves focus to RUN AGAIN.
async function endedRun(page, key) {
  await home(page);
  await page.run(() => { view('play'); document.querySelector('#play .start[data-mode="runner"]').focus(); });
  await page.keys(key);
  await page.until(() => game);
  await page.run(() => end());
  await page.until(() => game.over && !document.querySelector('#gameOver').closest('.hidden'));
  await tabTo(page, '#retry');
}

// Plays `seconds` of run time of a course in the page, frames stamped at 60 Hz: every chance answers
// `chance` (0.95: flyers, but for every third obstacle, no coins; 0.5: low ones likewise), and a
// player slides under a flyer once it is `leads.high` seconds from the runner box and jumps a low one
// once it is `leads.low` seconds off, once for each obstacle, as soon as the runner is on the ground. The clock stands on a day of plain
// jumps (2024-03-19). Answers how the run stands then.
const playCourse = ({ chance, leads, seconds }) => {
  const { random } = Math;
  const { now } = Date;
  const paint = draw;
  Math.random = () => chance;
  Date.now = () => 1710849600000;
  // The frames are stepped, not painted: a painted one costs a hundred steps.
  draw = () => {};
  start('runner');
  cancelAnimationFrame(raf);
  const t0 = last;
  let pressedFor = null;
  for (let frame = 1; !game.over && game.t < seconds; frame++) {
    const next = game.obstacles.find((o) => o.x + o.w > RUNNER_X);
    if (next && next !== pressedFor && game.y === 0 && (next.x - RUNNER_RIGHT) / game.speed <= leads[next.low ? 'low' : 'high']) {
      pressedFor = next;
      if (next.low) jump();
      else slide();
    }
    loop(t0 + frame * 1000 / 60);
    cancelAnimationFrame(raf);
  }
  Math.random = random;
  Date.now = now;
  draw = paint;
  const seen = { over: game.over, t: game.t, passed: game.jumped };
  leave();
  return seen;
};

// What the HUD says of the jump at a run's start and after one step, and the jump a press gives,
// in each mode on the day `now` (ms), and after the day turns mid-run to `next`.
const zeroGravityHud = ({ now, next }) => {
  const clock = Date.now;
  const rows = [];
  try {
    for (const mode of ['runner', 'gun', 'duel']) {
      Date.now = () => now;
      start(mode);
      cancelAnimationFrame(raf);
      const atStart = document.getElementById('zeroGravity').textContent;
      jump();
      update(STEP);
      const vy = game.vy + 1500 * STEP;
      Date.now = () => next;
      update(STEP);
      rows.push({ mode, atStart, vy: Math.round(vy), turned: document.getElementById('zeroGravity').textContent });
      leave();
    }
  } finally {
    Date.now = clock;
  }
  return rows;
};

// The kinds of the first `count` obstacles laid when every draw answers `draw`: L low, H flyer.
const kindsDrawn = ({ draw, count }) => {
  const { random } = Math;
  start('runner');
  cancelAnimationFrame(raf);
  Math.random = () => draw;
  try {
    for (let i = 0; i < count; i++) spawn();
  } finally {
    Math.random = random;
  }
  const kinds = game.obstacles.map((o) => (o.low ? 'L' : 'H')).join('');
  leave();
  return kinds;
};

// A first run's hints, step by step: which hint shows (its big word) at the start, before and after
// the first jump, as the first flyer comes into view and after the slide; then a later run's start.
const firstRunHints = () => {
  const kept = [save.best, save.bestRelaxed];
  const shown = () => (document.getElementById('hint').classList.contains('hidden') ? null : document.querySelector('#hint b').textContent);
  const seen = {};
  save.best = save.bestRelaxed = 0;
  try {
    start('runner');
    cancelAnimationFrame(raf);
    game.spawn = Infinity;
    seen.start = shown();
    seen.keys = document.querySelector('#hint span').textContent;
    update(STEP);
    seen.stepped = shown();
    jump();
    seen.jumped = shown();
    while (game.y > 0 || game.vy > 0) update(STEP);
    game.obstacles.push({ x: innerWidth + 100, w: 48, h: 85, low: false, hit: false });
    update(STEP);
    seen.flyerBeyond = shown();
    while (game.obstacles[0].x >= innerWidth) update(STEP);
    update(STEP);
    seen.flyerInView = shown();
    slide();
    seen.slid = shown();
    leave();
    save.best = 1;
    start('runner');
    cancelAnimationFrame(raf);
    seen.later = shown();
    leave();
  } finally {
    [save.best, save.bestRelaxed] = kept;
  }
  return seen;
};

// The least contrast of each hint's and run button's text against what stands behind it, on every
// map's ground: their backgrounds laid over the ground, and both faded into it by the opacity they
// are drawn with.
const hintContrast = () => {
  const rgba = (text) => {
    const [r, g, b, a = 1] = text.match(/[\d.]+/g).map(Number);
    return { rgb: [r, g, b], a };
  };
  const hex = (h) => [1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16));
  const lum = (rgb) => rgb.map((v) => {
    const c = v / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  }).reduce((sum, v, k) => sum + v * [0.2126, 0.7152, 0.0722][k], 0);
  const ratio = (x, y) => (Math.max(lum(x), lum(y)) + 0.05) / (Math.min(lum(x), lum(y)) + 0.05);
  const over = (top, under) => top.rgb.map((v, i) => v * top.a + under[i] * (1 - top.a));
  const opacity = (el) => (el ? Number(getComputedStyle(el).opacity) * opacity(el.parentElement) : 1);
  const hint = document.getElementById('hint');
  hint.classList.remove('hidden');
  hint.querySelector('span').textContent = 'Space';
  const texts = [
    ['hint word', hint.querySelector('b'), hint, null],
    ['hint keys', hint.querySelector('span'), hint, null],
    ...['jump', 'slide'].flatMap((id) => {
      const button = document.getElementById(id);
      return [[`${id} label`, button, button, null], [`${id} keys`, button, button, '::after']];
    }),
  ];
  const rows = [];
  for (const map of maps) {
    for (const [what, el, backing, pseudo] of texts) {
      const ground = hex(map.ground);
      const faded = (rgb) => over({ rgb, a: opacity(backing) }, ground);
      const behind = over(rgba(getComputedStyle(backing).backgroundColor), ground);
      const text = over(rgba(getComputedStyle(el, pseudo).color), behind);
      rows.push({ map: map.name, what, least: Math.round(ratio(faded(text), faded(behind)) * 100) / 100 });
    }
  }
  hint.classList.add('hidden');
  return rows;
};

// Ends a still run on a low obstacle placed at the runner and steps frames 1/60 s apart, noting at
// each given time (ms after the hit) what a player sees: the trunk's colour where the obstacle
// struck, the runner's torso colour, whether the obstacle is still on the course and the panel shown.
export const deathFrames = (times) => {
  start('runner');
  cancelAnimationFrame(raf);
  game.spawn = Infinity;
  game.obstacles.push({ x: 150, w: 35, h: 45, low: true, hit: false });
  const t0 = last;
  const seen = [];
  const at = (x, y) => [...ctx.getImageData(x, y, 1, 1).data].slice(0, 3).join(',');
  for (let frame = 1; seen.length < times.length; frame++) {
    const now = t0 + frame * 1000 / 60;
    loop(now);
    cancelAnimationFrame(raf);
    if (now - t0 >= times[seen.length]) {
      const o = game.obstacles[0];
      seen.push({
        ms: times[seen.length], over: game.over, struck: o?.struck === true,
        trunk: o ? at(o.x + 17, innerHeight - 100) : null, torso: at(110, innerHeight - 95 - game.y),
        panel: !document.querySelector('#gameOver').classList.contains('hidden'),
        saved: JSON.parse(localStorage.getItem('vexaSave') ?? '{}').missions?.[0] ?? null,
      });
    }
  }
  return { seen, calm: reducedMotion.matches };
};

// The least luminance contrast between each figure's outermost pixels and the sky drawn there
// without it, for every map, mode and High contrast setting: each figure is drawn alone on a still
// scene and compared, pixel by pixel, with the scene without it. Answers rows of
// { map, mode, contrast, figure, least } and how many pixels High contrast changes.
export const sceneContrast = () => {
  const H = innerHeight;
  const lum = (d, i) => [0, 1, 2].map((k) => {
    const v = d[i + k] / 255;
    return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  }).reduce((sum, v, k) => sum + v * [0.2126, 0.7152, 0.0722][k], 0);
  const figures = {
    low: { list: 'obstacles', record: { x: 600, w: 35, h: 45, low: true, hit: false }, area: [570, H - 150, 100, 90] },
    flyer: { list: 'obstacles', record: { x: 800, w: 48, h: 85, low: false, hit: false }, area: [770, H - 175, 110, 70] },
    coin: { list: 'pickups', record: { x: 1000, y: 100, taken: false }, area: [980, H - 220, 40, 40] },
    shot: { list: 'shots', record: { x: 400, y: H - 105 }, area: [390, H - 120, 45, 30], gun: true },
  };
  const scene = (map, mode, contrast, add) => {
    save.map = map;
    save.settings.contrast = contrast;
    start(mode);
    cancelAnimationFrame(raf);
    game.spawn = Infinity;
    // Against the sky alone: Gun Run's rivals would stand behind some figures.
    game.rivals = [];
    add?.();
    draw();
  };
  const rows = [];
  let followed = 0;
  for (let map = 0; map < maps.length; map++) {
    for (const mode of ['runner', 'gun']) {
      const frames = [];
      for (const contrast of [false, true]) {
        for (const [figure, f] of Object.entries(figures)) {
          if (f.gun && mode !== 'gun') continue;
          scene(map, mode, contrast);
          const before = ctx.getImageData(...f.area).data;
          scene(map, mode, contrast, () => game[f.list].push({ ...f.record }));
          const after = ctx.getImageData(...f.area).data;
          const [, , w, h] = f.area;
          const changed = (x, y) => x >= 0 && y >= 0 && x < w && y < h
            && [0, 1, 2].some((k) => before[(y * w + x) * 4 + k] !== after[(y * w + x) * 4 + k]);
          let least = Infinity;
          let worst = '';
          // Against the sky only: rows above the accent line and the ground band.
          const skyRows = Math.min(h, H - 77 - f.area[1]);
          for (let y = 0; y < skyRows; y++) {
            for (let x = 0; x < w; x++) {
              if (!changed(x, y)) continue;
              const rim = [[1, 0], [-1, 0], [0, 1], [0, -1]].some(([dx, dy]) => !changed(x + dx, y + dy));
              if (!rim) continue;
              const i = (y * w + x) * 4;
              const [a, b] = [lum(after, i), lum(before, i)];
              const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
              if (ratio < least) worst = `at (${f.area[0] + x}, ${f.area[1] + y}) ${[...after.slice(i, i + 3)]} over ${[...before.slice(i, i + 3)]}`;
              least = Math.min(least, ratio);
            }
          }
          rows.push({ map: maps[map].name, mode, contrast, figure, least: Math.round(least * 100) / 100, worst });
        }
        scene(map, mode, contrast, () => {
          for (const f of Object.values(figures)) if (!f.gun || mode === 'gun') game[f.list].push({ ...f.record });
        });
        frames.push(ctx.getImageData(0, 0, innerWidth, H).data);
      }
      for (let i = 0; i < frames[0].length; i += 4) if (frames[0][i] !== frames[1][i]) followed += 1;
    }
  }
  save.settings.contrast = false;
  leave();
  return { rows, followed };
};

// The runner's figure as the frame shows it once the character picture has loaded (from
// `pictureUrl` where the page's own has not; the page is put back as it was after). For each state,
// how many pixels of the block figure's pieces show in the block's colour outside the picture (and
// as many with the block alone, which shows the count sees it); each skin's pixels in its own
// colour and in the picture's own cyan; the picture's extent against the runner box; the ghost's
// pixels when level with the runner. On Moon Gardens in Volt, whose yellow nothing else there has.
export const figureChecks = async (pictureUrl) => {
  const had = figureCells !== null;
  if (!had) {
    const loaded = new Promise((resolve) => vexaRaptor.addEventListener('load', resolve, { once: true }));
    vexaRaptor.src = pictureUrl;
    await loaded;
  }
  const cells = figureCells;
  const H = innerHeight;
  const r = devicePixelRatio;
  const anchor = H - RUNNER_LIFT;
  const rgb = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  const near = (a, b, tolerance) => b.every((v, k) => Math.abs(a[k] - v) <= tolerance);
  const read = (c) => {
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    return (x, y) => {
      const i = (Math.floor(y * r) * c.width + Math.floor(x * r)) * 4;
      return [d[i], d[i + 1], d[i + 2], d[i + 3]];
    };
  };
  const scene = (skin, { fields = {}, flash = false, dash = false, rival = null } = {}) => {
    save.map = 3;
    save.skin = skin;
    start(dash ? 'duel' : 'runner');
    cancelAnimationFrame(raf);
    game.spawn = Infinity;
    Object.assign(game, fields);
    if (dash) duel.rival = rival;
    hitAt = flash ? last : -Infinity;
    ahead = 0;
    draw();
    return read(canvas);
  };
  // The figure alone on a clear canvas: its pixels white, ringed 2 cells in black.
  const silhouette = (pose, y) => {
    const c = document.createElement('canvas');
    c.width = canvas.width;
    c.height = canvas.height;
    const g = c.getContext('2d');
    g.setTransform(r, 0, 0, r, 0, 0);
    drawFigure(g, RUNNER_X, anchor - y, pose, '#ffffff', { solid: true, outline: '#000000' });
    const at = read(c);
    return { near: (x, yy) => at(x, yy)[3] > 0, body: (x, yy) => at(x, yy)[3] > 0 && at(x, yy)[0] > 128 };
  };
  const volt = rgb('#ffc857');
  const veiled = volt.map((v, k) => v + ([5, 8, 23][k] - v) * 0xbb / 255);
  const states = [
    { state: 'running', pose: 'run', block: 'stand', colour: volt },
    { state: 'jumping', pose: 'jump', block: 'stand', colour: volt, fields: { y: 80, vy: 100 } },
    { state: 'sliding', pose: 'slide', block: 'slide', colour: volt, fields: { slide: 0.3 } },
    { state: 'paused', pose: 'run', block: 'stand', colour: veiled, fields: { paused: true } },
    { state: 'death flash', pose: 'run', block: 'stand', colour: [255, 255, 255], flash: true },
  ];
  const blockPixels = (s, at, mask) => {
    let n = 0;
    const y = s.fields?.y ?? 0;
    for (const [bx, by, bw, bh] of POSES[s.block].body) {
      for (let yy = by; yy < by + bh; yy++) {
        for (let xx = bx; xx < bx + bw; xx++) {
          const [X, Y] = [RUNNER_X + xx, anchor - y + yy];
          if (!mask.near(X, Y) && near(at(X, Y), s.colour, 12)) n += 1;
        }
      }
    }
    return n;
  };
  const shown = states.map((s) => {
    const mask = silhouette(s.pose, s.fields?.y ?? 0);
    const withPicture = blockPixels(s, scene('Volt', s), mask);
    figureCells = null;
    const blockAlone = blockPixels(s, scene('Volt', s), mask);
    figureCells = cells;
    return { state: s.state, withPicture, blockAlone, flashes: s.flash ? !reducedMotion.matches : undefined };
  });
  const area = { left: RUNNER_X - 80, right: RUNNER_X + 80, top: anchor - 100, bottom: anchor + 30 };
  const eachPixel = (fn) => {
    for (let y = area.top; y < area.bottom; y++) for (let x = area.left; x < area.right; x++) fn(x, y);
  };
  const lines = skins.map((skin) => {
    const at = scene(skin.n);
    let own = 0;
    let cyan = 0;
    eachPixel((x, y) => {
      if (near(at(x, y), rgb(skin.c), 3)) own += 1;
      if (near(at(x, y), [63, 222, 240], 3)) cyan += 1;
    });
    return { skin: skin.n, own, cyan };
  });
  const extent = (pose) => {
    const { body } = silhouette(pose, 0);
    const e = { left: Infinity, right: -Infinity, top: Infinity, bottom: -Infinity };
    eachPixel((x, y) => {
      if (!body(x, y)) return;
      e.left = Math.min(e.left, x);
      e.right = Math.max(e.right, x + 1);
      e.top = Math.min(e.top, y);
      e.bottom = Math.max(e.bottom, y + 1);
    });
    return { figure: e, box: runnerBox(0, pose === 'slide', H) };
  };
  // A ghost in Bloom level with the runner, against none: the pixels its figure (it has no name to
  // show) changes outside the runner.
  const ghost = { ghost: { skin: 2, name: '' }, g: dashRun(1, null), tape: newTape() };
  const withGhost = scene('Volt', { dash: true, rival: ghost });
  const without = scene('Volt', { dash: true });
  const runner = silhouette('run', 0);
  let ghostShows = 0;
  eachPixel((x, y) => {
    if (!runner.near(x, y) && !near(withGhost(x, y), without(x, y), 8)) ghostShows += 1;
  });
  const seen = { shown, lines, run: extent('run'), slide: extent('slide'), ghostShows, groundLine: H - GROUND_LINE, flyerBottom: H - 77 - 85 + 29 };
  save.map = 0;
  save.skin = 'Nova';
  leave();
  if (!had) {
    figureCells = null;
    sprites.clear();
  }
  return seen;
};

export const engineCases = [
  {
    name: 'sound starts on the first key press and music follows its setting',
    async run(page, expect) {
      // First in the table: nothing has been pressed in the page yet.
      expect(await page.run(() => audio.ac)).toBe(null);
      await page.keys('Tab');
      expect(await page.until(() => audio.ac && audio.ac.state)).toBe('running');
      expect(await page.until(() => audio.tracks.length)).toBeGreaterThan(0);
      await page.click('#settingsBtn');
      await page.click('#music');
      expect(await page.run(() => [save.settings.music, musicAudible()])).toEqual([false, false]);
      await page.click('#music');
      expect(await page.run(() => [save.settings.music, musicAudible()])).toEqual([true, true]);
      expect(await page.until(() => audio.tracks.length)).toBeGreaterThan(0);
      await page.click('#settings .close');
    },
  },
  {
    name: 'every menu screen renders and its navigation entry is highlighted',
    async run(page, expect) {
      for (const screen of ['play', 'events', 'battle', 'clans', 'locker', 'shop']) {
        await page.click(`nav button[data-view="${screen}"]`);
        const seen = await page.run(state);
        const box = await page.run((id) => document.getElementById(id).getBoundingClientRect().toJSON(), screen);
        expect(seen.screens).toEqual([screen]);
        expect(seen.nav).toEqual([screen]);
        expect(box.width).toBeGreaterThan(0);
        expect(box.height).toBeGreaterThan(0);
      }
      await page.click('.brand');
      expect((await page.run(state)).screens).toEqual(['home']);
    },
  },
  {
    name: 'a run played from the keyboard alone: start, jump, slide, pause, resume, result panel, back to base',
    async run(page, expect) {
      await home(page);
      await tabTo(page, 'nav button[data-view="play"]');
      await page.keys('Enter');
      expect((await page.run(state)).screens).toEqual(['play']);
      await tabTo(page, '#play .start[data-mode="runner"]');
      await page.keys('Enter');
      await page.until(() => game);
      let seen = await page.run(state);
      expect(seen.run.mode).toBe('runner');
      // Everything the game layer covers is out of reach.
      expect(seen.inert).toEqual(expect.arrayContaining(['header', 'main']));
      await page.keys('Space');
      expect(await page.until(() => game.y > 0)).toBe(true);
      await page.until(() => game.y === 0);
      await page.keys('ArrowDown');
      expect(await page.until(() => game.slide > 0)).toBe(true);
      await page.keys('Escape');
      expect((await page.run(state)).run.paused).toBe(true);
      await page.keys('Escape');
      expect((await page.run(state)).run.paused).toBe(false);
      await page.run(() => end());
      await page.until(() => !document.querySelector('#gameOver').closest('.hidden'));
      seen = await page.run(state);
      expect(seen.run.over).toBe(true);
      // Focus is in the result panel and the run's own controls beneath it are inert.
      expect(await page.run(() => document.querySelector('#gameOver').contains(document.activeElement))).toBe(true);
      expect(seen.inert).toEqual(expect.arrayContaining(['pause']));
      await tabTo(page, '#exitGame');
      await page.keys('Enter');
      await page.until(() => !game);
      seen = await page.run(state);
      expect(seen.screens).toEqual(['play']);
      expect(seen.inert).toEqual([]);
      expect(await page.run(() => document.activeElement.matches('#play .start[data-mode="runner"]'))).toBe(true);
    },
  },
  {
    name: 'RUN AGAIN from the keyboard starts a fresh run',
    async run(page, expect) {
      await endedRun(page, 'Enter');
      await page.keys('Enter');
      await page.until(() => game && !game.over);
      expect((await page.run(state)).run.mode).toBe('runner');
      expect(await page.run(() => Boolean(document.querySelector('#gameOver').closest('.hidden')))).toBe(true);
      await home(page);
    },
  },
  {
    name: 'Space presses a focused button outside a run; in a run, ended or not, it only jumps',
    async run(page, expect) {
      await endedRun(page, 'Space');
      await page.keys('Space');
      // RUN AGAIN was not pressed: the ended run and its result panel stay.
      expect(await page.run(() => [game.over, Boolean(document.querySelector('#gameOver').closest('.hidden'))]))
        .toEqual([true, false]);
      await home(page);
    },
  },
  {
    name: 'a course mostly of flyers and one mostly of low obstacles are survived by sliding under each flyer and jumping each low one',
    async run(page, expect) {
      await home(page);
      const leads = { low: 0.45, high: 0.1 };
      const flyers = await page.run(playCourse, { chance: 0.95, leads, seconds: 30 });
      expect(flyers, `flyers: ${JSON.stringify(flyers)}`).toMatchObject({ over: false });
      expect(flyers.passed).toBeGreaterThan(15);
      const lows = await page.run(playCourse, { chance: 0.5, leads, seconds: 30 });
      expect(lows, `low ones: ${JSON.stringify(lows)}`).toMatchObject({ over: false });
      expect(lows.passed).toBeGreaterThan(15);
      // The same player who does nothing is hit by the first obstacle.
      const idle = await page.run(playCourse, { chance: 0.95, leads: { low: -1, high: -1 }, seconds: 30 });
      expect(idle).toMatchObject({ over: true, passed: 0 });
    },
  },
  {
    name: 'a death holds its frame: the obstacle stays drawn where it struck, both flash once, the panel comes after about 400 ms',
    async run(page, expect) {
      await home(page);
      const { seen, calm } = await page.run(deathFrames, [0, 200, 350, 420]);
      const [hit, later, held, shown] = seen;
      expect(seen.map((s) => [s.over, s.struck, s.panel])).toEqual([[true, true, false], [true, true, false], [true, true, false], [true, true, true]]);
      // Saved in the frame of the hit, before the panel shows.
      expect(hit.saved).not.toBe(null);
      const white = '255,255,255';
      if (!calm) {
        expect(hit.trunk, 'the obstacle flashes').toBe(white);
        expect(hit.torso, 'the runner flashes').toBe(white);
      }
      // The low obstacle's green (#47d26f), give or take the runner's glow.
      const off = later.trunk.split(',').map((v, i) => Math.abs(v - [0x47, 0xd2, 0x6f][i]));
      expect(Math.max(...off), `then shows its own colour, not ${later.trunk}`).toBeLessThanOrEqual(8);
      expect(later.torso).not.toBe(white);
      expect(held.trunk).toBe(later.trunk);
      expect(shown.trunk).toBe(later.trunk);
      await page.run(() => leave());
    },
  },
  {
    name: 'in Gun Run the seven rivals are drawn, each in a colour of its own; one struck drops out, and the mode label and the HUD count it in the same step',
    async run(page, expect) {
      await home(page);
      const r = await page.run(() => {
        const count = () => [document.querySelector('#modeLabel').textContent, document.querySelector('#hearts').textContent]
          .map((text) => Number(text.match(/(\d+) ALIVE/)[1]));
        // Moon Gardens, whose sky and ground are near none of the rivals' colours.
        const map = save.map;
        save.map = 3;
        start('gun');
        cancelAnimationFrame(raf);
        game.spawn = 99;
        // Each rival held 70 px apart, clear of the player's figure and picture; a phase p puts it
        // at the rear plus p × 1300 px on its way to the front.
        game.rivals.forEach((x, i) => {
          x.period = Infinity;
          x.phase = (i === 0 ? 0 : (220 + 70 * (i - 1)) / 1300);
        });
        update(STEP);
        const before = count();
        const wanted = rivalColours().slice(0, game.rivals.length).map((c) => [1, 3, 5].map((k) => parseInt(c.slice(k, k + 2), 16)));
        // Pixels of each rival's colour in the strip they run in, with that rival alone drawn and
        // with none: the figure (the picture's lines, or the block figure) shows in its colour.
        const ratio = devicePixelRatio;
        const strip = (c) => {
          draw();
          const [x, y] = [RUNNER_X - 100, innerHeight - RUNNER_LIFT - 100];
          const { data } = ctx.getImageData(x * ratio, y * ratio, 800 * ratio, 140 * ratio);
          let n = 0;
          for (let i = 0; i < data.length; i += 4) if (Math.max(...c.map((v, k) => Math.abs(v - data[i + k]))) <= 40) n += 1;
          return n;
        };
        const rivals = game.rivals;
        const drawn = rivals.map((x, i) => {
          game.rivals = [x];
          const shown = strip(wanted[i]);
          game.rivals = [];
          return shown - strip(wanted[i]);
        });
        game.rivals = rivals;
        const struck = game.rivals[3];
        game.obstacles.push({ x: RUNNER_X + struck.lead, w: 35, h: 45, low: true, hit: false });
        update(STEP);
        const after = count();
        const result = { before, after, out: struck.out, drawn, wanted, player: skins.find((s) => s.n === save.skin).c };
        leave();
        save.map = map;
        return result;
      });
      expect({ before: r.before, after: r.after, out: r.out }).toEqual({ before: [8, 8], after: [7, 7], out: 'struck' });
      r.drawn.forEach((n, i) => expect(n, `rival ${i}: pixels in its colour rgb(${r.wanted[i]})`).toBeGreaterThan(30));
      expect(new Set(r.wanted.map(String)).size).toBe(7);
      expect(r.wanted.map((c) => '#' + c.map((v) => v.toString(16).padStart(2, '0')).join(''))).not.toContain(r.player);
    },
  },
  {
    name: 'the pause menu by keyboard: Escape shows RESUME and BACK TO BASE with focus inside, Escape or RESUME resumes, BACK TO BASE ends without payout',
    async run(page, expect) {
      await home(page);
      await page.run(() => { view('play'); document.querySelector('#play .start[data-mode="runner"]').focus(); });
      await page.keys('Enter');
      await page.until(() => game);
      const menu = () => ({
        paused: game?.paused ?? null, shown: !document.querySelector('#pauseMenu').classList.contains('hidden'),
        focus: document.activeElement.id, inert: document.querySelector('#pause').closest('[inert]') !== null,
      });
      // Keys sent through the X server may still be on their way when keys() returns: each press
      // waits until the page has seen it (the pause flips, focus moves) before the next.
      const pressed = async (key, seen, what) => {
        await page.keys(key);
        await page.until(seen, undefined, `${key} ${what}`);
        return page.run(menu);
      };
      const pausedNow = () => game.paused;
      const running = () => !game.paused;
      expect(await pressed('Escape', pausedNow, 'pausing')).toEqual({ paused: true, shown: true, focus: 'resume', inert: true });
      expect(await pressed('Escape', running, 'resuming')).toMatchObject({ paused: false, shown: false, inert: false });
      await pressed('Escape', pausedNow, 'pausing');
      expect(await pressed('Enter', running, 'on RESUME')).toMatchObject({ paused: false, shown: false });
      await pressed('Escape', pausedNow, 'pausing');
      // Tab stays in the menu: RESUME, BACK TO BASE, and round again.
      expect((await pressed('Tab', () => document.activeElement.id !== 'resume', 'moving focus')).focus).toBe('quitRun');
      expect((await pressed('Tab', () => document.activeElement.id !== 'quitRun', 'moving focus')).focus).not.toBe('pause');
      await tabTo(page, '#quitRun');
      const before = await page.run(() => localStorage.getItem('vexaSave'));
      await page.keys('Enter');
      await page.until(() => !game);
      expect(await page.run(() => [document.querySelector('.view.active').id, localStorage.getItem('vexaSave')])).toEqual(['play', before]);
      // The next run starts without the menu, and Escape on an ended run lays only the veil.
      await page.keys('Enter');
      await page.until(() => game && !game.over, undefined, 'the next run');
      expect(await page.run(menu)).toMatchObject({ paused: false, shown: false });
      await page.run(() => end());
      await page.keys('Escape');
      await page.until(pausedNow, undefined, 'Escape on the ended run');
      expect(await page.run(menu)).toMatchObject({ paused: true, shown: false });
      await page.run(() => leave());
    },
  },
  {
    name: 'every obstacle, coin and shot stands out from the sky on every map: 3:1, or 4.5:1 with High contrast, which the scene follows',
    async run(page, expect) {
      await home(page);
      const before = await page.run(() => JSON.stringify(save));
      const { rows, followed } = await page.run(sceneContrast);
      expect(rows).toHaveLength(4 * 2 * (3 + 4));
      for (const r of rows) expect(r.least, `${r.map}, ${r.mode}, ${r.figure}, High contrast ${r.contrast}: ${r.worst}`).toBeGreaterThanOrEqual(r.contrast ? 4.5 : 3);
      expect(followed, 'pixels High contrast changes').toBeGreaterThan(100);
      await page.run((text) => Object.assign(save, JSON.parse(text)), before);
    },
  },
  {
    name: 'the settings dialog holds focus, makes the page beneath inert and gives focus back when closed',
    async run(page, expect) {
      await home(page);
      await tabTo(page, '#settingsBtn');
      await page.keys('Enter');
      await page.until(() => !document.querySelector('#settings').closest('.hidden'));
      let seen = await page.run(state);
      expect(seen.inert).toEqual(expect.arrayContaining(['header', 'main', 'gameLayer']));
      expect(await page.run(() => document.querySelector('#settings').contains(document.activeElement))).toBe(true);
      // Tab cycles inside the dialog: it never reaches the covered header.
      for (let i = 0; i < 8; i++) {
        await page.keys('Tab');
        expect(await page.run(() => document.querySelector('header').contains(document.activeElement))).toBe(false);
      }
      await page.click('#settings .close');
      seen = await page.run(state);
      expect(seen.inert).toEqual([]);
      expect(seen.focus).toBe('settingsBtn');
    },
  },
  {
    name: 'the bundled faces load: no text falls back to another face',
    async run(page, expect) {
      const { faces, declared } = await page.run(async () => {
        await Promise.all([...document.fonts].map((face) => face.load().catch(() => {})));
        const css = await (await fetch('style.css')).text();
        return {
          faces: [...document.fonts].map((face) => `${face.family} ${face.weight} ${face.style} ${face.status}`),
          declared: css.match(/@font-face\s*\{/g).length,
        };
      });
      expect(faces).toHaveLength(declared);
      for (const face of faces) expect(face).toMatch(/ loaded$/);
      expect(await page.run(() => ['600', '700', '900'].every((w) => document.fonts.check(`${w} 20px "Barlow Condensed"`))))
        .toBe(true);
    },
  },
  {
    name: 'the engine understands every declaration of the style sheet',
    async run(page, expect) {
      const unknown = await page.run(async () => {
        const text = (await (await fetch('style.css')).text())
          .replace(/\/\*[\s\S]*?\*\//g, '')
          .replace(/@font-face\s*\{[^}]*\}/g, '');
        return [...text.matchAll(/([a-z-]+)\s*:\s*([^;{}]+)[;}]/g)]
          .filter(([, property]) => !property.startsWith('--'))
          .map(([, property, value]) => [property, value.replace('!important', '').trim()])
          .filter(([property, value]) => !CSS.supports(property, value))
          .map(([property, value]) => `${property}: ${value}`);
      });
      expect(unknown).toEqual([]);
    },
  },
  {
    name: 'Escape closes the settings dialog and gives focus back to the settings button, from a checkbox too',
    async run(page, expect) {
      await home(page);
      await page.click('#settingsBtn');
      await page.run(() => document.querySelector('#shake').focus());
      await page.keys('Escape');
      const seen = await page.run(state);
      expect(await page.run(() => Boolean(document.querySelector('#settings').closest('.hidden')))).toBe(true);
      expect(seen.inert).toEqual([]);
      expect(seen.focus).toBe('settingsBtn');
    },
  },  {
    name: 'the settings checkboxes line up and keep their own size',
    async run(page, expect) {
      await home(page);
      await page.click('#settingsBtn');
      const boxes = await page.run(() => [...document.querySelectorAll('#settings input[type=checkbox]')]
        .map((b) => b.getBoundingClientRect()).map((r) => [Math.round(r.right), Math.round(r.width)]));
      await page.click('#settings .close');
      expect(boxes.length).toBeGreaterThanOrEqual(4);
      expect(new Set(boxes.map(([right]) => right)).size).toBe(1);
      expect(new Set(boxes.map(([, width]) => width)).size).toBe(1);
      expect(boxes[0][1]).toBeLessThan(40);
    },
  },
  {
    name: 'the clan name counts its characters up to the limit, and Enter founds the clan',
    async run(page, expect) {
      await home(page);
      await page.click('nav button[data-view="clans"]');
      await page.run(() => document.querySelector('#clanName').focus());
      // Keys sent through the X server may still be on their way when keys() returns.
      const typed = (n) => page.until((want) => document.querySelector('#clanName').value.length >= want, n, `${n} characters`);
      await page.keys('a', 'b');
      await typed(2);
      expect(await page.run(() => document.querySelector('#clanCount').textContent)).toBe('2 / 18');
      await page.keys(...'cdefghijklmnopqrst');
      await typed(18);
      const seen = await page.run(() => [document.querySelector('#clanName').value, document.querySelector('#clanCount').textContent,
        document.querySelector('#clanCount').classList.contains('full')]);
      expect(seen).toEqual(['abcdefghijklmnopqr', '18 / 18', true]);
      const coins = await page.run(() => save.coins);
      await page.keys('Enter');
      expect(await page.until(() => save.clan)).toBe('abcdefghijklmnopqr');
      expect(await page.run(() => [save.coins, document.querySelector('#clanFull h2').textContent]))
        .toEqual([coins - 100, 'abcdefghijklmnopqr']);
      await page.run(() => {
        save.clan = '';
        save.coins += 100;
        persist();
        document.querySelector('#clanEmpty').classList.remove('hidden');
        document.querySelector('#clanFull').classList.add('hidden');
      });
    },
  },
  {
    name: 'a completed mission shows a tick and DONE',
    async run(page, expect) {
      await home(page);
      const rows = await page.run(() => {
        const kept = [save.missions, save.missionsPaid];
        save.missions = [1000, 24, 40];
        save.missionsPaid = [true, false, true];
        renderMissions();
        const seen = [...document.querySelectorAll('#missions .mission')].map((m) => [m.classList.contains('done'), m.textContent]);
        [save.missions, save.missionsPaid] = kept;
        renderMissions();
        return seen;
      });
      expect(rows).toEqual([
        [true, 'Run 1,000 metres +60 ●✓ DONE1000 / 1000'],
        [false, 'Collect 25 coins +150 XP24 / 25'],
        [true, 'Jump 20 obstacles +3 ◆✓ DONE20 / 20'],
      ]);
    },
  },
  {
    name: 'the event cards follow the clock: ZERO GRAVITY is LIVE exactly when the run\'s jump rule holds, one other card takes each day',
    async run(page, expect) {
      await home(page);
      const moments = await page.run(() => {
        const cardsAt = (at) => {
          renderEvents(at);
          return [...document.querySelectorAll('#eventCards article')].map((a) => [a.querySelector('.tag').textContent, a.querySelector('h3').textContent]);
        };
        // Every 7 hours over six days, so each hour of the day and both sides of each midnight come up.
        const seen = [...Array(21).keys()].map((n) => {
          const at = Date.now() + n * 7 * 3_600_000;
          return { zeroG: zeroGravityDay(at), cards: cardsAt(at) };
        });
        const now = { cards: cardsAt(Date.now()) };
        start('runner');
        cancelAnimationFrame(raf);
        jump();
        now.strongJump = game.vy > JUMP_SPEED;
        leave();
        return { seen, now };
      });
      const live = (cards, title) => cards.some(([tag, t]) => t === title && tag.startsWith('LIVE'));
      for (const { zeroG, cards } of moments.seen) {
        expect(live(cards, 'ZERO GRAVITY')).toBe(zeroG);
        expect(['COIN STORM', 'EMBER SPRINT'].filter((t) => live(cards, t)).length).toBe(1);
        expect(cards.filter(([tag]) => !tag.startsWith('LIVE')).every(([tag]) => tag.startsWith('UP NEXT · '))).toBe(true);
      }
      expect(new Set(moments.seen.map(({ zeroG }) => zeroG))).toEqual(new Set([true, false]));
      expect(moments.seen.some(({ cards }) => live(cards, 'COIN STORM')) && moments.seen.some(({ cards }) => live(cards, 'EMBER SPRINT'))).toBe(true);
      expect(live(moments.now.cards, 'ZERO GRAVITY')).toBe(moments.now.strongJump);
    },
  },
  {
    name: 'the coin symbol is gold on every screen and in a run',
    async run(page, expect) {
      await home(page);
      const gold = await page.run(() => getComputedStyle(document.documentElement).getPropertyValue('--gold').trim());
      expect(gold).toBe('#ffc857');
      // The wallet, the HUD, the clan button and the built cards (events, locker, shop) all hold one.
      expect(await page.run(() => ['.wallet', '.hud', '#createClan', '#eventCards', '#skins', '#shopItems']
        .filter((s) => !document.querySelector(s).textContent.includes('●')))).toEqual([]);
      expect(await page.run(coinColours)).toEqual(['rgb(255, 200, 87)']);
    },
  },
  {
    name: 'RATING stands under its figure, above PRACTICE MATCH',
    async run(page, expect) {
      await home(page);
      await page.click('nav button[data-view="battle"]');
      const [figure, label, button] = await page.run(() => ['#rating', '.rank small', '.rank .start']
        .map((s) => document.querySelector(s).getBoundingClientRect().toJSON()));
      expect(label.top).toBeGreaterThanOrEqual(figure.bottom - 1);
      expect(button.top).toBeGreaterThanOrEqual(label.bottom - 1);
      expect(Math.abs((label.left + label.right) / 2 - (figure.left + figure.right) / 2)).toBeLessThan(2);
    },
  },
  {
    name: 'a run leaves the page nothing to scroll, so no scroll bar shows over the canvas',
    async run(page, expect) {
      await home(page);
      await page.run(() => view('play'));
      expect(await page.run(() => document.scrollingElement.scrollHeight > innerHeight)).toBe(true);
      await page.run(() => start('runner'));
      expect(await page.run(() => [document.scrollingElement.scrollHeight <= innerHeight,
        document.scrollingElement.scrollWidth <= innerWidth])).toEqual([true, true]);
      await home(page);
    },
  },
  {
    name: 'in the smallest window the three PLAY-card buttons line up at the cards\' bottoms',
    async run(page, expect) {
      await home(page);
      await page.size(...SMALLEST_WINDOW);
      try {
        await page.run(() => view('play'));
        const cards = await page.run(() => [...document.querySelectorAll('#play .mode')].map((card) => {
          const c = card.getBoundingClientRect();
          const b = card.querySelector('.cta').getBoundingClientRect();
          return { gap: Math.round(c.bottom - b.bottom), top: Math.round(b.top) };
        }));
        expect(cards).toHaveLength(3);
        expect(new Set(cards.map((c) => c.top)).size).toBe(1);
        expect(new Set(cards.map((c) => c.gap)).size).toBe(1);
        expect(cards[0].gap).toBeLessThan(40);
      } finally {
        await page.size(...DEFAULT_SIZE);
      }
    },
  },
  {
    // Node runs the engine of Chromium; a dash that both this engine and Node record alike, step for
    // step, replays alike in every engine.
    name: 'a dash recorded here is the one Node records, and each replays the other\'s code to the same end',
    async run(page, expect) {
      const node = simContext();
      for (const dash of [{ seed: 20261218, script: 'reflex' }, { seed: 99999, script: 'planner', stopAfter: 3000 }]) {
        const here = await page.run(recordDash, dash);
        const there = runIn(node, recordDash, dash);
        expect(here.hashes.findIndex((h, i) => h !== there.hashes[i])).toBe(-1);
        expect({ code: here.code, steps: here.steps, distance: here.distance }).toEqual({ code: there.code, steps: there.steps, distance: there.distance });
        const replayedHere = await page.run(replayCode, there.code);
        expect(replayedHere).toEqual({ ...runIn(node, replayCode, here.code), reaches: true });
        expect(replayedHere).toMatchObject({ steps: there.steps, distance: there.distance });
      }
    },
  },
  {
    name: 'on a zero-gravity day ENDLESS VEXA\'s HUD says ZERO GRAVITY from the start and its jumps are the long ones; other modes and days say nothing',
    async run(page, expect) {
      await home(page);
      const DAY = 86400000;
      const zero = (Math.floor(Date.UTC(2024, 2, 19) / DAY / 3) + 1) * 3 * DAY + DAY / 2;
      const onZero = await page.run(zeroGravityHud, { now: zero, next: zero + DAY });
      expect(onZero).toEqual([
        { mode: 'runner', atStart: 'ZERO GRAVITY', vy: 780, turned: '' },
        { mode: 'gun', atStart: '', vy: 650, turned: '' },
        { mode: 'duel', atStart: '', vy: 650, turned: '' },
      ]);
      const onPlain = await page.run(zeroGravityHud, { now: zero + DAY, next: zero + 3 * DAY });
      expect(onPlain[0]).toEqual({ mode: 'runner', atStart: '', vy: 650, turned: 'ZERO GRAVITY' });
    },
  },
  {
    name: 'never more than two obstacles of one kind in a row: the third is the other kind, whatever is drawn',
    async run(page, expect) {
      await home(page);
      expect(await page.run(kindsDrawn, { draw: 0, count: 7 })).toBe('LLHLLHL');
      expect(await page.run(kindsDrawn, { draw: 0.99, count: 7 })).toBe('HHLHHLH');
    },
  },
  {
    name: 'a ghost code of version 1 is refused as from another version, and a stored one is not kept',
    async run(page, expect) {
      await home(page);
      const node = simContext();
      const current = runIn(node, recordDash, { seed: 20261218, script: 'reflex' }).code;
      const older = runIn(node, (code) => encodeGhost({ ...decodeGhost(code), version: 1 }), current);
      const seen = await page.run(({ older, current }) => {
        view('play');
        document.getElementById('toast').textContent = '';
        document.getElementById('raceCode').click();
        document.getElementById('raceCodeText').value = older;
        document.getElementById('raceGo').click();
        const toast = document.getElementById('toast').textContent;
        document.querySelector('#raceDialog .close').click();
        return { toast, started: Boolean(game), decoded: decodeGhost(older), kept: loadableGhosts([older, current]).length };
      }, { older, current });
      expect(seen).toEqual({ toast: 'Ghost code from another version of the game', started: false, decoded: { refused: 'version' }, kept: 1 });
    },
  },
  {
    name: 'a first run shows JUMP with its keys until the first jump and SLIDE as the first flyer comes into view; a later run shows none',
    async run(page, expect) {
      await home(page);
      expect(await page.run(firstRunHints)).toEqual({
        start: 'JUMP', keys: 'Space / Up / W', stepped: 'JUMP', jumped: null, flyerBeyond: null, flyerInView: 'SLIDE', slid: null, later: null,
      });
    },
  },
  {
    name: 'the hints and the JUMP and SLIDE buttons\' labels stand at 3:1 or more against every map\'s ground',
    async run(page, expect) {
      await home(page);
      const rows = await page.run(hintContrast);
      expect(rows.length).toBe(4 * 6);
      expect(rows.filter((r) => r.least < 3)).toEqual([]);
    },
  },
  {
    name: 'the runner is the picture alone in every state, its lines in each skin\'s colour, feet on the ground line, and the ghost shows when level with it',
    async run(page, expect) {
      await home(page);
      const f = await page.run(figureChecks, RAPTOR_URL);
      for (const s of f.shown) {
        expect(s.blockAlone, `${s.state}: the count sees the block figure`).toBeGreaterThan(150);
        if (s.flashes !== false) expect(s.withPicture, `${s.state}: block figure pixels outside the picture`).toBe(0);
      }
      for (const l of f.lines) {
        expect(l.own, `${l.skin}: pixels in the skin's own colour`).toBeGreaterThan(100);
        expect(l.cyan, `${l.skin}: pixels in the picture's own cyan`).toBe(0);
      }
      for (const [pose, e] of [['running', f.run], ['sliding', f.slide]]) {
        expect(e.figure.bottom, `${pose}: feet on the ground line`).toBe(f.groundLine);
        expect(e.figure.left, `${pose}: the runner box's left side inside the picture`).toBeLessThan(e.box.left);
        expect(e.figure.right, `${pose}: its right side`).toBeGreaterThan(e.box.right);
        expect(e.figure.top, `${pose}: its top`).toBeLessThan(e.box.top);
      }
      expect(f.slide.figure.top, 'crouched, clear of a flyer\'s figure').toBeGreaterThan(f.flyerBottom);
      expect(f.ghostShows, 'the ghost\'s pixels beside the level runner').toBeGreaterThan(300);
    },
  },
];
