// The scene renderer, checked by pixels read back from the canvas at known positions
// (1280 × 720 view, pixel ratio 1, run time 0 unless a case says otherwise).
import { test, expect } from './fixtures.mjs';
import { fixturePicture } from './engine-kit.mjs';
import { deathFrames } from './cases/engine-cases.mjs';

const H = 720;
const MAPS = [
  { sky: ['#281958', '#ff4f91'], ground: '#101735', accent: '#54f2e5' },
  { sky: ['#092b4d', '#58d4dd'], ground: '#d7f8ff', accent: '#674cff' },
  { sky: ['#431426', '#ff7638'], ground: '#2d1726', accent: '#ffc857' },
  { sky: ['#071027', '#375b9f'], ground: '#182743', accent: '#b4ff7d' },
];

const rgb = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
const mix = (a, b, f) => a.map((v, i) => v + (b[i] - v) * f);
const skyAt = (map, y) => mix(rgb(map.sky[0]), rgb(map.sky[1]), (y + 0.5) / H);

// A still run with the given fields; the frame is drawn once by the page's `draw`.
const scene = ({ mode = 'runner', fields = {}, records = {}, skin }) => {
  start(mode);
  cancelAnimationFrame(raf);
  if (skin !== undefined) save.skin = skin;
  Object.assign(game, fields);
  for (const [list, items] of Object.entries(records)) game[list].push(...items);
  draw();
};

const pixels = (points) => points.map(([x, y]) => [...ctx.getImageData(x, y, 1, 1).data].slice(0, 3));

async function drawAndRead(page, setup, points) {
  await page.evaluate(scene, setup);
  return page.evaluate(pixels, points);
}

function expectColour(actual, expected, why, tolerance = 3) {
  const e = typeof expected === 'string' ? rgb(expected) : expected;
  const off = Math.max(...actual.map((v, i) => Math.abs(v - e[i])));
  expect(off, `${why}: got rgb(${actual}) for rgb(${e.map(Math.round)})`).toBeLessThanOrEqual(tolerance);
}

