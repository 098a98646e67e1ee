// Obstacle warnings heard through the page's audio graph (a stereo tap before the output), and
// what the live region tells a screen reader.
import { test, expect, openGameIn } from './fixtures.mjs';
import { startStill } from './engine-kit.mjs';

const LOUD = 0.01;
const POLL = { polling: 20 };
const LOW_HZ = 220;
const HIGH_HZ = 1320;

// Puts a splitter between every audio context and its output; every 10 ms the loudest window
// seen by each side is logged with the louder side's strongest frequency.
function tapStereo() {
  const Real = window.AudioContext;
  window.heardCues = [];
  window.AudioContext = class extends Real {
    constructor(...args) {
      super(...args);
      this.input = new GainNode(this);
      this.input.connect(super.destination);
      const split = new ChannelSplitterNode(this, { numberOfOutputs: 2 });
      this.input.connect(split);
      const sides = [0, 1].map((i) => {
        const side = new AnalyserNode(this, { fftSize: 2048 });
        split.connect(side, i);
        return side;
      });
      const samples = new Float32Array(2048);
      const bins = new Float32Array(1024);
      setInterval(() => {
        const peaks = sides.map((side) => {
          side.getFloatTimeDomainData(samples);
          return samples.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
        });
        if (Math.max(...peaks) < 0.01) return;
        sides[peaks[0] > peaks[1] ? 0 : 1].getFloatFrequencyData(bins);
        const top = bins.indexOf(Math.max(...bins));
        window.heardCues.push({ left: peaks[0], right: peaks[1], hz: (top * this.sampleRate) / 2048, at: performance.now() });
      }, 10);
    }

    get destination() {
      return this.input;
    }
  };
}

// The game with music and effects off, so that only warnings sound; audio unlocked by a key.
async function openQuiet(page, obstacleSounds) {
  await page.addInitScript(tapStereo);
  await openGameIn(page, { clock: 'real', profile: { settings: { music: false, effects: false, obstacleSounds } } });
  await page.keyboard.press('q');
  await page.waitForFunction(() => vexa.audio.ac?.state === 'running', undefined, POLL);
}

// Starts a run that spawns nothing by itself and puts one obstacle `beyond` px past reaction distance.
async function runWithObstacle(page, low, beyond) {
  await startStill(page, 'runner');
  await page.evaluate(([isLow, past]) => {
    vexa.game.spawn = 1e9;
    const size = isLow ? vexa.OBSTACLES.low : vexa.OBSTACLES.high;
    vexa.game.obstacles.push({ x: vexa.RUNNER_RIGHT + vexa.game.speed * vexa.REACTION_TIME + past, w: size.w, h: size.h, low: isLow, hit: false });
  }, [low, beyond]);
}

const steps = (page, n) => page.evaluate((count) => { for (let i = 0; i < count; i++) vexa.update(vexa.STEP); }, n);
const loudest = (cues) => cues.reduce((a, b) => (Math.max(b.left, b.right) > Math.max(a.left, a.right) ? b : a));

// What is heard in the `ms` after `act` ran in the page.
async function heardAfter(page, act, ms = 400) {
  await page.evaluate(() => { window.heardCues = []; });
  await act();
  await page.waitForTimeout(ms);
  return page.evaluate(() => window.heardCues);
}

test.describe('obstacle sounds', () => {
  test('a cue sounds as the obstacle comes within reaction distance, not before, and once', async ({ page }) => {
    await openQuiet(page, true);
    await runWithObstacle(page, true, 20);
    expect(await heardAfter(page, () => steps(page, 1))).toEqual([]);
    const cues = await heardAfter(page, () => steps(page, 8));
    expect(cues.length).toBeGreaterThan(0);
    expect(Math.abs(loudest(cues).hz - LOW_HZ)).toBeLessThan(40);
    expect(await heardAfter(page, () => steps(page, 30))).toEqual([]);
  });

  const kinds = [
    { low: false, width: 600, hz: HIGH_HZ, side: 'right', why: 'a high obstacle, far across a narrow view: high tone, on the right' },
    { low: true, width: 1600, hz: LOW_HZ, side: 'left', why: 'a low obstacle, near the runner in a wide view: low tone, on the left' },
  ];
  for (const { low, width, hz, side, why } of kinds) {
    test(why, async ({ page }) => {
      await page.setViewportSize({ width, height: 720 });
      await openQuiet(page, true);
      await runWithObstacle(page, low, -1);
      const cue = loudest(await heardAfter(page, () => steps(page, 1)));
      expect(Math.abs(cue.hz - hz)).toBeLessThan(hz * 0.1);
      if (side === 'right') expect(cue.right).toBeGreaterThan(cue.left * 1.5);
      else expect(cue.left).toBeGreaterThan(cue.right * 1.5);
    });
  }

  test('off by default: no cue sounds', async ({ page }) => {
    await openQuiet(page, undefined);
    expect(await page.evaluate(() => document.getElementById('obstacleSounds').checked)).toBe(false);
    await runWithObstacle(page, true, -1);
    expect(await heardAfter(page, () => steps(page, 5))).toEqual([]);
  });
});

test.describe('the live region', () => {
  test('announces the run\'s start, game over with the distance and a new best, and nothing per obstacle', async ({ page, openGame }) => {
    await openGame({ profile: { best: 100, settings: { obstacleSounds: true } } });
    const said = () => page.textContent('#announcer');
    expect(await page.getAttribute('#announcer', 'aria-live')).toBe('polite');
    await page.click('nav button[data-view="play"]');
    await page.click('#play .start[data-mode="runner"]');
    expect(await said()).toBe('ENDLESS VEXA started');
    await page.evaluate(() => {
      cancelAnimationFrame(vexa.raf);
      vexa.game.spawn = 1e9;
      vexa.game.obstacles.push({ x: 900, w: 35, h: 45, low: true, hit: false });
      for (let i = 0; i < 60; i++) vexa.update(vexa.STEP);
    });
    expect(await said()).toBe('ENDLESS VEXA started');
    await page.evaluate(() => { vexa.game.score = 80; vexa.end(); });
    expect(await said()).toBe('game over, 80 metres');
    // Covered by the game layer, the region is still within a screen reader's reach.
    expect(await page.evaluate(() => document.getElementById('announcer').closest('[inert]'))).toBe(null);
    await page.evaluate(() => { vexa.start('runner'); cancelAnimationFrame(vexa.raf); vexa.game.score = 123.4; vexa.end(); });
    expect(await said()).toBe('game over, 123 metres, new best');
  });
});
