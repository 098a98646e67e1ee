// Sound: cues at their events, the music's moods, its settings and pauses, and a page that plays
// on silently without audio. The page's output is tapped by an analyser put in front of the
// context's destination; the offline cases render the cue table and the sequencer.
import { test, expect, openGameIn, storedProfile } from './fixtures.mjs';
import { startStill } from './engine-kit.mjs';

const HEARD = 0.005;
const QUIET = 1e-4;

// Puts an analyser between every audio context and its output and keeps the peaks it sees: `peak`
// over a short window (for silence), `recent` also from a meter on the audio thread that posts
// every loud block, so that a sound is not missed however long a busy machine delays the page's
// sampling timer.
function tapAudio() {
  const Real = window.AudioContext;
  const taps = [];
  window.audioMeter = { peak: 0, recent: 0, contexts: 0, metered: false };
  const meter = `registerProcessor('meter', class extends AudioWorkletProcessor {
    process([input]) {
      let max = 0;
      for (const channel of input) for (const v of channel) max = Math.max(max, Math.abs(v));
      if (max > 1e-4) this.port.postMessage(max);
      return true;
    }
  });`;
  const meterUrl = URL.createObjectURL(new Blob([meter], { type: 'text/javascript' }));
  window.AudioContext = class extends Real {
    constructor(...args) {
      super(...args);
      this.tap = new AnalyserNode(this, { fftSize: 2048 });
      this.tap.connect(super.destination);
      const long = new AnalyserNode(this, { fftSize: 32768 });
      this.tap.connect(long);
      taps.push([this.tap, long]);
      window.audioMeter.contexts += 1;
      this.audioWorklet.addModule(meterUrl).then(() => {
        const node = new AudioWorkletNode(this, 'meter');
        node.port.onmessage = ({ data }) => {
          window.audioMeter.recent = Math.max(window.audioMeter.recent, data);
        };
        this.tap.connect(node);
        node.connect(super.destination);
        window.audioMeter.metered = true;
      });
    }

    get destination() {
      return this.tap;
    }
  };
  const peakOf = (tap) => {
    const samples = new Float32Array(tap.fftSize);
    tap.getFloatTimeDomainData(samples);
    return samples.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
  };
  setInterval(() => {
    for (const [short, long] of taps) {
      window.audioMeter.peak = Math.max(window.audioMeter.peak, peakOf(short));
      window.audioMeter.recent = Math.max(window.audioMeter.recent, peakOf(long));
    }
  }, 10);
}

// Waits poll the page on a timer: polling at every frame, Playwright's default, keeps the page
// drawing the whole time, which costs a third of a core while a test waits on the audio clock.
const POLL = { polling: 20 };

// Waits until the audio clock has run `seconds` past now (it can lag the page's on a busy machine).
async function audioWait(page, seconds) {
  const from = await page.evaluate(() => audio.ac.currentTime);
  await page.waitForFunction((at) => audio.ac.currentTime > at, from + seconds, POLL);
}

// The loudest sample heard during the next `ms` milliseconds of the audio clock, after `act` ran.
async function peakDuring(page, ms, act = () => {}) {
  await page.evaluate(() => { window.audioMeter.peak = 0; });
  await page.evaluate(act);
  await audioWait(page, ms / 1000);
  return page.evaluate(() => window.audioMeter.peak);
}

// The peak over 0.6 s of the audio clock that starts `after` seconds after `act` ran in the page.
async function peakAfter(page, after, act) {
  await act(page);
  const from = await page.evaluate(() => audio.ac.currentTime);
  await page.waitForFunction((at) => audio.ac.currentTime > at, from + after, POLL);
  return peakDuring(page, 600);
}

// Whether anything is heard within a few seconds after `act` ran in the page (the audio
// clock can lag the page's on a busy machine, so this waits for the sound instead of a fixed time).
async function heard(page, act = () => {}, arg = undefined) {
  await page.evaluate(() => { window.audioMeter.recent = 0; });
  await page.evaluate(act, arg);
  return page.waitForFunction((level) => window.audioMeter.recent > level, HEARD, { ...POLL, timeout: 5000 })
    .then(() => true, () => false);
}

async function openWithSound(page, { music = true, effects = true, ...options } = {}) {
  await page.addInitScript(tapAudio);
  await page.addInitScript(defineFrame);
  await openGameIn(page, { clock: 'real', profile: { settings: { music, effects, shake: true } }, ...options });
  await page.keyboard.press('q');
  await page.waitForFunction(() => audio.ac?.state === 'running' && window.audioMeter.metered, undefined, POLL);
}