test.describe('world layer', () => {
  test('sky gradient ends, ground band and accent line for every map', async ({ page, openGame }) => {
    await openGame();
    for (const [index, map] of MAPS.entries()) {
      await page.evaluate((i) => { save.map = i; }, index);
      const [top, lastSky, accentTop, accentLow, groundTop, ground] = await drawAndRead(page, {},
        [[640, 0], [640, H - 78], [640, H - 77], [640, H - 75], [640, H - 74], [640, H - 1]]);
      expectColour(top, skyAt(map, 0), `map ${index} sky top`);
      expectColour(lastSky, skyAt(map, H - 78), `map ${index} sky above the accent line`);
      expectColour(accentTop, map.accent, `map ${index} accent line, top row`);
      expectColour(accentLow, map.accent, `map ${index} accent line over the ground's top row`);
      expectColour(groundTop, map.ground, `map ${index} ground below the accent line`);
      expectColour(ground, map.ground, `map ${index} ground bottom`);
    }
  });

  test('star 8 lies at (4, 232) at run time 0, a faint white over the sky', async ({ page, openGame }) => {
    await openGame();
    const [star, beside] = await drawAndRead(page, {}, [[5, 233], [7, 233]]);
    expectColour(star, mix(skyAt(MAPS[0], 233), [255, 255, 255], 0.25), 'star 8');
    expectColour(beside, skyAt(MAPS[0], 233), 'sky beside star 8');
  });

  // The field drifts left without end: a star that leaves the left edge comes back at the right.
  test('the sky keeps its stars however long the run', async ({ page, openGame }) => {
    await openGame();
    const counts = await page.evaluate(() => [0, 30, 600].map((t) => {
      start('runner');
      cancelAnimationFrame(raf);
      game.spawn = Infinity;
      game.t = t;
      game.speed = t > 0 ? 760 : 390;
      draw();
      // Stars are 2 × 2 squares lighter than the sky around them: count their top-left pixels.
      const W = innerWidth;
      const band = Math.floor(innerHeight * 0.6);
      const d = ctx.getImageData(0, 0, W, band).data;
      const light = (x, y) => x >= 0 && y >= 0 && x < W && y < band && d[(y * W + x) * 4 + 1] > d[(y * W + x + 5) * 4 + 1] + 20;
      let n = 0;
      for (let y = 0; y < band; y++) for (let x = 0; x < W - 6; x++) if (light(x, y) && !light(x - 1, y) && !light(x, y - 1)) n += 1;
      return [t, n];
    }));
    // 34 stars over a field 100 px wider than the view: at least 28 in view at any time.
    for (const [t, n] of counts) expect(n, `stars in view at run time ${t} s`).toBeGreaterThanOrEqual(28);
  });

  test('a coin is a 16 px square centred on its catch centre, with its highlight', async ({ page, openGame }) => {
    await openGame();
    const [body, light, left, outside] = await drawAndRead(page, { records: { pickups: [{ x: 400, y: 100, taken: false }] } },
      [[394, H - 206], [399, H - 200], [392, H - 200], [411, H - 200]]);
    expectColour(body, '#ffc857', 'coin');
    expectColour(light, mix(rgb('#ffc857'), [255, 255, 255], 0x88 / 255), 'coin highlight');
    expectColour(left, '#ffc857', 'coin left edge x - 8');
    expectColour(outside, skyAt(MAPS[0], H - 200), 'right of the coin and its 2 px edge');
  });

  const obstacleCases = [
    { mode: 'runner', low: '#47d26f' },
    { mode: 'duel', low: '#47d26f' },
    { mode: 'gun', low: '#ff4f91', fields: { rivals: [] } },
  ];
  test('obstacles: low in green (pink in Gun Run), high in violet with a white eye', async ({ page, openGame }) => {
    await openGame();
    // Drawn from their collision tops, within their edges.
    const lowTop = H - 75 - 45;
    const highTop = H - 75 - 85;
    for (const c of obstacleCases) {
      const [trunk, arm, gap, bar, spike, tail, eye, below] = await drawAndRead(page, {
        mode: c.mode,
        fields: c.fields,
        records: { obstacles: [{ x: 600, w: 35, h: 45, low: true, hit: false }, { x: 800, w: 48, h: 85, low: false, hit: false }] },
      }, [[618, lowTop + 20], [604, lowTop + 16], [630, lowTop + 5], [840, highTop + 20], [786, highTop + 10],
        [860, highTop + 25], [826, highTop + 10], [820, H - 100]]);
      expectColour(trunk, c.low, `${c.mode} low trunk`);
      expectColour(arm, c.low, `${c.mode} low left arm`);
      expectColour(gap, skyAt(MAPS[0], lowTop + 5), `${c.mode} between trunk and right arm`);
      expectColour(bar, '#b493ff', `${c.mode} high body bar`);
      expectColour(spike, '#b493ff', `${c.mode} high front spike ahead of its left edge`);
      expectColour(tail, '#b493ff', `${c.mode} high tail beyond its right edge`);
      expectColour(eye, '#ffffff', `${c.mode} high eye`);
      expectColour(below, skyAt(MAPS[0], H - 100), `${c.mode} under the flying figure`);
    }
  });

  // The pixels each kind's figure changes, against the points the simulation's own test `meets`
  // finds inside it: each within 2 px of the other, so what hits is what shows.
  test('each obstacle hits where it is drawn, within 2 px', async ({ page, openGame }) => {
    await openGame();
    const r = await page.evaluate(() => {
      const area = { x: 560, y: 500, w: 140, h: 160 };
      const figure = (o) => {
        start('runner');
        cancelAnimationFrame(raf);
        draw();
        const before = ctx.getImageData(area.x, area.y, area.w, area.h).data;
        game.obstacles.push(o);
        draw();
        const after = ctx.getImageData(area.x, area.y, area.w, area.h).data;
        const drawn = [];
        const hit = [];
        for (let y = 0; y < area.h; y++) {
          for (let x = 0; x < area.w; x++) {
            const i = (y * area.w + x) * 4;
            if (before[i] !== after[i] || before[i + 1] !== after[i + 1] || before[i + 2] !== after[i + 2]) drawn.push([x, y]);
            const px = area.x + x;
            const py = area.y + y;
            if (meets(o, { left: px, right: px + 1, top: py, bottom: py + 1 }, innerHeight)) hit.push([x, y]);
          }
        }
        // The farthest any point of one set lies from the nearest point of the other (in px, either axis).
        const near = (from, to) => Math.max(...from.map(([x, y]) => Math.min(...to.map(([u, v]) => Math.max(Math.abs(x - u), Math.abs(y - v))))));
        return { drawn: drawn.length, hit: hit.length, drawnOff: near(drawn, hit), hitOff: near(hit, drawn) };
      };
      return {
        low: figure({ x: 600, w: 35, h: 45, low: true, hit: false }),
        high: figure({ x: 600, w: 48, h: 85, low: false, hit: false }),
      };
    });
    for (const [kind, f] of Object.entries(r)) {
      expect(f.drawn, `${kind}: drawn`).toBeGreaterThan(300);
      expect(f.hit, `${kind}: hit area`).toBeGreaterThan(300);
      expect(f.drawnOff, `${kind}: a drawn pixel outside the hit area`).toBeLessThanOrEqual(2);
      expect(f.hitOff, `${kind}: a hit point where nothing is drawn`).toBeLessThanOrEqual(2);
    }
  });

  // One rival held 300 px ahead: its drawn torso (running) or body (crouched, once out) at run time
  // `t`, after dropping out at 0 as `out`; and the sky there without it.
  const rivalAt = ({ out = null, t = 0 }) => {
    start('gun');
    cancelAnimationFrame(raf);
    const r = game.rivals[0];
    Object.assign(r, { period: Infinity, lead: 300, out, outAt: 0 });
    game.rivals = [r];
    game.t = t;
    draw();
    const x = RUNNER_X + 300 - 3;
    const y = innerHeight - RUNNER_LIFT + (out ? 5 : -10);
    return { px: [...ctx.getImageData(x, y, 1, 1).data].slice(0, 3), y, colour: rivalColours()[0] };
  };
  test('a rival that drops out crouches and fades where it fell, white at first when shot, and is gone after 0.8 s', async ({ page, openGame }) => {
    await openGame();
    // Drawn at opacity a over its own glow, also at a, a figure covers a × (2 − a) of the sky.
    const cover = (a) => a * (2 - a);
    const cases = [
      { t: 0, colour: (c) => rgb(c), share: cover(0.9), why: 'running, 0.9 opaque' },
      { out: 'shot', t: 0.05, colour: () => [255, 255, 255], share: cover(0.9 * (1 - 0.05 / 0.8)), why: 'just shot: white' },
      { out: 'struck', t: 0.05, colour: (c) => rgb(c), share: cover(0.9 * (1 - 0.05 / 0.8)), why: 'just struck: its colour' },
      { out: 'struck', t: 0.4, colour: (c) => rgb(c), share: cover(0.45), why: 'half-way faded' },
      { out: 'shot', t: 0.8, colour: (c) => rgb(c), share: 0, why: 'gone after 0.8 s' },
    ];
    for (const c of cases) {
      const r = await page.evaluate(rivalAt, { out: c.out, t: c.t });
      expectColour(r.px, mix(skyAt(MAPS[0], r.y), c.colour(r.colour), c.share), c.why, 8);
    }
  });

  test('Gun Run shows its charge under the hearts line: a bright bar per shot ready, the next one filling', async ({ page, openGame }) => {
    await openGame();
    // Three bars of 18 × 6, 6 apart, centred on a 1280 px view: from x 607, 631, 655, at y 52.
    const [ready, filled, filling, empty, off] = await drawAndRead(page, { mode: 'gun', fields: { rivals: [], charge: 1, refill: 3 } },
      [[616, 55], [633, 55], [646, 55], [664, 55], [628, 55]]);
    const sky = skyAt(MAPS[0], 55);
    expectColour(ready, '#ffffff', 'a shot ready');
    expectColour(filled, '#ffffff', 'the refilling bar, its filled half');
    expectColour(filling, mix(sky, [255, 255, 255], 0.3), 'the refilling bar, its empty half', 6);
    expectColour(empty, mix(sky, [255, 255, 255], 0.3), 'an empty bar', 6);
    expectColour(off, sky, 'between bars', 6);
  });

  test('a shot is a white bar 24 × 6 from its rear end, centred on its line', async ({ page, openGame }) => {
    await openGame();
    const [mid, rear, front, above] = await drawAndRead(page, { mode: 'gun', fields: { rivals: [] }, records: { shots: [{ x: 500, y: 301 }] } },
      [[510, 300], [500, 298], [523, 303], [510, 293]]);
    for (const [p, why] of [[mid, 'middle'], [rear, 'rear'], [front, 'front']]) expectColour(p, '#ffffff', `shot ${why}`);
    expectColour(above, skyAt(MAPS[0], 293), 'above the shot and its edge');
  });
});

