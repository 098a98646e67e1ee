/* The maps and the runner's skins, with their colours and prices. */
export const maps = [
  { name: 'Neon Mesa', sky: ['#281958', '#ff4f91'], ground: '#101735', accent: '#54f2e5' },
  { name: 'Frost Circuit', sky: ['#092b4d', '#58d4dd'], ground: '#d7f8ff', accent: '#674cff' },
  { name: 'Ember Wilds', sky: ['#431426', '#ff7638'], ground: '#2d1726', accent: '#ffc857' },
  { name: 'Moon Gardens', sky: ['#071027', '#375b9f'], ground: '#182743', accent: '#b4ff7d' },
];

export const skins = [
  { n: 'Nova', c: '#54f2e5', p: 0 },
  { n: 'Volt', c: '#ffc857', p: 180 },
  { n: 'Bloom', c: '#ff4f91', p: 240 },
  { n: 'Glacier', c: '#a9efff', p: 320 },
  { n: 'Void', c: '#a77bff', p: 500 },
  { n: 'Solar', c: '#ff784f', p: 600 },
];
export const SHOP_SKINS = skins.slice(1, 4);

// The colour of the skin named `name`, the first skin's for a name no skin has.
export const skinColour = (name) => (skins.find((s) => s.n === name) ?? skins[0]).c;