// Lets one frame of the run happen by hand, without the frame chain; an init script.
function defineFrame() {
  window.frame = () => {
    loop(last + 16);
    cancelAnimationFrame(raf);
  };
}
const frame = () => window.frame();

test.describe('starting audio', () => {
  const presses = [
    { how: 'a key', press: (page) => page.keyboard.press('q') },
    { how: 'a pointer', press: (page) => page.mouse.click(640, 700) },
  ];
  for (const { how, press } of presses) {
    test(`nothing plays before ${how} press; the menu music starts with it`, async ({ page, openGame }) => {
      await page.addInitScript(tapAudio);
      await openGame({ clock: 'real' });
      // Silence is the outcome: give an audio context that must not be made time to appear.
      await page.waitForTimeout(300);
      expect(await page.evaluate(() => [window.audioMeter.contexts, audio.ac])).toEqual([0, null]);
      await press(page);
      await page.waitForFunction(() => audio.ac?.state === 'running', undefined, POLL);
      expect(await heard(page)).toBe(true);
    });
  }

  const failures = [
    { why: 'no Web Audio at all', init: () => { delete window.AudioContext; delete window.webkitAudioContext; } },
    { why: 'no audio output: the context cannot be made', init: () => { window.AudioContext = class { constructor() { throw new DOMException('no device', 'NotSupportedError'); } }; } },
    { why: 'the context never leaves suspended', init: () => {
      AudioContext.prototype.resume = () => Promise.reject(new DOMException('no device', 'InvalidStateError'));
    } },
  ];
  for (const { why, init } of failures) {
    test(`${why}: the game plays on silently`, async ({ page, openGame }) => {
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      await page.addInitScript(init);
      await openGame({ clock: 'real' });
      await page.keyboard.press('q');
      await page.click('nav button[data-view="play"]');
      await page.click('.start[data-mode="gun"]');
      await page.keyboard.press('Space');
      await page.keyboard.press('f');
      await page.keyboard.press('Escape');
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => game.t > 1 && game.y === 0, undefined, POLL);
      await page.evaluate(() => { game.hearts = 1; game.obstacles.push({ x: 130, w: 35, h: 45, low: true, hit: false }); });
      await expect(page.locator('#gameOver')).not.toHaveClass(/hidden/);
      await page.click('#exitGame');
      await page.click('#settingsBtn');
      await page.click('#music');
      await page.click('#effects');
      expect(errors).toEqual([]);
    });
  }
});

test.describe('music', () => {
  test('plays in the menus and in a run, and goes silent within 250 ms when switched off', async ({ page }) => {
    await openWithSound(page, { effects: false });
    expect(await heard(page)).toBe(true);
    await page.evaluate(() => start('runner'));
    expect(await page.evaluate(() => audio.mood)).toBe('Neon Mesa');
    expect(await heard(page)).toBe(true);
    await page.evaluate(() => { game.paused = true; holdMusic(false); });
    expect(await peakAfter(page, 0.25, () => page.evaluate(() => {
      const box = document.getElementById('music');
      box.checked = false;
      box.dispatchEvent(new Event('change'));
    }))).toBeLessThan(QUIET);
    expect((await storedProfile(page)).settings.music).toBe(false);
    // Effects still sound with the music off.
    await page.evaluate(() => soundSettings(false, true));
    expect(await heard(page, () => { game.paused = false; jump(); })).toBe(true);
    await page.evaluate(() => {
      const box = document.getElementById('music');
      box.checked = true;
      box.dispatchEvent(new Event('change'));
    });
    expect(await heard(page)).toBe(true);
  });

  const pauses = [
    { how: 'the pause button', pause: (page) => page.click('#pause'), resume: (page) => page.click('#resume') },
    { how: 'Escape', pause: (page) => page.keyboard.press('Escape'), resume: (page) => page.keyboard.press('Escape') },
    { how: 'focus loss', pause: (page) => page.evaluate(() => dispatchEvent(new Event('blur'))), resume: (page) => page.keyboard.press('Escape') },
    { how: 'a hidden page', pause: (page) => page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { value: true, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
      delete document.hidden;
    }), resume: (page) => page.keyboard.press('Escape') },
  ];
  for (const { how, pause, resume } of pauses) {
    test(`pauses with the run through ${how} and resumes with it`, async ({ page }) => {
      await openWithSound(page, { effects: false });
      await page.evaluate(() => { start('runner'); game.spawn = 1e9; });
      expect(await heard(page)).toBe(true);
      expect(await peakAfter(page, 0.25, pause)).toBeLessThan(QUIET);
      expect(await page.evaluate(() => game.paused)).toBe(true);
      await resume(page);
      expect(await page.evaluate(() => game.paused)).toBe(false);
      expect(await heard(page)).toBe(true);
    });
  }

  test('crossfades from the menu mood to the map\'s mood and back', async ({ page }) => {
    await openWithSound(page, { effects: false, profile: { map: 2, settings: { music: true, effects: false } } });
    const moodsNow = () => page.evaluate(() => audio.tracks.map((t) => [t.mood, t.until === Infinity]));
    expect(await moodsNow()).toEqual([['menu', true]]);
    await page.evaluate(() => start('gun'));
    expect(await moodsNow()).toEqual([['menu', false], ['Ember Wilds', true]]);
    await audioWait(page, 1.6);
    expect(await moodsNow()).toEqual([['Ember Wilds', true]]);
    const ended = await page.evaluate(() => {
      game.hearts = 1;
      game.obstacles.push({ x: 130, w: 35, h: 45, low: true, hit: false });
      update(0.001);
      return [game.over, audio.tracks.map((t) => [t.mood, t.until === Infinity])];
    });
    expect(ended).toEqual([true, [['Ember Wilds', false], ['menu', true]]]);
  });
});

