// Shared set-up for the engine's browser tests: everything the game leaves to chance or to the
// clock is controlled from outside the page (seeded Math.random, Playwright's clock).

// 2024-03-18 and 2024-03-19 UTC: day numbers 19800 (divisible by 3) and 19801.
export const ZERO_G_DAY = Date.UTC(2024, 2, 18, 12);
export const PLAIN_DAY = Date.UTC(2024, 2, 19, 12);

// A small deterministic generator (mulberry32) in place of the page's own; an init script.
export function seedRandom(seed) {
  let a = seed >>> 0;
  Math.random = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function storeProfile(profile) {
  if (!sessionStorage.getItem('engineKitSeeded')) {
    localStorage.setItem('vexaSave', JSON.stringify(profile));
    sessionStorage.setItem('engineKitSeeded', '1');
  }
}

// A 2 × 2 picture: magenta left column, green right column (PNG bytes, built in the page).
export async function fixturePicture(page) {
  const data = await page.evaluate(() => {
    const c = document.createElement('canvas');
    c.width = 2;
    c.height = 2;
    const g = c.getContext('2d');
    g.fillStyle = '#ff00ff';
    g.fillRect(0, 0, 1, 2);
    g.fillStyle = '#00ff00';
    g.fillRect(1, 0, 1, 2);
    return c.toDataURL('image/png').split(',')[1];
  });
  return Buffer.from(data, 'base64');
}

/**
 * Opens the page with a seeded generator, the clock fixed on a plain day (unless `clock` says
 * otherwise), an optional stored profile and the character picture refused (unless `picture`
 * holds PNG bytes to serve instead, or is 'real' for the page's own picture).
 */
export async function openGame(page, { seed = 7, profile, picture = null, day = PLAIN_DAY, clock = 'fixed' } = {}) {
  await page.addInitScript(seedRandom, seed);
  if (profile) await page.addInitScript(storeProfile, profile);
  if (picture !== 'real') {
    await page.route('**/assets/vexa-raptor.png', (route) => (picture
      ? route.fulfill({ status: 200, contentType: 'image/png', body: picture })
      : route.fulfill({ status: 404, body: 'Not found' })));
  }
  if (clock === 'fixed') await page.clock.setFixedTime(day);
  if (clock === 'paused') await page.clock.install({ time: day });
  await page.goto('/');
  if (clock === 'paused') await page.clock.pauseAt(day + 60_000);
  if (picture) await page.waitForFunction(() => vexaRaptor.complete && vexaRaptor.naturalWidth > 0);
}

// Starts a run and stops its frame chain, so that the test alone advances it.
export async function startStill(page, mode = 'runner') {
  await page.evaluate((m) => {
    start(m);
    cancelAnimationFrame(raf);
  }, mode);
}

// Runs `count` steps of `dt` seconds and returns the run state as plain data.
export async function steps(page, count, dt) {
  return page.evaluate(([n, d]) => {
    for (let i = 0; i < n; i++) update(d);
    return JSON.parse(JSON.stringify(game));
  }, [count, dt]);
}

// Ends the current run with the given distance and coins through a hit in `update`.
export async function crash(page, { score, coins = 0 }) {
  return page.evaluate(([s, c]) => {
    game.score = s;
    game.coins = c;
    game.spawn = 99;
    game.hearts = 1;
    game.obstacles.push({ x: 130, w: 35, h: 45, low: true, hit: false });
    update(1e-6);
    return {
      save: JSON.parse(JSON.stringify(save)),
      stored: JSON.parse(localStorage.getItem('vexaSave')),
      title: document.getElementById('resultTitle').textContent,
      finalScore: document.getElementById('finalScore').textContent,
      hud: document.getElementById('score').textContent,
      reward: document.getElementById('reward').textContent,
      panelShown: !document.getElementById('gameOver').classList.contains('hidden'),
      missions: [...document.querySelectorAll('#missions b')].map((b) => b.textContent),
    };
  }, [score, coins]);
}
