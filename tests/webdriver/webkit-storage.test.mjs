// What the page stores in WebKitGTK outlives a relaunch of the host; a corrupted
// profile gives way to the copy of the last clean exit; the game's own
// executable refuses WebDriver.
import { after, before, test } from 'node:test';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { expect } from '@playwright/test';
import { pageOf, startDriver } from './webkit-host.mjs';

const binary = process.env.VEXA_HOST_AUTOMATION;
const shipped = process.env.VEXA_HOST;
const run = promisify(execFile);
const windowShownMs = 20_000;
const pollMs = 100;
let host;

before(async () => { host = await startDriver(); });
after(async () => { await host?.close(); });

// Starts the test host, runs `steps(page)` and ends the host as the desktop would.
async function launch(steps) {
  const driver = await host.session(binary);
  try {
    const page = pageOf(driver, host.display);
    // The host's first page is loaded by the host, not the driver: its modules may still be on their way.
    await page.until(() => typeof window.vexa === 'object');
    return await steps(page);
  } finally {
    await host.end(driver, binary);
  }
}

const settingBoxes = () => ['music', 'effects', 'shake', 'contrast'].map((key) => document.getElementById(key).checked);
const stored = () => localStorage.getItem('vexaSave');

test('the profile and the four settings are kept across a relaunch; a corrupted profile gives way to the last clean exit\'s copy', async () => {
  await launch(async (page) => {
    expect(await page.run(stored)).toBe(null);
    expect(await page.run(settingBoxes)).toEqual([true, true, true, false]);
    await page.click('nav button[data-view="play"]');
    await page.click('#maps [data-map="2"]');
    await page.click('#settingsBtn');
    for (const key of ['music', 'effects', 'shake', 'contrast']) await page.click(`#${key}`);
    expect(JSON.parse(await page.run(stored)).map).toBe(2);
  });
  await launch(async (page) => {
    const profile = JSON.parse(await page.run(stored));
    expect(profile.map).toBe(2);
    expect(profile.settings).toMatchObject({ music: false, effects: false, shake: false, contrast: true });
    expect(await page.run(settingBoxes)).toEqual([false, false, false, true]);
    expect(await page.run(() => [vexa.save.map, document.body.classList.contains('contrast'), vexa.audio.music, vexa.audio.effects]))
      .toEqual([2, true, false, false]);
    await page.run(() => localStorage.setItem('vexaSave', '{"coins": 12, "map":'));
  });
  await launch(async (page) => {
    // The host finds the profile unreadable at start and puts the copy of the last clean exit in its place.
    expect(await page.run(() => [vexa.save.map, document.body.classList.contains('contrast'), vexa.$('#toast').classList.contains('show')]))
      .toEqual([2, true, false]);
    expect(JSON.parse(await page.run(stored)).map).toBe(2);
  });
});

test('the game\'s own executable refuses a WebDriver session, and started by hand with --automation shows the game', async () => {
  expect(await host.session(shipped).then(() => 'session started', (e) => e.name)).toBe('SessionNotCreatedError');
  // The driver ends the host it started as soon as the host refuses, at times before
  // its window is up, so the window is looked for in a copy started by hand.
  const game = host.launch(shipped, ['--automation']);
  try {
    const env = { ...process.env, DISPLAY: host.display };
    // By process: the refused copy's window may linger for a moment after the refusal.
    const shown = async () => {
      const pid = game.pid();
      return pid !== undefined
        && run('xdotool', ['search', '--all', '--pid', String(pid), '--name', '^Vexa Zuzorev$'], { env }).then(() => true, () => false);
    };
    const deadline = Date.now() + windowShownMs;
    while (!(await shown())) {
      if (Date.now() > deadline) throw new Error(`no window titled Vexa Zuzorev within ${windowShownMs / 1000} s`);
      await new Promise((resolve) => setTimeout(resolve, pollMs));
    }
  } finally {
    await game.stop();
  }
});