test.describe('cues', () => {
  // Each event in a still run; `act` makes it happen, by a frame where the engine finds it.
  const events = [
    { cue: 'jump', mode: 'runner', act: () => jump() },
    { cue: 'slide', mode: 'runner', act: () => slide() },
    { cue: 'coin caught', mode: 'runner', act: () => { game.pickups.push({ x: 125, y: 55, taken: false }); game.y = 60; frame(); } },
    { cue: 'shot fired', mode: 'gun', act: () => shoot() },
    { cue: 'rival removed by a shot', mode: 'gun', act: () => {
      const r = game.rivals[0];
      game.shots.push({ x: RUNNER_X + r.lead, y: innerHeight - RUNNER_LIFT });
      frame();
    } },
    { cue: 'heart lost', mode: 'gun', act: () => { game.obstacles.push({ x: 130, w: 35, h: 45, low: true, hit: false }); frame(); } },
    { cue: 'run ended', mode: 'runner', act: () => { game.obstacles.push({ x: 130, w: 35, h: 45, low: true, hit: false }); frame(); } },
    { cue: 'LAST SURVIVOR!', mode: 'gun', act: () => { game.bots = 0; frame(); } },
  ];
  for (const { cue, mode, act } of events) {
    test(`${cue} sounds at its event and not before`, async ({ page }) => {
      await openWithSound(page, { music: false });
      await startStill(page, mode);
      await page.evaluate(() => { game.spawn = 1e9; });
      await page.evaluate(frame);
      expect(await peakDuring(page, 400, frame)).toBeLessThan(QUIET);
      expect(await heard(page, act)).toBe(true);
      // Sound effects off: the same event is silent.
      await audioWait(page, 1.2);
      await startStill(page, mode);
      await page.evaluate(() => { game.spawn = 1e9; soundSettings(false, false); });
      expect(await peakDuring(page, 300, act)).toBeLessThan(QUIET);
    });
  }

  test('frames without events are silent, held slides do not repeat their cue', async ({ page }) => {
    await openWithSound(page, { music: false });
    await page.evaluate(() => { start('runner'); game.spawn = 1e9; });
    expect(await peakDuring(page, 600)).toBeLessThan(QUIET);
    // The frame chain stops first, so the slide is still held however late the wait ends.
    await page.evaluate(() => { cancelAnimationFrame(raf); slide(); });
    await audioWait(page, 0.4);
    expect(await peakDuring(page, 300, () => slide())).toBeLessThan(QUIET);
  });

  test('a level-up sounds after the end cue; without one the end cue stands alone', async ({ page }) => {
    // The peak between 0.85 s and 1.3 s of the audio clock after the end: past the end cue.
    const afterEnd = async (xp) => {
      await page.evaluate((x) => { save.xp = x; save.best = 0; start('runner'); cancelAnimationFrame(raf); game.spawn = 1e9; }, xp);
      const ended = await page.evaluate(() => {
        game.score = 100;
        game.obstacles.push({ x: 130, w: 35, h: 45, low: true, hit: false });
        frame();
        return audio.ac.currentTime;
      });
      const clockPast = (t) => page.waitForFunction((at) => audio.ac.currentTime > at, t, POLL);
      await clockPast(ended + 0.85);
      await page.evaluate(() => { window.audioMeter.peak = 0; });
      await clockPast(ended + 1.3);
      return page.evaluate(() => window.audioMeter.peak);
    };
    await openWithSound(page, { music: false });
    expect(await afterEnd(0)).toBeLessThan(QUIET);
    expect(await afterEnd(499)).toBeGreaterThan(HEARD);
  });

  test('menu presses click, and a refusal clicks again', async ({ page }) => {
    await openWithSound(page, { music: false });
    expect(await peakDuring(page, 300)).toBeLessThan(QUIET);
    expect(await heard(page, () => document.querySelector('nav button[data-view="locker"]').click())).toBe(true);
    await audioWait(page, 0.8);
    expect(await peakDuring(page, 200)).toBeLessThan(QUIET);
    expect(await heard(page, () => refuse('Not enough coins'))).toBe(true);
  });

  // The output renders ahead in bursts (a large buffer, a busy machine), so the clock the page
  // reads can be behind what has already played. A cue must still play whole: here the page reads
  // a clock 0.3 s behind, longer than any cue, so voices scheduled on it would have ended.
  test('a cue plays whole when the output has rendered ahead of the clock the page read', async ({ page }) => {
    await openWithSound(page, { music: false });
    // Every cue rendered, and the context's clock past 0.3 s, so the clock read is one it has passed.
    await page.waitForFunction(() => Object.keys(audio.rendered).length === Object.keys(cues).length
      && audio.ac.currentTime > 0.3, undefined, POLL);
    for (const cue of ['click', 'jump']) {
      expect(await heard(page, (name) => {
        const real = Object.getOwnPropertyDescriptor(BaseAudioContext.prototype, 'currentTime').get;
        Object.defineProperty(audio.ac, 'currentTime', { configurable: true, get() { return real.call(this) - 0.3; } });
        sound(name);
        delete audio.ac.currentTime;
      }, cue), cue).toBe(true);
      await audioWait(page, 0.5);
    }
  });
});

