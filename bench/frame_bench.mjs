// Frame benchmark of the arcade engine: plays a seeded run in headless Chromium and prints what
// `update` plus `draw` cost per frame, and the page's long tasks.
//
//   node bench/frame_bench.mjs [--frames N] [--mode runner|gun|duel] [--seed S]
//
// vexa-serve comes from $VEXA_SERVE, else build/src/vexa-serve. The page is served with
// cross-origin isolation headers so that performance.now() resolves to microseconds rather than
// 0.1 ms; nothing else about the page changes. A scripted player jumps, slides and (in Gun Run)
// shoots outside the measured time; a run that ends anyway is restarted between frames.
import { chromium } from '@playwright/test';
import { existsSync } from 'node:fs';
import { resolve } from 'node:path';
import { chromiumArgs, chromiumPath, seedRandom, startServe } from '../testbed/browser.mjs';

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, a, i, all) => (
  a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const FRAMES = Number(args.frames ?? 1800);
const WARM_UP = 60;
const MODE = args.mode ?? 'runner';
const SEED = Number(args.seed ?? 7);
const SIZES = [
  { width: 1280, height: 720, ratio: 1 },
  { width: 1280, height: 720, ratio: 2 },
];

process.env.VEXA_SERVE ??= resolve('build/src/vexa-serve');
if (!existsSync(process.env.VEXA_SERVE)) {
  console.error(`vexa-serve not found at ${process.env.VEXA_SERVE}; build it or set VEXA_SERVE`);
  process.exit(1);
}

// Runs in the page before its scripts: the long-task log.
function logLongTasks() {
  window.benchLongTasks = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.benchLongTasks.push(e.duration);
  }).observe({ type: 'longtask', buffered: true });
}

// Runs in the page: wraps the engine's update and draw, plays, and resolves with the costs.
function play([frames, mode]) {
  const engineUpdate = vexa.update;
  const engineDraw = vexa.draw;
  const costs = [];
  const updateCosts = [];
  let restarts = 0;
  let updateCost = 0;
  const longTasksBefore = window.benchLongTasks.length;
  const player = () => {
    const g = vexa.game;
    if (g.over || g.paused) return;
    const ahead = g.obstacles.find((o) => !o.hit && o.x + o.w > 125);
    const gap = ahead ? ahead.x - 161 : Infinity;
    if (g.y === 0 && gap > 0 && gap < g.speed * 0.3) vexa.jump();
    if (g.y > 0 && gap < 30) vexa.slide();
    if (mode === 'gun') vexa.shoot();
  };
  return new Promise((done) => {
    vexa.update = (dt) => {
      player();
      const t0 = performance.now();
      engineUpdate(dt);
      updateCost = performance.now() - t0;
      updateCosts.push(updateCost);
    };
    vexa.draw = () => {
      const t0 = performance.now();
      engineDraw();
      costs.push(updateCost + performance.now() - t0);
      if (costs.length === frames) {
        document.getElementById('exitGame').click();
        done({ costs, updateCosts, restarts, isolated: crossOriginIsolated, longTasks: window.benchLongTasks.slice(longTasksBefore) });
      } else if (vexa.game.over) {
        restarts += 1;
        setTimeout(() => vexa.start(mode));
      }
    };
    vexa.start(mode);
  });
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.ceil(p * sorted.length) - 1)];
const ms = (v) => v.toFixed(3).padStart(8);

const server = await startServe();
const browser = await chromium.launch({ executablePath: chromiumPath, args: chromiumArgs });
console.log(`frame_bench: ${FRAMES} frames per size (first ${WARM_UP} not counted), mode ${MODE}, seed ${SEED}, Chromium ${browser.version()}`);
console.log('view (CSS px) @ratio = backing store   median ms   p99 ms    max ms  update median ms  restarts  long tasks');
try {
  for (const size of SIZES) {
    const context = await browser.newContext({ viewport: { width: size.width, height: size.height }, deviceScaleFactor: size.ratio });
    const page = await context.newPage();
    await page.route('**/*', async (route) => {
      const url = new URL(route.request().url());
      if (!route.request().url().startsWith(server.url)) return route.abort();
      url.hostname = '127.0.0.1';
      const response = await route.fetch({ url: url.href });
      return route.fulfill({
        response,
        headers: { ...response.headers(), 'cross-origin-opener-policy': 'same-origin', 'cross-origin-embedder-policy': 'require-corp' },
      });
    });
    await page.addInitScript(seedRandom, SEED);
    await page.addInitScript(logLongTasks);
    await page.goto(server.url);
    await page.waitForFunction(() => vexa.vexaRaptor.complete);
    const r = await page.evaluate(play, [FRAMES, MODE]);
    const sorted = r.costs.slice(WARM_UP).sort((a, b) => a - b);
    const updates = r.updateCosts.slice(WARM_UP).sort((a, b) => a - b);
    const longest = r.longTasks.length ? Math.max(...r.longTasks).toFixed(0) : '-';
    const label = `${size.width}x${size.height} @${size.ratio} = ${size.width * size.ratio}x${size.height * size.ratio}`.padEnd(36);
    console.log(`${label}${ms(percentile(sorted, 0.5))}${ms(percentile(sorted, 0.99))}${ms(sorted[sorted.length - 1])}${ms(percentile(updates, 0.5)).padStart(18)}`
      + `${String(r.restarts).padStart(10)}  ${r.longTasks.length} (longest ${longest} ms)${r.isolated ? '' : '  [timer 0.1 ms: not isolated]'}`);
    await context.close();
  }
} finally {
  await browser.close();
  server.stop();
}
