import { test, expect, PROFILE_KEY, seed } from './fixtures.mjs';

const PREVIEW_TOAST = 'VEXA PASS is coming soon · SECURE CHECKOUT opens the store page';
const PRODUCTS = [
  ['Orvane Pass', '£5.00'],
  ['Quillmoth', '£4.98 / month'],
  ['1K Zorb Coins', '£2.50'],
  ['Large ZorbCoins Bundle', '£5.00'],
];
const CHECKOUT_HOSTS = ['checkout.stripe.com', 'buy.stripe.com'];
const isCheckoutHost = (url) => /^https?:\/\/(checkout|buy)\.stripe\.com\//.test(url);

const checkoutUrls = (page) => page.evaluate(() => vexa.stripeProducts.map((p) => p.url));

// Answers every checkout address with a stand-in page, recording the addresses asked for.
async function catchCheckouts(page) {
  const seen = [];
  await page.route(isCheckoutHost, (route) => {
    seen.push(route.request().url());
    return route.fulfill({ contentType: 'text/html', body: '<title>Checkout</title><h1>Stripe checkout</h1>' });
  });
  return seen;
}

// The profile as stored and as shown in the wallet.
const profileNow = (page) => page.evaluate((key) => ({
  stored: localStorage.getItem(key),
  gems: document.getElementById('gems').textContent,
  coins: document.getElementById('coins').textContent,
}), PROFILE_KEY);

test.describe('store checkout cards', () => {
  test('four products between the premium block and the notice, in order', async ({ page }) => {
    await page.goto('/');
    const shop = await page.evaluate(() => {
      const screen = document.getElementById('shop');
      const grid = screen.querySelector('.premium').nextElementSibling;
      return {
        order: [...screen.children].map((c) => c.id || c.className),
        gridClass: grid.className,
        cards: [...grid.children].map((card) => [card.tagName, [...card.children].map((c) => [c.tagName, c.className, c.textContent])]),
        buttons: [...grid.querySelectorAll('button')].map((b) => b.dataset.checkout),
      };
    });
    expect(shop.order).toEqual(['section-title', 'shopItems', 'sub', 'premium', 'cards', 'notice']);
    expect(shop.gridClass).toBe('cards');
    expect(shop.cards).toEqual(PRODUCTS.map(([name, price]) => ['ARTICLE', [
      ['SPAN', 'tag', 'STRIPE'], ['H3', '', name], ['P', '', price], ['BUTTON', 'buy-checkout', 'SECURE CHECKOUT'],
    ]]));
    const urls = await checkoutUrls(page);
    expect(shop.buttons).toEqual(urls);
    // Four separate secure pages on the payment provider's checkout hosts.
    expect(new Set(urls).size).toBe(4);
    for (const url of urls) {
      const parsed = new URL(url);
      expect(parsed.protocol).toBe('https:');
      expect(CHECKOUT_HOSTS).toContain(parsed.hostname);
    }
  });

  const layouts = [
    [1280, 'wide: a row of three, then one', [[0, 0], [1, 0], [2, 0], [0, 1]]],
    [800, 'narrow: one column', [[0, 0], [0, 1], [0, 2], [0, 3]]],
  ];
  for (const [width, why, cells] of layouts) {
    test(`card grid ${why}`, async ({ page }) => {
      await page.setViewportSize({ width, height: 900 });
      await page.goto('/');
      await page.locator('nav button[data-view="shop"]').click();
      const boxes = await page.locator('#shop .premium + .cards > article').evaluateAll((cards) =>
        cards.map((c) => { const r = c.getBoundingClientRect(); return [Math.round(r.left), Math.round(r.top)]; }));
      const columns = [...new Set(boxes.map(([x]) => x))].sort((a, b) => a - b);
      const rows = [...new Set(boxes.map(([, y]) => y))].sort((a, b) => a - b);
      expect(boxes.map(([x, y]) => [columns.indexOf(x), rows.indexOf(y)])).toEqual(cells);
    });
  }

  for (const [index, [name]] of PRODUCTS.entries()) {
    test(`SECURE CHECKOUT of ${name} opens its checkout page and changes nothing`, async ({ page }) => {
      const seen = await catchCheckouts(page);
      await page.goto('/');
      const url = (await checkoutUrls(page))[index];
      const before = await profileNow(page);
      await page.locator('nav button[data-view="shop"]').click();
      await page.locator('#shop .cards button[data-checkout]').nth(index).click();
      await expect(page).toHaveURL(url);
      await expect(page.locator('h1')).toHaveText('Stripe checkout');
      expect(seen).toEqual([url]);
      // Back in the game, nothing was granted or written.
      await page.goto('/');
      expect(await profileNow(page)).toEqual(before);
    });
  }

  test('a checkout button shows no preview toast', async ({ page }) => {
    // The checkout answer is held, so the game page is still there to be read after the press.
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    await page.route(isCheckoutHost, async (route) => {
      await held;
      await route.fulfill({ contentType: 'text/html', body: 'checkout' });
    });
    await page.goto('/');
    await page.locator('nav button[data-view="shop"]').click();
    const toastAfterPress = await page.evaluate(() => {
      document.querySelector('#shop .cards button[data-checkout]').click();
      const box = document.getElementById('toast');
      return [box.classList.contains('show'), box.textContent];
    });
    expect(toastAfterPress).toEqual([false, '']);
    release();
    await expect(page).toHaveURL(isCheckoutHost);
  });

  test('the premium button keeps its preview toast and never navigates', async ({ page }) => {
    const seen = await catchCheckouts(page);
    await page.goto('/');
    const before = await profileNow(page);
    await page.locator('nav button[data-view="shop"]').click();
    await page.locator('#shop .premium .buy-real').click();
    await expect(page.locator('#toast')).toHaveText(PREVIEW_TOAST);
    await expect(page.locator('#toast')).toHaveClass(/show/);
    await expect(page).toHaveURL(/\/$/);
    expect(seen).toEqual([]);
    expect(await profileNow(page)).toEqual(before);
  });

  test('a saved profile survives a checkout unchanged', async ({ page }) => {
    const seen = await catchCheckouts(page);
    const stored = JSON.stringify({
      coins: 1234, gems: 77, xp: 120, level: 3, best: 950, streak: 4, rating: 860, map: 2,
      skin: 'Volt', owned: ['Nova', 'Volt'], clan: 'Night Crew', missions: [300, 12, 5],
      settings: { music: false, shake: true, contrast: false },
    });
    await seed(page, stored);
    await page.goto('/');
    const before = await profileNow(page);
    expect([before.coins, before.gems]).toEqual(['1234', '77']);
    await page.locator('nav button[data-view="shop"]').click();
    const url = (await checkoutUrls(page)).at(-1);
    await page.locator('#shop .cards button[data-checkout]').last().click();
    await expect(page).toHaveURL(url);
    expect(seen).toEqual([url]);
    await page.goto('/');
    expect(await profileNow(page)).toEqual(before);
    expect(JSON.parse((await profileNow(page)).stored)).toEqual(JSON.parse(stored));
  });
});