test('with reduced motion a death holds its frame without the flash', async ({ page, openGame }) => {
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await openGame();
  const { seen, calm } = await page.evaluate(deathFrames, [0, 420]);
  await page.emulateMedia({ reducedMotion: null });
  expect(calm).toBe(true);
  const [hit, shown] = seen;
  expect(hit).toMatchObject({ over: true, struck: true, panel: false });
  expect(hit.trunk).not.toBe('255,255,255');
  expect(hit.torso).not.toBe('255,255,255');
  expect(shown.panel).toBe(true);
});

test.describe('runner body', () => {
  const anchorY = H - 90;
  const skinCases = [
    { skin: 'Nova', colour: '#54f2e5' },
    { skin: 'Volt', colour: '#ffc857' },
    { skin: 'Solar', colour: '#ff784f' },
    { skin: 'Nobody', colour: '#54f2e5', why: 'a skin that names no entry takes the first colour' },
  ];
  test('standing: torso, legs and tail in the skin colour, with eye and pupil', async ({ page, openGame }) => {
    await openGame();
    for (const c of skinCases) {
      const [torso, tail, leg, eye, pupil] = await drawAndRead(page, { skin: c.skin },
        [[110, anchorY - 5], [80, anchorY - 12], [140, anchorY + 30], [153, anchorY - 34], [156, anchorY - 35]]);
      const why = c.why ?? c.skin;
      expectColour(torso, c.colour, `${why}: torso`);
      expectColour(tail, c.colour, `${why}: tail`);
      expectColour(leg, c.colour, `${why}: front leg in the ground band`);
      expectColour(eye, '#ffffff', `${why}: eye`);
      expectColour(pupil, '#07111d', `${why}: pupil`);
    }
  });

  test('sliding: the low three-piece pose, and the runner lifted by its height', async ({ page, openGame }) => {
    await openGame();
    const [body, oldTorso, eye] = await drawAndRead(page, { fields: { slide: 0.3 } },
      [[110, anchorY + 10], [110, anchorY - 25], [153, anchorY - 7]]);
    expectColour(body, '#54f2e5', 'sliding body');
    expectColour(oldTorso, skyAt(MAPS[0], anchorY - 25), 'no standing torso while sliding');
    expectColour(eye, '#ffffff', 'sliding eye');
    const [lifted] = await drawAndRead(page, { fields: { y: 100 } }, [[110, anchorY - 105]]);
    expectColour(lifted, '#54f2e5', 'torso 100 px up');
  });
});

