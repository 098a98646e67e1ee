// Keyboard reach and accessible names: what a covering layer leaves within reach, where focus
// goes when a layer opens or closes, and the names and announcements assistive technology gets.
import { test, expect } from './fixtures.mjs';
import { manifestUrl } from './update-endpoint.mjs';
import { pastHold } from './engine-kit.mjs';

const INSTALLER = 'https://downloads.vexa-zuzorev.example/vexa-zuzorev_9.0.0_amd64.deb';
const TOO_OLD = { minimumSupported: '9.0.0', latest: '9.1.0', downloads: { windows: INSTALLER, linux: INSTALLER } };

// Holds the version answer until `release` is called, so a test can place focus before the gate
// shows. Routed on the context, so the answer also reaches a reload that the offline cache controls.
async function heldGate(page, manifest = TOO_OLD) {
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  await page.context().route(manifestUrl, async (route) => {
    await held;
    // A check the page gave up on meanwhile has no request left to answer.
    await route.fulfill({ contentType: 'application/json', body: JSON.stringify(manifest) }).catch(() => {});
  });
  return release;
}

// Starts a run from the PLAY screen the way a keyboard player does, and marks the run state.
async function startByKeyboard(page) {
  await page.evaluate(() => vexa.view('play'));
  await page.focus('#play .start[data-mode="runner"]');
  await page.keyboard.press('Enter');
  await page.evaluate(() => { vexa.game.mark = 'first'; });
}

// What the layers cover, as the player would notice a press on it.
const beneath = () => ({
  run: vexa.game ? { mark: vexa.game.mark, paused: vexa.game.paused, over: vexa.game.over } : null,
  screen: document.querySelector('.view.active').id,
  settings: !document.getElementById('settings').classList.contains('hidden'),
});

// Where focus is, relative to the layer: inside it, on nothing (the body), or the element's markup.
const focusPlace = (selector) => {
  const active = document.activeElement;
  if (!active || active === document.body) return 'body';
  return document.querySelector(selector).contains(active) ? 'inside' : active.outerHTML.slice(0, 80);
};

// Controls outside the layer (its ancestors aside) that could still take focus: every one must be inert.
const reachableOutside = (selector) => {
  const layer = document.querySelector(selector);
  return [...document.querySelectorAll('button, input, [tabindex], [data-view]')]
    .filter((el) => !layer.contains(el) && !el.contains(layer) && !el.closest('[inert]') && el.checkVisibility())
    .map((el) => el.id || el.textContent);
};

const layers = [
  { what: 'a run', layer: '#gameLayer', open: startByKeyboard },
  {
    what: 'a paused run',
    layer: '#pauseMenu',
    // Focus lands on RESUME, which Enter presses.
    focusPresses: true,
    open: async (page) => {
      await startByKeyboard(page);
      await page.keyboard.press('Escape');
    },
  },
  {
    what: 'the result panel',
    layer: '#gameOver',
    open: async (page) => {
      await startByKeyboard(page);
      await page.evaluate(() => vexa.end());
      await page.evaluate(pastHold);
    },
  },
  {
    what: 'the settings dialog',
    layer: '#settings',
    open: async (page) => {
      await page.focus('#settingsBtn');
      await page.keyboard.press('Enter');
    },
  },
  {
    what: 'the update gate',
    layer: '.update-gate',
    gate: true,
    open: async (page, release) => {
      // The check of the first load gave up when the paused clock was moved on past its time
      // limit; the clock stands still for this one.
      await page.reload();
      await page.focus('nav button[data-view="shop"]');
      release();
      await expect(page.locator('.update-gate')).toBeVisible();
    },
  },
];

test.describe('covered content is out of reach', () => {
  for (const { what, layer, gate, open, focusPresses = false } of layers) {
    test(`under ${what}`, async ({ page, openGame }) => {
      const release = gate ? await heldGate(page) : null;
      await openGame({ clock: 'paused' });
      await open(page, release);
      const before = await page.evaluate(beneath);
      expect(await page.evaluate(focusPlace, layer), 'focus moves into the layer').toBe('inside');
      expect(await page.evaluate(reachableOutside, layer)).toEqual([]);

      // Enter again, as a player who pressed twice: nothing beneath reacts, the run is not restarted.
      if (!focusPresses) {
        await page.keyboard.press('Enter');
        expect(await page.evaluate(beneath)).toEqual(before);
      }

      // The gate's button is spent by that press; every other layer still has controls to visit.
      const controls = await page.evaluate((sel) => [...document.querySelectorAll(`${sel} button`)]
        .some((b) => !b.disabled && b.checkVisibility()), layer);
      expect(controls).toBe(!gate);
      for (const key of ['Tab', 'Shift+Tab']) {
        const places = [];
        for (let i = 0; i < 8; i++) {
          await page.keyboard.press(key);
          places.push(await page.evaluate(focusPlace, layer));
        }
        expect(places.filter((p) => p !== 'inside' && p !== 'body'), key).toEqual([]);
        if (controls) expect(places, `${key} reaches the layer's own controls`).toContain('inside');
      }
      // Focus leaving the page on the way pauses a live run, as any focus loss does.
      const walked = await page.evaluate(beneath);
      expect(walked.run?.mark).toBe(before.run?.mark);
      // Nor can a script's focus call reach what is beneath.
      await page.evaluate(() => {
        document.activeElement.blur();
        document.querySelector('nav button[data-view="locker"]').focus();
      });
      await page.keyboard.press('Enter');
      expect(await page.evaluate(beneath)).toEqual(walked);
    });
  }
});

