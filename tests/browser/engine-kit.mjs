// Helpers of the engine's browser tests that reach into a run: a picture to draw, steps the test
// alone advances, a crash with chosen figures. Opening the page is the `openGame` fixture's job.
import { PROFILE_KEY } from './fixtures.mjs';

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

// Starts a run and stops its frame chain, so that the test alone advances it.
export async function startStill(page, mode = 'runner') {
  await page.evaluate((m) => {
    vexa.start(m);
    cancelAnimationFrame(vexa.raf);
  }, mode);
}

// Runs `count` steps of `dt` seconds and returns the run state as plain data.
export async function steps(page, count, dt) {
  return page.evaluate(([n, d]) => {
    for (let i = 0; i < n; i++) vexa.update(d);
    return JSON.parse(JSON.stringify(vexa.game));
  }, [count, dt]);
}

// Runs the frame that ends the hold of a run's final frame, so its result panel shows now.
export const pastHold = () => {
  cancelAnimationFrame(vexa.raf);
  vexa.loop(vexa.panelAt || vexa.last);
};

// Ends the current run with the given distance and coins through a hit in `update`, then runs the
// frame that ends the hold, so the result panel shows.
export async function crash(page, { score, coins = 0 }) {
  return page.evaluate(([s, c, key]) => {
    vexa.game.score = s;
    vexa.game.coins = c;
    vexa.game.spawn = 99;
    vexa.game.hearts = 1;
    vexa.game.obstacles.push({ x: 130, w: 35, h: 45, low: true, hit: false });
    vexa.update(1e-6);
    // The final frame is held before the result panel shows.
    vexa.loop(vexa.last + vexa.DEATH_HOLD_MS);
    cancelAnimationFrame(vexa.raf);
    return {
      save: JSON.parse(JSON.stringify(vexa.save)),
      stored: JSON.parse(localStorage.getItem(key)),
      title: document.getElementById('resultTitle').textContent,
      finalScore: document.getElementById('finalScore').textContent,
      hud: document.getElementById('score').textContent,
      reward: document.getElementById('reward').textContent,
      panelShown: !document.getElementById('gameOver').classList.contains('hidden'),
      missions: [...document.querySelectorAll('#missions b')].map((b) => b.textContent),
    };
  }, [score, coins, PROFILE_KEY]);
}