test.describe('pause veil and the character picture', () => {
  const veil = [5, 8, 23];
  const veilAlpha = 0xbb / 255;

  test('the pause veil covers sky and runner and writes PAUSED in white', async ({ page, openGame }) => {
    await openGame();
    await page.evaluate(scene, { fields: { paused: true } });
    const [sky, torso] = await page.evaluate(pixels, [[640, 100], [110, H - 95]]);
    expectColour(sky, mix(skyAt(MAPS[0], 100), veil, veilAlpha), 'veiled sky');
    expectColour(torso, mix(rgb('#54f2e5'), veil, veilAlpha), 'veiled runner');
    const white = await page.evaluate(() => {
      const d = ctx.getImageData(440, 300, 400, 70).data;
      let n = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i] > 240 && d[i + 1] > 240 && d[i + 2] > 240) n += 1;
      return n;
    });
    expect(white).toBeGreaterThan(200);
  });

  test('until the picture has loaded, and when it holds no cell of the art\'s grid, the block figure stands in', async ({ page, openGame }) => {
    await openGame();
    expect(await page.evaluate(() => vexaRaptor.complete && vexaRaptor.naturalWidth)).toBe(0);
    const [torso, sky] = await drawAndRead(page, {}, [[110, H - 95], [640, 0]]);
    expectColour(torso, '#54f2e5', 'runner body shows');
    expectColour(sky, skyAt(MAPS[0], 0), 'sky');
    await openGame({ picture: await fixturePicture(page) });
    const [small] = await drawAndRead(page, {}, [[110, H - 95]]);
    expectColour(small, '#54f2e5', 'a 2 × 2 picture: the block figure');
  });
  test('the page\'s own picture loads once and is drawn over the runner', async ({ page, openGame }) => {
    const requests = [];
    page.on('request', (r) => { if (r.url().endsWith('/assets/vexa-raptor.png')) requests.push(r.url()); });
    await openGame({ picture: 'real' });
    await page.waitForFunction(() => vexaRaptor.complete && vexaRaptor.naturalWidth > 0);
    // The figure's area drawn with the picture, then with the block figure in its place.
    const r = await page.evaluate(() => {
      const box = [125 - 70, 720 - 90 - 60, 130, 80];
      const frame = () => {
        start('runner');
        cancelAnimationFrame(raf);
        draw();
        return ctx.getImageData(...box).data;
      };
      const picture = frame();
      const cells = figureCells;
      figureCells = null;
      const block = frame();
      figureCells = cells;
      let changed = 0;
      for (let i = 0; i < block.length; i += 4) if (block[i] !== picture[i] || block[i + 1] !== picture[i + 1]) changed += 1;
      start('gun');
      cancelAnimationFrame(raf);
      draw();
      return { size: [vexaRaptor.naturalWidth, vexaRaptor.naturalHeight], cells: [cells.w, cells.h], changed, total: block.length / 4 };
    });
    expect(r.cells, 'the creature\'s cells of the art\'s 13 px grid').toEqual([91, 54]);
    expect(r.size).toEqual([1402, 1122]);
    expect(r.changed).toBeGreaterThan(r.total * 0.2);
    expect(requests).toHaveLength(1);
  });
});
