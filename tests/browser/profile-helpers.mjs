// Helpers shared by the profile, menu and theme tests.
export const KEY = 'vexaSave';

// Stores `text` under the profile key before the page's first load only, so a
// reload in the same test sees what the page itself wrote.
export async function seed(page, text) {
  await page.addInitScript(([key, value]) => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    localStorage.setItem(key, value);
  }, [KEY, text]);
}

export const stored = (page) => page.evaluate((key) => localStorage.getItem(key), KEY);

export const storedProfile = async (page) => JSON.parse(await stored(page));

// The wallet and season card figures as the player sees them (the XP bar as its width in percent).
export const figures = (page) => page.evaluate(() => {
  const text = (sel) => document.querySelector(sel).textContent;
  return {
    gems: text('#gems'), coins: text('#coins'), level: text('#level'), streak: text('#streak'),
    rating: text('#rating'), best: text('#bestScore'), xpText: text('#xpText'),
    xpBar: parseFloat(document.querySelector('#xpBar').style.width),
  };
});

export const DEFAULT_FIGURES = {
  gems: '40', coins: '250', level: '1', streak: '1', rating: '800', best: '0', xpText: '0 / 500 XP', xpBar: 0,
};