test.describe('focus follows the layers', () => {
  test.beforeEach(async ({ openGame }) => openGame({ clock: 'paused' }));

  const active = (page) => page.evaluate(() => {
    const el = document.activeElement;
    return el.id || `${el.tagName} ${el.dataset.mode ?? el.className}`;
  });

  test('closing the settings dialog returns focus to the gear', async ({ page }) => {
    await page.click('#settingsBtn');
    expect(await active(page)).toBe('settings');
    await page.keyboard.press('Tab');
    expect(await active(page)).toBe('BUTTON close');
    await page.keyboard.press('Enter');
    await expect(page.locator('#settings')).toHaveClass(/hidden/);
    expect(await active(page)).toBe('settingsBtn');
    expect(await page.evaluate(() => document.querySelectorAll('#app [inert]').length)).toBe(0);
  });

  test('RUN AGAIN moves focus into the new run; BACK TO BASE to the start button of the mode left', async ({ page }) => {
    await page.evaluate(() => {
      vexa.view('battle');
      document.querySelector('#battle .start').click();
      vexa.end();
    });
    await page.evaluate(pastHold);
    expect(await active(page)).toBe('gameOver');
    await page.keyboard.press('Tab');
    expect(await active(page)).toBe('retry');
    await page.keyboard.press('Enter');
    expect(await active(page)).toBe('gameLayer');
    expect(await page.evaluate(() => [vexa.game.over, document.querySelectorAll('#gameLayer [inert]').length])).toEqual([false, 0]);
    await page.evaluate(() => vexa.end());
    await page.evaluate(pastHold);
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    expect(await active(page)).toBe('exitGame');
    await page.keyboard.press('Enter');
    expect(await active(page)).toBe('BUTTON gun');
    expect(await page.evaluate(() => document.activeElement.closest('.view').id)).toBe('play');
    expect(await page.evaluate(() => document.querySelectorAll('#app [inert]').length)).toBe(0);
  });

  test('the update gate takes focus on its button and keeps it after the press', async ({ page }) => {
    const release = await heldGate(page);
    await page.reload();
    release();
    await expect(page.locator('.update-gate button')).toBeFocused();
    await page.keyboard.press('Enter');
    await expect(page.locator('.update-gate button')).toBeDisabled();
    expect(await page.evaluate(() => document.activeElement.className)).toBe('update-card');
  });

  test('a gate with no installer for this system holds focus on its card', async ({ page }) => {
    const release = await heldGate(page, { minimumSupported: '9.0.0' });
    await page.reload();
    release();
    await expect(page.locator('.update-gate')).toBeVisible();
    expect(await page.evaluate(() => document.activeElement.className)).toBe('update-card');
  });
});

test.describe('accessible names and announcements', () => {
  test.beforeEach(async ({ openGame }) => openGame({ clock: 'paused' }));

  test('the symbol buttons are named for what they do and keep their symbols', async ({ page }) => {
    await expect(page.getByRole('button', { name: 'Settings', exact: true })).toHaveText('\u2699');
    await page.getByRole('button', { name: 'Settings', exact: true }).click();
    await expect(page.getByRole('dialog', { name: 'SETTINGS' })).toBeVisible();
    await expect(page.getByRole('button', { name: 'Close', exact: true })).toHaveText('\u00D7');
    await page.getByRole('button', { name: 'Close', exact: true }).click();
    await page.evaluate(() => vexa.start('runner'));
    await expect(page.getByRole('button', { name: 'Pause', exact: true })).toHaveText('\u2161');
  });

  test('the result panel and the gate are dialogs named by their headings', async ({ page }) => {
    await page.evaluate(() => {
      vexa.start('runner');
      vexa.end();
    });
    await page.evaluate(pastHold);
    const title = await page.textContent('#resultTitle');
    await expect(page.getByRole('dialog', { name: title })).toHaveId('gameOver');
    const release = await heldGate(page);
    await page.reload();
    release();
    await expect(page.locator('.update-gate')).toBeVisible();
    await expect(page.getByRole('dialog', { name: 'UPDATE REQUIRED' })).toHaveClass('update-gate');
  });

  test('the toast is a polite live region', async ({ page }) => {
    const status = page.getByRole('status');
    await expect(status).toHaveId('toast');
    await expect(status).toHaveAttribute('aria-live', 'polite');
    await page.evaluate(() => vexa.toast('Not enough coins'));
    await expect(status).toHaveText('Not enough coins');
  });
});