test.describe('rendered offline', () => {
  // Renders a cue, or two bars of a mood, with seeds 1, 1 and 2; gives the first render's peak and
  // how far the other two differ from it at most. The browser may sum a node's inputs in any
  // order, so "the same samples" allows rounding in the last bit (below 1e-6).
  const renders = (page, kind, name) => page.evaluate(async ([k, n]) => {
    const rate = 44100;
    const steps = 2 * STEPS_PER_BAR;
    const render = async (seed) => {
      const seconds = k === 'cue' ? 2 : steps * stepSeconds(moods[n]) + 1;
      const oc = new OfflineAudioContext(1, Math.ceil(rate * seconds), rate);
      const mix = mixer(oc);
      if (k === 'cue') scheduleCue(oc, mix.cues, n, 0);
      const rand = seeded(seed);
      for (let s = 0; k === 'music' && s < steps; s++) scheduleStep(oc, mix.music, moods[n], s, s * stepSeconds(moods[n]), rand);
      return (await oc.startRendering()).getChannelData(0);
    };
    const [first, again, other] = [await render(1), await render(1), await render(2)];
    const apart = (b) => first.reduce((m, v, i) => Math.max(m, Math.abs(v - b[i])), 0);
    return { peak: first.reduce((m, v) => Math.max(m, Math.abs(v)), 0), again: apart(again), other: apart(other) };
  }, [kind, name]);

  test('every cue and every mood renders the same samples for the same seed, with headroom in any mix', async ({ page, openGame }) => {
    // Sixty-three renders: a busy machine needs more than the default budget.
    test.setTimeout(180_000);
    await openGame({ clock: 'real' });
    const cueNames = await page.evaluate(() => Object.keys(cues));
    const moodNames = await page.evaluate(() => Object.keys(moods));
    expect(cueNames).toHaveLength(13);
    expect(moodNames).toEqual(['menu', 'Neon Mesa', 'Frost Circuit', 'Ember Wilds', 'Moon Gardens']);
    const cuePeaks = [];
    for (const name of cueNames) {
      const r = await renders(page, 'cue', name);
      expect(r.again, name).toBeLessThan(1e-6);
      expect(r.peak, name).toBeGreaterThan(0.02);
      cuePeaks.push(r.peak);
    }
    const musicPeaks = [];
    for (const name of moodNames) {
      const r = await renders(page, 'music', name);
      expect(r.again, name).toBeLessThan(1e-6);
      // The seed varies the hats and ornaments, so another seed gives other samples.
      expect(r.other, name).toBeGreaterThan(1e-3);
      musicPeaks.push(r.peak);
    }
    // The loudest cue over the loudest music stays below full scale, and cues sit below the music.
    expect(Math.max(...cuePeaks) + Math.max(...musicPeaks)).toBeLessThan(1);
    expect(Math.max(...cuePeaks)).toBeLessThan(Math.min(...musicPeaks));
  });
});
