// Page behaviours where browser engines differ (focus and Tab order, `inert`, key
// events, Web Audio, web fonts), written once and run in every engine the game
// ships on: Chromium through Playwright, WebKitGTK through WebDriver. A case
// drives a `page` adapter that offers:
//   run(fn, arg)        fn(arg) evaluated in the page (may return a promise)
//   until(fn, arg, what) polls run until it returns something truthy
//   keys(...names)      real key presses: 'Tab', 'Enter', 'Space', 'Escape', 'ArrowDown'
//   click(selector)     a real pointer click on the element
// Cases share one page, in this order, and leave it with no run going.

const MAX_TABS = 60;
const POLL_MS = 50;
const UNTIL_MS = 5_000;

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
];
